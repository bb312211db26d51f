// Handles to the settings' text values, kept once in a reference-counted pool.
#include "framework/misc/SettingsRefCountedConstString.h"

#include "framework/core/LogClient.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace oxel::core {

namespace {

constexpr size_t ShortMapCount = 16;                // texts of 0..15 characters, one map each
constexpr uint32_t CollectAboveSize = 4096;         // smaller pools are never collected
constexpr uint32_t CollectAboveGarbagePercent = 10;

// Values are short: two characters per multiply (in 16-byte steps) beat the general byte hash.
// Not noexcept on purpose: the standard library then keeps each entry's hash beside it, so
// that a lookup never hashes the other entries of its bucket again.
struct TextHash
{
    size_t operator()(const std::wstring& _text) const
    {
        const wchar_t* text = _text.data();
        size_t left = _text.size();
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
        for (; left >= 4; text += 4, left -= 4)
        {
            uint64_t first;
            uint64_t second;
            std::memcpy(&first, text, 8);
            std::memcpy(&second, text + 2, 8);
            hash = ((hash ^ first) * 0xFF51AFD7ED558CCDull) ^ (second * 0xC4CEB9FE1A85EC53ull);
            hash ^= hash >> 29;
        }
        if (left > 0)
        {
            // One to three characters, each widened to 32 bits.
            uint64_t first = static_cast<uint32_t>(text[0]);
            uint64_t second = 0;
            if (left > 1)
                first |= static_cast<uint64_t>(static_cast<uint32_t>(text[1])) << 32;
            if (left > 2)
                second = static_cast<uint32_t>(text[2]);
            hash = ((hash ^ first) * 0xFF51AFD7ED558CCDull) ^ (second * 0xC4CEB9FE1A85EC53ull);
        }
        hash ^= hash >> 32;
        return static_cast<size_t>(hash * 0x9E3779B97F4A7C15ull ^ (hash >> 23));
    }
};

// The lock guards the maps, and every count's steps between 0 and 1. A holder of a handle
// knows its entry's count is at least 1, so further references are taken and dropped without
// the lock; a count reaches 0 only through an atomic step, after which the entry belongs to
// the pool (the lock). The sizes are atomic so that such a release can account for itself.
struct ValuePool
{
    std::mutex Lock;                                // the main and the loading thread use it
    std::array<std::unordered_map<std::wstring, uint32_t, TextHash>, ShortMapCount + 1> Maps;
    std::atomic<uint32_t> PoolSize{0};              // changed under the lock only
    std::atomic<uint32_t> LiveSize{0};
};

// Never destroyed: handles held by other statics may be released after any order of exit.
// Inlined: every handle operation asks for it.
inline __attribute__((always_inline)) ValuePool& GetPool()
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

uint32_t LoadCount(const Entry* _entry)
{
    return __atomic_load_n(&_entry->second, __ATOMIC_ACQUIRE);
}

Entry* InternLocked(ValuePool& _pool, const std::wstring& _text)
{
    auto& map = _pool.Maps[_text.size() < ShortMapCount ? _text.size() : ShortMapCount];
    const auto [position, inserted] = map.try_emplace(_text, 0u);
    if (inserted)
        _pool.PoolSize.fetch_add(static_cast<uint32_t>(_text.size()) + 1, std::memory_order_relaxed);
    return &*position;
}

void AddRefLocked(ValuePool& _pool, Entry* _entry)
{
    if (__atomic_fetch_add(&_entry->second, 1u, __ATOMIC_RELAXED) == 0)
        _pool.LiveSize.fetch_add(EntrySize(_entry), std::memory_order_relaxed);
}

// A count of 1 or more steps up without the lock; 0 (an interned text without handles) takes it.
bool TryAddRefHeld(Entry* _entry)
{
    uint32_t count = __atomic_load_n(&_entry->second, __ATOMIC_RELAXED);
    while (count > 0)
    {
        if (__atomic_compare_exchange_n(&_entry->second, &count, count + 1, true, __ATOMIC_RELAXED,
                                        __ATOMIC_RELAXED))
            return true;
    }
    return false;
}

bool NeedsCollection(const ValuePool& _pool)
{
    const uint32_t pool_size = _pool.PoolSize.load(std::memory_order_relaxed);
    if (pool_size <= CollectAboveSize)
        return false;
    // A release on another thread may not have taken its size off yet: never below zero.
    const uint32_t live_size = _pool.LiveSize.load(std::memory_order_relaxed);
    if (live_size >= pool_size)
        return false;
    const uint32_t garbage_percent = ((pool_size - live_size) * 100u) / pool_size;
    return garbage_percent > CollectAboveGarbagePercent;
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

// Releases inside a CReleaseBurst on this thread.
thread_local int t_BurstDepth = 0;

// The collection test that ends a release: when enough of the pool is garbage, every entry
// without references goes.
void CollectIfNeeded(ValuePool& _pool)
{
    if (!NeedsCollection(_pool))
        return;
    uint32_t size_before = 0;
    uint32_t size_after = 0;
    {
        std::lock_guard<std::mutex> lock(_pool.Lock);
        if (!NeedsCollection(_pool))
            return;                                 // another release collected meanwhile
        size_before = _pool.PoolSize.load(std::memory_order_relaxed);
        uint32_t collected = 0;
        for (auto& map : _pool.Maps)
        {
            for (auto it = map.begin(); it != map.end();)
            {
                if (LoadCount(&*it) == 0)
                {
                    collected += static_cast<uint32_t>(it->first.size()) + 1;
                    it = map.erase(it);
                }
                else
                    ++it;
            }
        }
        size_after = _pool.PoolSize.fetch_sub(collected, std::memory_order_relaxed) - collected;
    }
    // Logged after the pool is unlocked, so the log never waits inside it.
    GetLog().LogFormat(CLogClient::Trace, L"CSettingsRefCountedConstString strings gc start. bytes: %u", size_before);
    GetLog().LogFormat(CLogClient::Trace, L"CSettingsRefCountedConstString strings gc end. bytes: %u", size_after);
}

}  // namespace

CSettingsRefCountedConstString::Entry* CSettingsRefCountedConstString::Intern(const std::wstring& _text)
{
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    return InternLocked(pool, _text);
}

void CSettingsRefCountedConstString::AcquireMany(const std::wstring* const* _texts, size_t _count, Entry** _entries)
{
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    uint32_t revived = 0;                           // sizes of the entries whose count left 0
    for (size_t i = 0; i < _count; ++i)
    {
        if (_texts[i])
        {
            _entries[i] = InternLocked(pool, *_texts[i]);
            if (__atomic_fetch_add(&_entries[i]->second, 1u, __ATOMIC_RELAXED) == 0)
                revived += EntrySize(_entries[i]);
        }
    }
    pool.LiveSize.fetch_add(revived, std::memory_order_relaxed);
}

void CSettingsRefCountedConstString::AddRef(Entry* _entry)
{
    if (TryAddRefHeld(_entry))
        return;
    ValuePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    AddRefLocked(pool, _entry);
}

void CSettingsRefCountedConstString::Release(Entry* _entry)
{
    ValuePool& pool = GetPool();
    // Read first: once the count is 0, a collection on another thread may free the entry.
    const uint32_t size = EntrySize(_entry);
    if (__atomic_sub_fetch(&_entry->second, 1u, __ATOMIC_ACQ_REL) == 0)
        pool.LiveSize.fetch_sub(size, std::memory_order_relaxed);
    if (t_BurstDepth == 0)
        CollectIfNeeded(pool);
}

CSettingsRefCountedConstString::CReleaseBurst::CReleaseBurst()
{
    ++t_BurstDepth;
}

CSettingsRefCountedConstString::CReleaseBurst::~CReleaseBurst()
{
    if (--t_BurstDepth == 0)
        CollectIfNeeded(GetPool());
}

uint32_t CSettingsRefCountedConstString::GetPoolSize()
{
    return GetPool().PoolSize.load(std::memory_order_relaxed);
}

uint32_t CSettingsRefCountedConstString::GetLiveSize()
{
    return GetPool().LiveSize.load(std::memory_order_relaxed);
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
