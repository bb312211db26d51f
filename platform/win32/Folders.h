// Folders: the current folder, folder creation, the known folders (data, cache, runtime) and the
// program's own folder. Paths are Windows-style text unless named "os".
#pragma once

#include "platform/win32/Types.h"

#include <string>

struct SECURITY_ATTRIBUTES;

constexpr int CSIDL_LOCAL_APPDATA = 0x001C;     // the cache folder ($XDG_CACHE_HOME)
constexpr int CSIDL_COMMON_APPDATA = 0x0023;    // the data folder ($XDG_DATA_HOME)
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// The length written (without the terminating zero); when the buffer is too small, the size it
// needs (with the zero) and the buffer is left alone; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD _size, wchar_t* _buffer);
BOOL SetCurrentDirectoryW(const wchar_t* _path);
// One folder, private to the user (0700); FALSE with ERROR_ALREADY_EXISTS when it exists.
BOOL CreateDirectoryW(const wchar_t* _path, SECURITY_ATTRIBUTES* _security);
// An absolute folder with all missing levels, each private to the user (0700): ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS when it was there, ERROR_BAD_PATHNAME for a relative path, or the
// error that stopped it.
int SHCreateDirectoryExW(HWND _window, const wchar_t* _path, SECURITY_ATTRIBUTES* _security);
// Writes the folder into a buffer of MAX_PATH characters; with CSIDL_FLAG_CREATE it is created
// when missing. E_FAIL when the folder is unknown, cannot be made or does not fit.
HRESULT SHGetFolderPathW(HWND _window, int _folder, HANDLE _token, DWORD _flags, wchar_t* _path);

namespace platform {

std::wstring GetCurrentFolder();
// $XDG_DATA_HOME, or ~/.local/share.
std::wstring GetDataHome();
// $XDG_CACHE_HOME, or ~/.cache.
std::wstring GetCacheHome();
// The executable's full path and its folder (from /proc/self/exe).
std::wstring GetProgramPath();
std::wstring GetProgramFolder();
// The folder for sockets and locks of this user: $XDG_RUNTIME_DIR, or when that is unset a
// folder "oxel-<uid>" under the temporary folder, made 0700 when missing. Empty when that
// folder belongs to another user, is open to others or is not a plain folder.
std::string GetRuntimeOsFolder();
// Creates a file-system folder with all missing levels (0700); true when it exists afterwards.
bool CreateOsFolders(const std::string& _os_path);

}  // namespace platform
