// Every saved file as the staged game writes it, changed in the ways an editor, a sync tool or a
// code page does, at every element the files hold (walked from the files, not from what the
// readers declare): the game's own loaders and savers either read every value as written, or set
// the file aside and read its backup, over two saves. A bad byte in the backup too leaves no copy
// that reads whole: the file is then read mended, its original kept. Grown to just under the size
// limit in a form the writer fills in again, the profile list, the options and the records are
// set aside.
#include "framework/core/Application.h"
#include "framework/core/SavedFile.h"
#include "framework/misc/Assert.h"
#include "framework/misc/XmlWriter.h"
#include "game/GameOptions.h"
#include "game/levels/GameStruct.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/RecordTable.h"
#include "tests/game/support/QuietOptions.h"
#include "tests/game/support/StagedGame.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace brim;

namespace {

namespace fs = std::filesystem;

// Fills every kind of saved file: three profiles (names with markup and Cyrillic), each with
// classic, endless and puzzle progress, items, won levels, a town snapshot, achievements, records
// and volumes; saved once, changed, then a field of each game type started (the snapshot of a
// level left part way, rows and caps), saved again, so that every file has a backup of the first
// generation. (A puzzle snapshot is taken at a turn's end only after a player's move: the list
// holds one.) It follows QuietFieldScript.
const char* const StagingScript = R"lua(
local profiles = brim.g_ProfileManager.Instance()
local options = brim.g_GameOptions.Instance()
local records = brim.g_RecordTable.Instance()
local progress = brim.g_Achievements.Instance()
local level
local names = {"Anna", "Bob & <Co>", "Олег"}
local items = {"green_totem", "red_totem", "dynamite_bonus", "hint_bonus", "level_time_upgrade"}

local function Won(data, dif, index, k)
    local info = data.GetLevelProgress(dif, index)
    info.SetFinished(true)
    info.SetProgress(index + 1)
    info.SetBestTime(10.25 * k + index)
    info.SetMovesCount(3 + index + k)
    data.SetLevelProgress(dif, index, info)
end

local made = {}

local function Fill(k, generation)
    local profile = made[k]
    profiles.SetCurrentProfile(names[k])
    profile.SetGameplayTime(60.5 * k + generation)
    profile.GetGameModeFlags().SetFlags(k % 4)
    local classic, endless, puzzle = profile.GetClassicData(), profile.GetEndlessData(), profile.GetPuzzleData()
    classic.SetMoney(100 * k + generation)
    classic.SetScore(1000 * k + generation)
    classic.SetPlayerLevel(k)
    classic.SetTotalTime(7.5 * k + generation)
    endless.SetScore(2000 * k + generation)
    endless.SetTotalTime(8.5 * k)
    puzzle.SetScore(3000 * k + generation)
    puzzle.SetTotalTime(9.5 * k)
    for i, id in ipairs(items) do
        classic.SetItemLevel(id, (i + k + generation) % 4)
        endless.SetItemLevel(id, (i + k) % 3)
    end
    for index = 0, k + generation do
        Won(classic, 0, index, k)
        Won(puzzle, 0, index, k + 1)
    end
    Won(classic, 1, 0, k)
    classic.CreateTownSnapshot()
    classic.SetMoney(100 * k + generation + 7)
    classic.SetSavedLevelDifficulty(0)
    classic.SetSavedLevelIndex(k)
    endless.SetSavedLevelDifficulty(0)
    endless.SetSavedLevelIndex(0)
    local achieved = progress.GetProfileAchievements(profile)
    achieved.AddProgress("supercombo", k + generation)
    achieved.AddProgress("seven_caps", 1)
    achieved.AddProgress("cups_destroyer", 100 * k + generation)
    options.SetSoundVolume(10 * k + 0.25 + generation)
    options.SetMusicVolume(5 * k + 0.5)
    options.UpdateLocalSettings()
    for mode = 0, 2 do
        records.AddRecord(mode)
    end
end

local function SaveAll()
    if not profiles.Save() then Note("the profiles were not saved") end
    if not options.Save() then Note("the options were not saved") end
    if not records.Save() then Note("the records were not saved") end
end

local window, widget

local function Field(data)
    local settings = brim.GameplaySettings(level)
    settings.GetInfoFromProfile(profiles.GetCurrentProfile().GetClassicData())
    settings.FormSettingsInfo(level)
    widget.InitGameField(level, data, settings, false)
    return settings
end

local settings_kept = {}

local Steps = {
    function()
        local levels = brim.g_GameStruct.Instance().GetLevelsSystem(brim.CGameStruct.GameTypeClassic)
        level = __const(__cast(levels.GetLevel(0, 0), brim.CMatchLevelInfo), false)
        for k, name in ipairs(names) do
            made[k] = profiles.CreateProfile(name, k == 1)
        end
        for k = 1, 3 do Fill(k, 0) end
        SaveAll()
        for k = 1, 3 do Fill(k, 1) end
        window = LoadWindow("field_game")
        widget = __cast(window.GetWidget("field", true).get(), brim.CGameFieldWidget)
        app.SetMainWindow(oxel.gui.CBaseWindowPtrT(window))
        profiles.SetCurrentProfile(names[2])
        local current = profiles.GetCurrentProfile()
        table.insert(settings_kept, Field(current.GetClassicData()))
        table.insert(settings_kept, Field(current.GetEndlessData()))
        table.insert(settings_kept, Field(current.GetPuzzleData()))
    end,
    function()
        SaveAll()
        -- Progress after the last save reaches the disk at exit: the backups of the
        -- achievements hold less.
        for k = 1, 3 do progress.GetProfileAchievements(made[k]).AddProgress("gems_2500", 10 * k) end
    end,
}

-- A step that returns true runs again at the next frame; an error ends the game at once.
local at = 1
function first_window.DoUpdate(window)
    local step = Steps[at]
    if step == nil then
        return
    end
    local ran, again = pcall(step)
    if not ran then
        Note("failed: " .. tostring(again))
        app.Shutdown()
        Steps = {}
        return
    end
    if again then
        return
    end
    at = at + 1
    if Steps[at] == nil then
        Note("done")
        app.Shutdown()
    end
end
)lua";

