// The names a damaged saved file is kept under: "<name>.corrupt-<UTC time>", never over an
// earlier one, so that nothing the player had is lost by moving it out of a save's way.
#pragma once

#include <functional>
#include <string>

struct SYSTEMTIME;

namespace oxel::core {

// Tests replace the clock (UTC) whose time names a file set aside; null restores the system's.
using SetAsideClock = void (*)(SYSTEMTIME* _time);
void SetSetAsideClock(SetAsideClock _clock);

// The first of the names "<name>.corrupt-<UTC time>", "...-2", "...-3" that _take takes (it
// fails on a name taken); empty when none.
std::wstring TakeCorruptName(const std::wstring& _path, const std::function<bool(const std::wstring&)>& _take);

// Moves a damaged file out of the way of the next save, under a name no earlier one has, with
// an error in the log saying why. Returns that name; empty when the file stays.
std::wstring SetAsideSavedFile(const std::wstring& _path, const std::wstring& _why);

// Clears the names a save of the saved file at _path makes beside it: the temporaries a killed
// save left are removed, and what stands at those names, the backup link's or the backup's but
// is no regular file (no save made it; at the backup link's name it would stop every save of the
// file) is set aside. Entries of other names are left, whatever their names end with.
void SetAsideAtSaveNames(const std::wstring& _path);

}  // namespace oxel::core
