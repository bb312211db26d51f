// Whether an XML document is whole: a save cut short by a crash or a full disk, or edited by
// hand, still scans leniently, element by element, and would be written back with less in it.
#pragma once

#include <cstddef>

namespace oxel::misc {

// True when the document is well-formed as far as the scanner's reading depends on it: one
// root element, closed; every end tag matching its start tag; no '<' inside a tag or an
// attribute value; every value quoted and closed; no attribute twice in one tag; after the
// root only white space, comments and processing instructions. Declarations, comments and
// CDATA sections are skipped; entities are left to the scanner.
bool IsXmlWellFormed(const char* _data, size_t _size);

}  // namespace oxel::misc
