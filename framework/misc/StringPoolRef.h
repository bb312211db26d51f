// Handles to identifiers kept once in a permanent pool.
#pragma once

#include <string>

namespace oxel::misc {

// One pointer to the single pooled copy of a text; copying it allocates nothing. Pooled texts
// live until the program ends. Any thread may make handles: the pool is guarded.
class CStringPoolRef
{
public:
    CStringPoolRef();                                   // the empty text
    CStringPoolRef(const std::wstring& _text);
    CStringPoolRef(const wchar_t* _text);               // null reads as the empty text

    // The pooled copy of a text, inserted when missing.
    static const std::wstring& Intern(const std::wstring& _text);

    const std::wstring& GetString() const { return *m_String; }
    const wchar_t* c_str() const { return m_String->c_str(); }
    operator const std::wstring&() const { return *m_String; }

    // Equal texts share one copy, so equality compares the pointers; the order is the texts'.
    bool operator==(const CStringPoolRef& _other) const { return m_String == _other.m_String; }
    bool operator!=(const CStringPoolRef& _other) const { return m_String != _other.m_String; }
    bool operator<(const CStringPoolRef& _other) const { return *m_String < *_other.m_String; }
    bool operator==(const std::wstring& _text) const { return *m_String == _text; }
    bool operator!=(const std::wstring& _text) const { return *m_String != _text; }

private:
    const std::wstring* m_String;                       // into the pool, never freed
};

}  // namespace oxel::misc
