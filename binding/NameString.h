// The library's name string: short names live inline, longer ones on the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tether::impl {

class NameString
{
public:
    static constexpr size_t InlineCapacity = 14;   // 13 characters and the terminating zero

    NameString();
    NameString(const char* _text);                  // NOLINT: names are built from literals
    NameString(const char* _text, size_t _length);
    NameString(const NameString& _other);
    NameString& operator=(const NameString& _other);
    ~NameString();

    const char* c_str() const { return m_Length < InlineCapacity ? m_Area.Inline : m_Area.Heap; }
    uint16_t length() const { return m_Length; }
    bool empty() const { return m_Length == 0; }
    bool IsInline() const { return m_Length < InlineCapacity; }

    NameString operator+(const NameString& _other) const;
    NameString operator+(const char* _other) const;

    bool operator==(const NameString& _other) const;
    bool operator!=(const NameString& _other) const { return !(*this == _other); }

private:
    void Assign(const char* _text, size_t _length);
    void Release();

    union
    {
        char Inline[InlineCapacity];
        char* Heap;
    } m_Area;                // the text inline below 14 characters, else a heap copy of length + 1
    uint16_t m_Length = 0;   // names longer than 65,535 characters are cut there
};

// A view on a name that may not be a NameString (a Lua key, a literal).
struct NameView
{
    const char* Text;
    size_t Length;
};

// Names order by length first and, at equal length, by their bytes.
int CompareNames(const char* _a, size_t _a_length, const char* _b, size_t _b_length);

struct NameLess
{
    using is_transparent = void;
    bool operator()(const NameString& _a, const NameString& _b) const
    {
        return CompareNames(_a.c_str(), _a.length(), _b.c_str(), _b.length()) < 0;
    }
    bool operator()(const NameString& _a, const NameView& _b) const
    {
        return CompareNames(_a.c_str(), _a.length(), _b.Text, _b.Length) < 0;
    }
    bool operator()(const NameView& _a, const NameString& _b) const
    {
        return CompareNames(_a.Text, _a.Length, _b.c_str(), _b.length()) < 0;
    }
};

}  // namespace tether::impl
