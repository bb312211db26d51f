// Handles to identifiers kept once in a permanent pool.
#include "framework/misc/StringPoolRef.h"

#include <mutex>
#include <unordered_set>

namespace oxel::misc {

namespace {

struct NamePool
{
    NamePool()
    {
        Strings.max_load_factor(1.0f);
        Strings.reserve(100);
    }

    std::mutex Lock;                                    // the main and the loading thread intern
    std::unordered_set<std::wstring> Strings;           // nodes never move, so pointers stay valid
};

// Never destroyed: handles held by other statics may outlive any order of destruction.
NamePool& GetPool()
{
    static NamePool* const pool = new NamePool;
    return *pool;
}

}  // namespace

const std::wstring& CStringPoolRef::Intern(const std::wstring& _text)
{
    NamePool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    return *pool.Strings.insert(_text).first;
}

CStringPoolRef::CStringPoolRef()
{
    static const std::wstring* const empty = &Intern(std::wstring());
    m_String = empty;
}

CStringPoolRef::CStringPoolRef(const std::wstring& _text)
    : m_String(&Intern(_text))
{
}

CStringPoolRef::CStringPoolRef(const wchar_t* _text)
{
    // One reusable buffer per thread spares a temporary string per handle.
    thread_local std::wstring buffer;
    if (buffer.capacity() < 1024)
        buffer.reserve(1024);
    buffer.assign(_text ? _text : L"");
    m_String = &Intern(buffer);
}

}  // namespace oxel::misc
