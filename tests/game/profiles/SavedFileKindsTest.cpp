// Every kind of saved file of the game read back when one of them is of another shape: the file
// is kept aside byte for byte, its backup is read, and the rest of the progress stays.
#include "framework/core/Application.h"
#include "framework/core/SavedFile.h"
#include "framework/core/SetAsideNames.h"
#include "framework/misc/Assert.h"
#include "game/GameOptions.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/RecordTable.h"
#include "platform/win32/Types.h"
#include "tests/game/support/QuietOptions.h"
#include "tests/game/support/StagedGame.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

namespace fs = std::filesystem;

const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

void Put(const fs::path& _path, const std::string& _bytes)
{
    std::ofstream(_path, std::ios::binary) << _bytes;
}

// What the player has, as the game reads it from the saves folder.
struct Progress
{
    unsigned Profiles = 0;
    std::wstring Guid;                          // of "Player"
    int Money = 0;
    bool Won = false;                           // the first classic level
    int EndlessScore = 0;
    int PuzzleScore = 0;
    float Volume = 0;                           // of the player's GUID
    int AchievementScore = -1;                  // -1: no "Player" to read it for
    std::wstring Best;                          // the classic table's first record, "name:score"

    bool operator==(const Progress& _other) const
    {
        return Profiles == _other.Profiles && Guid == _other.Guid && Money == _other.Money && Won == _other.Won &&
               EndlessScore == _other.EndlessScore && PuzzleScore == _other.PuzzleScore &&
               Volume == _other.Volume && AchievementScore == _other.AchievementScore && Best == _other.Best;
    }
};

std::ostream& operator<<(std::ostream& _out, const Progress& _progress)
{
    return _out << "profiles " << _progress.Profiles << ", money " << _progress.Money << ", won " << _progress.Won
                << ", endless " << _progress.EndlessScore << ", puzzle " << _progress.PuzzleScore << ", volume "
                << _progress.Volume << ", achievements " << _progress.AchievementScore << ", best "
                << std::string(_progress.Best.begin(), _progress.Best.end());
}

// "Player" (money 77, the first two levels won, scores in the other game types, a volume of 42,
// an achievement worth 235 beside one not begun, the best classic record) and "Bob" (a volume of
// 7), each file saved twice so that its backup holds the same.
class SavedFileKinds : public testing::Test
{
protected:
    SavedFileKinds()
    {
        m_Folder.Write("properties/achievements.xml",
                       Declaration + "<Achievements><ach id=\"supercombo\" score=\"235\" image=\"i\" title=\"t\" "
                                     "description=\"d\"/><ach id=\"untouched\" score=\"10\" image=\"i\" "
                                     "title=\"t\" description=\"d\"/></Achievements>");
        fs::create_directories(Saves());
    }

    void SetUp() override
    {
        CProfileManager manager;
        manager.SetSavesFolder(Saves().wstring());
        CProfile& player = *manager.CreateProfile(L"Player", false);
        player.GetClassicData().SetMoney(77);
        LevelProgressInfo won;
        won.Progress = 1;
        won.BestTime = 1000.0f;
        won.Finished = true;
        player.GetClassicData().SetLevelProgress(0, 0, won);
        // Lists of more than one entry, down to the levels.
        player.GetClassicData().SetLevelProgress(0, 1, won);
        player.GetPuzzleData().SetLevelProgress(0, 0, won);
        player.GetPuzzleData().SetLevelProgress(0, 1, won);
        player.GetEndlessData().SetScore(5);
        player.GetPuzzleData().SetScore(9);
        const std::wstring bob = manager.CreateProfile(L"Bob", false)->GetGUID();
        m_Guid = player.GetGUID();
        m_Guid8 = std::string(m_Guid.begin(), m_Guid.end());

        brim::test::CQuietOptions options;
        options.SetSavesFolder(Saves().wstring());
        options.SelectProfile(bob);
        options.SetSoundVolume(7.0f);
        options.UpdateLocalSettings();
        options.SelectProfile(m_Guid);
        options.SetSoundVolume(42.0f);
        options.UpdateLocalSettings();

        CAchievements achievements;
        LoadSettings(achievements);
        achievements.GetProfileAchievements(player).AddProgress("supercombo", 1);

        const std::string records =
            Declaration + "<Records><Classic last_record_num=\"1\"><record name=\"Player\" score=\"500\" time=\"3\" "
                          "level=\"\" profile_guid=\"" + m_Guid8 + "\"/></Classic></Records>";
        for (int generation = 0; generation < 2; ++generation)
        {
            ASSERT_TRUE(manager.Save());
            options.Save();
            ASSERT_TRUE(achievements.SaveProfilesAchievements());
            Put(Saves() / "records.xml", records);
        }
        Put(Saves() / "records.xml.bak", records);
        for (const auto& entry : fs::directory_iterator(Saves()))
            m_Kept[entry.path().filename().string()] = brim::test::ReadText(entry.path());
    }

    fs::path Saves() const { return m_Folder.Path() / "saves"; }

    void LoadSettings(CAchievements& _achievements) const
    {
        oxel::test::CCurrentDir current(m_Folder.Path());
        _achievements.LoadSettings();
    }

