// The originals of saved files that a save would write over unread: those read with bytes that
// are no text (they read otherwise than they stand) and damaged copies that could not be set
// aside. The first save over such a file keeps its original beside it first.
#pragma once

#include <string>
#include <vector>

namespace oxel::core {

// Notes the original of the saved file at _path, read from _read_from (the file itself or its
// backup), in place of any noted before.
void NoteMendedOriginal(const std::wstring& _path, const std::wstring& _read_from, std::vector<char> _bytes);
// Notes that the damaged copy _copy (the file itself or its backup) of the saved file at _path
// could not be set aside (SetAsideSavedFile), _why being its damage: a save would drop it.
void NoteCopyNotSetAside(const std::wstring& _path, const std::wstring& _copy, const std::wstring& _why);
// Drops what was noted for _path: it is being read again.
void ForgetMendedOriginal(const std::wstring& _path);

// Before a save over the file: a damaged copy left in place is set aside now, and the original
// of a file read with bytes that are no text is kept as "<name read>.corrupt-<UTC time>", each
// with an error in the log: the save writes what was read. True when nothing was to be kept or
// it is; false, with an error in the log, when it cannot be (the save is refused; the next one
// tries again).
bool KeepMendedOriginal(const std::wstring& _path);

}  // namespace oxel::core
