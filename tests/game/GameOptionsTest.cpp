// The player's options: defaults, the file's reading and writing, profiles and what is applied.
#include "game/GameOptions.h"

#include "framework/core/Application.h"
#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace brim;

namespace {

// Drives the options object through its public calls and checks three things: what its getters
// return, what it asks of the screen, cursors and sound groups, and which bytes it leaves in the
// saves folder. A typical test loads defaults into the application's settings, writes an options
// file, then calls SetSavesFolder, Load and SelectProfile in that order. Volumes exist twice, as
// current values that the setters change and as a table entry for each profile GUID.
// UpdateLocalSettings copies the current values into the table, and Save writes the table, so a
// test that expects a volume in the file has to call both.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Options that record what they would change: the screen-mode requests, the cursors and the
// group volumes. The renderer reports full screen only when RendererFullScreen says so.
class CRecordingOptions : public CGameOptions
{
public:
    // The fields stand in the order of ChangeScreenMode's parameters because the recorder fills
    // them by position. Swapping Width and Height here would still compile and would record the
    // two sizes the wrong way round.
    struct ModeRequest
    {
        bool FullScreen;
        bool Bits32;
        uint32_t Width;
        uint32_t Height;
    };

    std::vector<ModeRequest> Modes;
    std::vector<bool> Cursors;
    // Requests are kept in call order, so comparing the whole vector checks the order of the
    // groups and the absence of extra requests as well as the values.
    std::vector<std::pair<std::wstring, float>> Volumes;
    // Stays false throughout these tests, so even after a full-screen request the options see a
    // renderer that is still in a window.
    bool RendererFullScreen = false;

protected:
    // Reports success although nothing is switched. The result of the request and the renderer's
    // state are therefore two separate answers, and a test can tell which one the full-screen flag
    // follows.
    bool ChangeScreenMode(bool _full_screen, bool _bits32, uint32_t _width, uint32_t _height) override
    {
        Modes.push_back({_full_screen, _bits32, _width, _height});
        return true;
    }
    bool IsRendererFullScreen() const override { return RendererFullScreen; }
    void SetCustomCursors(bool _enable) override { Cursors.push_back(_enable); }
    void SetGroupVolume(const std::wstring& _group, float _volume) override { Volumes.emplace_back(_group, _volume); }
};

class GameOptions : public testing::Test
{
protected:
    // Loads "Constants" with the given default options into the application's settings.
    void SetDefaults(const std::string& _options)
    {
        // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails,
        // so the calling test would still run on, without its defaults.
        ASSERT_TRUE(m_Application.GetSettings().LoadXml(
            m_Folder.Write("constants.xml", Declaration + "<Constants><default_options>" + _options +
                                                "</default_options></Constants>")
                .wstring()));
    }

    std::wstring Saves() const { return (m_Folder.Path() / "saves").wstring(); }
    std::filesystem::path File() const { return m_Folder.Path() / "saves" / "options.xml"; }

    // Puts the XML declaration in front of the text and replaces whatever the file held before,
    // which lets a loop write a new file for each case.
    void WriteFile(const std::string& _text)
    {
        std::filesystem::create_directories(File().parent_path());
        // The stream is a temporary that is flushed and closed at the end of the statement, so the
        // file is complete before a following Load opens it.
        std::ofstream(File()) << Declaration << _text;
    }

