// The C runtime's file opening with wide names and Windows modes.
#include "platform/win32/Stdio.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Stream
{
    int Descriptor = -1;
    bool Text = false;                          // expand '\n' to "\r\n"
    bool Failed = false;                        // a write failed or the writer gave up
    std::string FinalPath;                      // set for atomic replacement
    std::string TemporaryPath;
    bool KeepBackup = false;                    // the replaced version becomes "<name>.bak"
};

bool WriteAll(int _descriptor, const char* _bytes, size_t _count);

std::atomic<platform::FileFaults> g_Fault{platform::FileFaults::FileFaultNone};

bool Faulty(platform::FileFaults _step)
{
    return g_Fault.load(std::memory_order_relaxed) == _step;
}

// The files a replacement makes beside the file it replaces are named "." + name + SaveMark +
// a unique part, and nothing else has such a name: the mark is what tells them from files of the
// player's that a killed save's clean-up must never take.
constexpr char SaveMark[] = ".~oxel-save.";
constexpr size_t SaveMarkLength = sizeof(SaveMark) - 1;
// The unique part of the temporary: mkostemp puts letters and digits in place of the Xs.
constexpr char TemporaryUnique[] = "XXXXXX";
constexpr size_t TemporaryUniqueLength = sizeof(TemporaryUnique) - 1;
// The unique part of the hard link that holds the replaced version until it takes the .bak's name.
constexpr char BackupLinkUnique[] = "bak";

// The name of a file made beside _path: its folder, then "." + name + SaveMark + _unique.
std::string SideFilePath(const std::string& _path, const char* _unique)
{
    const size_t slash = _path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : _path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? _path : _path.substr(slash + 1);
    return folder + "." + name + SaveMark + _unique;
}

std::string BackupLinkPath(const std::string& _path)
{
    return SideFilePath(_path, BackupLinkUnique);
}

// Whether the entry is a file that a replacement of the file _name (of any file, when empty)
// makes: its temporary or its backup link, as SideFilePath names them.
bool IsTemporaryName(const std::string& _entry, const std::string& _name)
{
    if (_entry.empty() || _entry[0] != '.')
        return false;
    const size_t mark = _entry.rfind(SaveMark);
    if (mark == std::string::npos || mark < 2)
        return false;
    const std::string unique = _entry.substr(mark + SaveMarkLength);
    const bool temporary = unique.size() == TemporaryUniqueLength &&
                           std::all_of(unique.begin(), unique.end(), [](char _c)
                                       { return (_c >= 'a' && _c <= 'z') || (_c >= 'A' && _c <= 'Z') ||
                                                (_c >= '0' && _c <= '9'); });
    if (!temporary && unique != BackupLinkUnique)
        return false;
    return _name.empty() || (_name.size() == mark - 1 && _entry.compare(1, mark - 1, _name) == 0);
}

// Whether the entry bears the name of the file's backup ("<name>.bak"). A save renames the
// replaced version there; it cannot over a folder.
bool IsBackupName(const std::string& _entry, const std::string& _name)
{
    return !_name.empty() && _entry == _name + ".bak";
}

