// The framework's one-pass XML scanner: reports start tags and attributes to two callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace oxel::misc {

// One open element. The scanner fills Name and NameLength; User belongs to the callbacks.
struct XmlStackEntry
{
    const char* Name;                           // points into the input, not terminated
    uint32_t NameLength;                        // bytes
    uintptr_t User[3];                          // never touched by the scanner
};

constexpr int XmlStackDepth = 64;               // elements nested deeper get no callbacks

// Called once per start tag, after its name is read; _stack[_depth] holds the name.
using XmlElementCallback = void (*)(void* _context, XmlStackEntry* _stack, int _depth);

// Called once per attribute in document order. The name points into the input; the value points
// into the input or, when it held a character reference, into a decoded copy that is valid only
// until the next attribute. _utf8 is set when the declaration named UTF-8.
using XmlAttributeCallback = void (*)(void* _context, XmlStackEntry* _stack, int _depth,
                                      const char* _name, uint32_t _name_length,
                                      const char* _value, uint32_t _value_length, bool _utf8);

// How the values of a document are text, as its declaration (up to its first '>', within its
// first 255 bytes) says. One that names UTF-8 ("utf-8" or "UTF-8" anywhere in it) is UTF-8; one
// whose encoding is windows-1251 or ISO-8859-1 (in any case) was written where that was the
// system code page, and is read in it; any other is read in this system's code page, UTF-8.
enum class XmlTextEncoding
{
    Utf8,                                       // named in the declaration
    SystemCodePage,                             // UTF-8, but the scan steps byte by byte
    Windows1251,
    Latin1,
};
XmlTextEncoding XmlDeclaredEncoding(const char* _data, size_t _size);

// Whether the declaration names UTF-8: the scan then steps over each multi-byte character whole,
// and otherwise byte by byte.
bool XmlDeclaresUtf8(const char* _data, size_t _size);

// A value's bytes with its character references decoded, as the scanner reports it, into _out,
// which has room for _length bytes. Returns the decoded length.
size_t DecodeXmlReferences(const char* _value, size_t _length, char* _out);

// The length of the maximal part of a UTF-8 sequence that starts at _bytes[_at] and is no
// character (as the Unicode standard counts them): 0 when a whole character starts there.
size_t InvalidUtf8Length(const unsigned char* _bytes, size_t _size, size_t _at);

// Turns a reported value's bytes into wide characters. False when they are not text in that
// encoding (a malformed UTF-8 sequence, which gives U+FFFD per byte).
bool DecodeXmlText(XmlTextEncoding _encoding, const char* _bytes, size_t _length, std::wstring& _out);
// Whether DecodeXmlText takes the bytes whole.
bool IsXmlText(XmlTextEncoding _encoding, const char* _bytes, size_t _length);

// Scans exactly _size bytes (no terminating zero is needed or looked for). Returns 0 when the
// input has no declaration (then no callback has run), 1 otherwise, well-formed or not.
int ScanXml(const char* _data, size_t _size, void* _context, XmlElementCallback _on_element,
            XmlAttributeCallback _on_attribute);

}  // namespace oxel::misc
