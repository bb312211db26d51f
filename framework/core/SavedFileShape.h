// What a kind of saved file holds when it is one: its root, what the root always has, and the
// lists its reader walks, so that a file of another shape is refused rather than read as empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace oxel::core {

class CSettings;

// A reader's own test of a loaded file: empty when it is taken, else why it is not.
using SavedFileCheck = std::function<std::wstring(const CSettings&)>;

// A list that a kind's reader reads: the element of that name, where it stands as the root, as
// an entry of another list or directly in the root, and the names of the entries the reader
// takes from it. An element of another name there is the reader's to skip (or to read as an
// entry with nothing in it) only while it holds, at no depth, a name the list's reader reads as
// an entry: its entries', and those of the lists among them. Else the entries it holds would be
// read as missing and saved over, and the file is refused.
struct SavedFileList
{
    std::wstring Name;
    std::vector<std::wstring> Entries;
};

// What a kind of saved file holds when it is one. A well-formed file of another shape (another
// kind's file, one a sync tool or another version wrapped) would be read as empty and saved
// over; it is refused as a damaged one is. A root with nothing in it is an empty file, not a
// wrong one; a list that holds elements but not one of its entries holds them where the reader
// cannot see them, and is refused too.
struct SavedFileShape
{
    std::wstring Root;                          // the document element; empty: any
    // What the root always has, as its reader reads it: a child element, or a value (attribute)
    // when the name starts with '@'.
    std::vector<std::wstring> Holds;
    std::vector<std::wstring> OnlyAtTop;        // names that stand directly under the root only
    SavedFileCheck Check;                       // the kind's own further test, when it has one
    std::vector<SavedFileList> Lists;
};

// For a kind's Check: what is read is saved again, so a file its writer would save larger than
// MaxSavedFileBytes (the bytes counted of what its reader makes of it, with filled-in values, the
// writer's layout and line ends; misc::CXmlWriter::CountOnly) is refused as too large, or every
// later save of it would be. Empty when _written is within the limit, else why not.
std::wstring CheckWrittenSize(uint64_t _written);

// Empty when the loaded document has the shape, else why it has not: its document element not
// the root, the root inside itself or a name of OnlyAtTop deeper down, what it holds missing, a
// list's entries hidden, or the check refusing it.
std::wstring CheckSavedFileShape(const CSettings& _settings, const SavedFileShape& _shape);

}  // namespace oxel::core
