// Handles to the settings' text values, kept once in a reference-counted pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace oxel::core {

// One pointer to the pooled entry of a text. Entries whose count fell to zero stay reusable
// until a release finds enough of the pool to be garbage and collects them. Any thread may
// make, copy and drop handles: the pool is guarded.
class CSettingsRefCountedConstString
{
public:
    using Entry = std::pair<const std::wstring, uint32_t>;     // the text and its count

    CSettingsRefCountedConstString();                          // the empty text
    CSettingsRefCountedConstString(const std::wstring& _text);
    CSettingsRefCountedConstString(const wchar_t* _text);      // null reads as the empty text
    CSettingsRefCountedConstString(const CSettingsRefCountedConstString& _other);
    // Takes over a reference that AcquireMany gave: the count stays as it is.
    struct AdoptReference
    {
    };
    CSettingsRefCountedConstString(Entry* _entry, AdoptReference) : m_Entry(_entry) {}
    ~CSettingsRefCountedConstString();

    CSettingsRefCountedConstString& operator=(const CSettingsRefCountedConstString& _other);
    CSettingsRefCountedConstString& operator=(const std::wstring& _text);
    CSettingsRefCountedConstString& operator=(const wchar_t* _text);

    bool operator==(const CSettingsRefCountedConstString& _other) const { return GetString() == _other.GetString(); }
    bool operator<(const CSettingsRefCountedConstString& _other) const { return GetString() < _other.GetString(); }
    bool operator==(const std::wstring& _text) const { return GetString() == _text; }
    bool operator<(const std::wstring& _text) const { return GetString() < _text; }

    const std::wstring& GetString() const { return m_Entry->first; }
    const wchar_t* c_str() const { return m_Entry->first.c_str(); }
    operator const std::wstring&() const { return m_Entry->first; }

    // The entry of a text, inserted with count 0 when missing.
    static Entry* Intern(const std::wstring& _text);
    static void AddRef(Entry* _entry);
    // Pools several texts under one lock: for each non-null _texts[i], _entries[i] receives its
    // entry with one reference taken, for a handle made with AdoptReference.
    static void AcquireMany(const std::wstring* const* _texts, size_t _count, Entry** _entries);
    // Drops one reference, then collects the pool when enough of it is garbage.
    static void Release(Entry* _entry);

    // While one lives on this thread, its releases leave the collection test to the end of the
    // outermost one: a burst of releases (a settings tree going) collects in one pass at most,
    // not once for every tenth of the pool it frees.
    class CReleaseBurst
    {
    public:
        CReleaseBurst();
        ~CReleaseBurst();
        CReleaseBurst(const CReleaseBurst&) = delete;
        CReleaseBurst& operator=(const CReleaseBurst&) = delete;
    };

    // Characters plus one per text: of every entry, and of the entries still referenced.
    static uint32_t GetPoolSize();
    static uint32_t GetLiveSize();

private:
    Entry* m_Entry;                                            // into the pool
};

}  // namespace oxel::core
