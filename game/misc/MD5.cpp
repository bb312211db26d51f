// The MD5 digest, as RFC 1321 defines it.
#include "game/misc/MD5.h"

#include <algorithm>
#include <cstring>

namespace brim::misc {

namespace {

// One digest's context, on the caller's stack.
struct Context
{
    uint32_t State[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    // Doubles as the fill mark of Buffer: (Bits / 8) % 64 bytes of it wait for Transform. Wrapping
    // at 2^64 is what the standard asks for.
    uint64_t Bits = 0;
    uint8_t Buffer[64] = {};
};

// Per round step: the left rotations.
constexpr int Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// _bits has to lie within 1 to 31, since 0 would shift right by the full 32 bits, which is
// undefined. Shifts holds 4 to 23.
uint32_t RotateLeft(uint32_t _value, int _bits)
{
    return (_value << _bits) | (_value >> (32 - _bits));
}

// Mixes one whole 64-byte block into the state. Update is its caller and hands it Buffer only once
// that is full.
void Transform(uint32_t (&_state)[4], const uint8_t* _block)
{
    uint32_t x[16];
    // The words are put together byte by byte, low byte first, so the host's byte order does not
    // matter: 01 02 03 04 gives 0x04030201. The casts come before the shifts because a byte of
    // 0x80 or more, promoted to int and shifted by 24, would reach the sign bit.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(_block[i * 4]) | (uint32_t(_block[i * 4 + 1]) << 8) | (uint32_t(_block[i * 4 + 2]) << 16) |
               (uint32_t(_block[i * 4 + 3]) << 24);
    uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f = 0;
        int k = 0;
        // Each round of 16 steps has its own mixing function and reads every word once in its own
        // order. Step 17, for example, takes word (5 * 17 + 1) % 16 = 6.
        switch (i / 16)
        {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const uint32_t next = b + RotateLeft(a + f + Sines[i] + x[k], Shifts[i]);
        // The four values move along by one place. The order matters: each is copied before it is
        // overwritten, and next was computed while b still held its old value.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
}

// Gathers input in Buffer and transforms it at every 64th byte, so a message may come in pieces of
// any length. With a size of 0 the data pointer is not touched.
void Update(Context& _context, const uint8_t* _data, size_t _size)
{
    // Has to be taken before Bits grows. After 70 bytes Bits is 560, so used is 6.
    size_t used = static_cast<size_t>((_context.Bits / 8) % 64);
    _context.Bits += uint64_t(_size) * 8;
    while (_size > 0)
    {
        const size_t take = std::min(_size, 64 - used);
        std::memcpy(_context.Buffer + used, _data, take);
        used += take;
        _data += take;
        _size -= take;
        if (used == 64)
        {
            Transform(_context.State, _context.Buffer);
            used = 0;
        }
    }
}

}  // namespace

void CMD5Engine::Digest(const void* _data, size_t _size, uint8_t (&_digest)[DigestSize]) const
{
    Context context;
    Update(context, static_cast<const uint8_t*>(_data), _size);
    // Padding: a 1 bit, zeros up to 56 bytes of the last block, then the length in bits.
    const uint64_t bits = context.Bits;
    // The length was copied to bits first because each padding Update adds to context.Bits, and
    // the trailer has to hold the message's own length.
    const uint8_t one = 0x80;
    Update(context, &one, 1);
    const uint8_t zero = 0;
    // A 3-byte message gets 52 zeros here. One of 60 bytes is past 56 once the 1 bit is in, so 59
    // zeros carry it through to byte 120, which is 56 in the next block.
    while ((context.Bits / 8) % 64 != 56)
        Update(context, &zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<uint8_t>(bits >> (8 * i));
    // These 8 bytes bring the last block to 64, which makes Update transform it. Nothing is left
    // in Buffer when the state is read out.
    Update(context, length, 8);
    // Low byte first again: a state word of 0x67452301 comes out as 01 23 45 67.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            _digest[i * 4 + j] = static_cast<uint8_t>(context.State[i] >> (8 * j));
}

CMD5::CMD5() : m_Engine(std::make_unique<CMD5Engine>()) {}

CMD5::~CMD5() = default;

std::string CMD5::GetHashString(const void* _data, size_t _size) const
{
    uint8_t digest[CMD5Engine::DigestSize];
    m_Engine->Digest(_data, _size, digest);
    return ToHexString(digest);
}

std::string CMD5::ToHexString(const uint8_t* _digest)
{
    static const char Digits[] = "0123456789abcdef";
    std::string text(CMD5Engine::DigestSize * 2, '0');
    for (size_t i = 0; i < CMD5Engine::DigestSize; ++i)
    {
        // The high half of the byte goes first, so 0x0a becomes "0a" and the text keeps its fixed
        // width of 32.
        text[i * 2] = Digits[_digest[i] >> 4];
        text[i * 2 + 1] = Digits[_digest[i] & 0x0f];
    }
    return text;
}

}  // namespace brim::misc
