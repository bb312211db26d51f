// Base64 text of bytes and back (the "+" and "/" alphabet, "=" padding).
#pragma once

#include <cstdint>
#include <string>

namespace oxel::misc {

// One object encodes one block at a time.
class CBase64
{
public:
    CBase64() = default;
    virtual ~CBase64() = default;

    // The text has no line breaks, however long; empty for no bytes.
    std::string Encode(const void* _data, unsigned int _length);
    // Skips every character outside the alphabet ("=", blanks, line breaks). On entry *_capacity
    // is the room in _out; on success it becomes the count of bytes written. False when the next
    // byte would pass the room.
    bool Decode(const wchar_t* _text, int _length, unsigned char* _out, unsigned int* _capacity);

private:
    // The 6 bits the reading state yields next; false when no input is left.
    bool ReadSextet(uint32_t& _sextet);

    const uint8_t* m_Input = nullptr;           // the bytes being encoded
    unsigned int m_Length = 0;                  // bytes of m_Input not yet taken into m_Bits
    unsigned int m_BitCount = 0;                // bits waiting in m_Bits
    uint32_t m_Bits = 0;                        // the waiting bits, lowest ones
};

}  // namespace oxel::misc