    // Reads every file as a start of the game does; with _save, writes them all again after,
    // each save expected to work unless _saved is given, which tells whether all did.
    Progress Read(bool _save, bool* _saved = nullptr) const
    {
        Progress progress;
        brim::test::CQuietOptions options;
        options.SetSavesFolder(Saves().wstring());
        options.Load();
        options.SelectProfile(m_Guid);
        progress.Volume = options.GetSoundVolume();

        CProfileManager manager;
        manager.SetSavesFolder(Saves().wstring());
        manager.Load();
        progress.Profiles = manager.EnumProfiles();
        CAchievements achievements;
        LoadSettings(achievements);
        if (const CProfile* player = manager.GetProfile(L"Player"))
        {
            progress.Guid = player->GetGUID();
            progress.Money = player->GetClassicData().GetMoney();
            progress.Won = player->GetClassicData().GetLevelProgress(0, 0).Finished;
            progress.EndlessScore = player->GetEndlessData().GetScore();
            progress.PuzzleScore = player->GetPuzzleData().GetScore();
            progress.AchievementScore = achievements.GetProfileAchievements(*player).GetScore();
        }

        CRecordTable records;
        records.SetSavesFolder(Saves().wstring());
        records.Load();
        progress.Best = records.GetRecord(0, 0).Name + L":" + std::to_wstring(records.GetRecord(0, 0).Score);

        if (_save && _saved)
        {
            *_saved = manager.Save();
            *_saved = options.Save() && *_saved;
            *_saved = achievements.SaveProfilesAchievements() && *_saved;
            *_saved = records.Save() && *_saved;
        }
        else if (_save)
        {
            EXPECT_TRUE(manager.Save());
            options.Save();
            EXPECT_TRUE(achievements.SaveProfilesAchievements());
            EXPECT_TRUE(records.Save());
        }
        return progress;
    }

    Progress Saved() const
    {
        Progress progress;
        progress.Profiles = 2;
        progress.Guid = m_Guid;
        progress.Money = 77;
        progress.Won = true;
        progress.EndlessScore = 5;
        progress.PuzzleScore = 9;
        progress.Volume = 42.0f;
        progress.AchievementScore = 235;
        progress.Best = L"Player:500";
        return progress;
    }

    // The saves folder as it was saved, with one file's bytes replaced.
    void Restore(const std::string& _file, const std::string& _bytes) const
    {
        for (const auto& entry : fs::directory_iterator(Saves()))
            fs::remove(entry.path());
        for (const auto& [name, bytes] : m_Kept)
            Put(Saves() / name, bytes);
        Put(Saves() / _file, _bytes);
    }

