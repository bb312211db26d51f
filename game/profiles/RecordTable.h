// The high-score tables of the three game types, at most one record per profile each, kept in
// "records.xml" in the saves folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxel::core {
class CSettings;
}

namespace brim {

struct RecordInfo
{
    std::wstring Name;
    float Time = 0.0f;                          // the game type's total play time of the profile
    int Score = 0;
    std::wstring Level;                         // the text the table shows
    std::wstring ProfileGuid;
};

// Main thread only. A mode is a game type, 0 to 2.
class CRecordTable
{
public:
    // Reads "Constants/records_window" ("def_player_name", "records_count") and clears the
    // three tables. The game uses the one of Instance.
    CRecordTable();
    CRecordTable(const CRecordTable&) = delete;
    CRecordTable& operator=(const CRecordTable&) = delete;

    static CRecordTable& Instance();

    // Keeps the folder of "records.xml", and makes it (0700, with its parents) when it does not
    // exist.
    void SetSavesFolder(const std::wstring& _path);
    // Reads "records.xml" (or its backup, when it is damaged). Each table is sorted, highest
    // score first, negative scores kept below the others; a profile keeps only its best entry. A mode
    // the file does not hold gets default records and no last record; the others keep theirs.
    // A file whose tables Save would write larger than a saved file is read (whatever the last
    // records and Clear then make of them) is set aside and its backup read instead.
    void Load();
    // Writes "records.xml"; false, logged, when it failed.
    bool Save() const;

    // The mode's table becomes default records; no mode has a last record afterwards.
    void Clear(int _mode);
    // Enters the current profile's record into the mode's table, replacing the profile's older
    // one unless that scored more. The rank counted from 1, or -1 when it did not enter. A
    // record the file could not then be saved with is not entered (-1, an error in the log).
    int AddRecord(int _mode);
    unsigned EnumRecords(int _mode) const;
    // A default record for an index past the end.
    const RecordInfo& GetRecord(int _mode, unsigned _index) const;
    // The lowest score of the mode's table; -1 when it is empty.
    int GetMinimalRecord(int _mode);
    // The rank of the record last entered into the mode's table; -1 for none.
    int GetLastRecord(int _mode) const;
    // The mode of the record last entered; -1 for none.
    int GetLastMode() const { return m_LastMode; }

private:
    int m_LastMode = -1;
    std::map<int, int> m_LastRecords;
    std::map<int, std::vector<RecordInfo>> m_Records;   // highest score first
    std::wstring m_SavesFolder;
    std::wstring m_DefaultPlayerName = L"Player";
    int m_RecordsCount = 10;

    RecordInfo MakeRecord(int _mode) const;
    // The mode's table becomes default records.
    void ResetTable(int _mode);
    std::vector<RecordInfo> DefaultTable() const;
    // The tables and last records as Load makes them of the file.
    void ReadTables(const oxel::core::CSettings& _file, std::map<int, std::vector<RecordInfo>>& _records,
                    std::map<int, int>& _last_records) const;
    // The bytes Save would write with these tables at their widest: each last record at its
    // widest text, each table at least as wide as default records (Clear).
    uint64_t WidestFileSize(const std::map<int, std::vector<RecordInfo>>& _records) const;
};

}  // namespace brim
