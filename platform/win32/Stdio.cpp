// The C runtime's file opening with wide names and Windows modes.
#include "platform/win32/Stdio.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct Stream
{
    int Descriptor = -1;
    bool Text = false;                          // expand '\n' to "\r\n"
    bool Failed = false;                        // a write failed or the writer gave up
    std::string FinalPath;                      // set for atomic replacement
    std::string TemporaryPath;
};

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
        if (!failed && fsync(stream->Descriptor) != 0)
            failed = true;
        if (close(stream->Descriptor) != 0)
            failed = true;
        if (!failed && rename(stream->TemporaryPath.c_str(), stream->FinalPath.c_str()) != 0)
            failed = true;
        if (failed)
            unlink(stream->TemporaryPath.c_str());
        else
            SyncFolderOf(stream->FinalPath);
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
    if (exists && S_ISDIR(status.st_mode))
    {
        errno = EISDIR;
        return -1;
    }
    if (exists)
    {
        // Write through a symbolic link to the file it names, keeping the link.
        char resolved[PATH_MAX];
        if (realpath(_path.c_str(), resolved))
            target = resolved;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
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