    // The files set aside, by name, with their bytes.
    std::map<std::string, std::string> SetAside() const
    {
        std::map<std::string, std::string> set_aside;
        for (const auto& entry : fs::directory_iterator(Saves()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                set_aside[entry.path().filename().string()] = brim::test::ReadText(entry.path());
        return set_aside;
    }

    // Exactly one file set aside, under a name that starts so, with those bytes.
    void ExpectOneSetAside(const std::string& _name_start, const std::string& _bytes) const
    {
        const std::map<std::string, std::string> set_aside = SetAside();
        ASSERT_EQ(1u, set_aside.size());
        EXPECT_EQ(0u, set_aside.begin()->first.rfind(_name_start, 0)) << set_aside.begin()->first;
        EXPECT_EQ(_bytes, set_aside.begin()->second);
    }

    // Two starts of the game, each saving what it read, read everything as saved. A file set
    // aside is no failed check of its reader.
    void ExpectTwoStartsReadAllAsSaved() const
    {
        EXPECT_EQ(Saved(), Read(true));
        EXPECT_EQ(Saved(), Read(true));
    }

    oxel::test::CTempDir m_Folder;
    oxel::core::CApplication m_Application;     // the settings the options and the records read
    std::wstring m_Guid;                        // of "Player"
    std::string m_Guid8;
    std::map<std::string, std::string> m_Kept;  // the saves folder after the second save
};

// The same document under another root element's name.
std::string Renamed(const std::string& _document, const std::string& _root, const std::string& _other)
{
    std::string renamed = _document;
    for (const std::string& tag : {"<" + _root, "</" + _root + ">"})
    {
        const size_t at = tag[1] == '/' ? renamed.rfind(tag) : renamed.find(tag);
        if (at != std::string::npos)
            renamed.replace(at, tag.size(), tag.substr(0, tag[1] == '/' ? 2 : 1) + _other + (tag[1] == '/' ? ">" : ""));
    }
    return renamed;
}

// The same document with its root inside another element of the same name.
std::string Nested(const std::string& _document, const std::string& _root)
{
    const size_t body = _document.find("?>") + 2;
    return _document.substr(0, body) + "\r\n<" + _root + ">" + _document.substr(body) + "</" + _root + ">\r\n";
}

// The same document with the content of its first element of that name wrapped in another
// element, or with another element put in front of that content.
std::string Wrapped(const std::string& _document, const std::string& _list)
{
    const size_t start = _document.find("<" + _list);
    const size_t content = _document.find('>', start) + 1;
    const size_t end = _document.find("</" + _list + ">", content);
    return _document.substr(0, content) + "<Wrapper>" + _document.substr(content, end - content) + "</Wrapper>" +
           _document.substr(end);
}

std::string WithUnknown(const std::string& _document, const std::string& _list)
{
    const size_t content = _document.find('>', _document.find("<" + _list)) + 1;
    return _document.substr(0, content) + "<unknown name=\"x\"><other name=\"y\"/></unknown>" +
           _document.substr(content);
}

// An element of a document the game wrote, from its start tag to its end, with the elements in
// it. The writer escapes '>' in values, so a tag ends at the first '>'.
struct Element
{
    std::string Name;
    size_t Begin = 0;
    size_t End = 0;
    std::vector<Element> Children;
};

Element ParseElement(const std::string& _text, size_t& _at)
{
    Element element;
    element.Begin = _at;
    element.Name = _text.substr(_at + 1, _text.find_first_of(" \t\r\n/>", _at + 1) - _at - 1);
    const size_t close = _text.find('>', _at);
    _at = close + 1;
    if (_text[close - 1] == '/')
    {
        element.End = _at;
        return element;
    }
    for (;;)
    {
        _at = _text.find('<', _at);
        if (_text.compare(_at, 2, "</") == 0)
        {
            _at = _text.find('>', _at) + 1;
            element.End = _at;
            return element;
        }
        element.Children.push_back(ParseElement(_text, _at));
    }
}

Element ParseWritten(const std::string& _text)
{
    size_t at = _text.find('<', _text.find("?>"));
    return ParseElement(_text, at);
}

const Element* FindFirst(const Element& _in, const std::string& _name)
{
    if (_in.Name == _name)
        return &_in;
    for (const Element& child : _in.Children)
        if (const Element* found = FindFirst(child, _name))
            return found;
    return nullptr;
}

std::string WrappedRange(const std::string& _text, size_t _begin, size_t _end)
{
    return _text.substr(0, _begin) + "<Wrapper>" + _text.substr(_begin, _end - _begin) + "</Wrapper>" +
           _text.substr(_end);
}

TEST_F(SavedFileKinds, AFileOfAnotherShapeGivesWayToItsBackupAndKeepsItsBytes)
{
    ASSERT_EQ(Saved(), Read(false));
    const std::string list = "saves_new.xml";
    const std::string classic = m_Guid8 + "_classic.sav";
    const std::string endless = m_Guid8 + "_endless.sav";
    const std::string puzzle = m_Guid8 + "_puzzle.sav";
    const std::string options = "options.xml";
    const std::string achievements = m_Guid8 + ".ach";
    const std::string records = "records.xml";
    const struct
    {
        std::string File;
        std::string Root;
        std::string Other;                      // a file of another kind, put in its place
        std::vector<std::string> Lists;         // whose entries its reader reads
        std::vector<std::string> OtherSaves;    // the other kinds of game save
        std::string HeldAsOther;                // what the root always holds, as an element for a value
                                                // or the other way round; empty: none
    } kinds[] = {
        {list, "Profiles", records, {"Profiles"}, {}, ""},
        {classic, "GameInfo", options, {"GameInfo", "game_info"}, {endless, puzzle}, "<GameInfo game_info=\"\"/>"},
        {endless, "GameInfo", achievements, {"GameInfo", "game_info"}, {classic, puzzle}, ""},
        {puzzle, "GameInfo", list, {"GameInfo", "game_info"}, {classic, endless}, ""},
        {options, "Options", achievements, {"Options", "Profiles_Options", "Common_Options"}, {}, ""},
        {achievements, "Achievements", list, {"Achievements"}, {},
         "<Achievements><score value=\"235\"/><ach id=\"supercombo\" progress=\"1\" completion=\"1\"/></Achievements>"},
        {records, "Records", classic, {"Records", "Classic"}, {}, ""},
    };
    for (const auto& kind : kinds)
    {
        const std::string& whole = m_Kept.at(kind.File);
        struct Shape
        {
            std::string What;
            std::string Bytes;
        };
        std::vector<Shape> shapes = {
            {"another root", Renamed(whole, kind.Root, "Other")},
            {"the root nested in itself", Nested(whole, kind.Root)},
            {"a file of another kind", m_Kept.at(kind.Other)},
        };
        for (const std::string& list_name : kind.Lists)
            shapes.push_back({"the entries of " + list_name + " wrapped", Wrapped(whole, list_name)});
        for (const std::string& other : kind.OtherSaves)
            shapes.push_back({"the game save " + other, m_Kept.at(other)});
        if (!kind.HeldAsOther.empty())
            shapes.push_back({"what it holds in another form", Declaration + kind.HeldAsOther});

        for (const auto& shape : shapes)
        {
            SCOPED_TRACE(kind.File + ": " + shape.What);
            ASSERT_NE(whole, shape.Bytes);
            Restore(kind.File, shape.Bytes);
            ExpectTwoStartsReadAllAsSaved();
            ExpectOneSetAside(kind.File + ".corrupt-", shape.Bytes);
        }
    }
}

// A damaged file of each kind that cannot be set aside (every name of that second taken) is never
// saved over: two starts read its backup, and its save is refused while the rest is saved; it
// stays byte for byte. A start a second later keeps it aside and saves.
TEST_F(SavedFileKinds, ADamagedFileThatCannotBeSetAsideStaysAsItIsOverTwoStartsWithSaves)
{
    static SYSTEMTIME now{2026, 12, 3, 16, 22, 5, 9, 250};
    struct CFixedClock
    {
        CFixedClock() { oxel::core::SetSetAsideClock([](SYSTEMTIME* _time) { *_time = now; }); }
        ~CFixedClock() { oxel::core::SetSetAsideClock(nullptr); }
    } clock;
    for (const std::string& file : {std::string("saves_new.xml"), m_Guid8 + "_classic.sav", std::string("options.xml"),
                                    m_Guid8 + ".ach", std::string("records.xml")})
    {
        SCOPED_TRACE(file);
        now.wSecond = 5;
        const std::string damaged = m_Kept.at(file).substr(0, m_Kept.at(file).size() / 2);
        Restore(file, damaged);
        for (int attempt = 1; attempt <= 100; ++attempt)
            Put(Saves() / (file + ".corrupt-20261216T220505Z" +
                           (attempt == 1 ? std::string() : "-" + std::to_string(attempt))),
                "earlier");
        for (int start = 0; start < 2; ++start)
        {
            bool saved = true;
            EXPECT_EQ(Saved(), Read(true, &saved));
            EXPECT_FALSE(saved) << "a save over the damaged file";
            EXPECT_EQ(damaged, brim::test::ReadText(Saves() / file));
            EXPECT_EQ(m_Kept.at(file + ".bak"), brim::test::ReadText(Saves() / (file + ".bak")));
        }
        now.wSecond = 6;
        bool saved = false;
        EXPECT_EQ(Saved(), Read(true, &saved));
        EXPECT_TRUE(saved);
        EXPECT_EQ(damaged, brim::test::ReadText(Saves() / (file + ".corrupt-20261216T220506Z")));
        EXPECT_EQ(Saved(), Read(false));
    }
}

// An element the reader does not know beside the entries, holding no entry, is skipped: every
// entry is read and nothing is set aside.
TEST_F(SavedFileKinds, AnUnknownElementBesideTheEntriesIsSkipped)
{
    oxel::test::CExpectAssertReports refused{"ach->GetName() == L\"ach\""};
    const struct
    {
        std::string File;
        std::string List;
    } cases[] = {
        {"saves_new.xml", "Profiles"},         {m_Guid8 + "_classic.sav", "GameInfo"},
        {m_Guid8 + "_classic.sav", "game_info"}, {m_Guid8 + "_endless.sav", "game_info"},
        {m_Guid8 + "_puzzle.sav", "game_info"}, {"options.xml", "Options"},
        {"options.xml", "Profiles_Options"},    {m_Guid8 + ".ach", "Achievements"},
        {"records.xml", "Records"},             {"records.xml", "Classic"},
        {m_Guid8 + "_classic.sav", "levels_info"}, {m_Guid8 + "_classic.sav", "dif_level"},
        {m_Guid8 + "_classic.sav", "win_snap_shot"}, {m_Guid8 + "_puzzle.sav", "field_snap_shot_list"},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.File + ": " + one.List);
        const std::string bytes = WithUnknown(m_Kept.at(one.File), one.List);
        ASSERT_NE(m_Kept.at(one.File), bytes);
        Restore(one.File, bytes);
        EXPECT_EQ(Saved(), Read(false));
        EXPECT_TRUE(SetAside().empty());
        EXPECT_EQ(bytes, brim::test::ReadText(Saves() / one.File));
    }
}

// Every list that a reader walks, at every depth, in every kind of file the game wrote: one entry
// among the others, all the entries, or the whole list wrapped in an element of another name
// would be read as missing and saved over. Each such file is set aside byte for byte and its
// backup read, and after two starts that save every entry is as it was.
TEST_F(SavedFileKinds, AnEntryWrappedAtAnyDepthSetsTheFileAsideAndNoEntryIsLost)
{
    // The files as the game writes them, their backups the same.
    Read(true);
    Read(true);
    std::map<std::string, std::string> written;
    for (const auto& entry : fs::directory_iterator(Saves()))
        if (entry.path().filename() != "saves.lock")
            written[entry.path().filename().string()] = brim::test::ReadText(entry.path());
    const std::map<std::string, std::vector<std::string>> game_lists = {
        {"GameInfo", {"game_info"}},
        {"game_info",
         {"profile_data", "game_snap_shot", "items_info", "win_snap_shot", "levels_info", "field_snap_shot",
          "field_snap_shot_list"}},
        {"levels_info", {"dif_level"}},
        {"dif_level", {"level"}},
        {"field_snap_shot_list", {"field_snap_shot"}},
        {"field_snap_shot", {"profile_info", "field_info"}},
        {"win_snap_shot", {"profile_info", "items_info"}},
    };
    const struct
    {
        std::string File;
        std::map<std::string, std::vector<std::string>> Lists;  // each with its entries
    } kinds[] = {
        {"saves_new.xml", {{"Profiles", {"profile"}}}},
        {m_Guid8 + "_classic.sav", game_lists},
        {m_Guid8 + "_endless.sav", game_lists},
        {m_Guid8 + "_puzzle.sav", game_lists},
        {"options.xml",
         {{"Options", {"Common_Options", "Profiles_Options"}},
          {"Common_Options", {"option"}},
          {"Profiles_Options", {"profile_options"}}}},
        {m_Guid8 + ".ach", {{"Achievements", {"ach"}}}},
        {"records.xml",
         {{"Records", {"Classic", "Endless", "Puzzle"}},
          {"Classic", {"record"}},
          {"Endless", {"record"}},
          {"Puzzle", {"record"}}}},
    };
    for (const auto& kind : kinds)
    {
        const std::string& whole = written.at(kind.File);
        const Element root = ParseWritten(whole);
        std::map<std::string, std::string> forms;   // by bytes, what it is
        for (const auto& [list_name, entries] : kind.Lists)
        {
            const Element* list = FindFirst(root, list_name);
            if (!list)
                continue;
            forms.emplace(WrappedRange(whole, list->Begin, list->End), "the whole " + list_name);
            std::vector<const Element*> found;
            for (const Element& child : list->Children)
                if (std::find(entries.begin(), entries.end(), child.Name) != entries.end())
                    found.push_back(&child);
            if (found.empty())
                continue;
            forms.emplace(WrappedRange(whole, found.front()->Begin, found.back()->End), "all entries of " + list_name);
            if (found.size() < 2)
                continue;
            forms.emplace(WrappedRange(whole, found.front()->Begin, found.front()->End),
                          "the first entry of " + list_name);
            forms.emplace(WrappedRange(whole, found.back()->Begin, found.back()->End),
                          "the last entry of " + list_name);
        }
        for (const auto& [bytes, what] : forms)
        {
            SCOPED_TRACE(kind.File + ": " + what + " wrapped");
            Restore(kind.File, bytes);
            for (const auto& [name, kept] : written)
                Put(Saves() / name, kept);
            Put(Saves() / kind.File, bytes);
            ExpectTwoStartsReadAllAsSaved();
            ExpectOneSetAside(kind.File + ".corrupt-", bytes);
            // Every entry is where the game wrote it.
            for (const auto& [name, kept] : written)
                EXPECT_EQ(kept, brim::test::ReadText(Saves() / name)) << name;
        }
    }
}

// The level lists' reader takes every element after the first level as a level: one of another
// name holding no entry is read as a level with nothing in it, beside the levels as they were,
// and nothing is set aside.
TEST_F(SavedFileKinds, AnElementAfterTheFirstLevelHoldingNoEntryIsReadAsALevel)
{
    for (const std::string& file : {m_Guid8 + "_classic.sav", m_Guid8 + "_puzzle.sav"})
    {
        SCOPED_TRACE(file);
        const std::string& whole = m_Kept.at(file);
        const Element root = ParseWritten(whole);
        const Element* dif_level = FindFirst(root, "dif_level");
        ASSERT_NE(nullptr, dif_level);
        ASSERT_EQ(2u, dif_level->Children.size());
        const size_t after = dif_level->Children.back().End;
        const std::string bytes = whole.substr(0, after) + "<other><x/></other>" + whole.substr(after);
        Restore(file, bytes);
        CProfileManager manager;
        manager.SetSavesFolder(Saves().wstring());
        manager.Load();
        const CProfile* player = manager.GetProfile(L"Player");
        ASSERT_NE(nullptr, player);
        const auto level = [&](int _index)
        {
            return file == m_Guid8 + "_classic.sav" ? player->GetClassicData().GetLevelProgress(0, _index)
                                                    : player->GetPuzzleData().GetLevelProgress(0, _index);
        };
        EXPECT_TRUE(level(0).Finished);
        EXPECT_TRUE(level(1).Finished);
        EXPECT_EQ(LevelProgressInfo(), level(2));
        EXPECT_TRUE(SetAside().empty());
        EXPECT_EQ(bytes, brim::test::ReadText(Saves() / file));
        // Saved, it is a level of its own.
        ASSERT_TRUE(manager.Save());
        const Element saved_root = ParseWritten(brim::test::ReadText(Saves() / file));
        const Element* saved = FindFirst(saved_root, "dif_level");
        ASSERT_NE(nullptr, saved);
        ASSERT_EQ(3u, saved->Children.size());
        EXPECT_EQ("level", saved->Children.back().Name);
    }
}

// A zero in a value, as a byte or a reference, is damage: the file is set aside byte for byte
// and its backup read, whatever its kind.
TEST_F(SavedFileKinds, AZeroInAValueSetsTheFileAside)
{
    for (const std::string& file : {std::string("saves_new.xml"), m_Guid8 + "_classic.sav", m_Guid8 + "_endless.sav",
                                    m_Guid8 + "_puzzle.sav", std::string("options.xml"), m_Guid8 + ".ach",
                                    std::string("records.xml")})
    {
        for (const std::string& zero : {std::string(1, '\0'), std::string("&#x00;")})
        {
            SCOPED_TRACE(file + (zero.size() == 1 ? ": a zero byte" : ": a reference to zero"));
            std::string bytes = m_Kept.at(file);
            const size_t value = bytes.find("=\"", bytes.find("?>")) + 2;
            bytes.insert(value, zero);
            Restore(file, bytes);
            ExpectTwoStartsReadAllAsSaved();
            ExpectOneSetAside(file + ".corrupt-", bytes);
        }
    }
}

// A byte of the player's name that is no UTF-8, as an editor in another code page leaves it,
// gives way to the backup the game wrote, which holds the name whole; the list is kept aside byte
// for byte. Only without a backup does it cost that character: the profile keeps its files and
// progress, and the list's original bytes stay in the folder after the saves that follow.
TEST_F(SavedFileKinds, ABadByteInAProfileNameGivesWayToTheBackupOrCostsOneCharacter)
{
    const struct
    {
        size_t At;                              // in "Player"
        std::wstring Name;
    } cases[] = {{2, L"Pl\uFFFDyer"}, {5, L"Playe\uFFFD"}, {0, L"\uFFFDlayer"}};
    for (const bool backup : {true, false})
    {
        for (const auto& one : cases)
        {
            SCOPED_TRACE(std::to_string(one.At) + (backup ? " with its backup" : " without a backup"));
            std::string bytes = m_Kept.at("saves_new.xml");
            const size_t name = bytes.find("<profile name=\"Player\"");
            ASSERT_NE(std::string::npos, name);
            bytes[name + std::strlen("<profile name=\"") + one.At] = '\xC8';
            Restore("saves_new.xml", bytes);
            if (!backup)
                fs::remove(Saves() / "saves_new.xml.bak");
            for (int start = 0; start < 3; ++start)
            {
                SCOPED_TRACE(start);
                CProfileManager manager;
                manager.SetSavesFolder(Saves().wstring());
                manager.Load();
                EXPECT_EQ(2u, manager.EnumProfiles());
                const CProfile* player = manager.GetProfile(backup ? std::wstring(L"Player") : one.Name);
                ASSERT_NE(nullptr, player);
                EXPECT_EQ(m_Guid, player->GetGUID());
                EXPECT_EQ(77, player->GetClassicData().GetMoney());
                EXPECT_TRUE(player->GetClassicData().GetLevelProgress(0, 0).Finished);
                EXPECT_EQ(9, player->GetPuzzleData().GetScore());
                if (start == 0 && !backup)
                {
                    EXPECT_TRUE(SetAside().empty());
                }
                else
                {
                    ExpectOneSetAside("saves_new.xml.corrupt-", bytes);
                }
                EXPECT_TRUE(manager.Save());
            }
        }
    }
}

// Names re-saved in a code page ("Иван" and "Олег", the current one, in windows-1251 bytes under
// the UTF-8 declaration): the backup the game wrote holds both whole and is read. Without it the
// list is mended: both names read as four U+FFFD and stay equal, each profile keeps its
// identifier and progress, and the current profile is the first of that name, as every lookup by
// name gives.
TEST_F(SavedFileKinds, NamesOfAnotherCodePageAreReadFromTheBackupOrMendedKeepingTheirProgress)
{
    const std::wstring ivan = L"\u0418\u0432\u0430\u043D";
    const std::wstring oleg = L"\u041E\u043B\u0435\u0433";
    std::wstring ivan_guid;
    std::wstring oleg_guid;
    {
        CProfileManager manager;
        manager.SetSavesFolder(Saves().wstring());
        manager.Load();
        CProfile* first = manager.CreateProfile(ivan, false);
        first->GetClassicData().SetMoney(12);
        CProfile* second = manager.CreateProfile(oleg, true);
        second->GetClassicData().SetMoney(55);
        ivan_guid = first->GetGUID();
        oleg_guid = second->GetGUID();
        ASSERT_TRUE(manager.Save());
        ASSERT_TRUE(manager.Save());
    }
    const std::string written = brim::test::ReadText(Saves() / "saves_new.xml");
    std::string in_code_page = written;
    for (const auto& [utf8, code_page] : {std::pair<std::string, std::string>{"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",
                                                                             "\xC8\xE2\xE0\xED"},
                                          {"\xD0\x9E\xD0\xBB\xD0\xB5\xD0\xB3", "\xCE\xEB\xE5\xE3"}})
    {
        for (size_t at = in_code_page.find(utf8); at != std::string::npos; at = in_code_page.find(utf8))
            in_code_page.replace(at, utf8.size(), code_page);
    }
    ASSERT_EQ(written.size() - 3 * 4, in_code_page.size());    // two names in the list, Олег current
    // The identifiers of the profiles of that name; the current one is checked, and every
    // profile's money.
    const std::map<std::wstring, int> money = {{m_Guid, 77}, {ivan_guid, 12}, {oleg_guid, 55}};
    const auto read = [this, &money](const std::wstring& _name, const std::wstring& _current)
    {
        CProfileManager manager;
        manager.SetSavesFolder(Saves().wstring());
        manager.Load();
        EXPECT_EQ(4u, manager.EnumProfiles());
        std::vector<std::wstring> guids;
        for (unsigned i = 0; i < manager.EnumProfiles(); ++i)
        {
            const CProfile& profile = *manager.GetProfile(i);
            if (profile.GetName() == _name)
                guids.push_back(profile.GetGUID());
            const auto found = money.find(profile.GetGUID());
            EXPECT_EQ(found == money.end() ? 0 : found->second, profile.GetClassicData().GetMoney());
        }
        EXPECT_TRUE(manager.GetCurrentProfile() && manager.GetCurrentProfile()->GetGUID() == _current);
        EXPECT_TRUE(manager.Save());
        return guids;
    };

    Put(Saves() / "saves_new.xml", in_code_page);
    EXPECT_EQ(std::vector<std::wstring>{ivan_guid}, read(ivan, oleg_guid));
    EXPECT_EQ(std::vector<std::wstring>{oleg_guid}, read(oleg, oleg_guid));
    ExpectOneSetAside("saves_new.xml.corrupt-", in_code_page);

    fs::remove(Saves() / SetAside().begin()->first);
    Put(Saves() / "saves_new.xml", in_code_page);
    fs::remove(Saves() / "saves_new.xml.bak");
    const std::wstring mended(4, L'\uFFFD');
    EXPECT_EQ((std::vector<std::wstring>{ivan_guid, oleg_guid}), read(mended, ivan_guid));
    EXPECT_EQ((std::vector<std::wstring>{ivan_guid, oleg_guid}), read(mended, ivan_guid));
    ExpectOneSetAside("saves_new.xml.corrupt-", in_code_page);
}

// Lists whose values would be written larger than a saved file is read (raw tabs, '>', bytes
// that are no text; 6 MB and 16 MB), put over the list the game wrote: the start reads the
// backup, and no start after loses a profile or sets aside a file the game wrote. With no copy
// the game wrote, such a list is kept aside and the list starts afresh, as with any list
// refused.
TEST_F(SavedFileKinds, AListThatWouldBeSavedTooLargeGivesWayToTheBackupAtEveryStart)
{
    const auto named = [this](const std::string& _name)
    {
        std::string bytes = m_Kept.at("saves_new.xml");
        const std::string player = "<profile name=\"Player\"";
        bytes.replace(bytes.find(player), player.size(), "<profile name=\"" + _name + "\"");
        return bytes;
    };
    const struct
    {
        const char* What;
        std::string List;
    } cases[] = {
        {"3 MB of raw tabs", named(std::string(3000000, '\t'))},
        {"16,000,000 '>'", named(std::string(16000000, '>'))},
        {"6 MB of 0xFF", named(std::string(6000000, '\xFF'))},
    };
    const auto written_by_the_game = [this](const std::string& _bytes)
    {
        return std::any_of(m_Kept.begin(), m_Kept.end(), [&_bytes](const auto& _kept) { return _kept.second == _bytes; });
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        ASSERT_LE(one.List.size(), size_t(oxel::core::MaxSavedFileBytes));
        Restore("saves_new.xml", one.List);
        for (int start = 0; start < 4; ++start)
        {
            SCOPED_TRACE(start);
            CProfileManager manager;
            manager.SetSavesFolder(Saves().wstring());
            manager.Load();
            EXPECT_EQ(2u, manager.EnumProfiles());
            const CProfile* player = manager.GetProfile(L"Player");
            ASSERT_NE(nullptr, player);
            EXPECT_EQ(m_Guid, player->GetGUID());
            EXPECT_EQ(77, player->GetClassicData().GetMoney());
            EXPECT_TRUE(manager.Save());
            ExpectOneSetAside("saves_new.xml.corrupt-", one.List);
        }
        for (const auto& [name, bytes] : SetAside())
            EXPECT_FALSE(written_by_the_game(bytes)) << name;

        // Both copies so: both are kept aside, and the game starts afresh (one case is enough).
        if (&one != &cases[0])
            continue;
        Restore("saves_new.xml", one.List);
        Put(Saves() / "saves_new.xml.bak", one.List);
        CProfileManager manager;
        manager.SetSavesFolder(Saves().wstring());
        manager.Load();
        EXPECT_EQ(0u, manager.EnumProfiles());
        const std::map<std::string, std::string> set_aside = SetAside();
        ASSERT_EQ(2u, set_aside.size());
        for (const auto& [name, bytes] : set_aside)
            EXPECT_EQ(one.List, bytes) << name;
    }
}

// Another kind's game save as the backup of a missing save is not taken either: it is kept
// aside byte for byte, and the save's kind starts afresh.
TEST_F(SavedFileKinds, AnotherKindsGameSaveAsTheBackupIsNotTaken)
{
    const std::string classic = m_Guid8 + "_classic.sav";
    const std::string endless = m_Guid8 + "_endless.sav";
    const std::string puzzle = m_Guid8 + "_puzzle.sav";
    const auto with = [this](const std::function<void(Progress&)>& _change)
    {
        Progress progress = Saved();
        _change(progress);
        return progress;
    };
    const auto fresh_classic = with([](Progress& _read)
    {
        _read.Money = 0;
        _read.Won = false;
    });
    const auto fresh_endless = with([](Progress& _read) { _read.EndlessScore = 0; });
    const auto fresh_puzzle = with([](Progress& _read) { _read.PuzzleScore = 0; });
    const struct
    {
        std::string File;
        std::string Backup;                     // the save whose bytes the backup holds
        Progress Read;
    } cases[] = {
        {classic, endless, fresh_classic}, {classic, puzzle, fresh_classic}, {endless, classic, fresh_endless},
        {endless, puzzle, fresh_endless},  {puzzle, classic, fresh_puzzle},  {puzzle, endless, fresh_puzzle},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.File + " backed by " + one.Backup);
        Restore(one.File + ".bak", m_Kept.at(one.Backup));
        fs::remove(Saves() / one.File);
        EXPECT_EQ(one.Read, Read(false));
        ExpectOneSetAside(one.File + ".bak.corrupt-", m_Kept.at(one.Backup));
    }
}

