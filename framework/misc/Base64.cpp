// Base64 by a bit reader over the input.
#include "framework/misc/Base64.h"

#include "platform/win32/Text.h"

#include <algorithm>

namespace oxel::misc {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int DecodeBlockChars = 4096;

// Gives 0 to 63 for a character of the alphabet and -1 for the rest, "=" included, which Decode
// takes as its sign to skip.
int ValueOf(unsigned char _c)
{
    if (_c >= 'A' && _c <= 'Z') return _c - 'A';
    if (_c >= 'a' && _c <= 'z') return _c - 'a' + 26;
    if (_c >= '0' && _c <= '9') return _c - '0' + 52;
    if (_c == '+') return 62;
    if (_c == '/') return 63;
    return -1;
}

}  // namespace

bool CBase64::ReadSextet(uint32_t& _sextet)
{
    // Fewer than 6 waiting bits plus one byte always reach 6, so a single byte per call is enough
    // and a count of 0 below means the input is used up.
    if (m_BitCount < 6 && m_Length > 0)
    {
        m_Bits = (m_Bits << 8) | *m_Input++;
        --m_Length;
        m_BitCount += 8;
    }
    if (m_BitCount == 0)
        return false;
    // A lone byte 0x4D first yields 010011 (19, "T"); its last two bits 01 become 010000 (16,
    // "Q"), and the padding in Encode makes "TQ==".
    if (m_BitCount < 6)
    {
        // The last group is filled with zero bits.
        _sextet = (m_Bits << (6 - m_BitCount)) & 0x3F;
        m_BitCount = 0;
        return true;
    }
    m_BitCount -= 6;
    _sextet = (m_Bits >> m_BitCount) & 0x3F;
    m_Bits &= (1u << m_BitCount) - 1;
    return true;
}

std::string CBase64::Encode(const void* _data, unsigned int _length)
{
    m_Input = static_cast<const uint8_t*>(_data);
    m_Length = _data ? _length : 0;
    m_BitCount = 0;
    m_Bits = 0;
    std::string text;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((static_cast<size_t>(m_Length) + 2) / 3 * 4);
    uint32_t sextet = 0;
    while (ReadSextet(sextet))
        text += Alphabet[sextet];
    while (text.size() % 4 != 0)
        text += '=';
    m_Input = nullptr;
    return text;
}

bool CBase64::Decode(const wchar_t* _text, int _length, unsigned char* _out, unsigned int* _capacity)
{
    if (!_capacity || _length < 0 || (_length > 0 && !_text))
        return false;
    const unsigned int room = *_capacity;
    unsigned int written = 0;
    uint32_t bits = 0;
    unsigned int bit_count = 0;
    // The waiting bits live outside this loop, so a group of four characters may straddle two
    // blocks.
    for (int start = 0; start < _length; start += DecodeBlockChars)
    {
        const int count = std::min(DecodeBlockChars, _length - start);
        const std::string block = platform::ToUtf8(_text + start, static_cast<size_t>(count));
        for (unsigned char c : block)
        {
            const int value = ValueOf(c);
            if (value < 0)
                continue;
            bits = (bits << 6) | static_cast<uint32_t>(value);
            bit_count += 6;
            // Bits still waiting at the end are dropped: "TQ==" brings 12 bits, of which 8 become
            // 0x4D and the 4 filler bits are never written.
            if (bit_count >= 8)
            {
                // On this failure *_capacity keeps its old value, though _out may already hold the
                // bytes that fitted.
                if (written >= room || !_out)
                    return false;
                bit_count -= 8;
                _out[written++] = static_cast<unsigned char>(bits >> bit_count);
                bits &= (1u << bit_count) - 1;
            }
        }
    }
    *_capacity = written;
    return true;
}

}  // namespace oxel::misc
