// The freedesktop.org trash.
#include "platform/win32/Trash.h"

#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Moves a file or folder into a trash folder and writes a record of where it came from.
// MoveToTrash makes the path absolute and tries the user's own trash, then the trash of the file
// system that holds the item, and finally a copy into the user's trash. PutInTrash does each
// attempt: it claims a free name through the record file before it moves anything. Failures travel
// in errno, and the choice of the next attempt depends on it, so cleanup must not disturb it.
std::string Parent(const std::string& _path)
{
    const size_t slash = _path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : _path.substr(0, slash);
}

std::string BaseName(const std::string& _path)
{
    const size_t slash = _path.find_last_of('/');
    return slash == std::string::npos ? _path : _path.substr(slash + 1);
}

// The path as a URL path: unreserved characters and '/' stay, every other byte is escaped.
std::string Escape(const std::string& _path)
{
    std::string escaped;
    for (const unsigned char c : _path)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            escaped += static_cast<char>(c);
        else
        {
            // Room for '%', two hex digits and the terminating null; a space becomes %20.
            char code[4];
            std::snprintf(code, sizeof(code), "%%%02X", c);
            escaped += code;
        }
    }
    return escaped;
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// A write may take only part of the text, so the loop goes on from what was taken. An interrupted
// call is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int _descriptor, const std::string& _text)
{
    size_t done = 0;
    while (done < _text.size())
    {
        const ssize_t written = write(_descriptor, _text.data() + done, _text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Uses lstat, so a link to a folder does not pass, even one that leads to a folder of this user.
bool IsOwnPrivateFolder(const std::string& _path)
{
    struct stat status;
    return lstat(_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid();
}

// The folder at the top of the file system that holds _path (the last one on its device).
std::string TopFolderOf(const std::string& _path)
{
    struct stat status;
    std::string folder = Parent(_path);
    if (stat(folder.c_str(), &status) != 0)
        return std::string();
    const dev_t device = status.st_dev;
    // Climbs until the parent lies on another device: with a disk mounted at /media/disk,
    // /media/disk/a/b.txt gives /media/disk. The path must be absolute, because the parent of "."
    // is "." again and the loop would not end.
    while (folder != "/")
    {
        const std::string up = Parent(folder);
        if (stat(up.c_str(), &status) != 0 || status.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// The trash folder of a file system's top folder that this user may use; empty when none.
std::string TopTrashFolder(const std::string& _top)
{
    const std::string base = _top == "/" ? std::string() : _top;
    const std::string uid = std::to_string(getuid());
    // An administrator's shared ".Trash" counts only when it is a sticky folder, not a link.
    struct stat status;
    const std::string shared = base + "/.Trash";
    if (lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX))
    {
        const std::string own = shared + "/" + uid;
        // EEXIST does not tell what has the name or whose it is, so the folder is checked even
        // when mkdir did not make it.
        if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnPrivateFolder(own))
            return own;
    }
    const std::string own = base + "/.Trash-" + uid;
    if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnPrivateFolder(own))
        return own;
    return std::string();
}

}  // namespace

std::string HomeTrashFolder()
{
    return ToOsPath(GetDataHome()) + "/Trash";
}

// With a top folder, the record holds the path relative to it; an empty one records the absolute
// path. Without _by_copy the item must be on the trash's file system, otherwise the rename fails
// with EXDEV.
bool PutInTrash(const std::string& _trash_folder, const std::string& _absolute_path,
                const std::string& _top_folder, bool _by_copy)
{
    const std::string files = _trash_folder + "/files", info = _trash_folder + "/info";
    if (!CreateOsFolders(files) || !CreateOsFolders(info))
        return false;
    std::string recorded = _absolute_path;
    // The added '/' keeps /media/disk from matching /media/disk2/a; /media/disk/a/b.txt is
    // recorded as a/b.txt.
    if (!_top_folder.empty() && _top_folder != "/" && recorded.compare(0, _top_folder.size() + 1, _top_folder + "/") == 0)
        recorded = recorded.substr(_top_folder.size() + 1);

    // The info file is made first, exclusively: it claims the name in the trash.
    const std::string name = BaseName(_absolute_path);
    std::string chosen, info_path;
    int descriptor = -1;
    // Tries a.txt, then a.txt.2, a.txt.3 and so on. Only a name that is taken leads to the next
    // number; any other error ends the search.
    for (int number = 1; descriptor < 0; ++number)
    {
        chosen = number == 1 ? name : name + "." + std::to_string(number);
        info_path = info + "/" + chosen + ".trashinfo";
        struct stat status;
        // An item can lie here without a record, and the rename below could replace it, so its
        // name is passed over.
        if (lstat((files + "/" + chosen).c_str(), &status) == 0)
            continue;
        descriptor = open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    const bool written = WriteAll(descriptor, "[Trash Info]\nPath=" + Escape(recorded) +
                                                  "\nDeletionDate=" + DeletionDate() + "\n");
    // Some write errors show up only at the close, so its result counts too.
    const bool closed = close(descriptor) == 0;
    const std::string target = files + "/" + chosen;
    if (!written || !closed)
    {
        const int error = errno;
        unlink(info_path.c_str());
        errno = error;
        return false;
    }

    if (!_by_copy)
    {
        if (rename(_absolute_path.c_str(), target.c_str()) == 0)
            return true;
        // Saves errno over the unlink, since MoveToTrash looks for EXDEV in it. The record goes
        // because nothing was moved under its name.
        const int error = errno;
        unlink(info_path.c_str());
        errno = error;
        return false;
    }

    std::error_code failure;
    // Links inside the tree are copied as links, not as what they lead to.
    fs::copy(_absolute_path, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
    if (failure)
    {
        std::error_code ignored;
        // Takes back the partial copy and its record; the source has not been touched yet.
        fs::remove_all(target, ignored);
        unlink(info_path.c_str());
        errno = failure.value();
        return false;
    }
    fs::remove_all(_absolute_path, failure);
    if (failure)
    {
        errno = failure.value();                // the copy stays in the trash
        return false;
    }
    return true;
}

bool MoveToTrash(const std::string& _os_path)
{
    std::string path = _os_path;
    // With a trailing slash BaseName would be empty and lstat would follow a link to its folder. A
    // lone "/" is kept and refused below.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty() && path[0] != '/')
    {
        char* current = getcwd(nullptr, 0);
        if (!current)
            return false;
        path = std::string(current) + "/" + path;
        free(current);
    }
    struct stat status;
    // lstat looks at the entry itself, so a link whose target is gone can still be moved.
    if (path.empty() || lstat(path.c_str(), &status) != 0)
    {
        if (path.empty())
            errno = ENOENT;
        return false;
    }
    if (path == "/" || BaseName(path) == "." || BaseName(path) == "..")
    {
        errno = EINVAL;
        return false;
    }

    const std::string home_trash = HomeTrashFolder();
    if (PutInTrash(home_trash, path, std::string(), false))
        return true;
    // Only a trash on another file system is worth a second attempt; other errors go to the
    // caller.
    if (errno != EXDEV)
        return false;
    // Another file system: its own trash keeps the move a rename.
    const std::string top = TopFolderOf(path);
    const std::string top_trash = top.empty() ? std::string() : TopTrashFolder(top);
    if (!top_trash.empty() && PutInTrash(top_trash, path, top, false))
        return true;
    // Reached when that file system offers no usable trash, or when the move into it failed for
    // whatever reason.
    return PutInTrash(home_trash, path, std::string(), true);
}

}  // namespace platform