// The same document with that many empty elements of another name first under its root.
std::string Crowded(const std::string& _document, const std::string& _root, size_t _count)
{
    std::string crowded = _document;
    const size_t root = crowded.find("<" + _root);
    const size_t inside = crowded.find('>', root) + 1;
    std::string filler;
    filler.reserve(_count * 5);
    for (size_t i = 0; i < _count; ++i)
        filler += "<x/>\n";
    crowded.insert(inside, filler);
    return crowded;
}

// A million elements under the root of any kind of file, beside its entries: its reader walks
// past them at once and reads the entries; nothing is set aside.
TEST_F(SavedFileKinds, AMillionElementsBesideTheEntriesAreWalkedPast)
{
    const struct
    {
        std::string File;
        std::string Root;
    } kinds[] = {
        {"saves_new.xml", "Profiles"}, {m_Guid8 + "_classic.sav", "GameInfo"}, {m_Guid8 + "_endless.sav", "GameInfo"},
        {m_Guid8 + "_puzzle.sav", "GameInfo"}, {"options.xml", "Options"},      {"records.xml", "Records"},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.File);
        const std::string crowded = Crowded(m_Kept.at(kind.File), kind.Root, 1000000);
        ASSERT_LT(crowded.size(), size_t(oxel::core::MaxSavedFileBytes));
        Restore(kind.File, crowded);
        EXPECT_EQ(Saved(), Read(false));
        EXPECT_TRUE(SetAside().empty());
    }
}

