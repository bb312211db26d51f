// The original bytes of saved files read with bytes that are no text: they read otherwise than
// they stand, so the first save over such a file keeps its original beside it first.
#pragma once

#include <string>
#include <vector>

namespace oxel::core {

// Notes the original of the saved file at _path, read from _read_from (the file itself or its
// backup), in place of any noted before.
void NoteMendedOriginal(const std::wstring& _path, const std::wstring& _read_from, std::vector<char> _bytes);
// Drops what was noted for _path: it is being read again.
void ForgetMendedOriginal(const std::wstring& _path);

// Before the first save over a file read with bytes that are no text, its original is kept as
// "<name read>.corrupt-<UTC time>", with an error in the log: the save writes what was read.
// True when nothing was to be kept or it is; false, with an error in the log, when it cannot be.
bool KeepMendedOriginal(const std::wstring& _path);

}  // namespace oxel::core
