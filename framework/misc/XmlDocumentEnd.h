// Whether an XML document is whole: a save cut short by a crash or a full disk, or edited by
// hand, still scans leniently, element by element, and would be written back with less in it.
#pragma once

#include <cstddef>

namespace oxel::misc {

// True when the document is well-formed and the scanner reads it exactly as it stands: the
// declaration first (after a byte order mark), ending at the document's first '>'; one root
// element, closed, nested no deeper than the scanner reports; every end tag matching its start
// tag; names of letters, digits and '_' only; every value quoted and closed, without '<' or a
// quote of either kind, its references the five named ones or "&#xHH;", its UTF-8 sequences
// whole when the declaration names UTF-8 (XmlDeclaresUtf8; in another encoding each byte is a
// character), and what it stands for text in the encoding the reader decodes it in
// (XmlDeclaredEncoding, IsXmlText); no attribute twice in one tag; comments anywhere, but no other processing
// instruction, CDATA section or document type; after the root only white space and comments.
bool IsXmlWellFormed(const char* _data, size_t _size);

}  // namespace oxel::misc