// A file of the right kind with nothing in it is an empty one: read as such, and kept. A file of
// another shape without a backup reads as no file, the same, and is kept aside; neither is a
// failed check of its reader.
TEST_F(SavedFileKinds, AnEmptyFileOfItsKindIsReadAsEmptyAndAWrongOneWithoutBackupAsNone)
{
    const auto with = [this](const std::function<void(Progress&)>& _change)
    {
        Progress progress = Saved();
        _change(progress);
        return progress;
    };
    const std::string empty_save = Declaration + "<GameInfo><game_info/></GameInfo>";
    const struct
    {
        std::string File;
        std::string Root;
        std::string Bytes;
        Progress Read;
    } cases[] = {
        {"saves_new.xml", "Profiles", Declaration + "<Profiles current_profile_name=\"\"/>",
         Progress{0, L"", 0, false, 0, 0, 42.0f, -1, L"Player:500"}},
        {m_Guid8 + "_classic.sav", "GameInfo", empty_save, with([](Progress& _read)
         {
             _read.Money = 0;
             _read.Won = false;
         })},
        {m_Guid8 + "_endless.sav", "GameInfo", empty_save, with([](Progress& _read) { _read.EndlessScore = 0; })},
        {m_Guid8 + "_puzzle.sav", "GameInfo", empty_save, with([](Progress& _read) { _read.PuzzleScore = 0; })},
        {"options.xml", "Options", Declaration + "<Options/>", with([](Progress& _read) { _read.Volume = 0; })},
        {m_Guid8 + ".ach", "Achievements", Declaration + "<Achievements score=\"0\"/>",
         with([](Progress& _read) { _read.AchievementScore = 0; })},
        {"records.xml", "Records", Declaration + "<Records/>", with([](Progress& _read) { _read.Best = L"Player:0"; })},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.File);
        Restore(one.File, one.Bytes);
        EXPECT_EQ(one.Read, Read(false));
        EXPECT_TRUE(SetAside().empty());
        EXPECT_EQ(one.Bytes, brim::test::ReadText(Saves() / one.File));

        const std::string nested = Nested(m_Kept.at(one.File), one.Root);
        Restore(one.File, nested);
        fs::remove(Saves() / (one.File + ".bak"));
        EXPECT_EQ(one.Read, Read(false));
        const std::map<std::string, std::string> set_aside = SetAside();
        ASSERT_EQ(1u, set_aside.size());
        EXPECT_EQ(nested, set_aside.begin()->second);
    }
}

}  // namespace
