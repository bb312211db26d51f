// Folders: current, created, known and the program's own.
#include "platform/win32/Folders.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

// Answers the Windows folder calls from POSIX calls and environment variables. The Win32-style
// functions take wide Windows paths, turn them into file-system paths with platform::ToOsPath, and
// turn a failing errno into the thread's last error. The known folders take an absolute XDG
// variable first and otherwise build on the home folder found here: HOME, then the user's passwd
// entry, then "/". Creating nested folders goes through CreateOsFolders, which reports failure
// through errno, so callers must read errno before calling anything else.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// The fallback is relative to the home folder and has no leading slash: with HOME=/home/user and
// ".cache" the result is "/home/user/.cache". An unset or empty variable takes the same way.
std::string XdgFolder(const char* _variable, const char* _fallback)
{
    // The rules ask to ignore a relative value.
    if (const char* value = std::getenv(_variable); value && value[0] == '/')
        return value;
    return HomeFolder() + "/" + _fallback;
}

// stat follows links, so a link to a folder counts as a folder. A path that cannot be examined
// counts as no folder.
bool IsFolder(const std::string& _path)
{
    struct stat status;
    return stat(_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

DWORD GetCurrentDirectoryW(DWORD _size, wchar_t* _buffer)
{
    const std::wstring folder = platform::GetCurrentFolder();
    if (folder.empty())
        return 0;
    // A folder of 10 characters needs a size of 11: a smaller size returns 11, success returns 10.
    // A caller therefore knows the text was written when the result is below the size it passed.
    if (!_buffer || folder.size() + 1 > _size)
        return static_cast<DWORD>(folder.size() + 1);
    std::wmemcpy(_buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

BOOL SetCurrentDirectoryW(const wchar_t* _path)
{
    // A null path stops the test before chdir runs, so errno says nothing about it and EINVAL
    // stands in.
    if (!_path || chdir(platform::ToOsPath(std::wstring(_path)).c_str()) != 0)
    {
        platform::SetLastErrorFromErrno(_path ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryW(const wchar_t* _path, SECURITY_ATTRIBUTES*)
{
    if (!_path || mkdir(platform::ToOsPath(std::wstring(_path)).c_str(), 0700) != 0)
    {
        platform::SetLastErrorFromErrno(_path ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}

int SHCreateDirectoryExW(HWND, const wchar_t* _path, SECURITY_ATTRIBUTES*)
{
    if (!_path || PathIsRelativeW(_path))
    {
        SetLastError(ERROR_BAD_PATHNAME);
        return ERROR_BAD_PATHNAME;
    }
    const std::string path = platform::ToOsPath(std::wstring(_path));
    struct stat status;
    // This look comes first because CreateOsFolders returns true for a folder that was already
    // there, and the caller must be told the two cases apart.
    if (stat(path.c_str(), &status) == 0)
    {
        const DWORD result = S_ISDIR(status.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
        SetLastError(result);
        return static_cast<int>(result);
    }
    if (!platform::CreateOsFolders(path))
        return static_cast<int>(platform::SetLastErrorFromErrno(errno));
    SetLastError(ERROR_SUCCESS);
    return ERROR_SUCCESS;
}

HRESULT SHGetFolderPathW(HWND, int _folder, HANDLE, DWORD, wchar_t* _path)
{
    if (!_path)
        return E_INVALIDARG;
    // Emptied first, so that every later failure leaves the caller an empty string rather than old
    // text.
    _path[0] = 0;
    std::wstring folder;
    // The create flag shares the argument with the folder number: 0x801C without 0x8000 is 0x001C,
    // the cache folder.
    switch (_folder & ~CSIDL_FLAG_CREATE)
    {
    case CSIDL_COMMON_APPDATA: folder = platform::GetDataHome(); break;
    case CSIDL_LOCAL_APPDATA: folder = platform::GetCacheHome(); break;
    default: return E_INVALIDARG;
    }
    if (folder.size() >= MAX_PATH)
        return E_FAIL;                          // a cut path would name another folder
    if ((_folder & CSIDL_FLAG_CREATE) && !platform::CreateOsFolders(platform::ToOsPath(folder)))
        return E_FAIL;
    std::wmemcpy(_path, folder.c_str(), folder.size() + 1);
    return S_OK;
}

namespace platform {

std::wstring GetCurrentFolder()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size()))
    {
        // ERANGE only means that the buffer is too short, so it doubles (4096, 8192 and so on) and
        // asks again. Any other error ends the search with an empty string and the last error set.
        if (errno != ERANGE)
        {
            SetLastErrorFromErrno(errno);
            return std::wstring();
        }
        buffer.resize(buffer.size() * 2);
    }
    return FromOsPath(buffer.data());
}

std::wstring GetDataHome()
{
    return FromOsPath(XdgFolder("XDG_DATA_HOME", ".local/share"));
}

std::wstring GetCacheHome()
{
    return FromOsPath(XdgFolder("XDG_CACHE_HOME", ".cache"));
}

std::wstring GetProgramPath()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::wstring();
        // readlink neither ends the text with a zero nor reports a cut. A result that fills the
        // whole buffer may be cut, so only a shorter one is accepted.
        if (static_cast<size_t>(length) < buffer.size())
            return FromOsPath(std::string(buffer.data(), static_cast<size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring GetProgramFolder()
{
    std::wstring path = GetProgramPath();
    const size_t slash = path.rfind(L'\\');
    // "\opt\game\app" gives "\opt\game". For "\app" the slash is at 0 and is kept, since the root
    // without it would be an empty string.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string GetRuntimeOsFolder()
{
    if (const char* value = std::getenv("XDG_RUNTIME_DIR"); value && value[0] == '/')
        return value;
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    const uid_t user = getuid();
    const std::string folder = base + "/oxel-" + std::to_string(user);
    // EEXIST is no failure here: an earlier run may have made the folder, and the checks below
    // decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    // Someone else may have made it first: use it only when it is ours and closed to others.
    struct stat status;
    // lstat looks at the name itself, so a link fails the folder test even when it leads to a
    // folder. Mode 0755 leaves 055 under the mask and is refused; 0700 leaves 0.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user ||
        (status.st_mode & 077) != 0)
        return std::string();
    return folder;
}

bool CreateOsFolders(const std::string& _os_path)
{
    if (_os_path.empty())
        return false;
    if (IsFolder(_os_path))
        return true;
    // Starts behind a leading slash, so that the root is not taken for an empty first level.
    // "/a/b" then makes "/a" and, once no slash is left, the whole "/a/b".
    size_t position = _os_path[0] == '/' ? 1 : 0;
    for (;;)
    {
        const size_t slash = _os_path.find('/', position);
        const std::string prefix = _os_path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        position = slash + 1;
    }
    // mkdir also reports EEXIST for a plain file, so passing the loop does not yet prove that the
    // path is a folder.
    if (IsFolder(_os_path))
        return true;
    errno = ENOTDIR;                            // a file stands where a folder should be
    return false;
}

}  // namespace platform
