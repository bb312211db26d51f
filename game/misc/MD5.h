// The MD5 digest (RFC 1321) as lower-case hexadecimal text: the key of a field's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace brim::misc {

// Computes digests; keeps no state between them, so one object serves any number of calls.
class CMD5Engine
{
public:
    static constexpr size_t DigestSize = 16;
    // The 16 bytes of the digest of _size bytes at _data into _digest.
    void Digest(const void* _data, size_t _size, uint8_t (&_digest)[DigestSize]) const;
};

class CMD5
{
public:
    CMD5();
    ~CMD5();
    CMD5(const CMD5&) = delete;
    CMD5& operator=(const CMD5&) = delete;

    // The digest of the bytes as 32 lower-case hexadecimal digits.
    std::string GetHashString(const void* _data, size_t _size) const;
    // Each of the 16 bytes as two lower-case hexadecimal digits, in order.
    static std::string ToHexString(const uint8_t* _digest);

private:
    std::unique_ptr<CMD5Engine> m_Engine;
};

}  // namespace brim::misc
