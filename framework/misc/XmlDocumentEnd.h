// Whether an XML document was written to its end: a save cut short by a crash or a full disk
// still scans, element by element, up to the cut.
#pragma once

#include <cstddef>

namespace oxel::misc {

// True when the document's root element is closed, by its end tag or as an empty element.
// Declarations, comments and text are skipped; a tag cut off inside counts as not closed.
bool IsXmlRootClosed(const char* _data, size_t _size);

}  // namespace oxel::misc
