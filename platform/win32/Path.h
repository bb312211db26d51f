// Paths: the program keeps Windows-style text ("saves\options.xml") everywhere and turns it into
// a file-system path only here; and the shell's path functions on that text.
#pragma once

#include "platform/win32/Types.h"

#include <string>

namespace platform {

// The file-system path of a Windows-style path: every '\' becomes '/', the text becomes UTF-8,
// and when the exact name is missing, each missing component is looked up without regard to
// case in its folder (data made on Windows may differ in case). Components that exist under no
// spelling are kept as given, so the result also names files that are about to be created.
std::string ToOsPath(const std::wstring& _path);
std::string ToOsPath(const std::string& _utf8_path);
// The same text without the lookup: the exact name, for callers that try it first and ask
// ToOsPath only when it is missing.
std::string ToExactOsPath(const wchar_t* _path);
// The Windows-style text of a file-system path: '/' becomes '\'.
std::wstring FromOsPath(const std::string& _os_path);

// Text comparison the way Windows file systems compare names (case ignored).
bool EqualNoCase(const std::wstring& _a, const std::wstring& _b);
// Matches a name against a mask of '*' and '?' without regard to case; "*.*" matches any name.
bool MatchMask(const std::wstring& _mask, const std::wstring& _name);

}  // namespace platform

// Absolute: starts with '\' or '/', or with a drive ("C:"). Everything else is relative.
BOOL PathIsRelativeW(const wchar_t* _path);
// Joins with exactly one '\' between the parts, then resolves "." and ".." segments ("a\..\b"
// is "b"; ".." never climbs above a root). A second part with a drive replaces the first; its
// leading separators are dropped. The text has no length limit: callers that keep paths in
// fixed buffers check the length themselves.
BOOL PathAppendW(std::wstring& _path, const std::wstring& _more);
// Removes the last component and its separator ("a\b.txt" is "a", "\a" is "\"); FALSE when
// nothing was removed.
BOOL PathRemoveFileSpecW(std::wstring& _path);
// The extension with its dot ("a\b.txt" gives ".txt"), or the end of the text when there is none.
const wchar_t* PathFindExtensionW(const wchar_t* _path);
// The last component, after the last '\' or '/'.
const wchar_t* PathFindFileNameW(const wchar_t* _path);
BOOL PathFileExistsW(const wchar_t* _path);
