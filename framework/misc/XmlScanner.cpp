// The framework's one-pass XML scanner. The input is usually a mapping of the exact file size,
// so every step is bounded by the end of the data: a construct cut off by the end ends the scan.
#include "framework/misc/XmlScanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace oxel::misc {

namespace {

constexpr size_t MaxDeclarationBytes = 255;
constexpr size_t MinScratchBytes = 128;

// What the scan looks for, one bit per kind of byte, so that each loop tests one table entry.
enum ByteKinds : uint8_t
{
    ByteName = 1,                               // ASCII letters, digits and '_'
    ByteQuote = 2,                              // '"' and '\''
    ByteTagEnd = 4,                             // '/' and '>'
    ByteAmpersand = 8,
    ByteHigh = 16,                              // 0x80 and above
};

constexpr std::array<uint8_t, 256> MakeKindTable()
{
    std::array<uint8_t, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = ByteName;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = ByteName;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = ByteName;
    table['_'] = ByteName;
    table['"'] = ByteQuote;
    table['\''] = ByteQuote;
    table['/'] = ByteTagEnd;
    table['>'] = ByteTagEnd;
    table['&'] = ByteAmpersand;
    for (int c = 0x80; c < 256; ++c)
        table[c] = ByteHigh;
    return table;
}

constexpr std::array<uint8_t, 256> KindTable = MakeKindTable();

inline uint8_t KindOf(char _c)
{
    return KindTable[static_cast<unsigned char>(_c)];
}

inline bool IsNameChar(char _c)
{
    return (KindOf(_c) & ByteName) != 0;
}

// Bytes a UTF-8 sequence occupies, judged by its first byte.
inline size_t Utf8Step(char _c)
{
    const unsigned char c = static_cast<unsigned char>(_c);
    if (c < 0xC2 || c > 0xF4)
        return 1;
    if (c <= 0xDF)
        return 2;
    if (c <= 0xEF)
        return 3;
    return 4;
}

inline bool Contains(const char* _begin, const char* _end, const char* _text)
{
    const size_t length = std::strlen(_text);
    return std::search(_begin, _end, _text, _text + length) != _end;
}

inline const char* Find(const char* _begin, const char* _end, char _c)
{
    const void* found = std::memchr(_begin, _c, static_cast<size_t>(_end - _begin));
    return found ? static_cast<const char*>(found) : _end;
}

inline int HexDigit(char _c)
{
    if (_c >= '0' && _c <= '9')
        return _c - '0';
    if (_c >= 'A' && _c <= 'F')
        return _c - 'A' + 10;
    if (_c >= 'a' && _c <= 'f')
        return _c - 'a' + 10;
    return 0;
}

// How many of the eight bytes at _bytes come before the first that ends a plain run of a
// value (a quote of either kind, '&', or a byte of 0x80 and above); 8 when none does. Each
// zero-byte mask may mark bytes above its first hit as well, never below it: the lowest mark
// of all is exact.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte is the lowest");
unsigned PlainValueBytes(const char* _bytes)
{
    constexpr uint64_t Ones = 0x0101010101010101ull;
    constexpr uint64_t Highs = 0x8080808080808080ull;
    uint64_t word;
    std::memcpy(&word, _bytes, 8);
    const auto zero_bytes = [](uint64_t _v) { return (_v - Ones) & ~_v & Highs; };
    const uint64_t stops = (word & Highs) | zero_bytes(word ^ (Ones * '"')) | zero_bytes(word ^ (Ones * '\'')) |
                           zero_bytes(word ^ (Ones * '&'));
    return stops ? static_cast<unsigned>(__builtin_ctzll(stops)) / 8 : 8;
}

struct NamedReference
{
    const char* Text;                           // after the '&'
    size_t Length;
    char Byte;
};

constexpr NamedReference NamedReferences[] = {
    {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"amp;", 4, '&'}, {"quot;", 5, '"'}, {"apos;", 5, '\''},
};

}  // namespace

