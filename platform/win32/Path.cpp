// Paths between Windows-style text and the file system.
#include "platform/win32/Path.h"

#include "platform/win32/Error.h"
#include "platform/win32/Text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <vector>

namespace platform {

namespace {

// Translates Windows-style path text to file system names and back, and edits such paths purely as
// text. ToOsPath turns backslashes into slashes and lets ResolveCase look up the spelling on disk,
// while ToExactOsPath only converts. The editing functions share RootLength and Canonicalize,
// which keep a drive or leading separator apart from the segments after it. PathFileExistsW joins
// the two halves by trying the exact name before the costlier lookup.
bool Exists(const std::string& _path)
{
    struct stat info;
    return lstat(_path.c_str(), &info) == 0;
}

// Maps one character to one character by the current C locale, which is why EqualNoCase can reject
// differing lengths at once.
wchar_t Fold(wchar_t _c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(_c)));
}

// The first name (in byte order) of the folder that equals the given one without regard to case.
bool FindNoCase(const std::string& _folder, const std::string& _name, std::string& _found)
{
    // An empty folder means the path is relative and still at its first component, so the current
    // directory is searched.
    DIR* folder = opendir(_folder.empty() ? "." : _folder.c_str());
    if (!folder)
        return false;
    const std::wstring wanted = FromUtf8(_name);
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(folder))
        if (EqualNoCase(wanted, FromUtf8(entry->d_name)))
            matches.push_back(entry->d_name);
    closedir(folder);
    if (matches.empty())
        return false;
    // readdir gives no fixed order; taking the smallest name makes the choice repeatable. With
    // both "Readme" and "README" present, "README" wins.
    _found = *std::min_element(matches.begin(), matches.end());
    return true;
}

// Rebuilds the path one component at a time, reading a folder only where the given spelling is
// missing. With "data/Maps" on disk, "DATA/maps/new.txt" becomes "data/Maps/new.txt": the last
// name has no match and keeps its spelling, so the result also serves for files yet to be created.
std::string ResolveCase(const std::string& _path)
{
    if (_path.empty() || Exists(_path))
        return _path;
    std::string result;
    size_t position = 0;
    if (_path[0] == '/')
    {
        result = "/";
        position = 1;
    }
    bool resolving = true;
    // The <= lets a trailing slash yield one last empty component, which keeps the slash in the
    // result.
    while (position <= _path.size())
    {
        size_t end = _path.find('/', position);
        if (end == std::string::npos)
            end = _path.size();
        const std::string component = _path.substr(position, end - position);
        std::string joined = result;
        // No second slash is added after the root or after an empty component, so "a//b" comes out
        // as "a/b" on this route.
        if (!joined.empty() && joined.back() != '/')
            joined += '/';
        if (resolving && !component.empty() && component != "." && component != ".." &&
            !Exists(joined + component))
        {
            std::string found;
            if (FindNoCase(result, component, found))
                joined += found;
            else
            {
                joined += component;
                resolving = false;              // nothing below a missing folder exists
            }
        }
        else
            joined += component;
        result = joined;
        if (end == _path.size())
            break;
        position = end + 1;
    }
    return result;
}

}  // namespace

std::string ToOsPath(const std::wstring& _path)
{
    return ToOsPath(ToUtf8(_path));
}

std::string ToOsPath(const std::string& _utf8_path)
{
    std::string path = _utf8_path;
    std::replace(path.begin(), path.end(), '\\', '/');
    return ResolveCase(path);
}

// Never touches the disk, so the case stays as given. The pointer must not be null.
std::string ToExactOsPath(const wchar_t* _path)
{
    // Paths are mostly ASCII: copied byte for byte until a character is not.
    std::string path;
    size_t length = 0;
    while (_path[length])
        ++length;
    path.resize(length);
    for (size_t i = 0; i < length; ++i)
    {
        const wchar_t c = _path[i];
        // The cast makes a negative wchar_t large too, so it cannot pass for ASCII. The part
        // copied so far is dropped and the whole text converted anew.
        if (static_cast<uint32_t>(c) >= 0x80)
        {
            path = ToUtf8(_path, length);
            std::replace(path.begin(), path.end(), '\\', '/');
            return path;
        }
        path[i] = c == L'\\' ? '/' : static_cast<char>(c);
    }
    return path;
}

std::wstring FromOsPath(const std::string& _os_path)
{
    std::wstring path = FromUtf8(_os_path);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

bool EqualNoCase(const std::wstring& _a, const std::wstring& _b)
{
    if (_a.size() != _b.size())
        return false;
    for (size_t i = 0; i < _a.size(); ++i)
        if (Fold(_a[i]) != Fold(_b[i]))
            return false;
    return true;
}

bool MatchMask(const std::wstring& _mask, const std::wstring& _name)
{
    // Accepts names without a dot as well, such as "README", which the general match below would
    // reject.
    if (_mask == L"*.*")
        return true;
    // Greedy match with one backtrack point: the last '*' seen.
    size_t m = 0, n = 0, star = std::wstring::npos, star_name = 0;
    while (n < _name.size())
    {
        // A '*' in the mask is kept out of the literal comparison, or it would use up just one '*'
        // of the name instead of acting as a wildcard.
        if (m < _mask.size() && (_mask[m] == L'?' || (_mask[m] != L'*' && Fold(_mask[m]) == Fold(_name[n]))))
        {
            ++m;
            ++n;
        }
        else if (m < _mask.size() && _mask[m] == L'*')
        {
            star = m++;
            star_name = n;
        }
        else if (star != std::wstring::npos)
        {
            // Lets the last '*' swallow one more character and retries. For "a*c" against "abcc"
            // the star takes "b", then "bc", until the final "c" ends both mask and name.
            m = star + 1;
            n = ++star_name;
        }
        else
            return false;
    }
    // Stars left over match nothing, so "abc*" accepts "abc".
    while (m < _mask.size() && _mask[m] == L'*')
        ++m;
    return m == _mask.size();
}

}  // namespace platform