std::string Narrow(const std::wstring& _text)
{
    std::string narrow;
    for (const wchar_t c : _text)
    {
        if (c < 0x80)
            narrow += static_cast<char>(c);
        else
            narrow += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return narrow;
}

// An element of a file the game wrote, with its attributes' values. The writer escapes '>' and
// '"' in values, so a tag ends at the first '>' and a value at the next '"'.
struct Element
{
    std::string Name;
    std::string Path;                           // the names from the root, joined by '/'
    size_t Begin = 0;
    size_t End = 0;
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> Values;  // name, [begin, end)
    const Element* Parent = nullptr;
    std::vector<Element> Children;
};

void ParseElement(const std::string& _text, size_t& _at, Element& _element)
{
    _element.Begin = _at;
    const size_t name_end = _text.find_first_of(" \t\r\n/>", _at + 1);
    _element.Name = _text.substr(_at + 1, name_end - _at - 1);
    const size_t close = _text.find('>', _at);
    for (size_t at = name_end; at < close;)
    {
        const size_t equals = _text.find('=', at);
        if (equals == std::string::npos || equals > close)
            break;
        const size_t name = _text.find_first_not_of(" \t\r\n", at);
        const size_t open = _text.find('"', equals);
        const size_t end = _text.find('"', open + 1);
        _element.Values.push_back({_text.substr(name, _text.find_first_of(" \t\r\n=", name) - name), {open + 1, end}});
        at = end + 1;
    }
    _at = close + 1;
    if (_text[close - 1] == '/')
    {
        _element.End = _at;
        return;
    }
    for (;;)
    {
        _at = _text.find('<', _at);
        if (_text.compare(_at, 2, "</") == 0)
        {
            _at = _text.find('>', _at) + 1;
            _element.End = _at;
            return;
        }
        _element.Children.emplace_back();
        Element& child = _element.Children.back();
        ParseElement(_text, _at, child);
    }
}

void Link(Element& _element, const std::string& _parent_path, const Element* _parent)
{
    _element.Path = _parent_path.empty() ? _element.Name : _parent_path + "/" + _element.Name;
    _element.Parent = _parent;
    for (Element& child : _element.Children)
        Link(child, _element.Path, &_element);
}

void CollectByPath(const Element& _element, std::map<std::string, std::vector<const Element*>>& _paths)
{
    _paths[_element.Path].push_back(&_element);
    for (const Element& child : _element.Children)
        CollectByPath(child, _paths);
}

std::string WrappedRange(const std::string& _text, size_t _begin, size_t _end)
{
    return _text.substr(0, _begin) + "<Wrapper>" + _text.substr(_begin, _end - _begin) + "</Wrapper>" +
           _text.substr(_end);
}

// One byte that is no UTF-8 in the middle of a value, at a character's start.
std::string WithBadByte(const std::string& _text, size_t _begin, size_t _end)
{
    size_t at = _begin + (_end - _begin) / 2;
    while (at > _begin && (static_cast<unsigned char>(_text[at]) & 0xC0) == 0x80)
        --at;
    return _text.substr(0, at) + "\xFF" + _text.substr(at);
}

// The text as the reader mends a byte that is no text: one U+FFFD in its place.
std::string Mended(const std::string& _text)
{
    std::string mended;
    for (const char c : _text)
        mended += c == '\xFF' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    return mended;
}

// The text with each CR LF a plain LF, as an editor of another system saves it.
std::string WithLineFeeds(const std::string& _text)
{
    std::string changed;
    for (size_t i = 0; i < _text.size(); ++i)
        if (!(_text[i] == '\r' && i + 1 < _text.size() && _text[i + 1] == '\n'))
            changed += _text[i];
    return changed;
}

// Every value the game's loaders read from a saves folder, one line each, named.
using Values = std::vector<std::string>;

// The folder the forms are read and saved in. Each save syncs every file it writes, some thirty
// thousand for the table: in a folder in memory, where there is one, a sync costs nothing.
class CFormsFolder
{
public:
    CFormsFolder()
    {
        std::error_code error;
        if (!fs::is_directory("/dev/shm", error))
            return;
        for (unsigned attempt = 0; attempt < 100 && m_Path.empty(); ++attempt)
        {
            const fs::path candidate =
                fs::path("/dev/shm") / ("oxel-forms-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
            if (fs::create_directory(candidate, error))
                m_Path = candidate;
        }
    }
    ~CFormsFolder()
    {
        std::error_code error;
        if (!m_Path.empty())
            fs::remove_all(m_Path, error);
    }
    CFormsFolder(const CFormsFolder&) = delete;
    CFormsFolder& operator=(const CFormsFolder&) = delete;

    fs::path Path() const { return m_Path.empty() ? m_Disk.Path() : m_Path; }

private:
    oxel::test::CTempDir m_Disk;
    fs::path m_Path;
};

class ProgramSavedFileForms : public testing::Test
{
protected:
    fs::path Saves() const { return m_Folder.Path() / "saves"; }

    // Loads the folder as a start of the game does and lists every value read; with _save, saves
    // everything after.
    Values Read(bool _save)
    {
        Values values;
        const auto add = [&values](const std::string& _name, const std::string& _value)
        { values.push_back(_name + " = " + _value); };
        brim::test::CQuietOptions options;
        options.SetSavesFolder(Saves().wstring());
        options.Load();
        CProfileManager manager;
        manager.SetSavesFolder(Saves().wstring());
        manager.Load();
        CRecordTable records;
        records.SetSavesFolder(Saves().wstring());
        records.Load();
        CAchievements achievements;
        achievements.LoadSettings();

        add("options: full screen", std::to_string(options.GetFullScreenMode()));
        add("options: custom cursors", std::to_string(options.GetUseCustomCursors()));
        for (const auto& [guid, entry] : options.GetProfilesOptions())
            add("options of " + Narrow(guid), std::to_string(entry.SoundVolume) + " " + std::to_string(entry.MusicVolume));
        const CProfile* current = manager.GetCurrentProfile();
        add("profiles: current", current ? Narrow(current->GetName()) : "(none)");
        for (unsigned i = 0; i < manager.EnumProfiles(); ++i)
        {
            const CProfile& profile = *manager.GetProfile(i);
            const std::string name = "profile " + std::to_string(i) + " ";
            add(name + "name", Narrow(profile.GetName()));
            add(name + "guid", Narrow(profile.GetGUID()));
            add(name + "female", std::to_string(profile.IsFemale()));
            add(name + "flags", std::to_string(profile.GetGameModeFlags().GetFlags()));
            add(name + "seconds played", std::to_string(profile.GetGameplayTime()));
            const char* const types[] = {"classic", "endless", "puzzle"};
            for (int type = 0; type < 3; ++type)
            {
                // The data as its own saver writes it: every value it holds, element by element.
                oxel::misc::CXmlWriter writer;
                {
                    oxel::misc::CXmlElement root(&writer, "game_info");
                    profile.GetGameData(static_cast<CGameStruct::GameTypes>(type))->Save(root);
                }
                std::istringstream lines(writer.GetText());
                std::string line;
                for (int n = 0; std::getline(lines, line); ++n)
                    add(name + types[type] + " line " + std::to_string(n), line);
            }
            CProfileAchievements& progress = achievements.GetProfileAchievements(profile);
            add(name + "achievement score", std::to_string(progress.GetScore()));
            for (const auto& [id, setting] : achievements.GetAchievementsSettings())
                add(name + "achievement " + id,
                    std::to_string(progress.GetProgress(id.c_str())) + " " +
                        std::to_string(progress.IsCompleted(id.c_str())));
        }
        for (int mode = 0; mode < 3; ++mode)
        {
            const std::string name = "records " + std::to_string(mode) + " ";
            add(name + "last", std::to_string(records.GetLastRecord(mode)));
            for (unsigned i = 0; i < records.EnumRecords(mode); ++i)
            {
                const RecordInfo& record = records.GetRecord(mode, i);
                add(name + std::to_string(i), Narrow(record.Name) + " " + std::to_string(record.Score) + " " +
                                                  std::to_string(record.Time) + " " + Narrow(record.Level) + " " +
                                                  Narrow(record.ProfileGuid));
            }
        }
        if (_save)
        {
            manager.Save();
            options.Save();
            achievements.SaveProfilesAchievements();
            records.Save();
        }
        return values;
    }

    // Whether a copy of the file was set aside (or kept as the original of a mended one).
    bool SetAside(const std::string& _file) const { return !KeptCopies(_file).empty(); }

    // The bytes of the copies of the file set aside or kept.
    std::vector<std::string> KeptCopies(const std::string& _file) const
    {
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(Saves()))
            if (entry.path().filename().string().rfind(_file + ".corrupt-", 0) == 0)
                copies.push_back(brim::test::ReadText(entry.path()));
        return copies;
    }

    // The saves folder as the game left it, with one file's bytes replaced (removed for none),
    // and its backup's too where given.
    void Restore(const std::string& _file, const std::string* _bytes, const std::string* _backup = nullptr)
    {
        for (const auto& entry : fs::directory_iterator(Saves()))
            fs::remove_all(entry.path());
        for (const auto& [name, bytes] : m_Written)
            if (name != _file && !(_backup && name == _file + ".bak"))
                std::ofstream(Saves() / name, std::ios::binary) << bytes;
        if (_bytes)
            std::ofstream(Saves() / _file, std::ios::binary) << *_bytes;
        if (_backup)
            std::ofstream(Saves() / (_file + ".bak"), std::ios::binary) << *_backup;
    }

    CFormsFolder m_Folder;
    oxel::core::CApplication m_Application;     // the settings the options and the records read
    std::map<std::string, std::string> m_Written;
};

// What differs between two lists of values, for the failure's text.
std::string Changes(const Values& _read, const Values& _wanted)
{
    std::ostringstream out;
    int told = 0;
    for (size_t i = 0; i < std::max(_read.size(), _wanted.size()) && told < 6; ++i)
    {
        const std::string read = i < _read.size() ? _read[i] : "(nothing)";
        const std::string wanted = i < _wanted.size() ? _wanted[i] : "(nothing)";
        if (read == wanted)
            continue;
        out << "\n    read  " << read << "\n    wrote " << wanted;
        ++told;
    }
    return out.str();
}

// What a form must read as.
enum FormReads
{
    ReadsAsWrittenOrTheBackup,
    ReadsAsWritten,                             // nothing lost, nothing set aside
    ReadsMended,                                // both copies with a bad byte: the file mended
};

// The values with each profile's GUID that none of the profiles as written has named only as a
// new one: a profile whose GUID reads as none takes a fresh random one.
Values WithNewGuidsNamed(Values _values, const Values& _as_written)
{
    std::set<std::string> written;
    for (const std::string& line : _as_written)
        if (line.rfind("profile ", 0) == 0 && line.find(" guid = ") != std::string::npos)
            written.insert(line.substr(line.find(" guid = ") + 8));
    for (std::string& line : _values)
    {
        const size_t guid = line.find(" guid = ");
        if (line.rfind("profile ", 0) == 0 && guid != std::string::npos && !written.count(line.substr(guid + 8)))
            line = line.substr(0, guid + 8) + "(a new GUID)";
    }
    return _values;
}

struct Form
{
    std::string What;
    std::string Bytes;
    FormReads Reads = ReadsAsWrittenOrTheBackup;
    std::string Backup;                         // the backup's bytes, for ReadsMended
};

// An element of the file with the given path and attribute, the same one a form changed in the
// other copy: the same place among the elements of its path (the last where it has fewer).
const Element* SameElement(const std::map<std::string, std::vector<const Element*>>& _by_path,
                           const std::string& _path, size_t _index, size_t _count)
{
    const auto found = _by_path.find(_path);
    if (found == _by_path.end())
        return nullptr;
    const std::vector<const Element*>& instances = found->second;
    const size_t index = _index + 1 == _count ? instances.size() - 1 : std::min(_index, instances.size() - 1);
    return instances[index];
}

TEST_F(ProgramSavedFileForms, EveryFormOfEveryWrittenElementKeepsTheValuesOrTheBackups)
{
    // The staged game writes the files once.
    const std::string script = std::string(brim::test::QuietFieldScript) + StagingScript;
    const brim::test::ScriptRun run = brim::test::RunWithMainScript(script, brim::test::AddFieldWindow);
    ASSERT_EQ(0, run.ExitCode) << run.Printed;
    ASSERT_NE(std::string::npos, run.Noted.find("done\n")) << run.Noted << run.Printed;
    const char* data = std::getenv("XDG_DATA_HOME");
    const fs::path written = fs::path(data ? data : "") / "Korvel Lumen" / "Brim" / "saves";
    for (const auto& entry : fs::directory_iterator(written))
        if (entry.is_regular_file() && entry.path().filename() != "saves.lock")
            m_Written[entry.path().filename().string()] = brim::test::ReadText(entry.path());
    fs::create_directories(Saves());
    std::vector<std::string> files;
    for (const auto& [name, bytes] : m_Written)
    {
        EXPECT_EQ(std::string::npos, name.find(".corrupt-")) << name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0)
            continue;
        files.push_back(name);
        EXPECT_EQ(1u, m_Written.count(name + ".bak")) << "the game wrote no backup of " << name;
    }
    ASSERT_EQ(15u, files.size()) << "three profiles of four files each, the list, the options and the records";

    Restore("", nullptr);
    const uint32_t reports_before = oxel::misc::GetAssertReportCount();
    const Values as_written = Read(false);
    ASSERT_EQ(reports_before, oxel::misc::GetAssertReportCount());
    // The values of the backup of each file, the others as written.
    std::map<std::string, Values> as_backup;
    for (const std::string& file : files)
    {
        Restore(file, &m_Written.at(file + ".bak"));
        as_backup[file] = Read(false);
    }

    size_t paths = 0;
    size_t forms_run = 0;
    size_t mended_run = 0;
    size_t mended_costs = 0;
    for (const std::string& file : files)
    {
        const std::string& whole = m_Written.at(file);
        Element root;
        size_t at = whole.find('<', whole.find("?>"));
        ParseElement(whole, at, root);
        Link(root, "", nullptr);
        std::map<std::string, std::vector<const Element*>> by_path;
        CollectByPath(root, by_path);
        paths += by_path.size();
        // The backup, an earlier generation, walked the same way.
        const std::string& backup_whole = m_Written.at(file + ".bak");
        Element backup_root;
        at = backup_whole.find('<', backup_whole.find("?>"));
        ParseElement(backup_whole, at, backup_root);
        Link(backup_root, "", nullptr);
        std::map<std::string, std::vector<const Element*>> backup_by_path;
        CollectByPath(backup_root, backup_by_path);
        std::vector<Form> forms;
        std::set<std::string> seen;
        const auto add = [&](const std::string& _what, std::string _bytes, FormReads _reads = ReadsAsWrittenOrTheBackup,
                             std::string _backup = std::string())
        {
            if (seen.insert(_bytes + _backup).second)
                forms.push_back({file + ": " + _what, std::move(_bytes), _reads, std::move(_backup)});
        };
        add("with plain line feeds", WithLineFeeds(whole), ReadsAsWritten);
        for (const auto& [path, instances] : by_path)
        {
            std::vector<size_t> picked = {0, instances.size() / 2, instances.size() - 1};
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
            for (const size_t index : picked)
            {
                const Element& element = *instances[index];
                const std::string which = path + " #" + std::to_string(index + 1) + " of " +
                                          std::to_string(instances.size());
                add(which + " wrapped alone", WrappedRange(whole, element.Begin, element.End));
                if (element.Parent)
                {
                    const Element* first = nullptr;
                    const Element* last = nullptr;
                    for (const Element& sibling : element.Parent->Children)
                    {
                        if (sibling.Name != element.Name)
                            continue;
                        if (!first)
                            first = &sibling;
                        last = &sibling;
                    }
                    add(which + " wrapped with its siblings", WrappedRange(whole, first->Begin, last->End));
                }
                const Element* in_backup = SameElement(backup_by_path, path, index, instances.size());
                for (const auto& [name, range] : element.Values)
                {
                    const std::string bad = WithBadByte(whole, range.first, range.second);
                    add(which + " with a bad byte in \"" + name + "\"", bad);
                    if (!in_backup)
                        continue;
                    for (const auto& [backup_name, backup_range] : in_backup->Values)
                        if (backup_name == name)
                            add(which + " with a bad byte in \"" + name + "\", in the backup too", bad, ReadsMended,
                                WithBadByte(backup_whole, backup_range.first, backup_range.second));
                }
            }
        }
        // Grown to a byte under the limit in a form the writer fills in again (a compact entry,
        // plain line feeds): saved, it would pass the limit, so it is set aside for its backup.
        // The entries' lists, with the first words of an entry and the list's end.
        const std::map<std::string, std::pair<const char*, const char*>> lists = {
            {"options.xml", {"<profile_options guid=\"", "</Profiles_Options>"}},
            {"saves_new.xml", {"<profile name=\"", "</Profiles>"}},
            {"records.xml", {"<record name=\"", "</Classic>"}},
        };
        if (lists.count(file))
        {
            const size_t limit = oxel::core::MaxSavedFileBytes;
            const std::string plain = WithLineFeeds(whole);
            const std::string entry = lists.at(file).first;
            const std::string entry_end = "\"/>\n";
            const size_t close = plain.rfind(lists.at(file).second);
            const size_t fill = limit - 1 - plain.size() - entry.size() - entry_end.size();
            forms.push_back({file + ": grown by a compact entry to a byte under the limit",
                             plain.substr(0, close) + entry + std::string(fill, 'k') + entry_end + plain.substr(close),
                             ReadsAsWrittenOrTheBackup, std::string()});
            const size_t key = plain.find(entry) + entry.size();
            forms.push_back({file + ": with plain line feeds, its first entry grown to a byte under the limit",
                             plain.substr(0, key) + std::string(limit - 1 - plain.size(), 'k') + plain.substr(key),
                             ReadsAsWrittenOrTheBackup, std::string()});
        }
        for (const Form& form : forms)
        {
            SCOPED_TRACE(form.What);
            ++forms_run;
            // Mended, a copy reads as its text with U+FFFD for the byte does. That costs a
            // character of a name, a number read up to the byte, a GUID the profile's files (it
            // takes a new one; they stay on disk under the old). The rest is kept, and the file's
            // original beside it; the backup's generation is what the saves rotate out.
            Values as_mended;
            if (form.Reads == ReadsMended)
            {
                const std::string file_mended = Mended(form.Bytes);
                const std::string backup_mended = Mended(form.Backup);
                Restore(file, &file_mended, &backup_mended);
                as_mended = Read(false);
            }
            Restore(file, &form.Bytes, form.Reads == ReadsMended ? &form.Backup : nullptr);
            const uint32_t reports = oxel::misc::GetAssertReportCount();
            const Values first = Read(true);
            const std::vector<std::string> kept = KeptCopies(file);
            const Values second = Read(true);
            const Values third = Read(false);
            EXPECT_EQ(reports, oxel::misc::GetAssertReportCount()) << "a failed check while reading";
            const Values& backup = as_backup.at(file);
            if (form.Reads == ReadsMended)
            {
                ++mended_run;
                mended_costs += first != as_written;
                if (WithNewGuidsNamed(first, as_written) != WithNewGuidsNamed(as_mended, as_written))
                    ADD_FAILURE() << "not read as the mended file:" << Changes(first, as_mended);
                else if (second != first || third != first)
                    ADD_FAILURE() << "changed by the saves:" << Changes(second != first ? second : third, first);
                else if (std::find(kept.begin(), kept.end(), form.Bytes) == kept.end())
                    ADD_FAILURE() << "the original of the mended file was not kept at the first save";
            }
            else if (form.Reads == ReadsAsWritten && (first != as_written || SetAside(file)))
                ADD_FAILURE() << "not read as written:" << Changes(first, as_written);
            else if (first != as_written && first != backup)
                ADD_FAILURE() << "read neither as written nor as the backup:" << Changes(first, as_written)
                              << "\n  against the backup:" << Changes(first, backup);
            else if (second != first || third != first)
                ADD_FAILURE() << "changed by the saves:" << Changes(second != first ? second : third, first);
            else if (first != as_written && !SetAside(file))
                ADD_FAILURE() << "read as the backup, but nothing was set aside";
        }
    }
    std::printf("%zu element paths, %zu forms, %zu with both copies mended (%zu of them costing a value)\n", paths,
                forms_run, mended_run, mended_costs);
}

}  // namespace