// Copies the file byte for byte to a new file, for file systems without hard links.
bool CopyToNewFile(const std::string& _from, const std::string& _to)
{
    const int source = open(_from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    const int target = open(_to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool copied = target >= 0;
    char buffer[65536];
    while (copied)
    {
        const ssize_t got = read(source, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            copied = got == 0;
            break;
        }
        copied = WriteAll(target, buffer, static_cast<size_t>(got));
    }
    if (target >= 0)
    {
        copied = fsync(target) == 0 && copied;
        copied = close(target) == 0 && copied;
        if (!copied)
            unlink(_to.c_str());
    }
    close(source);
    return copied;
}

// Gives the version about to be replaced a second name, without touching the .bak yet. True
// when there is nothing to keep.
bool LinkReplacedVersion(const std::string& _path, const std::string& _link)
{
    struct stat status;
    if (lstat(_path.c_str(), &status) != 0)
        return errno == ENOENT;
    unlink(_link.c_str());
    return link(_path.c_str(), _link.c_str()) == 0 || CopyToNewFile(_path, _link);
}

// Whether a replacement may take the path's place: it names a regular file, not through a
// link, or nothing.
bool IsReplaceable(const std::string& _path)
{
    struct stat status;
    if (lstat(_path.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

std::mutex g_StreamsLock;
std::unordered_map<FILE*, Stream*>& Streams()
{
    static auto* streams = new std::unordered_map<FILE*, Stream*>;     // lives to exit
    return *streams;
}

bool WriteAll(int _descriptor, const char* _bytes, size_t _count)
{
    while (_count > 0)
    {
        const ssize_t written = write(_descriptor, _bytes, _count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        _bytes += written;
        _count -= static_cast<size_t>(written);
    }
    return true;
}

ssize_t StreamWrite(void* _cookie, const char* _bytes, size_t _count)
{
    auto* stream = static_cast<Stream*>(_cookie);
    if (stream->Failed)
        return 0;
    if (!stream->FinalPath.empty() && Faulty(platform::FileFaults::FileFaultWrite))
    {
        stream->Failed = true;
        return 0;
    }
    bool written = true;
    if (!stream->Text)
        written = WriteAll(stream->Descriptor, _bytes, _count);
    else
    {
        std::string expanded;
        expanded.reserve(_count + _count / 8);
        for (size_t i = 0; i < _count; ++i)
        {
            if (_bytes[i] == '\n')
                expanded += '\r';
            expanded += _bytes[i];
        }
        written = WriteAll(stream->Descriptor, expanded.data(), expanded.size());
    }
    if (!written)
    {
        stream->Failed = true;
        return 0;
    }
    return static_cast<ssize_t>(_count);
}

void SyncFolderOf(const std::string& _path)
{
    const size_t slash = _path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : _path.substr(0, slash));
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        fsync(descriptor);
        close(descriptor);
    }
}

int StreamClose(void* _cookie)
{
    auto* stream = static_cast<Stream*>(_cookie);
    {
        std::lock_guard<std::mutex> guard(g_StreamsLock);
        for (auto entry = Streams().begin(); entry != Streams().end(); ++entry)
            if (entry->second == stream)
            {
                Streams().erase(entry);
                break;
            }
    }
    bool failed = stream->Failed;
    if (!stream->FinalPath.empty())
    {
        if (!failed && (Faulty(platform::FileFaults::FileFaultSync) || fsync(stream->Descriptor) != 0))
            failed = true;
        if (close(stream->Descriptor) != 0)
            failed = true;
        // What took the file's place since the open (a folder, a device, a link) is not replaced.
        if (!failed && !IsReplaceable(stream->FinalPath))
            failed = true;
        const std::string backup_link = BackupLinkPath(stream->FinalPath);
        const bool keep_backup = !failed && stream->KeepBackup;
        if (keep_backup && !LinkReplacedVersion(stream->FinalPath, backup_link))
            failed = true;
        if (!failed && Faulty(platform::FileFaults::FileFaultKilled))
        {
            // Stops where a save killed before its rename stops: what it made stays.
            delete stream;
            return -1;
        }
        if (!failed && (Faulty(platform::FileFaults::FileFaultRename) ||
                        rename(stream->TemporaryPath.c_str(), stream->FinalPath.c_str()) != 0))
            failed = true;
        if (failed)
        {
            unlink(stream->TemporaryPath.c_str());
            if (keep_backup)
                unlink(backup_link.c_str());
        }
        else
        {
            // A failure here leaves the older .bak: the new version is saved all the same.
            if (keep_backup)
                rename(backup_link.c_str(), (stream->FinalPath + ".bak").c_str());
            SyncFolderOf(stream->FinalPath);
        }
    }
    else if (close(stream->Descriptor) != 0)
        failed = true;
    delete stream;
    return failed ? -1 : 0;
}

// Opens the temporary file that replaces _path when the stream closes.
int OpenReplacement(const std::string& _path, Stream& _stream)
{
    std::string target = _path;
    struct stat status;
    const bool exists = stat(_path.c_str(), &status) == 0;
    // Only a regular file is replaced: a folder, a device, a pipe or a socket, also one a link
    // names, stays as it is and is not written to.
    if (exists && !S_ISREG(status.st_mode))
    {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    if (exists)
    {
        // Write through a symbolic link to the file it names, keeping the link.
        char resolved[PATH_MAX];
        if (!realpath(_path.c_str(), resolved))
            return -1;
        target = resolved;
    }
    std::string temporary = SideFilePath(target, TemporaryUnique);
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    if (exists)
        fchmod(descriptor, status.st_mode & 07777);
    _stream.FinalPath = target;
    _stream.TemporaryPath = temporary;
    return descriptor;
}

}  // namespace

FILE* _wfopen(const wchar_t* _path, const wchar_t* _mode)
{
    if (!_path || !_mode)
    {
        errno = EINVAL;
        return nullptr;
    }
    const std::string path = platform::ToOsPath(std::wstring(_path));
    const std::string mode = platform::ToUtf8(std::wstring(_mode));
    const bool update = mode.find('+') != std::string::npos;
    const bool binary = mode.find('b') != std::string::npos;
    const char kind = mode.empty() ? 'r' : mode[0];
    if (update || kind == 'r')
    {
        std::string c_mode;
        c_mode += kind;
        c_mode += update ? "+b" : "b";
        c_mode += 'e';                          // close on exec
        // "x": the file must not exist yet, and a link at the name is not followed.
        if (kind == 'w' && update && mode.find('x') != std::string::npos)
            c_mode += 'x';
        return fopen(path.c_str(), c_mode.c_str());
    }
    if (kind != 'w' && kind != 'a')
    {
        errno = EINVAL;
        return nullptr;
    }

    auto* stream = new Stream;
    stream->Text = !binary;
    if (kind == 'w')
        stream->Descriptor = OpenReplacement(path, *stream);
    else
        stream->Descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (stream->Descriptor < 0)
    {
        delete stream;
        return nullptr;
    }
    const cookie_io_functions_t functions = {nullptr, StreamWrite, nullptr, StreamClose};
    FILE* file = fopencookie(stream, kind == 'w' ? "w" : "a", functions);
    if (!file)
    {
        const int error = errno;
        close(stream->Descriptor);
        if (!stream->TemporaryPath.empty())
            unlink(stream->TemporaryPath.c_str());
        delete stream;
        errno = error;
        return nullptr;
    }
    if (kind == 'w')
    {
        std::lock_guard<std::mutex> guard(g_StreamsLock);
        Streams()[file] = stream;
    }
    return file;
}

namespace platform {

void AbandonFile(FILE* _file)
{
    std::lock_guard<std::mutex> guard(g_StreamsLock);
    const auto found = Streams().find(_file);
    if (found != Streams().end())
        found->second->Failed = true;
}

bool ReserveFileSpace(FILE* _file, uint64_t _bytes)
{
    if (!_file || _bytes == 0 || _bytes > static_cast<uint64_t>(INT64_MAX))
        return false;
    return fallocate(fileno(_file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(_bytes)) == 0;
}

void KeepBackupOnClose(FILE* _file)
{
    std::lock_guard<std::mutex> guard(g_StreamsLock);
    const auto found = Streams().find(_file);
    if (found != Streams().end())
        found->second->KeepBackup = true;
}

namespace {

// Removes the temporaries of the file _name (of any file when empty); gives the entries at that
// file's temporaries', backup link's and backup's names that are no regular files. Without a
// name nothing tells a save's name from one the player chose: such entries are not given.
std::vector<std::string> RemoveTemporaries(const std::string& _folder, const std::string& _name)
{
    std::vector<std::string> others;
    DIR* entries = opendir(_folder.c_str());
    if (!entries)
        return others;
    struct stat status;
    while (const dirent* entry = readdir(entries))
    {
        // The replacement makes regular files only; a link or folder of such a name is not its.
        const std::string path = _folder + "/" + entry->d_name;
        const bool temporary = IsTemporaryName(entry->d_name, _name);
        if ((!temporary && !IsBackupName(entry->d_name, _name)) || lstat(path.c_str(), &status) != 0)
            continue;
        if (!S_ISREG(status.st_mode))
        {
            if (!_name.empty())
                others.push_back(path);
        }
        else if (temporary)
            unlink(path.c_str());
    }
    closedir(entries);
    return others;
}

}  // namespace

std::vector<std::wstring> RemoveStaleTemporaries(const wchar_t* _path)
{
    std::vector<std::wstring> others;
    if (!_path)
        return others;
    const std::string path = ToOsPath(std::wstring(_path));
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!name.empty())
        for (const std::string& other : RemoveTemporaries(folder, name))
            others.push_back(FromOsPath(other));
    return others;
}

void RemoveStaleTemporariesIn(const wchar_t* _folder)
{
    if (!_folder)
        return;
    const std::string folder = ToOsPath(std::wstring(_folder));
    RemoveTemporaries(folder.empty() ? "." : folder, std::string());
}

namespace {

// Whether the path names the very file open at the descriptor (not a link, not a newer file).
bool NamesOpenFile(const std::string& _path, int _descriptor)
{
    struct stat open_status;
    struct stat named_status;
    return fstat(_descriptor, &open_status) == 0 && lstat(_path.c_str(), &named_status) == 0 &&
           open_status.st_dev == named_status.st_dev && open_status.st_ino == named_status.st_ino;
}

}  // namespace

bool HoldWrittenFile(FILE* _file, const wchar_t* _path)
{
    if (!_file || !_path)
        return false;
    const int descriptor = fileno(_file);
    // A lock of its own open file description: another open of the file, in this process too,
    // does not share it.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK && errno != EINTR;
    // A remover may have taken the file between its making and the lock.
    return NamesOpenFile(ToOsPath(std::wstring(_path)), descriptor);
}

bool RemoveUnheldFile(const wchar_t* _path)
{
    if (!_path)
        return false;
    const std::string path = ToOsPath(std::wstring(_path));
    // Never through a link, and a FIFO must not wait for a writer.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    bool removed = false;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        NamesOpenFile(path, descriptor))
        removed = unlink(path.c_str()) == 0;
    close(descriptor);
    return removed;
}

bool RenameToFreeName(const wchar_t* _from, const wchar_t* _to)
{
    if (!_from || !_to)
        return false;
    const std::string from = ToOsPath(std::wstring(_from));
    const std::string to = ToOsPath(std::wstring(_to));
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        SyncFolderOf(to);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link also refuses a taken name.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    SyncFolderOf(to);
    return true;
}

void SetFileFaultForTesting(FileFaults _fault)
{
    g_Fault.store(_fault, std::memory_order_relaxed);
}

}  // namespace platform

FILE* _wfreopen(const wchar_t* _path, const wchar_t* _mode, FILE* _stream)
{
    if (!_path || !_mode || !_stream)
        return nullptr;
    const std::string path = platform::ToOsPath(std::wstring(_path));
    const std::string mode = platform::ToUtf8(std::wstring(_mode));
    // freopen closes the stream before it tries the file, so the file is tried first.
    FILE* probe = std::fopen(path.c_str(), mode.c_str());
    if (!probe)
        return nullptr;
    std::fclose(probe);
    return std::freopen(path.c_str(), mode.c_str(), _stream);
}
