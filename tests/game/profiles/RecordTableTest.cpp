// The high-score tables: entering records, clearing, the file and its damage, the level texts.
#include "game/profiles/RecordTable.h"

#include "framework/core/Application.h"
#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "game/levels/GameStruct.h"
#include "game/profiles/ProfileManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace brim;

namespace {

namespace fs = std::filesystem;

const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string ReadBytes(const fs::path& _path)
{
    std::ifstream file(_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Profiles of the game's manager made current in turn; they go with the test.
class RecordTableTest : public testing::Test
{
protected:
    ~RecordTableTest() override
    {
        for (const std::wstring& name : m_Names)
            while (CProfileManager::Instance().GetProfile(name))
                CProfileManager::Instance().DeleteProfile(name);
    }

    // The current profile, with the score in every game type.
    CProfile& Play(const std::wstring& _name, int _score)
    {
        CProfileManager& manager = CProfileManager::Instance();
        if (!manager.GetProfile(_name))
        {
            manager.CreateProfile(_name, false);
            m_Names.push_back(_name);
        }
        manager.SetCurrentProfile(_name);
        CProfile& profile = *manager.GetCurrentProfile();
        profile.GetClassicData().SetScore(_score);
        profile.GetEndlessData().SetScore(_score);
        profile.GetPuzzleData().SetScore(_score);
        // An endless score comes from playing: the data holds the level played.
        profile.GetEndlessData().SetSavedLevelDifficulty(0);
        profile.GetEndlessData().SetSavedLevelIndex(0);
        return profile;
    }

    // Loads "Constants" with the records window's settings into the application's settings.
    void SetSettings(const std::string& _records_window)
    {
        ASSERT_TRUE(m_Application.GetSettings().LoadXml(
            m_Folder.Write("constants.xml", Declaration + "<Constants><records_window " + _records_window +
                                                " /></Constants>")
                .wstring()));
    }

    std::vector<std::wstring> Names(const CRecordTable& _table, int _mode) const
    {
        std::vector<std::wstring> names;
        for (unsigned i = 0; i < _table.EnumRecords(_mode); ++i)
            names.push_back(_table.GetRecord(_mode, i).Name + L":" + std::to_wstring(_table.GetRecord(_mode, i).Score));
        return names;
    }

    oxel::test::CTempDir m_Folder;
    oxel::core::CApplication m_Application;
    std::vector<std::wstring> m_Names;
};

TEST_F(RecordTableTest, RecordsEnterByScoreOncePerProfile)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        CRecordTable table;
        EXPECT_EQ(10u, table.EnumRecords(mode));
        EXPECT_EQ(L"Player", table.GetRecord(mode, 9).Name);
        EXPECT_EQ(0, table.GetMinimalRecord(mode));
        const struct
        {
            const wchar_t* Name;
            int Score;
            int Rank;
            std::vector<std::wstring> Top;      // the first entries afterwards
        } steps[] = {
            {L"Rec A", 0, -1, {L"Player:0"}},           // never into a table of default records
            {L"Rec A", 500, 1, {L"Rec A:500", L"Player:0"}},
            {L"Rec A", 400, -1, {L"Rec A:500", L"Player:0"}},
            {L"Rec A", 600, 1, {L"Rec A:600", L"Player:0"}},
            {L"Rec B", 600, 2, {L"Rec A:600", L"Rec B:600", L"Player:0"}},
            {L"Rec C", 700, 1, {L"Rec C:700", L"Rec A:600", L"Rec B:600"}},
        };
        for (const auto& step : steps)
        {
            Play(step.Name, step.Score);
            EXPECT_EQ(step.Rank, table.AddRecord(mode)) << step.Score;
            EXPECT_EQ(10u, table.EnumRecords(mode));
            for (size_t i = 0; i < step.Top.size(); ++i)
                EXPECT_EQ(step.Top[i], Names(table, mode)[i]) << step.Score;
        }
        EXPECT_EQ(1, table.GetLastRecord(mode));
        EXPECT_EQ(mode, table.GetLastMode());
        EXPECT_EQ(0, table.GetMinimalRecord(mode));
    }
}

TEST_F(RecordTableTest, ClearingOneModeForgetsTheLastRecordOfAll)
{
    CRecordTable table;
    Play(L"Rec A", 50);
    EXPECT_EQ(1, table.AddRecord(0));
    EXPECT_EQ(1, table.AddRecord(2));
    table.Clear(1);
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(-1, table.GetLastRecord(mode));
    EXPECT_EQ(L"Rec A", table.GetRecord(0, 0).Name);
    EXPECT_EQ(2, table.GetLastMode());
}

TEST_F(RecordTableTest, AProfilesRecordThatGaveWayIsNeverLost)
{
    // A full table of real records: the profile's own last entry gives way to a lower score
    // that falls past the end; it takes the bottom place instead of vanishing.
    SetSettings("records_count=\"3\"");
    CRecordTable table;
    Play(L"Rec A", 300);
    table.AddRecord(0);
    Play(L"Rec B", 200);
    table.AddRecord(0);
    Play(L"Rec C", 100);
    EXPECT_EQ(3, table.AddRecord(0));
    Play(L"Rec C", 100);
    EXPECT_EQ(3, table.AddRecord(0));
    EXPECT_EQ((std::vector<std::wstring>{L"Rec A:300", L"Rec B:200", L"Rec C:100"}), Names(table, 0));
    Play(L"Rec D", 100);
    EXPECT_EQ(-1, table.AddRecord(0));
    EXPECT_EQ(3u, table.EnumRecords(0));
}

TEST_F(RecordTableTest, SettingsAndChecks)
{
    const struct
    {
        const char* Settings;
        unsigned Count;
        const wchar_t* DefaultName;
        bool Reported;
    } cases[] = {
        {"records_count=\"5\"", 5, L"Player", false},
        {"records_count=\"0\" def_player_name=\"Nobody\"", 0, L"Nobody", false},
        {"records_count=\"1001\"", 10, L"Player", true},
        {"records_count=\"-1\"", 10, L"Player", true},
    };
    for (const auto& one : cases)
    {
        oxel::core::CApplication application;
        ASSERT_TRUE(application.GetSettings().LoadXml(
            m_Folder
                .Write("settings.xml",
                       Declaration + "<Constants><records_window " + one.Settings + " /></Constants>")
                .wstring()));
        oxel::test::CExpectAssertReports reports{"m_RecordsCount >= 0 && m_RecordsCount <= MaxRecordsCount", oxel::test::CExpectAssertReports::AnyCount};
        CRecordTable table;
        EXPECT_EQ(one.Reported, reports.Count() != 0) << one.Settings;
        EXPECT_EQ(one.Count, table.EnumRecords(1)) << one.Settings;
        if (one.Count > 0)
        {
            EXPECT_EQ(one.DefaultName, table.GetRecord(1, 0).Name);
        }
    }

    // A mode outside the three and a missing current profile fail their checks without harm.
    CRecordTable table;
    oxel::test::CExpectAssertReports reports_1{"_mode > CGameStruct::GameTypeUnknown && _mode < CGameStruct::GameTypesCount", 6};
    oxel::test::CExpectAssertReports reports_2{"_index < EnumRecords(_mode)", 1};
    oxel::test::CExpectAssertReports reports_3{"CProfileManager::Instance().GetCurrentProfile()", 1};
    const auto reports = [&] { return reports_1.Count() + reports_2.Count() + reports_3.Count(); };
    EXPECT_EQ(0u, table.EnumRecords(3));
    EXPECT_EQ(-1, table.GetLastRecord(-1));
    EXPECT_EQ(-1, table.GetMinimalRecord(7));
    EXPECT_EQ(-1, table.AddRecord(3));
    table.Clear(3);
    EXPECT_EQ(L"", table.GetRecord(0, 10).Name);
    EXPECT_EQ(0, table.GetRecord(5, 0).Score);
    // Deleting the current profile leaves none current.
    Play(L"Rec None", 10);
    CProfileManager::Instance().DeleteProfile(L"Rec None");
    ASSERT_EQ(nullptr, CProfileManager::Instance().GetCurrentProfile());
    EXPECT_EQ(-1, table.AddRecord(0));
    EXPECT_EQ(8u, reports());
}

TEST_F(RecordTableTest, TheFileHoldsExactlyTheTablesAndReadsBackEqual)
{
    const fs::path saves = m_Folder.Path() / "saves";
    SetSettings("records_count=\"3\"");
    {
        CRecordTable table;
        table.SetSavesFolder(saves.wstring());
        CProfile& anna = Play(L"Anna", 500);
        anna.GetClassicData().SetTotalTime(321.5f);
        table.AddRecord(0);
        CProfile& bob = Play(L"Bob & Co", 250);
        table.AddRecord(0);
        table.AddRecord(2);
        ASSERT_TRUE(table.Save());
        const std::string anna_guid(anna.GetGUID().begin(), anna.GetGUID().end());
        const std::string bob_guid(bob.GetGUID().begin(), bob.GetGUID().end());
        const std::string player = "<record name=\"Player\" score=\"0\" time=\"0\" level=\"\" profile_guid=\"\" />\r\n";
        const std::string anna_record =
            "<record name=\"Anna\" score=\"500\" time=\"321.500\" level=\"\" profile_guid=\"" + anna_guid + "\" />\r\n";
        const std::string bob_record =
            "<record name=\"Bob &amp; Co\" score=\"250\" time=\"0\" level=\"\" profile_guid=\"" + bob_guid +
            "\" />\r\n";
        const std::string bob_puzzle =
            "<record name=\"Bob &amp; Co\" score=\"250\" time=\"0\" level=\"0\" profile_guid=\"" + bob_guid +
            "\" />\r\n";
        EXPECT_EQ(Declaration.substr(0, Declaration.size() - 1) + "\r\n<Records >\r\n"
                  "<Classic last_record_num=\"2\" >\r\n" + anna_record + bob_record + player +
                  "</Classic>\r\n<Endless last_record_num=\"-1\" >\r\n" + player + player + player +
                  "</Endless>\r\n<Puzzle last_record_num=\"1\" >\r\n" + bob_puzzle + player + player +
                  "</Puzzle>\r\n</Records>\r\n",
                  ReadBytes(saves / "records.xml"));

        CRecordTable loaded;
        loaded.SetSavesFolder(saves.wstring());
        loaded.Load();
        for (int mode = 0; mode < 3; ++mode)
        {
            EXPECT_EQ(Names(table, mode), Names(loaded, mode));
            EXPECT_EQ(table.GetLastRecord(mode), loaded.GetLastRecord(mode));
            EXPECT_EQ(table.GetRecord(mode, 0).Time, loaded.GetRecord(mode, 0).Time);
            EXPECT_EQ(table.GetRecord(mode, 0).Level, loaded.GetRecord(mode, 0).Level);
        }
        EXPECT_EQ(-1, loaded.GetLastMode());
    }
}

TEST_F(RecordTableTest, AModeTheFileLacksIsClearedAndADamagedFileGivesWayToItsBackup)
{
    const fs::path saves = m_Folder.Path() / "saves";
    fs::create_directories(saves);
    // Three classic records, no "Endless": the classic table keeps the three, "last_record_num"
    // missing reads 0, and the endless table alone is cleared.
    std::ofstream(saves / "records.xml") << Declaration << "<Records><Classic><record name=\"a\" score=\"3\"/>"
                                                           "<note/><record name=\"b\" score=\"2\"/><record/></Classic>"
                                                           "<Puzzle last_record_num=\"2\"/></Records>";
    CRecordTable table;
    table.SetSavesFolder(saves.wstring());
    table.Load();
    EXPECT_EQ((std::vector<std::wstring>{L"a:3", L"b:2", L":0"}), Names(table, 0));
    EXPECT_EQ(10u, table.EnumRecords(1));
    EXPECT_EQ(0u, table.EnumRecords(2));
    EXPECT_EQ(0, table.GetLastRecord(0));
    EXPECT_EQ(-1, table.GetLastRecord(1));
    EXPECT_EQ(2, table.GetLastRecord(2));
    EXPECT_EQ(-1, table.GetMinimalRecord(2));

    // A damaged file is set aside for its backup.
    std::ofstream(saves / "records.xml") << Declaration << "<Records><Classic><record name=\"a\" score=\"3\"/>";
    std::ofstream(saves / "records.xml.bak") << Declaration << "<Records><Endless><record name=\"e\" score=\"9\"/>"
                                                               "</Endless></Records>";
    table.Load();
    EXPECT_EQ((std::vector<std::wstring>{L"e:9"}), Names(table, 1));
    EXPECT_EQ(10u, table.EnumRecords(0));
}

// Records of scores 1 to _count in file order, the best last.
std::string RisingRecords(int _count)
{
    std::string records;
    for (int score = 1; score <= _count; ++score)
        records += "<record name=\"r\" score=\"" + std::to_string(score) + "\"/>";
    return records;
}

// An edited file: its table is put in order, negative scores kept below the others, and a
// profile keeps its best entry; entries of no profile all stay; the longest table keeps the best
// entries. A record entered afterwards takes its true place, also below the entries while places
// are free (fillers scoring 0 take the places between), and the table reads back as it was.
TEST_F(RecordTableTest, AReadTableIsSortedWithItsNegativesAndOnceEachProfile)
{
    const fs::path saves = m_Folder.Path() / "saves";
    fs::create_directories(saves);
    const std::vector<std::wstring> fillers(7, L":0");
    const auto with_fillers = [&fillers](std::vector<std::wstring> _head, const std::wstring& _last)
    {
        _head.insert(_head.end(), fillers.begin(), fillers.end());
        _head.push_back(_last);
        return _head;
    };
    const struct
    {
        const char* What;
        std::string Records;
        std::vector<std::wstring> Read;         // the first entries read
        unsigned Count;                         // entries read
        int Entered;                            // the score of a new record
        int Rank;                               // of the new record
        std::vector<std::wstring> After;
    } cases[] = {
        {"out of order", R"(<record name="a" score="1"/><record name="b" score="500"/><record name="c" score="30"/>)",
         {L"b:500", L"c:30", L"a:1"}, 3, 100, 2, {L"b:500", L"New:100", L"c:30", L"a:1"}},
        {"a negative first", R"(<record name="x" score="-50000"/><record name="a" score="49999"/>)",
         {L"a:49999", L"x:-50000"}, 2, 100, 2, with_fillers({L"a:49999", L"New:100"}, L"x:-50000")},
        {"a negative entered into a short table", R"(<record name="a" score="3"/>)", {L"a:3"}, 1, -7, 10,
         with_fillers({L"a:3", L":0"}, L"New:-7")},
        {"a negative entered above another", R"(<record name="x" score="-9"/><record name="a" score="3"/>)",
         {L"a:3", L"x:-9"}, 2, -7, 9, with_fillers({L"a:3"}, L"New:-7")},
        {"a profile twice", R"(<record name="p" score="5" profile_guid="g1"/><record name="q" score="9" profile_guid="g2"/>)"
                            R"(<record name="p2" score="7" profile_guid="g1"/>)",
         {L"q:9", L"p2:7"}, 2, 100, 1, {L"New:100", L"q:9", L"p2:7"}},
        {"default records", R"(<record name="Player" score="0"/><record name="Player" score="0"/>)",
         {L"Player:0", L"Player:0"}, 2, 100, 1, {L"New:100", L"Player:0", L"Player:0"}},
        {"an element without records", "", {}, 0, 100, 1, {L"New:100", L":0"}},
        {"scores past the int's range", R"(<record name="low" score="-99999999999"/><record name="high" score="99999999999"/>)",
         {L"high:2147483647", L"low:-2147483648"}, 2, 100, 2,
         with_fillers({L"high:2147483647", L"New:100"}, L"low:-2147483648")},
        {"more than the largest table, the best last", RisingRecords(1005), {L"r:1005", L"r:1004"}, 1000, 100, -1,
         {L"r:1005", L"r:1004"}},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        std::ofstream(saves / "records.xml", std::ios::trunc)
            << Declaration << "<Records><Classic>" << one.Records << "</Classic></Records>";
        CRecordTable table;
        table.SetSavesFolder(saves.wstring());
        table.Load();
        EXPECT_EQ(one.Count, table.EnumRecords(0));
        std::vector<std::wstring> read = Names(table, 0);
        read.resize(std::min(read.size(), one.Read.size()));
        EXPECT_EQ(one.Read, read);
        Play(L"New", one.Entered);
        EXPECT_EQ(one.Rank, table.AddRecord(0));
        std::vector<std::wstring> after = Names(table, 0);
        after.resize(std::min(after.size(), one.After.size()));
        EXPECT_EQ(one.After, after);

        ASSERT_TRUE(table.Save());
        CRecordTable reloaded;
        reloaded.SetSavesFolder(saves.wstring());
        reloaded.Load();
        EXPECT_EQ(Names(table, 0), Names(reloaded, 0));
    }
}

// A file that is no records table (another root, a mode's table one level too deep, the records
// where the reader cannot see them) is set aside with what it holds before a save can write over it; a table without modes is an empty
// one and stays.
TEST_F(RecordTableTest, AFileOfAnotherShapeIsSetAsideWithItsRecords)
{
    const fs::path saves = m_Folder.Path() / "saves";
    const std::string classic = R"(<Classic><record name="kept" score="600"/></Classic>)";
    const struct
    {
        const char* What;
        std::string Text;
        bool SetAside;
    } cases[] = {
        {"a table one level too deep", "<Records><Tables>" + classic + "</Tables></Records>", true},
        {"a table inside another", "<Records><Endless>" + classic + "</Endless></Records>", true},
        {"another root", "<Profiles>" + classic + "</Profiles>", true},
        {"the tables wrapped", "<Records><Wrapper>" + classic + "</Wrapper></Records>", true},
        {"a table's records wrapped", R"(<Records><Classic><Wrapper><record name="kept" score="600"/></Wrapper>)"
                                      R"(</Classic></Records>)", true},
        {"no mode tables", "<Records/>", false},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        fs::remove_all(saves);
        fs::create_directories(saves);
        std::ofstream(saves / "records.xml") << Declaration << one.Text;
        CRecordTable table;
        table.SetSavesFolder(saves.wstring());
        table.Load();
        EXPECT_EQ(10u, table.EnumRecords(0));
        EXPECT_NE(L"kept", table.GetRecord(0, 0).Name);
        ASSERT_TRUE(table.Save());
        std::vector<fs::path> corrupt;
        for (const auto& entry : fs::directory_iterator(saves))
            if (entry.path().filename().string().rfind("records.xml.corrupt-", 0) == 0)
                corrupt.push_back(entry.path());
        ASSERT_EQ(one.SetAside ? 1u : 0u, corrupt.size());
        if (one.SetAside)
        {
            EXPECT_EQ(Declaration + one.Text, ReadBytes(corrupt.front()));
        }
    }
}

// What is read is saved again. The writer fills in what a compact record leaves out, adds a
// carriage return to every line, and the tables change in play (a last record of any rank, a
// mode cleared to default records): a file it would save larger than a saved file is read is set
// aside for its backup, never read to have every save refused. One that takes the limit exactly
// at its widest is read and saved again as it is; a record that would pass the limit, even the
// current profile's name copied into a third mode, is not entered.
TEST_F(RecordTableTest, WhatIsReadIsSavedAgainWhateverIsEntered)
{
    const fs::path saves = m_Folder.Path() / "saves";
    const size_t limit = oxel::core::MaxSavedFileBytes;
    const auto record = [](const std::string& _name)
    { return "<record name=\"" + _name + "\" score=\"0\" time=\"0\" level=\"\" profile_guid=\"\" />\r\n"; };
    std::string players;
    for (int i = 0; i < 10; ++i)
        players += record("Player");
    // The file as the writer saves it at its widest, the endless and puzzle tables default ones.
    const auto widest = [&](const std::string& _classic)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Records >\r\n"
               "<Classic last_record_num=\"-2147483648\" >\r\n" + _classic +
               "</Classic>\r\n<Endless last_record_num=\"-2147483648\" >\r\n" + players +
               "</Endless>\r\n<Puzzle last_record_num=\"-2147483648\" >\r\n" + players + "</Puzzle>\r\n</Records>\r\n";
    };
    const auto plain = [](std::string _text)
    {
        _text.erase(std::remove(_text.begin(), _text.end(), '\r'), _text.end());
        return _text;
    };
    const std::string name(limit - widest(record("")).size(), 'n');
    std::string compact_players;
    for (int i = 0; i < 10; ++i)
        compact_players += "<record name=\"Player\"/>";
    // One classic record of the name, the other tables default ones, in the fewest bytes.
    const auto compact = [&](const std::string& _name)
    {
        return Declaration + "<Records><Classic last_record_num=\"-2147483648\"><record name=\"" + _name +
               "\"/></Classic><Endless last_record_num=\"-2147483648\">" + compact_players +
               "</Endless><Puzzle last_record_num=\"-2147483648\">" + compact_players + "</Puzzle></Records>\n";
    };
    // A thousand compact records in each mode, named long enough for the file to take _bytes.
    const auto thousands = [&](size_t _bytes)
    {
        const std::string entry = "<record name=\"" + std::string(5560, 'r') + "\"/>";
        std::string file = Declaration + "<Records>";
        for (const char* mode : {"Classic", "Endless", "Puzzle"})
        {
            file += std::string("<") + mode + ">";
            for (int i = 0; i < 1000; ++i)
                file += entry;
            file += std::string("</") + mode + ">";
        }
        file += "</Records>\n";
        return file.insert(file.size() - 1, std::string(_bytes - file.size(), '\n'));
    };
    const std::string with_plain_line_feeds = plain(widest(record("")));
    const struct
    {
        const char* What;
        std::string File;
        bool Read;                              // else the backup is
    } cases[] = {
        {"3,000 compact records a byte under the limit", thousands(limit - 1), false},
        {"the writer's form at the limit with plain line feeds",
         plain(widest(record(std::string(limit - with_plain_line_feeds.size(), 'n')))), false},
        {"a table that takes the limit at its widest", compact(name), true},
        {"a name one byte longer", compact(name + "n"), false},
        {"that name with the other tables empty, as Clear would not leave them",
         Declaration + "<Records><Classic><record name=\"" + name + "n\"/></Classic><Endless/><Puzzle/></Records>\n",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        ASSERT_LE(c.File.size(), limit);
        fs::remove_all(saves);
        fs::create_directories(saves);
        std::ofstream(saves / "records.xml", std::ios::binary) << c.File;
        std::ofstream(saves / "records.xml.bak", std::ios::binary)
            << Declaration << "<Records><Classic><record name=\"Backup\" score=\"9\"/></Classic></Records>";
        {
            CRecordTable table;
            table.SetSavesFolder(saves.wstring());
            table.Load();
            EXPECT_EQ(c.Read ? name.size() : 6u, table.GetRecord(0, 0).Name.size());
            size_t set_aside = 0;
            for (const auto& entry : fs::directory_iterator(saves))
                set_aside += entry.path().filename().string().rfind("records.xml.corrupt-", 0) == 0;
            EXPECT_EQ(c.Read ? 0u : 1u, set_aside);
            // A short name's record would still take the limit past: it is not entered.
            Play(L"Rec", 5);
            EXPECT_EQ(c.Read ? -1 : 2, table.AddRecord(0));
            EXPECT_TRUE(table.Save());
            if (c.Read)
            {
                EXPECT_TRUE(widest(record(name)) == ReadBytes(saves / "records.xml"));
            }
        }
        CRecordTable again;
        again.SetSavesFolder(saves.wstring());
        again.Load();
        EXPECT_EQ(c.Read ? name.size() : 6u, again.GetRecord(0, 0).Name.size());
    }

    // The current profile's name is copied into each mode's record: a name of 6 MB enters two
    // tables, and the third keeps what it had, so that the file is still saved.
    fs::remove_all(saves);
    CRecordTable table;
    table.SetSavesFolder(saves.wstring());
    Play(std::wstring(6u << 20, L'n'), 5);
    EXPECT_EQ(1, table.AddRecord(0));
    EXPECT_EQ(1, table.AddRecord(1));
    EXPECT_EQ(-1, table.AddRecord(2));
    EXPECT_EQ(L"Player:0", Names(table, 2).front());
    EXPECT_EQ(1, table.GetLastMode());
    EXPECT_TRUE(table.Save());
    CRecordTable again;
    again.SetSavesFolder(saves.wstring());
    again.Load();
    EXPECT_EQ(size_t(6u << 20), again.GetRecord(1, 0).Name.size());
}

// A profile that never finished or left a level enters each table without a report: its classic
// and endless records name no level, its puzzle record counts none.
TEST_F(RecordTableTest, AProfileThatPlayedNoLevelEntersEveryTableWithoutAReport)
{
    CGameStruct::Instance().Init();
    CRecordTable table;
    CProfile& profile = *CProfileManager::Instance().CreateProfile(L"Rec None", true);
    m_Names.push_back(L"Rec None");
    profile.GetClassicData().SetScore(10);
    profile.GetEndlessData().SetScore(10);
    profile.GetPuzzleData().SetScore(10);
    const wchar_t* const levels[] = {L"", L"", L"0"};
    for (int mode = CGameStruct::GameTypeClassic; mode < CGameStruct::GameTypesCount; ++mode)
    {
        SCOPED_TRACE(mode);
        EXPECT_EQ(1, table.AddRecord(mode));
        EXPECT_EQ(levels[mode], table.GetRecord(mode, 0).Level);
    }
}

TEST_F(RecordTableTest, EachGameTypeNamesItsLevelInItsOwnWay)
{
    CGameStruct::Instance().Init();
    CRecordTable table;
    CProfile& profile = Play(L"Rec Levels", 100);
    LevelProgressInfo finished;
    finished.Finished = true;
    finished.Progress = 1;
    for (int index = 0; index < 3; ++index)
        profile.GetClassicData().SetLevelProgress(0, index, finished);
    profile.GetEndlessData().SetSavedLevelDifficulty(0);
    profile.GetEndlessData().SetSavedLevelIndex(3);
    profile.GetPuzzleData().SetLevelProgress(0, 0, finished);
    profile.GetPuzzleData().SetLevelProgress(1, 4, finished);
    ASSERT_EQ(1, table.AddRecord(0));
    ASSERT_EQ(1, table.AddRecord(1));
    ASSERT_EQ(1, table.AddRecord(2));
    const CLevelsSystem& classic = *CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic);
    EXPECT_EQ(classic.GetLevelName(0, 2), table.GetRecord(0, 0).Level);
    EXPECT_NE(std::wstring::npos, table.GetRecord(0, 0).Level.find(L" 1-3"));
    EXPECT_EQ(L"4", table.GetRecord(1, 0).Level);
    EXPECT_EQ(L"2", table.GetRecord(2, 0).Level);

    // No level finished names no level.
    CProfile& fresh = Play(L"Rec Fresh", 200);
    EXPECT_EQ(1, table.AddRecord(0));
    EXPECT_EQ(L"", table.GetRecord(0, 0).Level);
    EXPECT_EQ(fresh.GetGUID(), table.GetRecord(0, 0).ProfileGuid);
}

}  // namespace
