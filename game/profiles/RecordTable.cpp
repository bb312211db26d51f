// The high-score tables.
#include "game/profiles/RecordTable.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlWriter.h"
#include "game/levels/GameStruct.h"
#include "game/misc/Constants.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/ProfileRecords.h"
#include "platform/win32/Folders.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

namespace brim {

namespace {

constexpr wchar_t RecordsFile[] = L"records.xml";
constexpr int DefaultRecordsCount = 10;
constexpr int MaxRecordsCount = 1000;           // the tables are sized by it
// Each mode's table in the file, in mode order.
const char* const ModeNames[] = {"Classic", "Endless", "Puzzle"};

std::wstring ModeElement(int _mode)
{
    return std::wstring(ModeNames[_mode], ModeNames[_mode] + std::strlen(ModeNames[_mode]));
}

std::vector<std::wstring> ModeElements()
{
    std::vector<std::wstring> elements;
    for (int mode = CGameStruct::GameTypeClassic; mode < CGameStruct::GameTypesCount; ++mode)
        elements.push_back(ModeElement(mode));
    return elements;
}

bool IsMode(int _mode)
{
    return OXEL_ASSERT(_mode > CGameStruct::GameTypeUnknown && _mode < CGameStruct::GameTypesCount);
}

// Sorts a table read from the file, highest score first (equal scores in file order), and keeps
// one entry per profile, its best; entries of no profile (default records) all stay.
void KeepBestOfEachProfile(std::vector<RecordInfo>& _records)
{
    std::stable_sort(_records.begin(), _records.end(),
                     [](const RecordInfo& _a, const RecordInfo& _b) { return _a.Score > _b.Score; });
    std::vector<RecordInfo> kept;
    kept.reserve(_records.size());
    std::unordered_set<std::wstring> seen;      // a file may hold many thousands of entries
    for (RecordInfo& record : _records)
    {
        if (record.ProfileGuid.empty() || seen.insert(record.ProfileGuid).second)
            kept.push_back(std::move(record));
    }
    _records.swap(kept);
}

// A file that is no records table is kept aside rather than read as an empty one and written
// over by the next save; a mode's table stands directly in "Records", and a table without modes
// is an empty one.
oxel::core::SavedFileShape RecordsShape()
{
    oxel::core::SavedFileShape shape{L"Records", {}, ModeElements(), {}, {{L"Records", ModeElements()}}};
    for (const std::wstring& element : ModeElements())
        shape.Lists.push_back({element, {L"record"}});
    return shape;
}

// One mode's table as "records.xml" holds it.
void WriteTable(oxel::misc::CXmlElement& _root, int _mode, int _last_record, const std::vector<RecordInfo>& _records)
{
    oxel::misc::CXmlElement table(&_root, ModeNames[_mode]);
    table.WriteIntAttribute("last_record_num", _last_record);
    for (const RecordInfo& info : _records)
    {
        oxel::misc::CXmlElement record(&table, "record");
        record.Attr("name", info.Name);
        record.WriteIntAttribute("score", info.Score);
        record.Attr("time", info.Time);
        record.Attr("level", info.Level);
        record.Attr("profile_guid", info.ProfileGuid);
    }
}

// The bytes one mode's table takes saved, its last record at its widest.
uint64_t WidestTableSize(int _mode, const std::vector<RecordInfo>& _records)
{
    oxel::misc::CXmlWriter writer{oxel::misc::CXmlWriter::CountOnly(), false};
    {
        oxel::misc::CXmlElement root(&writer, "Records");
        WriteTable(root, _mode, std::numeric_limits<int>::min(), _records);
    }
    return writer.GetSavedSize();
}

}  // namespace

CRecordTable::CRecordTable()
{
    const oxel::core::CSettingsGroup& settings = misc::GetConstants().GetChild(L"records_window");
    if (settings.IsValue(L"def_player_name"))
        m_DefaultPlayerName =
            oxel::misc::CStringTable::Instance().FormatByStringsID(settings.GetStringValue(L"def_player_name"));
    settings.ReadValue(L"records_count", m_RecordsCount);
    if (!OXEL_ASSERT(m_RecordsCount >= 0 && m_RecordsCount <= MaxRecordsCount))
        m_RecordsCount = DefaultRecordsCount;
    for (int mode = CGameStruct::GameTypeClassic; mode < CGameStruct::GameTypesCount; ++mode)
        Clear(mode);
}

CRecordTable& CRecordTable::Instance()
{
    static CRecordTable table;
    return table;
}

void CRecordTable::SetSavesFolder(const std::wstring& _path)
{
    m_SavesFolder = _path;
    if (!_path.empty() && !oxel::misc::CheckExistPath(_path))
        SHCreateDirectoryExW(nullptr, _path.c_str(), nullptr);
}

void CRecordTable::Load()
{
    m_Records.clear();
    oxel::core::CSettings file;
    // What is read is saved again: a file whose tables would be saved larger than a saved file
    // is read is set aside for its backup, not read to have every save of it refused.
    oxel::core::SavedFileShape shape = RecordsShape();
    shape.Check = [this](const oxel::core::CSettings& _file)
    {
        std::map<int, std::vector<RecordInfo>> records;
        std::map<int, int> last_records;
        ReadTables(_file, records, last_records);
        return oxel::core::CheckWrittenSize(WidestFileSize(records));
    };
    oxel::core::LoadSavedXml(file, oxel::misc::AppendPath(m_SavesFolder, RecordsFile), shape);
    ReadTables(file, m_Records, m_LastRecords);
}

void CRecordTable::ReadTables(const oxel::core::CSettings& _file, std::map<int, std::vector<RecordInfo>>& _records,
                              std::map<int, int>& _last_records) const
{
    const oxel::core::CSettingsGroup& root = _file.GetChild(L"Records");
    for (int mode = CGameStruct::GameTypeClassic; mode < CGameStruct::GameTypesCount; ++mode)
    {
        const oxel::core::CSettingsGroup* element = root.GetChildRef(ModeElement(mode));
        if (!element)
        {
            // As Clear, but the modes read before keep their last records.
            _records[mode] = DefaultTable();
            _last_records[mode] = -1;
            continue;
        }
        _last_records[mode] = element->GetIntValue(L"last_record_num");
        std::vector<RecordInfo>& records = _records[mode];
        records.clear();
        for (const auto& child : element->GetChildren())
        {
            if (child->GetName() != L"record")
                continue;
            RecordInfo record;
            record.Name = child->GetStringValue(L"name");
            profiles::ReadClampedInt(*child, L"score", record.Score);
            profiles::ReadFiniteFloat(*child, L"time", record.Time);
            record.Level = child->GetStringValue(L"level");
            record.ProfileGuid = child->GetStringValue(L"profile_guid");
            records.push_back(record);
        }
        // The best entries stay, wherever the file has them.
        KeepBestOfEachProfile(records);
        if (records.size() > static_cast<size_t>(MaxRecordsCount))
            records.resize(static_cast<size_t>(MaxRecordsCount));
    }
}

uint64_t CRecordTable::WidestFileSize(const std::map<int, std::vector<RecordInfo>>& _records) const
{
    // Clear may still turn any table into default records, and each last record may become any
    // rank: each table counts at the wider of the two, its last record at its widest.
    const std::vector<RecordInfo> defaults = DefaultTable();
    std::map<int, const std::vector<RecordInfo>*> widest;
    for (const auto& [mode, records] : _records)
        widest[mode] =
            WidestTableSize(mode, records) >= WidestTableSize(mode, defaults) ? &records : &defaults;
    oxel::misc::CXmlWriter writer{oxel::misc::CXmlWriter::CountOnly()};
    {
        oxel::misc::CXmlElement root(&writer, "Records");
        for (const auto& [mode, records] : widest)
            WriteTable(root, mode, std::numeric_limits<int>::min(), *records);
    }
    return writer.GetSavedSize();
}

bool CRecordTable::Save() const
{
    oxel::misc::CXmlWriter writer;
    {
        oxel::misc::CXmlElement root(&writer, "Records");
        for (const auto& [mode, records] : m_Records)
            WriteTable(root, mode, GetLastRecord(mode), records);
    }
    const std::wstring path = oxel::misc::AppendPath(m_SavesFolder, RecordsFile);
    if (!oxel::core::SaveXmlFile(writer, path))
        return false;
    oxel::misc::SetNamedFullAccess(path, false);
    return true;
}

void CRecordTable::Clear(int _mode)
{
    if (!IsMode(_mode))
        return;
    ResetTable(_mode);
    for (int mode = CGameStruct::GameTypeClassic; mode < CGameStruct::GameTypesCount; ++mode)
        m_LastRecords[mode] = -1;
}

void CRecordTable::ResetTable(int _mode)
{
    m_Records[_mode] = DefaultTable();
}

std::vector<RecordInfo> CRecordTable::DefaultTable() const
{
    RecordInfo record;
    record.Name = m_DefaultPlayerName;
    return std::vector<RecordInfo>(static_cast<size_t>(m_RecordsCount), record);
}

RecordInfo CRecordTable::MakeRecord(int _mode) const
{
    const CProfile& profile = *CProfileManager::Instance().GetCurrentProfile();
    RecordInfo record;
    record.Name = profile.GetName();
    record.ProfileGuid = profile.GetGUID();
    const auto type = static_cast<CGameStruct::GameTypes>(_mode);
    record.Time = profile.GetGameData(type)->GetTotalTime();
    record.Score = profile.GetGameData(type)->GetScore();
    switch (type)
    {
    case CGameStruct::GameTypeClassic:
    {
        int dif = -1, index = -1;
        profile.GetClassicData().GetLastFinishedLevel(dif, index);
        const CLevelsSystem* catalogue = CGameStruct::Instance().GetLevelsSystem(type);
        if (catalogue && catalogue->GetLevel(dif, index))
            record.Level = catalogue->GetLevelName(dif, index);
        break;
    }
    case CGameStruct::GameTypeEndless:
        // No saved level has no number (GetSavedLevelNumber would fail its check): it names no
        // level, as a classic record does.
        if (profile.GetEndlessData().GetSavedLevelDifficulty() >= 0)
            record.Level = std::to_wstring(profile.GetEndlessData().GetSavedLevelNumber());
        break;
    default:
        record.Level = std::to_wstring(profile.GetPuzzleData().GetFinishedLevels());
        break;
    }
    return record;
}

int CRecordTable::AddRecord(int _mode)
{
    if (!IsMode(_mode) || !OXEL_ASSERT(CProfileManager::Instance().GetCurrentProfile()))
        return -1;
    const RecordInfo record = MakeRecord(_mode);
    // Changed on a copy: a table the file could not be saved with is not kept.
    std::vector<RecordInfo> records = m_Records[_mode];
    bool replaced = false;
    for (auto it = records.begin(); it != records.end(); ++it)
    {
        if (it->ProfileGuid != record.ProfileGuid)
            continue;
        if (it->Score > record.Score)
            return -1;
        records.erase(it);
        replaced = true;
        break;
    }
    size_t position = 0;
    while (position < records.size() && records[position].Score >= record.Score)
        ++position;
    // A profile's own record that gave way is never lost: the new one takes the bottom place,
    // as it does in a table with places still free.
    if (position == records.size() && !replaced && records.size() >= static_cast<size_t>(m_RecordsCount))
        return -1;
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(position), record);
    // Places still free take fillers, which score 0: above negative scores, where the file is
    // read back in order.
    if (records.size() < static_cast<size_t>(m_RecordsCount))
    {
        const RecordInfo filler;                // fillers have no name, unlike default records
        const size_t free = static_cast<size_t>(m_RecordsCount) - records.size();
        const auto negative = std::find_if(records.begin(), records.end(),
                                           [](const RecordInfo& _other) { return _other.Score < 0; });
        if (position >= static_cast<size_t>(negative - records.begin()))
            position += free;
        records.insert(negative, free, filler);
    }
    records.resize(static_cast<size_t>(m_RecordsCount));
    m_Records[_mode].swap(records);
    if (WidestFileSize(m_Records) > oxel::core::MaxSavedFileBytes)
    {
        m_Records[_mode].swap(records);
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                       L"The record of profile \"%s\" is not entered: records.xml would be saved "
                                       L"larger than a saved file is read",
                                       record.Name.c_str());
        return -1;
    }
    // A table read longer than the count may still leave the new record below its end.
    if (position >= m_Records[_mode].size())
        return -1;
    const int rank = static_cast<int>(position) + 1;
    m_LastRecords[_mode] = rank;
    m_LastMode = _mode;
    return rank;
}

unsigned CRecordTable::EnumRecords(int _mode) const
{
    if (!IsMode(_mode))
        return 0;
    const auto table = m_Records.find(_mode);
    return table == m_Records.end() ? 0 : static_cast<unsigned>(table->second.size());
}

const RecordInfo& CRecordTable::GetRecord(int _mode, unsigned _index) const
{
    static const RecordInfo none;
    if (!IsMode(_mode) || !OXEL_ASSERT(_index < EnumRecords(_mode)))
        return none;
    return m_Records.at(_mode)[_index];
}

int CRecordTable::GetMinimalRecord(int _mode)
{
    if (!IsMode(_mode))
        return -1;
    const auto table = m_Records.find(_mode);
    if (table == m_Records.end() || table->second.empty())
        return -1;
    int lowest = table->second.front().Score;
    for (const RecordInfo& record : table->second)
        lowest = std::min(lowest, record.Score);
    return lowest;
}

int CRecordTable::GetLastRecord(int _mode) const
{
    if (!IsMode(_mode))
        return -1;
    const auto last = m_LastRecords.find(_mode);
    return last == m_LastRecords.end() ? -1 : last->second;
}

}  // namespace brim
