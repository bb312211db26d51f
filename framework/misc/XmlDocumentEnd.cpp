// Whether an XML document is whole and well-formed.
#include "framework/misc/XmlDocumentEnd.h"

#include "framework/misc/XmlScanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::misc {

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsSpace(char _c)
{
    return _c == ' ' || _c == '\t' || _c == '\r' || _c == '\n';
}

// Ends a name: white space or a character of the markup around it.
bool EndsName(char _c)
{
    return IsSpace(_c) || _c == '/' || _c == '>' || _c == '=' || _c == '<' || _c == '"' || _c == '\'';
}

// The characters the scanner takes into a name; it would read "my-tag" as "my".
bool IsScannerName(std::string_view _name)
{
    return !_name.empty() && std::all_of(_name.begin(), _name.end(), [](char _c)
                                         {
                                             return (_c >= 'a' && _c <= 'z') || (_c >= 'A' && _c <= 'Z') ||
                                                    (_c >= '0' && _c <= '9') || _c == '_';
                                         });
}

bool IsHexDigit(char _c)
{
    return (_c >= '0' && _c <= '9') || (_c >= 'a' && _c <= 'f') || (_c >= 'A' && _c <= 'F');
}

// A value as the scanner reads it: it ends at a quote of either kind, decodes only the five
// named references and "&#xHH;", and, in a document declared UTF-8, steps over a multi-byte
// character by its first byte; in any other encoding every byte is a character.
bool IsScannerValue(std::string_view _value, bool _utf8)
{
    static constexpr std::string_view Named[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
    for (size_t i = 0; i < _value.size(); ++i)
    {
        const char c = _value[i];
        if (c == '<' || c == '"' || c == '\'')
            return false;
        if (c == '&')
        {
            const std::string_view rest = _value.substr(i);
            const bool named = std::any_of(std::begin(Named), std::end(Named), [&rest](std::string_view _reference)
                                           { return rest.rfind(_reference, 0) == 0; });
            const bool hex = rest.size() >= 6 && rest.rfind("&#x", 0) == 0 && IsHexDigit(rest[3]) &&
                             IsHexDigit(rest[4]) && rest[5] == ';';
            if (!named && !hex)
                return false;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        if (_utf8 && byte >= 0xC2 && byte <= 0xF4)
        {
            const size_t follows = byte <= 0xDF ? 1 : byte <= 0xEF ? 2 : 3;
            for (size_t k = 1; k <= follows; ++k)
                if (i + k >= _value.size() || (static_cast<unsigned char>(_value[i + k]) & 0xC0) != 0x80)
                    return false;
        }
    }
    return true;
}

class CChecker
{
public:
    CChecker(std::string_view _text, XmlTextEncoding _encoding)
        : m_Text(_text), m_Encoding(_encoding), m_Utf8(_encoding == XmlTextEncoding::Utf8)
    {
    }

    int64_t ValuesGrowth() const { return m_Growth; }

    bool Check()
    {
        // No XML holds a zero byte; a crash leaves blocks of them, and a value holding one would be
        // written back cut at it. Nothing at all is no document (and memchr takes no null).
        if (m_Text.empty() || std::memchr(m_Text.data(), 0, m_Text.size()))
            return false;
        // The scanner takes everything up to the first '>' for the declaration.
        static constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
        if (m_Text.rfind(ByteOrderMark, 0) == 0)
            m_At = ByteOrderMark.size();
        if (m_Text.compare(m_At, 5, "<?xml") != 0)
            return false;
        const size_t declaration_end = m_Text.find('>', m_At);
        if (declaration_end == npos || m_Text[declaration_end - 1] != '?')
            return false;
        m_At = declaration_end + 1;
        bool root_done = false;
        while (m_At < m_Text.size())
        {
            if (m_Text[m_At] != '<')
            {
                // After the root only white space may stand; before it a byte order mark may.
                if (root_done && !IsSpace(m_Text[m_At]))
                    return false;
                ++m_At;
                continue;
            }
            const std::string_view rest = m_Text.substr(m_At);
            if (rest.rfind("<!--", 0) == 0)
            {
                if (!Skip(4, "-->"))
                    return false;
            }
            // The scanner would read a processing instruction, a CDATA section or a document
            // type as an element of that name; a saved file has none.
            else if (rest.rfind("<?", 0) == 0 || rest.rfind("<!", 0) == 0)
                return false;
            else if (root_done)
                return false;                   // a second root
            else if (rest.rfind("</", 0) == 0)
            {
                if (!EndTag())
                    return false;
                root_done = m_Open.empty();
            }
            else
            {
                bool empty = false;
                if (!StartTag(empty))
                    return false;
                root_done = empty && m_Open.empty();
            }
        }
        return root_done;
    }

private:
    std::string_view m_Text;
    XmlTextEncoding m_Encoding;                 // of the values, as the reader decodes them
    bool m_Utf8;                                // the declaration names UTF-8
    std::string m_Decoded;                      // a value as the scanner reports it
    size_t m_At = 0;
    std::vector<std::string_view> m_Open;       // the names of the elements open, outermost first
    std::vector<std::string_view> m_Attributes; // the attribute names of the start tag being read
    std::wstring m_Wide;                        // a value of a code page, decoded
    int64_t m_Growth = 0;                       // ValuesGrowth

    bool Skip(size_t _opening, std::string_view _terminator)
    {
        const size_t found = m_Text.find(_terminator, m_At + _opening);
        if (found == npos)
            return false;
        m_At = found + _terminator.size();
        return true;
    }

    void SkipSpace()
    {
        while (m_At < m_Text.size() && IsSpace(m_Text[m_At]))
            ++m_At;
    }

    std::string_view Name()
    {
        const size_t from = m_At;
        while (m_At < m_Text.size() && !EndsName(m_Text[m_At]))
            ++m_At;
        return m_Text.substr(from, m_At - from);
    }

    bool StartTag(bool& _empty)
    {
        ++m_At;
        const std::string_view name = Name();
        // Deeper elements get no callbacks from the scanner.
        if (!IsScannerName(name) || m_Open.size() >= static_cast<size_t>(XmlStackDepth))
            return false;
        m_Attributes.clear();
        for (;;)
        {
            const size_t before = m_At;
            SkipSpace();
            if (m_At >= m_Text.size())
                return false;
            const char c = m_Text[m_At];
            if (c == '>' || c == '/')
            {
                _empty = c == '/';
                if (_empty && (++m_At >= m_Text.size() || m_Text[m_At] != '>'))
                    return false;
                ++m_At;
                break;
            }
            // Attributes are apart from the name and from each other.
            if (m_At == before)
                return false;
            const std::string_view attribute = Name();
            if (!IsScannerName(attribute))
                return false;
            m_Attributes.push_back(attribute);
            SkipSpace();
            if (m_At >= m_Text.size() || m_Text[m_At] != '=')
                return false;
            ++m_At;
            SkipSpace();
            if (m_At >= m_Text.size() || (m_Text[m_At] != '"' && m_Text[m_At] != '\''))
                return false;
            const char quote = m_Text[m_At++];
            const size_t end = m_Text.find(quote, m_At);
            if (end == npos || !IsScannerValue(m_Text.substr(m_At, end - m_At), m_Utf8) || !IsText(end))
                return false;
            m_At = end + 1;
        }
        // No name twice; sorted, as one tag may hold a whole file of attributes.
        std::sort(m_Attributes.begin(), m_Attributes.end());
        if (std::adjacent_find(m_Attributes.begin(), m_Attributes.end()) != m_Attributes.end())
            return false;
        if (!_empty)
            m_Open.push_back(name);
        return true;
    }

    // Whether the value up to _end, as reported, is text the reader decodes whole: what it would
    // not, it would save back otherwise. A zero ("&#x00;") would end the text where it stands.
    bool IsText(size_t _end)
    {
        m_Decoded.resize(_end - m_At);
        const size_t length = DecodeXmlReferences(m_Text.data() + m_At, _end - m_At, m_Decoded.data());
        if (!IsXmlValueText(m_Encoding, m_Decoded.data(), length))
            return false;
        m_Growth += static_cast<int64_t>(WrittenSize(length)) - static_cast<int64_t>(_end - m_At);
        return true;
    }

    // The bytes CXmlWriter writes for the first _length bytes of m_Decoded (EscapeXml of the
    // value's UTF-8).
    size_t WrittenSize(size_t _length)
    {
        const auto escaped = [](unsigned _c) -> size_t
        {
            switch (_c)
            {
            case '&': return 5;
            case '<':
            case '>': return 4;
            case '"':
            case '\'': return 6;
            default: return _c < 0x20 ? 6 : 1;
            }
        };
        size_t size = 0;
        if (m_Encoding == XmlTextEncoding::Windows1251 || m_Encoding == XmlTextEncoding::Latin1)
        {
            DecodeXmlText(m_Encoding, m_Decoded.data(), _length, m_Wide);
            for (const wchar_t c : m_Wide)
                size += c < 0x80 ? escaped(static_cast<unsigned>(c)) : c < 0x800 ? 2 : 3;
            return size;
        }
        // UTF-8, whole (IsXmlText): a character's bytes stay as they are.
        for (size_t i = 0; i < _length; ++i)
            size += escaped(static_cast<unsigned char>(m_Decoded[i]));
        return size;
    }

    bool EndTag()
    {
        m_At += 2;
        const std::string_view name = Name();
        SkipSpace();
        if (m_At >= m_Text.size() || m_Text[m_At] != '>' || m_Open.empty() || m_Open.back() != name)
            return false;
        ++m_At;
        m_Open.pop_back();
        return true;
    }
};

}  // namespace

bool IsXmlValueText(XmlTextEncoding _encoding, const char* _bytes, size_t _length)
{
    return (_length == 0 || !std::memchr(_bytes, 0, _length)) && IsXmlText(_encoding, _bytes, _length);
}

bool IsXmlWellFormed(const char* _data, size_t _size)
{
    int64_t growth = 0;
    return IsXmlWellFormed(_data, _size, growth);
}

bool IsXmlWellFormed(const char* _data, size_t _size, int64_t& _values_growth)
{
    CChecker checker(std::string_view(_data, _size), XmlDeclaredEncoding(_data, _size));
    const bool whole = checker.Check();
    _values_growth = checker.ValuesGrowth();
    return whole;
}

bool MendXmlUtf8(const char* _data, size_t _size, std::vector<char>& _mended)
{
    static constexpr char Replacement[] = "\xEF\xBF\xBD";
    const std::string_view text(_data, _size);
    const size_t declaration_end = text.find('>');
    if (declaration_end == npos)
        return false;
    // Another encoding's bytes are its own; one not known is not read at all.
    const XmlTextEncoding encoding = XmlDeclaredEncoding(_data, _size);
    const bool declares_encoding = text.substr(0, declaration_end).find("encoding") != npos;
    if (encoding != XmlTextEncoding::Utf8 && (encoding != XmlTextEncoding::SystemCodePage || declares_encoding))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(_data);
    size_t copied = 0;                          // of _data, into _mended
    bool mended = false;
    for (size_t i = declaration_end + 1; i < _size;)
    {
        // Most files are ASCII: eight bytes at a time while no high bit is set.
        if (_size - i >= 8)
        {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }
        const size_t invalid = InvalidUtf8Length(bytes, _size, i);
        if (invalid == 0)
        {
            i += bytes[i] <= 0xDF ? 2 : bytes[i] <= 0xEF ? 3 : 4;
            continue;
        }
        if (!mended)
        {
            _mended.clear();
            _mended.reserve(_size + 16);
            mended = true;
        }
        _mended.insert(_mended.end(), _data + copied, _data + i);
        _mended.insert(_mended.end(), Replacement, Replacement + 3);
        i += invalid;
        copied = i;
    }
    if (mended)
        _mended.insert(_mended.end(), _data + copied, _data + _size);
    return mended;
}

}  // namespace oxel::misc
