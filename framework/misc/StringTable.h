// The localised string table and the text holders that resolve through it.
#pragma once

#include "framework/misc/FileWatcher.h"
#include "framework/misc/LifeToken.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace oxel::misc {

class CLocalString;

// Numbered player-visible strings read from one XML file. Any text may refer to them with a
// dollar sign and the number ("$449"). Main thread only.
class CStringTable
{
public:
    CStringTable();
    ~CStringTable();
    CStringTable(const CStringTable&) = delete;
    CStringTable& operator=(const CStringTable&) = delete;

    // The one table, made on first use.
    static CStringTable& Instance();

    // Loads the file and watches it; a file that cannot be read keeps the strings there were.
    // Every local string is resolved again either way.
    void SetFileName(const std::wstring& _file_name);
    // Reloads the file when it was written; true when it was.
    bool CheckChanges();
    // A missing number gives a "has not found" text that the next such call replaces.
    const std::wstring& GetString(int32_t _id) const;
    // Null for a missing number. The text stays until the next load that reads the file.
    const std::wstring* FindString(int32_t _id) const;
    // The string, or for a missing number its "has not found" text kept by the table: either
    // stays until the next load that reads the file. Only the last MaxKeptMissing such texts
    // are kept: a new one lets the oldest go.
    const std::wstring& KeptString(int32_t _id) const;
    static constexpr size_t MaxKeptMissing = 256;
    // Expires when the text KeptString gives for the number goes: at the next load that replaces
    // the strings, with the table, and for a missing number's text when a newer one lets it go.
    // Script records of the text watch it.
    std::weak_ptr<const void> WatchString(int32_t _id) const;
    // "$n" becomes string n (nothing when missing), "$$" a plain "$".
    std::wstring FormatByStringsID(const std::wstring& _text) const;
    // The same into _result, which keeps its buffer; _result must not be _text.
    void FormatInto(const std::wstring& _text, std::wstring& _result) const;

    void Register(CLocalString* _string);
    void Unregister(CLocalString* _string);

private:
    bool Parse();
    void RefreshLocalStrings();

    struct KeptText
    {
        std::wstring Text;
        CLifeToken Life;
    };

    std::map<int32_t, std::wstring> m_Strings;
    mutable std::map<int32_t, KeptText> m_Missing;  // the texts KeptString gave for missing numbers
    mutable std::deque<int32_t> m_MissingOrder;     // the numbers of m_Missing, oldest first
    CLifeToken m_StringsLife;                   // of the texts in m_Strings, see WatchString
    std::wstring m_FileName;                    // the file last given to SetFileName
    std::list<CLocalString*> m_LocalStrings;    // every live local string; not owned
    CFileWatcher m_Watcher;
};

// A text that keeps its source and shows it resolved through the string table, again whenever
// the table is reloaded.
class CLocalString
{
public:
    CLocalString();
    CLocalString(const std::wstring& _text);
    CLocalString(const wchar_t* _text);
    CLocalString(const CLocalString& _other);
    ~CLocalString();

    CLocalString& operator=(const CLocalString& _other) = default;
    CLocalString& operator=(const std::wstring& _text);
    CLocalString& operator=(const wchar_t* _text) { return *this = std::wstring(_text ? _text : L""); }

    const wchar_t* c_str() const { return m_Resolved.c_str(); }
    const std::wstring& GetSource() const { return m_Source; }
    // Whether the table resolved the text again since it was made or last reset.
    bool IsChanged() const { return m_Changed; }
    // New whenever the text is set or resolved again, shared by copies: a reader that kept the
    // stamp of a text it used knows it still has that text without comparing them.
    uint64_t GetStamp() const { return m_Stamp; }
    // Called by the table after a reload.
    void Refresh();

    // Compare the resolved texts (a plain text is resolved first).
    bool operator==(const CLocalString& _other) const { return m_Resolved == _other.m_Resolved; }
    bool operator==(const wchar_t* _text) const;

private:
    std::wstring m_Source;                      // may hold references
    std::wstring m_Resolved;
    bool m_Changed = false;
    uint64_t m_Stamp = NewStamp();

    static uint64_t NewStamp();
};

inline bool operator==(const wchar_t* _text, const CLocalString& _string)
{
    return _string == _text;
}

}  // namespace oxel::misc
