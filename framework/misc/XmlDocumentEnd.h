// Whether an XML document is whole: a save cut short by a crash or a full disk, or edited by
// hand, still scans leniently, element by element, and would be written back with less in it.
#pragma once

#include "framework/misc/XmlScanner.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace oxel::misc {

// True when the document is well-formed and the scanner reads it exactly as it stands: the
// declaration first (after a byte order mark), ending at the document's first '>'; one root
// element, closed, nested no deeper than the scanner reports; every end tag matching its start
// tag; names of letters, digits and '_' only; every value quoted and closed, without '<' or a
// quote of either kind, its references the five named ones or "&#xHH;", its UTF-8 sequences
// whole when the declaration names UTF-8 (XmlDeclaresUtf8; in another encoding each byte is a
// character), and what it stands for text in the encoding the reader decodes it in
// (XmlDeclaredEncoding, IsXmlText) and free of zeros ("&#x00;"); no attribute twice in one tag;
// comments anywhere, but no other processing instruction, CDATA section or document type; after
// the root only white space and comments; no zero byte anywhere.
bool IsXmlWellFormed(const char* _data, size_t _size);
// Whether a value, its references decoded, is one IsXmlWellFormed takes: text in the document's
// encoding (IsXmlText) without a zero, which would end it where it stands. What a writer writes
// of a value that is not (CXmlWriter writes UTF-8) makes a file that is refused when read.
bool IsXmlValueText(XmlTextEncoding _encoding, const char* _bytes, size_t _length);
// The same, counting in the same pass how many bytes more the values take when CXmlWriter writes
// them again (escaped UTF-8: a tab, line feed or carriage return as "&#x09;", '>' as "&gt;", a
// character of a code page in its UTF-8 bytes) than they take here; fewer give a negative count.
// A file the game wrote counts 0; what an editor wrote may count up to five times its size.
bool IsXmlWellFormed(const char* _data, size_t _size, int64_t& _values_growth);

// A document read as UTF-8 (declared so, or declaring no encoding) with bytes that are no
// character, as an editor in another code page leaves them, into _mended with each maximal part
// of a sequence that is none (as the Unicode standard counts them) replaced by U+FFFD: one bad
// byte costs its character, and the scan steps over every character as it stands. False, with
// _mended untouched, when the document has none or is of another encoding; the declaration
// stays as it is.
bool MendXmlUtf8(const char* _data, size_t _size, std::vector<char>& _mended);

}  // namespace oxel::misc
