// Handles to the settings' text values, kept once in a reference-counted pool.
#include "framework/misc/SettingsRefCountedConstString.h"

#include "framework/core/LogClient.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace oxel::core {

namespace {

constexpr size_t ShortMapCount = 16;                // texts of 0..15 characters, one map each
constexpr uint32_t CollectAboveSize = 4096;         // smaller pools are never collected
constexpr uint32_t CollectAboveGarbagePercent = 10;

struct ValuePool
{
    std::mutex Lock;                                // the main and the loading thread use it
    std::array<std::unordered_map<std::wstring, uint32_t>, ShortMapCount + 1> Maps;
    uint32_t PoolSize = 0;
    uint32_t LiveSize = 0;
};

// Never destroyed: handles held by other statics may be released after any order of exit.
ValuePool& GetPool()
{
    static ValuePool* const pool = new ValuePool;
    return *pool;
}

uint32_t EntrySize(const CSettingsRefCountedConstString::Entry* _entry)
{
    return static_cast<uint32_t>(_entry->first.size()) + 1;
}

// The pointer constructors and assignments copy through one reusable buffer per thread.
const std::wstring& CopyToBuffer(const wchar_t* _text)
{
    thread_local std::wstring buffer;
    if (buffer.capacity() < 1024)
        buffer.reserve(1024);
    buffer.assign(_text ? _text : L"");
    return buffer;
}


using Entry = CSettingsRefCountedConstString::Entry;

Entry* InternLocked(ValuePool& _pool, const std::wstring& _text)
{
    auto& map = _pool.Maps[_text.size() < ShortMapCount ? _text.size() : ShortMapCount];
    const auto [position, inserted] = map.try_emplace(_text, 0u);
    if (inserted)
        _pool.PoolSize += static_cast<uint32_t>(_text.size()) + 1;
    return &*position;
}

void AddRefLocked(ValuePool& _pool, Entry* _entry)
{
    if (_entry->second == 0)
        _pool.LiveSize += EntrySize(_entry);
    ++_entry->second;
}

// Interns and takes a reference in one step, so no collection can run in between.
Entry* Acquire(const std::wstring& _text)
{
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    Entry* entry = InternLocked(pool, _text);
    AddRefLocked(pool, entry);
    return entry;
}

}  // namespace

CSettingsRefCountedConstString::Entry* CSettingsRefCountedConstString::Intern(const std::wstring& _text)
{
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    return InternLocked(pool, _text);
}

void CSettingsRefCountedConstString::AddRef(Entry* _entry)
{
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    AddRefLocked(pool, _entry);
}

void CSettingsRefCountedConstString::Release(Entry* _entry)
{
    ValuePool& pool = GetPool();
    uint32_t size_before = 0;
    uint32_t size_after = 0;
    {
        std::lock_guard<std::mutex> lock(pool.Lock);
        if (--_entry->second == 0)
            pool.LiveSize -= EntrySize(_entry);
        if (pool.PoolSize <= CollectAboveSize)
            return;
        const uint32_t garbage_percent = ((pool.PoolSize - pool.LiveSize) * 100u) / pool.PoolSize;
        if (garbage_percent <= CollectAboveGarbagePercent)
            return;
        size_before = pool.PoolSize;
        for (auto& map : pool.Maps)
        {
            for (auto it = map.begin(); it != map.end();)
            {
                if (it->second == 0)
                {
                    pool.PoolSize -= static_cast<uint32_t>(it->first.size()) + 1;
                    it = map.erase(it);
                }
                else
                    ++it;
            }
        }
        size_after = pool.PoolSize;
    }
    // Logged after the pool is unlocked, so the log never waits inside it.
    GetLog().LogFormat(CLogClient::Trace, L"CSettingsRefCountedConstString strings gc start. bytes: %u", size_before);
    GetLog().LogFormat(CLogClient::Trace, L"CSettingsRefCountedConstString strings gc end. bytes: %u", size_after);
}

uint32_t CSettingsRefCountedConstString::GetPoolSize()
{
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    return pool.PoolSize;
}

uint32_t CSettingsRefCountedConstString::GetLiveSize()
{
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    return pool.LiveSize;
}

CSettingsRefCountedConstString::CSettingsRefCountedConstString()
{
    // The empty text keeps one reference of its own, so a collection never frees it.
    static Entry* const empty = Acquire(std::wstring());
    m_Entry = empty;
    AddRef(m_Entry);
}

CSettingsRefCountedConstString::CSettingsRefCountedConstString(const std::wstring& _text)
    : m_Entry(Acquire(_text))
{
}

CSettingsRefCountedConstString::CSettingsRefCountedConstString(const wchar_t* _text)
    : CSettingsRefCountedConstString(CopyToBuffer(_text))
{
}

CSettingsRefCountedConstString::CSettingsRefCountedConstString(const CSettingsRefCountedConstString& _other)
    : m_Entry(_other.m_Entry)
{
    AddRef(m_Entry);
}

CSettingsRefCountedConstString::~CSettingsRefCountedConstString()
{
    Release(m_Entry);
}

// Each assignment takes the new entry before it drops the old one: dropping first could
// collect the old entry while its text is still the source (self-assignment).
CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(const CSettingsRefCountedConstString& _other)
{
    Entry* old_entry = m_Entry;
    m_Entry = _other.m_Entry;
    AddRef(m_Entry);
    Release(old_entry);
    return *this;
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(const std::wstring& _text)
{
    Entry* old_entry = m_Entry;
    m_Entry = Acquire(_text);
    Release(old_entry);
    return *this;
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(const wchar_t* _text)
{
    return *this = CopyToBuffer(_text);
}

}  // namespace oxel::core