// Every reference is longer than the byte it stands for.
size_t DecodeXmlReferences(const char* _value, size_t _length, char* _out)
{
    size_t in = 0;
    size_t out = 0;
    while (in < _length)
    {
        const char c = _value[in];
        if (c != '&')
        {
            _out[out++] = c;
            ++in;
            continue;
        }
        const size_t rest = _length - in - 1;
        const char* after = _value + in + 1;
        bool matched = false;
        for (const NamedReference& reference : NamedReferences)
        {
            if (rest >= reference.Length && after[0] == reference.Text[0] &&
                std::memcmp(after, reference.Text, reference.Length) == 0)
            {
                _out[out++] = reference.Byte;
                in += 1 + reference.Length;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (rest >= 5)                          // "&#xHH;": the digits sit at offsets 3 and 4
        {
            _out[out++] = static_cast<char>(16 * HexDigit(_value[in + 3]) + HexDigit(_value[in + 4]));
            in += 6;
            continue;
        }
        // Too short for any reference: keep the bytes as they are.
        _out[out++] = c;
        ++in;
    }
    return out;
}

namespace {

// The characters of windows-1251's bytes 0x80 to 0xBF; from 0xC0 on they are U+0410 onwards in
// order. 0x98 has none and stands for U+0098, as the system's conversion has it.
constexpr char16_t Windows1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The encoding names that stand for a code page, compared without regard to case.
struct EncodingName
{
    const char* Name;
    XmlTextEncoding Encoding;
};

constexpr EncodingName EncodingNames[] = {
    {"windows-1251", XmlTextEncoding::Windows1251}, {"cp1251", XmlTextEncoding::Windows1251},
    {"iso-8859-1", XmlTextEncoding::Latin1},        {"iso_8859-1", XmlTextEncoding::Latin1},
    {"latin1", XmlTextEncoding::Latin1},
};

bool SameIgnoringCase(const char* _begin, const char* _end, const char* _name)
{
    const size_t length = std::strlen(_name);
    if (static_cast<size_t>(_end - _begin) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = _begin[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != _name[i])
            return false;
    }
    return true;
}

// The value of the declaration's "encoding", quoted either way; empty when it has none.
std::pair<const char*, const char*> EncodingValue(const char* _begin, const char* _end)
{
    static constexpr char Key[] = "encoding";
    const char* at = std::search(_begin, _end, Key, Key + sizeof(Key) - 1);
    if (at == _end)
        return {_end, _end};
    at += sizeof(Key) - 1;
    const auto skip_blanks = [&] {
        while (at != _end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n'))
            ++at;
    };
    skip_blanks();
    if (at == _end || *at != '=')
        return {_end, _end};
    ++at;
    skip_blanks();
    if (at == _end || (*at != '"' && *at != '\''))
        return {_end, _end};
    const char quote = *at++;
    const char* const value_end = Find(at, _end, quote);
    if (value_end == _end)
        return {_end, _end};
    return {at, value_end};
}

// One character of the text at _bytes[_at]: its code and how many bytes it takes; a code of
// -1 for a byte that starts no character (a malformed UTF-8 sequence), which takes one.
std::pair<int32_t, size_t> NextCharacter(XmlTextEncoding _encoding, const unsigned char* _bytes, size_t _length,
                                         size_t _at)
{
    const unsigned char c = _bytes[_at];
    if (c < 0x80)
        return {c, 1};
    switch (_encoding)
    {
    case XmlTextEncoding::Latin1:
        return {c, 1};
    case XmlTextEncoding::Windows1251:
        return {c >= 0xC0 ? 0x0410 + (c - 0xC0) : Windows1251High[c - 0x80], 1};
    case XmlTextEncoding::Utf8:
    case XmlTextEncoding::SystemCodePage:
        break;
    }
    if (InvalidUtf8Length(_bytes, _length, _at) != 0)
        return {-1, 1};
    const size_t extra = c <= 0xDF ? 1 : c <= 0xEF ? 2 : 3;
    int32_t code = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k)
        code = (code << 6) | (_bytes[_at + k] & 0x3F);
    return {code, extra + 1};
}

}  // namespace

// The bytes a lead byte allows next are those of the standard's table of well-formed sequences.
size_t InvalidUtf8Length(const unsigned char* _bytes, size_t _size, size_t _at)
{
    const unsigned char lead = _bytes[_at];
    size_t follows = 0;
    unsigned char low = 0x80;                   // of the byte right after the lead
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        follows = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        follows = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        follows = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 1;
    for (size_t k = 1; k <= follows; ++k)
    {
        const bool fits = _at + k < _size && _bytes[_at + k] >= (k == 1 ? low : 0x80) &&
                          _bytes[_at + k] <= (k == 1 ? high : 0xBF);
        if (!fits)
            return k;
    }
    return 0;
}

XmlTextEncoding XmlDeclaredEncoding(const char* _data, size_t _size)
{
    if (!_data)
        return XmlTextEncoding::SystemCodePage;
    const char* const end = _data + _size;
    const char* const declaration_end = Find(_data, end, '>');
    if (declaration_end == end)
        return XmlTextEncoding::SystemCodePage;
    const char* const scan_end = std::min(declaration_end + 1, _data + MaxDeclarationBytes);
    if (Contains(_data, scan_end, "utf-8") || Contains(_data, scan_end, "UTF-8"))
        return XmlTextEncoding::Utf8;
    const auto [name, name_end] = EncodingValue(_data, scan_end);
    for (const EncodingName& known : EncodingNames)
        if (SameIgnoringCase(name, name_end, known.Name))
            return known.Encoding;
    return XmlTextEncoding::SystemCodePage;
}

bool XmlDeclaresUtf8(const char* _data, size_t _size)
{
    return XmlDeclaredEncoding(_data, _size) == XmlTextEncoding::Utf8;
}

bool DecodeXmlText(XmlTextEncoding _encoding, const char* _bytes, size_t _length, std::wstring& _out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(_bytes);
    // No byte gives more than one character: size the text once, write it in one pass (most
    // texts are ASCII), and cut it to what was written.
    _out.resize(_length);
    wchar_t* out = _out.data();
    size_t written = 0;
    bool whole = true;
    size_t i = 0;
    while (i < _length)
    {
        if (bytes[i] < 0x80)
        {
            out[written++] = static_cast<wchar_t>(bytes[i++]);
            continue;
        }
        const auto [code, length] = NextCharacter(_encoding, bytes, _length, i);
        whole &= code >= 0;
        out[written++] = code >= 0 ? static_cast<wchar_t>(code) : L'\uFFFD';
        i += length;
    }
    _out.resize(written);
    return whole;
}

bool IsXmlText(XmlTextEncoding _encoding, const char* _bytes, size_t _length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(_bytes);
    for (size_t i = 0; i < _length;)
    {
        const auto [code, length] = NextCharacter(_encoding, bytes, _length, i);
        if (code < 0)
            return false;
        i += length;
    }
    return true;
}

int ScanXml(const char* _data, size_t _size, void* _context, XmlElementCallback _on_element,
            XmlAttributeCallback _on_attribute)
{
    const char* const end = _data + _size;

    const char* declaration_end = _data ? Find(_data, end, '>') : end;
    if (declaration_end == end)
        return 0;
    const char* declaration_scan_end = std::min(declaration_end + 1, _data + MaxDeclarationBytes);
    if (!Contains(_data, declaration_scan_end, "xml"))
        return 0;
    const bool utf8 = XmlDeclaresUtf8(_data, _size);

    XmlStackEntry stack[XmlStackDepth] = {};
    std::vector<char> scratch;
    int depth = 0;
    const char* pos = declaration_end + 1;

    for (;;)
    {
        pos = Find(pos, end, '<');
        if (pos == end)
            return 1;
        ++pos;
        if (pos == end)
            return 1;

        if (*pos == '/')
        {
            if (depth > 0)
                --depth;
            pos = Find(pos, end, '>');
            if (pos == end)
                return 1;
            ++pos;
            continue;
        }
        if (end - pos >= 3 && std::memcmp(pos, "!--", 3) == 0)
        {
            static constexpr char CommentEnd[] = "-->";
            const char* close = std::search(pos + 3, end, CommentEnd, CommentEnd + 3);
            if (close == end)
                return 1;
            pos = close + 3;
            continue;
        }

        // A start tag (or anything else that opens with '<'): its first run of name characters
        // names it.
        while (pos != end && !IsNameChar(*pos))
            ++pos;
        const char* name = pos;
        while (pos != end && IsNameChar(*pos))
            ++pos;
        if (pos == end)
            return 1;
        const bool reported = depth < XmlStackDepth;
        if (reported)
        {
            stack[depth].Name = name;
            stack[depth].NameLength = static_cast<uint32_t>(pos - name);
            if (_on_element)
                _on_element(_context, stack, depth);
        }

        for (;;)
        {
            while (pos != end && !(KindOf(*pos) & (ByteName | ByteTagEnd)))
                ++pos;
            if (pos == end)
                return 1;
            if (*pos == '/' || *pos == '>')
                break;

            const char* attribute = pos;
            while (pos != end && IsNameChar(*pos))
                ++pos;
            const char* attribute_end = pos;
            while (pos != end && !(KindOf(*pos) & ByteQuote))
                ++pos;
            if (pos == end)
                return 1;
            ++pos;

            // The value ends at the first quote of either kind, whichever opened it.
            const char* value = pos;
            bool has_reference = false;
            if (utf8)
            {
                while (pos != end)
                {
                    // Plain bytes eight at a time while at least eight are left.
                    if (end - pos >= 8)
                    {
                        const unsigned plain = PlainValueBytes(pos);
                        pos += plain;
                        if (plain == 8)
                            continue;
                    }
                    const uint8_t kind = KindOf(*pos);
                    if (!(kind & (ByteQuote | ByteAmpersand | ByteHigh)))
                    {
                        ++pos;
                        continue;
                    }
                    if (kind & ByteQuote)
                        break;
                    has_reference |= (kind & ByteAmpersand) != 0;
                    pos += kind & ByteHigh ? std::min(Utf8Step(*pos), static_cast<size_t>(end - pos)) : 1;
                }
            }
            else
            {
                while (pos != end && !(KindOf(*pos) & ByteQuote))
                {
                    has_reference |= *pos == '&';
                    ++pos;
                }
            }
            if (pos == end)
                return 1;
            const char* value_end = pos;
            ++pos;

            if (!reported)
                continue;
            const char* reported_value = value;
            size_t value_length = static_cast<size_t>(value_end - value);
            if (has_reference)
            {
                if (scratch.size() < value_length)
                    scratch.resize(std::max(value_length, MinScratchBytes));
                value_length = DecodeXmlReferences(value, value_length, scratch.data());
                reported_value = scratch.data();
            }
            if (_on_attribute)
                _on_attribute(_context, stack, depth, attribute,
                              static_cast<uint32_t>(attribute_end - attribute), reported_value,
                              static_cast<uint32_t>(value_length), utf8);
        }

        if (*pos == '/')
        {
            ++pos;
            if (pos == end || *pos != '>')
                return 1;
            ++pos;
            continue;
        }
        ++depth;
        ++pos;
    }
}

}  // namespace oxel::misc