namespace {

bool IsSeparator(wchar_t _c)
{
    return _c == L'\\' || _c == L'/';
}

bool HasDrive(const std::wstring& _path)
{
    return _path.size() >= 2 && _path[1] == L':' && std::iswalpha(static_cast<wint_t>(_path[0]));
}

// The root part of a path: "C:\", "C:", "\" or nothing.
size_t RootLength(const std::wstring& _path)
{
    if (HasDrive(_path))
        return _path.size() > 2 && IsSeparator(_path[2]) ? 3 : 2;
    return !_path.empty() && IsSeparator(_path[0]) ? 1 : 0;
}

// Resolves "." and ".." as text and joins the segments with backslashes. Above a root ".." is
// dropped, so "C:\a\..\..\b" gives "C:\b"; a relative path keeps it, so "a\..\..\b" gives "..\b".
std::wstring Canonicalize(const std::wstring& _path)
{
    const size_t root_length = RootLength(_path);
    const bool rooted = root_length > 0;
    std::vector<std::wstring> segments;
    size_t position = root_length;
    while (position < _path.size())
    {
        size_t end = position;
        while (end < _path.size() && !IsSeparator(_path[end]))
            ++end;
        const std::wstring segment = _path.substr(position, end - position);
        if (segment == L"..")
        {
            if (!segments.empty() && segments.back() != L"..")
                segments.pop_back();
            else if (!rooted)
                segments.push_back(segment);
        }
        else if (!segment.empty() && segment != L".")
            segments.push_back(segment);
        position = end + 1;
    }
    std::wstring result = _path.substr(0, root_length);
    // A relative path whose first segment reads as a drive ("C:", "C:.") would turn into a
    // drive path; ".\" in front keeps it relative, and keeps it so when it is read again.
    if (!rooted && !segments.empty() && HasDrive(segments.front()))
        result = L".\\";
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (i > 0)
            result += L'\\';
        result += segments[i];
    }
    // Keeps a trailing separator, but only after a segment: a bare root such as "C:\" already
    // carries its own.
    if (!segments.empty() && IsSeparator(_path.back()))
        result += L'\\';
    return result;
}

}  // namespace

BOOL PathIsRelativeW(const wchar_t* _path)
{
    if (!_path)
        return TRUE;
    // A root is a separator first, or a drive ("C:"): read in place, without a copy.
    const bool drive = _path[0] && _path[1] == L':' && std::iswalpha(static_cast<wint_t>(_path[0]));
    return drive || IsSeparator(_path[0]) ? FALSE : TRUE;
}

BOOL PathAppendW(std::wstring& _path, const std::wstring& _more)
{
    // A drive in the added part replaces the old path altogether, even in the form "D:x".
    if (HasDrive(_more))
    {
        _path = Canonicalize(_more);
        return TRUE;
    }
    // Leading separators do not restart at the root: "C:\a" plus "\b" gives "C:\a\b".
    size_t skip = 0;
    while (skip < _more.size() && IsSeparator(_more[skip]))
        ++skip;
    std::wstring joined = _path;
    if (!joined.empty() && !IsSeparator(joined.back()) && skip < _more.size())
        joined += L'\\';
    joined.append(_more, skip, std::wstring::npos);
    _path = Canonicalize(joined);
    return TRUE;
}

// Cuts the last segment and the separators before it, never the root: "C:\a\b.txt" becomes "C:\a",
// then "C:\", and a further call returns FALSE. A trailing separator counts as an empty last
// segment, so "C:\a\" loses only the separator.
BOOL PathRemoveFileSpecW(std::wstring& _path)
{
    const size_t root_length = RootLength(_path);
    size_t last = _path.size();
    while (last > root_length && !IsSeparator(_path[last - 1]))
        --last;
    if (last == _path.size() && (last == 0 || last == root_length))
        return FALSE;
    size_t cut = last;
    while (cut > root_length && IsSeparator(_path[cut - 1]))
        --cut;
    const size_t old_size = _path.size();
    _path.erase(cut);
    return _path.size() != old_size ? TRUE : FALSE;
}

const wchar_t* PathFindFileNameW(const wchar_t* _path)
{
    if (!_path)
        return nullptr;
    const wchar_t* name = _path;
    // A separator at the very end starts no new name, so "a\b\" yields "b\" with its separator.
    for (const wchar_t* c = _path; *c; ++c)
        if (IsSeparator(*c) && c[1])
            name = c + 1;
    return name;
}

const wchar_t* PathFindExtensionW(const wchar_t* _path)
{
    if (!_path)
        return nullptr;
    const wchar_t* dot = nullptr;
    const wchar_t* c = _path;
    for (; *c; ++c)
    {
        // A separator or space cancels an earlier dot, so "dir.x\file" has no extension and the
        // result points at the terminating null.
        if (IsSeparator(*c) || *c == L' ')
            dot = nullptr;
        else if (*c == L'.')
            dot = c;
    }
    return dot ? dot : c;
}

BOOL PathFileExistsW(const wchar_t* _path)
{
    if (!_path)
        return FALSE;
    // The exact name first: the lookup without regard to case only serves missing names.
    struct stat info;
    // stat follows symbolic links, so a link with a missing target does not count as existing;
    // folders do.
    if (stat(platform::ToExactOsPath(_path).c_str(), &info) == 0)
        return TRUE;
    if (stat(platform::ToOsPath(std::wstring(_path)).c_str(), &info) != 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
