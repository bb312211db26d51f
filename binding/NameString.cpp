// The library's name string.
#include "binding/NameString.h"

#include <cstring>

namespace tether::impl {

namespace {

// The length is kept in a uint16_t: without this cut, 65,540 characters would be stored as 4, and
// c_str() would take the heap pointer for inline text.
constexpr size_t MaxNameLength = 65535;

}  // namespace

NameString::NameString()
{
    m_Area.Inline[0] = '\0';
}

NameString::NameString(const char* _text)
{
    // Null text gives an empty name; strlen must not see it.
    Assign(_text, _text ? std::strlen(_text) : 0);
}

NameString::NameString(const char* _text, size_t _length)
{
    Assign(_text, _length);
}

NameString::NameString(const NameString& _other)
{
    Assign(_other.c_str(), _other.length());
}

NameString& NameString::operator=(const NameString& _other)
{
    if (this != &_other)
    {
        NameString copy(_other);   // the other may share nothing with us, but copy first anyway
        // Assign overwrites the union without freeing it, so the old heap text has to go first.
        Release();
        Assign(copy.c_str(), copy.length());
    }
    return *this;
}

NameString::~NameString()
{
    Release();
}

// Expects a name that holds no heap text: one under construction or just released.
void NameString::Assign(const char* _text, size_t _length)
{
    if (_length > MaxNameLength)
        _length = MaxNameLength;
    m_Length = static_cast<uint16_t>(_length);
    char* target = m_Area.Inline;
    // The same test on the length picks the union's member in c_str() and Release: 13 characters
    // stay inline, 14 take 15 bytes of heap.
    if (_length >= InlineCapacity)
    {
        m_Area.Heap = new char[_length + 1];
        target = m_Area.Heap;
    }
    if (_length > 0)
        std::memcpy(target, _text, _length);
    target[_length] = '\0';
}

void NameString::Release()
{
    if (m_Length >= InlineCapacity)
        delete[] m_Area.Heap;
    // Back to the empty inline state, so a second Release frees nothing.
    m_Length = 0;
    m_Area.Inline[0] = '\0';
}

NameString NameString::operator+(const NameString& _other) const
{
    std::string joined(c_str(), length());
    joined.append(_other.c_str(), _other.length());
    return NameString(joined.data(), joined.size());
}

NameString NameString::operator+(const char* _other) const
{
    std::string joined(c_str(), length());
    joined.append(_other ? _other : "");
    return NameString(joined.data(), joined.size());
}

bool NameString::operator==(const NameString& _other) const
{
    return CompareNames(c_str(), length(), _other.c_str(), _other.length()) == 0;
}

int CompareNames(const char* _a, size_t _a_length, const char* _b, size_t _b_length)
{
    // Length decides first, so "z" sorts before "aa", and memcmp below stays within both texts.
    if (_a_length != _b_length)
        return _a_length < _b_length ? -1 : 1;
    return _a_length == 0 ? 0 : std::memcmp(_a, _b, _a_length);
}

}  // namespace tether::impl