    // Gives an empty string when the file can't be opened, so a save that wrote nothing shows up
    // as a failed comparison.
    std::string ReadFile() const
    {
        // Binary mode keeps each carriage return, which the comparison with the exact layout
        // depends on.
        std::ifstream in(File(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    oxel::test::CTempDir m_Folder;
    // A new fixture, and with it a new application, is built for each test. No test hands it to
    // the options, yet the defaults loaded into its settings reach them.
    oxel::core::CApplication m_Application;
};

TEST_F(GameOptions, AFreshStartWithoutFileOrDefaultsIsAWindowWithCursorsAndSilence)
{
    CRecordingOptions options;
    options.SetSavesFolder(Saves());
    EXPECT_TRUE(std::filesystem::is_directory(Saves())) << "the saves folder is made";
    options.Load();
    options.SelectProfile(L"abc");
    const ScreenModeInfo mode = options.GetScreenMode();
    EXPECT_FALSE(mode.FullScreen);
    EXPECT_EQ(1024u, mode.Width);
    EXPECT_EQ(768u, mode.Height);
    EXPECT_FALSE(mode.Bits32);
    EXPECT_TRUE(options.GetUseCustomCursors());
    EXPECT_EQ(0.0f, options.GetSoundVolume());
    EXPECT_EQ(0.0f, options.GetMusicVolume());
    options.ApplyOptionsChanges();
    // An ASSERT, because indexing an empty vector in the lines below would be undefined behaviour.
    // The count of one also shows that loading and selecting a profile add no screen-mode request
    // of their own.
    ASSERT_EQ(1u, options.Modes.size());
    EXPECT_FALSE(options.Modes[0].FullScreen);
    EXPECT_EQ(1024u, options.Modes[0].Width);
    EXPECT_EQ(768u, options.Modes[0].Height);
    // One cursor request in the whole run: it comes from applying the changes, since loading alone
    // makes none.
    EXPECT_EQ(std::vector<bool>{true}, options.Cursors);
}

TEST_F(GameOptions, DefaultsComeFromTheConstantsForEveryNewProfile)
{
    SetDefaults("<option id=\"full_screen\" value=\"true\"/><option id=\"custom_cursors\" value=\"false\"/>"
                "<option id=\"sound_volume\" value=\"80\"/><option id=\"music_volume\" value=\"60\"/>");
    CRecordingOptions options;
    options.SetSavesFolder(Saves());
    // The file has no common options and gives only one of the profile's two volumes, so the flags
    // and the music volume of "old" have to come from the defaults.
    WriteFile("<Options><Profiles_Options><profile_options guid=\"old\"><option id=\"sound_volume\" value=\"5\"/>"
              "</profile_options></Profiles_Options></Options>");
    options.Load();
    EXPECT_TRUE(options.GetFullScreenMode());
    EXPECT_FALSE(options.GetUseCustomCursors());
    // A new GUID gets both default volumes, and all three groups take them.
    options.SelectProfile(L"new");
    EXPECT_EQ(80.0f, options.GetSoundVolume());
    EXPECT_EQ(60.0f, options.GetMusicVolume());
    // The sound volume feeds two groups, so 80 appears twice. Exactly three entries means that
    // Load and SelectProfile together request each group once.
    const std::vector<std::pair<std::wstring, float>> applied = {
        {L"music", 60.0f}, {L"sound", 80.0f}, {L"background_sound", 80.0f}};
    EXPECT_EQ(applied, options.Volumes);
    // A profile of the file keeps what the file says and takes the default for the rest.
    options.SelectProfile(L"old");
    EXPECT_EQ(5.0f, options.GetSoundVolume());
    EXPECT_EQ(60.0f, options.GetMusicVolume());
    // The full-screen request asks for the desktop's mode, whatever size is stored; the flag
    // then follows the renderer.
    options.SetScreenMode(ScreenModeInfo(true, true, 800, 600));
    options.ApplyOptionsChanges();
    ASSERT_EQ(1u, options.Modes.size());
    EXPECT_TRUE(options.Modes[0].FullScreen);
    EXPECT_TRUE(options.Modes[0].Bits32);
    EXPECT_EQ(0u, options.Modes[0].Width);
    EXPECT_EQ(0u, options.Modes[0].Height);
    // The recorder answered true to the request, so the flag can't have been taken from that
    // result: it was true before and drops to false because IsRendererFullScreen says so.
    EXPECT_FALSE(options.GetFullScreenMode()) << "the switch failed, so the flag follows the renderer";
}

TEST_F(GameOptions, ReadsWhatTheFileHoldsAndKeepsTheRest)
{
    // No default is given for the cursors, so cases whose file is silent about them expect the
    // built-in true.
    SetDefaults("<option id=\"sound_volume\" value=\"80\"/><option id=\"music_volume\" value=\"60\"/>");
    struct Case
    {
        const char* Label;
        std::string File;
        bool CustomCursors;
        std::wstring Guid;
        float Sound, Music;
    };
    // With defaults of 80 and 60, "loud" and "nan" leave both volumes as they were, while numbers
    // off the scale are clamped: -50 becomes 0 and 1e9 becomes 100. In the duplicate case the
    // entries named profile_options give sound 1 and then 2, and one table entry with 2 remains.
    const Case cases[] = {
        {"\"1\" is not true", "<Options><Common_Options><option id=\"custom_cursors\" value=\"1\"/></Common_Options>"
                              "<Profiles_Options><profile_options guid=\"a\"/></Profiles_Options></Options>",
         false, L"a", 80, 60},
        {"\"true\" is true", "<Options><Common_Options><option id=\"custom_cursors\" value=\"true\"/></Common_Options>"
                             "<Profiles_Options><profile_options guid=\"a\"/></Profiles_Options></Options>",
         true, L"a", 80, 60},
        {"no guid is the empty one", "<Options><Profiles_Options><profile_options>"
                                     "<option id=\"music_volume\" value=\"12.5\"/></profile_options>"
                                     "</Profiles_Options></Options>",
         true, L"", 80, 12.5f},
        {"a volume that is no number keeps the default",
         "<Options><Profiles_Options><profile_options guid=\"a\"><option id=\"sound_volume\" value=\"loud\"/>"
         "<option id=\"music_volume\" value=\"nan\"/></profile_options></Profiles_Options></Options>",
         true, L"a", 80, 60},
        {"a later entry of one GUID wins",
         "<Options><Profiles_Options><profile_options guid=\"a\"><option id=\"sound_volume\" value=\"1\"/>"
         "</profile_options><other guid=\"a\"><volume id=\"sound_volume\" value=\"3\"/></other>"
         "<profile_options guid=\"a\"><option id=\"sound_volume\" value=\"2\"/></profile_options>"
         "</Profiles_Options></Options>",
         true, L"a", 2, 60},
        {"volumes out of range are brought to 0..100",
         "<Options><Profiles_Options><profile_options guid=\"a\"><option id=\"sound_volume\" value=\"-50\"/>"
         "<option id=\"music_volume\" value=\"1e9\"/></profile_options></Profiles_Options></Options>",
         true, L"a", 0, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        WriteFile(c.File);
        CRecordingOptions options;
        options.SetSavesFolder(Saves());
        options.Load();
        EXPECT_EQ(c.CustomCursors, options.GetUseCustomCursors());
        // The table is read directly, without SelectProfile, because selecting an unknown GUID
        // would add an entry and upset the count. It is an ASSERT since begin() of an empty table
        // must not be dereferenced.
        ASSERT_EQ(1u, options.GetProfilesOptions().size());
        const auto& entry = *options.GetProfilesOptions().begin();
        EXPECT_EQ(c.Guid, entry.first);
        // The GUID is held both as the table's key and inside the entry, and the two must agree,
        // also for the empty GUID.
        EXPECT_EQ(c.Guid, entry.second.Guid);
        EXPECT_EQ(c.Sound, entry.second.SoundVolume);
        EXPECT_EQ(c.Music, entry.second.MusicVolume);
    }
}

TEST_F(GameOptions, ASavedFileHasTheExactLayoutWithProfilesInGuidOrder)
{
    CRecordingOptions options;
    options.SetSavesFolder(Saves());
    options.Load();
    options.SelectProfile(L"b");
    options.SetSoundVolume(10);
    options.SetMusicVolume(0.1234f);
    // Has to come before the next SelectProfile, which replaces the current volumes with those of
    // the other profile.
    options.UpdateLocalSettings();
    // Added after "b" but sorting before it, as '3' is less than 'b', so the expected text tells
    // GUID order from order of insertion.
    options.SelectProfile(L"3f2a9c1b4d5e6f708192a3b4c5d6e7f8");
    options.SetSoundVolume(80);
    options.SetMusicVolume(65.5f);
    options.UpdateLocalSettings();
    // Selecting is enough to create an entry: without UpdateLocalSettings the empty GUID still
    // appears in the file, with zeros because this test sets no defaults.
    options.SelectProfile(L"");
    options.Save();
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<Options >\r\n"
                                 "<Common_Options >\r\n"
                                 "<option id=\"full_screen\" value=\"false\" />\r\n"
                                 "<option id=\"custom_cursors\" value=\"true\" />\r\n"
                                 "</Common_Options>\r\n"
                                 "<Profiles_Options >\r\n"
                                 "<profile_options guid=\"\" >\r\n"
                                 "<option id=\"sound_volume\" value=\"0\" />\r\n"
                                 "<option id=\"music_volume\" value=\"0\" />\r\n"
                                 "</profile_options>\r\n"
                                 "<profile_options guid=\"3f2a9c1b4d5e6f708192a3b4c5d6e7f8\" >\r\n"
                                 "<option id=\"sound_volume\" value=\"80\" />\r\n"
                                 // the writer's float form: three decimals unless whole
                                 "<option id=\"music_volume\" value=\"65.500\" />\r\n"
                                 "</profile_options>\r\n"
                                 "<profile_options guid=\"b\" >\r\n"
                                 "<option id=\"sound_volume\" value=\"10\" />\r\n"
                                 "<option id=\"music_volume\" value=\"0.123\" />\r\n"
                                 "</profile_options>\r\n"
                                 "</Profiles_Options>\r\n"
                                 "</Options>\r\n";
    EXPECT_EQ(expected, ReadFile());
    // What was written reads back.
    CRecordingOptions again;
    again.SetSavesFolder(Saves());
    again.Load();
    // The volume read back is 65.5, which three decimals hold exactly. The 0.1234 of profile "b"
    // was written as 0.123 and would not come back equal.
    again.SelectProfile(L"3f2a9c1b4d5e6f708192a3b4c5d6e7f8");
    EXPECT_EQ(80.0f, again.GetSoundVolume());
    EXPECT_EQ(65.5f, again.GetMusicVolume());
}

TEST_F(GameOptions, SavingWithoutUpdatingTheTableKeepsTheOldVolume)
{
    CRecordingOptions options;
    options.SetSavesFolder(Saves());
    options.SelectProfile(L"p");
    options.SetSoundVolume(40);
    options.UpdateLocalSettings();
    options.Save();
    // Changes the current value only. The table still holds 40, and that is what the second Save
    // writes.
    options.SetSoundVolume(90);
    options.Save();
    CRecordingOptions again;
    again.SetSavesFolder(Saves());
    again.Load();
    again.SelectProfile(L"p");
    EXPECT_EQ(40.0f, again.GetSoundVolume());
}

// Save tells whether the file was written, for the scripts to tell the player; the values count as
// saved either way.
TEST_F(GameOptions, SaveTellsWhetherTheFileWasWritten)
{
    const struct
    {
        const char* What;
        bool Link;                              // "options.xml" a link to a device
        bool Saved;
    } cases[] = {
        {"a writable folder", false, true},
        {"the file a link to a device", true, false},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        // Clears what the previous case left. Removing the folder deletes a symbolic link itself
        // and not its target. SetSavesFolder then makes the folder again, so it must run before
        // the link is created inside it.
        std::filesystem::remove_all(Saves());
        CRecordingOptions options;
        options.SetSavesFolder(Saves());
        if (one.Link)
            std::filesystem::create_symlink("/dev/null", File());
        options.SelectProfile(L"p");
        options.SetSoundVolume(40);
        options.UpdateLocalSettings();
        EXPECT_EQ(one.Saved, options.Save());
        options.SetSoundVolume(90);
        options.RestoreOptions();
        // The 90 was not copied into the table, so restoring returns to 40, even in the case where
        // Save returned false.
        EXPECT_EQ(40.0f, options.GetSoundVolume());
        // A failed save must leave the link as it is and not put a regular file in its place.
        EXPECT_EQ(one.Link, std::filesystem::is_symlink(File()));
    }
    // Saving through the link must not have replaced the device itself, which could happen if the
    // tests run with enough rights.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// What is read is saved again. The writer fills in what a compact file leaves out (two volumes
// an entry), adds its own layout and a carriage return to every line: a file it would save larger
// than a saved file is read is set aside for its backup, never read to have every save refused.
// One that takes the limit exactly, with every volume and common option in its widest text, is
// read and saved again whatever the player then sets; an entry past it is not made.
TEST_F(GameOptions, WhatIsReadIsSavedAgainWhateverThePlayerSets)
{
    const std::string head = Declaration + "<Options><Profiles_Options>";
    const std::string tail = "</Profiles_Options></Options>\n";
    // Numbering from 1000000 gives each GUID seven digits, so the entries have equal length. A
    // line here takes 34 bytes, while the same entry saved at its widest takes 145.
    const auto bare = [&](int _count)
    {
        std::string file = head;
        for (int i = 0; i < _count; ++i)
            file += "<profile_options guid=\"" + std::to_string(1000000 + i) + "\"/>\n";
        return file + tail;
    };
    // One entry as the writer saves it at its widest.
    const auto entry = [](const std::string& _guid)
    {
        return "<profile_options guid=\"" + _guid +
               "\" >\r\n<option id=\"sound_volume\" value=\"55.555\" />\r\n"
               "<option id=\"music_volume\" value=\"55.555\" />\r\n</profile_options>\r\n";
    };
    // The file as the writer saves one entry of the GUID at its widest.
    const auto widest = [&](const std::string& _guid)
    {
        // Both common options are "false", which is one character longer than "true", so this
        // frame is the longest one for a given GUID.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Options >\r\n<Common_Options >\r\n"
               "<option id=\"full_screen\" value=\"false\" />\r\n<option id=\"custom_cursors\" value=\"false\" />\r\n"
               "</Common_Options>\r\n<Profiles_Options >\r\n" +
               entry(_guid) + "</Profiles_Options>\r\n</Options>\r\n";
    };
    const size_t limit = oxel::core::MaxSavedFileBytes;
    // A new player's entry, with its GUID of 32 characters, must still find room.
    const size_t new_player = entry(std::string(32, 'n')).size();
    // The length is chosen so that widest(at_limit) plus one new player's entry comes to exactly
    // the limit. A single character more breaks the fit.
    const std::string at_limit(limit - widest("").size() - new_player, 'g');
    // As many entries of seven digits as the limit takes at their widest: room for less than one more.
    const int filling = static_cast<int>((limit - widest("").size() + entry("").size()) / entry("1000000").size());
    const auto one = [&](const std::string& _guid) { return head + "<profile_options guid=\"" + _guid + "\"/>" + tail; };
    // Its GUID and volume differ from those in the cases, so finding "kept" after a load proves
    // that the backup was read.
    const std::string backup = head + "<profile_options guid=\"kept\"><option id=\"sound_volume\" value=\"7\"/>"
                                      "</profile_options>" + tail;
    // Room for a new player's entry, 170 bytes with a GUID of 32 characters, counts towards the
    // limit. That is why a file that fits exactly on its own is still set aside, and so is the one
    // filled with seven-digit entries: less than 145 bytes remain there.
    const struct
    {
        const char* What;
        std::string File;
        bool Read;
    } cases[] = {
        {"130,000 compact entries", bare(130000), false},
        {"200,000 bare entries", bare(200000), false},
        {"an entry that takes the limit at its widest with a new player's", one(at_limit), true},
        {"an entry one byte past it", one(at_limit + "g"), false},
        {"an entry that takes the limit alone", one(at_limit + std::string(new_player, 'g')), false},
        {"as many entries as the limit takes", bare(filling), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        // Each input is smaller than the limit as it stands, so being set aside can only be due to
        // the size it would have once saved.
        ASSERT_LT(c.File.size(), limit);
        std::filesystem::remove_all(Saves());
        WriteFile("");
        // Written raw, since the case's text already starts with the declaration. WriteFile("")
        // before it serves to create the folder.
        std::ofstream(File(), std::ios::binary) << c.File;
        std::ofstream(File().string() + ".bak", std::ios::binary) << backup;
        {
            CRecordingOptions options;
            options.SetSavesFolder(Saves());
            options.Load();
            EXPECT_EQ(1u, options.GetProfilesOptions().size());
            // The count above is checked with EXPECT, which doesn't stop the test, so an empty
            // table has to be handled before begin() is used.
            const std::wstring guid =
                options.GetProfilesOptions().empty() ? L"" : options.GetProfilesOptions().begin()->first;
            EXPECT_EQ(c.Read ? std::wstring(at_limit.begin(), at_limit.end()) : L"kept", guid);
            size_t set_aside = 0;
            for (const auto& entry : std::filesystem::directory_iterator(Saves()))
                if (entry.path().filename().string().rfind("options.xml.corrupt-", 0) == 0)
                {
                    ++set_aside;
                    std::ifstream in(entry.path(), std::ios::binary);
                    // The file set aside must hold the original bytes unchanged. Comparing inside
                    // EXPECT_TRUE keeps a failure from printing megabytes of text, as EXPECT_EQ
                    // would.
                    EXPECT_TRUE(c.File == std::string(std::istreambuf_iterator<char>(in), {}));
                }
            EXPECT_EQ(c.Read ? 0u : 1u, set_aside);
            // The player sets everything to its widest; a new profile's entry would leave no room
            // for another.
            options.SelectProfile(guid);
            options.SetSoundVolume(55.555f);
            options.SetMusicVolume(55.555f);
            options.UpdateLocalSettings();
            options.SetFullScreenMode(false);
            options.SetUseCustomCursors(false);
            options.SelectProfile(L"new");
            // After at_limit 170 bytes are free. An entry for "new" would take 141 and leave 29,
            // too few for another new player, so none is made. The small backup has ample room and
            // grows to two entries.
            EXPECT_EQ(c.Read ? 1u : 2u, options.GetProfilesOptions().size());
            EXPECT_TRUE(options.Save());
            if (c.Read)
            {
                EXPECT_TRUE(widest(at_limit) == ReadFile());
            }
        }
        CRecordingOptions again;
        again.SetSavesFolder(Saves());
        again.Load();
        ASSERT_FALSE(again.GetProfilesOptions().empty());
        EXPECT_EQ(c.Read ? 1u : 2u, again.GetProfilesOptions().size());
        // The first entry is the one the player changed in both outcomes: either it is alone, or
        // "kept" sorts before "new".
        EXPECT_EQ(55.555f, again.GetProfilesOptions().begin()->second.SoundVolume);
    }
}

TEST_F(GameOptions, RestoringTheResolutionKeepsTheCursorsButRestoringTheOptionsDoesNot)
{
    CRecordingOptions options;
    options.SetSavesFolder(Saves());
    options.Load();
    options.SetUseCustomCursors(false);
    options.SetScreenMode(ScreenModeInfo(false, false, 800, 600));
    options.RestoreResolution();
    EXPECT_FALSE(options.GetUseCustomCursors());
    EXPECT_EQ(1024u, options.GetScreenMode().Width);
    options.RestoreOptions();
    EXPECT_TRUE(options.GetUseCustomCursors());
    // Two requests in all: setting the option reaches the cursors at once, restoring the options
    // does so again, and restoring the resolution in between adds none.
    EXPECT_EQ((std::vector<bool>{false, true}), options.Cursors);
}

// A script's volume is stored as the file's is read, so a save and a reload give it back.
TEST_F(GameOptions, AVolumeSetIsStoredAsItReadsBack)
{
    // Finite values are clamped to the scale, so 250 becomes 100 and -4 becomes 0. Values that are
    // not finite are ignored, and infinity therefore keeps the 40 instead of becoming 100.
    const struct
    {
        const char* What;
        float Set;
        float Stored;                           // the volume was 40
    } cases[] = {
        {"within the scale", 37.5f, 37.5f},
        {"above it", 250.0f, 100.0f},
        {"below it", -4.0f, 0.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 40.0f},
        {"infinite", std::numeric_limits<float>::infinity(), 40.0f},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        {
            CRecordingOptions options;
            options.SetSavesFolder(Saves());
            options.SelectProfile(L"p");
            // Gives both volumes a known value first, so that an ignored one can be seen to leave
            // it in place.
            options.SetSoundVolume(40.0f);
            options.SetMusicVolume(40.0f);
            options.SetSoundVolume(one.Set);
            options.SetMusicVolume(one.Set);
            EXPECT_EQ(one.Stored, options.GetSoundVolume());
            EXPECT_EQ(one.Stored, options.GetMusicVolume());
            options.UpdateLocalSettings();
            options.Save();
        }
        CRecordingOptions read;
        read.SetSavesFolder(Saves());
        read.Load();
        read.SelectProfile(L"p");
        EXPECT_EQ(one.Stored, read.GetSoundVolume());
        EXPECT_EQ(one.Stored, read.GetMusicVolume());
    }
}

TEST_F(GameOptions, AGroupVolumeStaysOnItsScale)
{
    CRecordingOptions options;
    options.SelectProfile(L"p");
    // Selecting the profile has already requested a volume for each group. Dropping those leaves
    // only what follows.
    options.Volumes.clear();
    options.SetMusicVolume(250);
    options.SetSoundVolume(-4);
    options.ApplyMusicChanges();
    const std::vector<std::pair<std::wstring, float>> applied = {
        {L"music", 100.0f}, {L"sound", 0.0f}, {L"background_sound", 0.0f}};
    // Three entries and no more: the two setters send nothing to the groups, and ApplyMusicChanges
    // sends the clamped values, for the sound groups as well as for the music.
    EXPECT_EQ(applied, options.Volumes);
}

}  // namespace
