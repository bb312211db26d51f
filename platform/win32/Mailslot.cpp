// Stand-in for the logging service's mailslot over a Unix datagram socket.
#include "platform/win32/Mailslot.h"

#include "platform/win32/Folders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char MailslotPrefix[] = "\\\\.\\mailslot\\";

// Fails on an empty path or one that leaves no room for the terminating zero; a shortened path
// would name another socket. With the 108 bytes of sun_path on Linux, 107 is the longest path.
bool MakeAddress(const std::string& _path, sockaddr_un& _address)
{
    std::memset(&_address, 0, sizeof(_address));
    _address.sun_family = AF_UNIX;
    if (_path.empty() || _path.size() >= sizeof(_address.sun_path))
        return false;
    std::memcpy(_address.sun_path, _path.c_str(), _path.size() + 1);
    return true;
}

}  // namespace

// Reader and writer both get their path here, so the same mailslot name leads both to the same
// socket file. The prefix is compared with regard to case.
std::string MailslotPath(const std::string& _mailslot_name)
{
    const size_t prefix_length = sizeof(MailslotPrefix) - 1;
    if (_mailslot_name.compare(0, prefix_length, MailslotPrefix) != 0)
        return {};
    const std::string name = _mailslot_name.substr(prefix_length);
    // The name must be a single file name, as a separator in it would lead to another folder.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
        return {};
    const std::string folder = GetRuntimeOsFolder();
    if (folder.empty())
        return {};
    return folder + "/" + name;
}

CMailslotWriter::~CMailslotWriter()
{
    Close();
}

// Drops any earlier connection first, so after a failed call the writer is closed, even if it was
// open before.
bool CMailslotWriter::Open(const std::string& _mailslot_name)
{
    Close();
    sockaddr_un address;
    const std::string path = MailslotPath(_mailslot_name);
    if (!MakeAddress(path, address))
        return false;
    // Only a reader of this same user may receive what is written.
    struct stat status;
    // lstat looks at the entry itself, so a symbolic link is refused even when it points to a
    // socket.
    if (lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != geteuid())
        return false;
    m_Socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_Socket < 0)
        return false;
    // For a datagram socket this only fixes the destination, so that Write can use send without an
    // address. It fails when the file is there but no reader has it bound.
    if (connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        Close();
        return false;
    }
    return true;
}

// _written is zeroed before anything can fail, so callers see 0 on each failure path.
bool CMailslotWriter::Write(const void* _bytes, size_t _count, uint32_t* _written)
{
    if (_written)
        *_written = 0;
    if (m_Socket < 0)
        return false;
    ssize_t sent;
    // Without MSG_NOSIGNAL a vanished reader could raise SIGPIPE on some socket types and end the
    // process; here a failure comes back as an error code. A send interrupted by a signal before
    // it sent anything is repeated.
    do
        sent = send(m_Socket, _bytes, _count, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return false;
    if (_written)
        *_written = static_cast<uint32_t>(sent);
    return true;
}

// May be called repeatedly: the -1 set at the end makes the next call do nothing.
void CMailslotWriter::Close()
{
    if (m_Socket >= 0)
        close(m_Socket);
    m_Socket = -1;
}

CMailslotReader::~CMailslotReader()
{
    // An open socket means that Create finished its bind, so the file at m_Path is this reader's
    // own to remove.
    if (m_Socket >= 0)
    {
        close(m_Socket);
        unlink(m_Path.c_str());
    }
}

// Probes for a live reader, clears a leftover file, then binds. A reader can hold one mailslot
// only, and m_Socket goes back to -1 on each failure after it was opened, so Create may be tried
// again.
bool CMailslotReader::Create(const std::string& _mailslot_name)
{
    if (m_Socket >= 0)
        return false;
    sockaddr_un address;
    const std::string path = MailslotPath(_mailslot_name);
    if (!MakeAddress(path, address))
        return false;

    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // A socket file that nobody listens on is a leftover: replace it. One that answers is taken.
    const bool taken = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(probe);
    if (taken)
        return false;
    struct stat status;
    if (lstat(path.c_str(), &status) == 0)
    {
        // Something other than a socket under this name is not a leftover of a reader, so it is
        // left alone.
        if (!S_ISSOCK(status.st_mode))
            return false;
        unlink(path.c_str());
    }

    m_Socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_Socket < 0)
        return false;
    // Credentials before the name exists: a message that came between the two would carry
    // none, and would be dropped as if from another user.
    const int on = 1;
    if (setsockopt(m_Socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0)
    {
        close(m_Socket);
        m_Socket = -1;
        return false;
    }
    // bind creates the socket file with the rights the mask leaves, here those of the owner alone.
    // The mask belongs to the whole process, so it is put back straight after.
    const mode_t previous_mask = umask(077);
    const bool bound = bind(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    umask(previous_mask);
    if (!bound)
    {
        close(m_Socket);
        m_Socket = -1;
        return false;
    }
    m_Path = path;
    return true;
}

long CMailslotReader::Read(void* _buffer, size_t _capacity, uint32_t _timeout_ms, uint32_t* _sender_pid)
{
    if (m_Socket < 0)
        return -1;
    for (;;)
    {
        pollfd wait_for{m_Socket, POLLIN, 0};
        // A value of 0xFFFFFFFF turns into -1, which poll takes as waiting without a limit.
        const int ready = poll(&wait_for, 1, static_cast<int>(_timeout_ms));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;

        iovec part{_buffer, _capacity};
        // The kernel puts the sender's credentials into this buffer as a control message, so it
        // needs the alignment of cmsghdr and room for header and padding.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t received = recvmsg(m_Socket, &message, 0);
        if (received < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        const ucred* credentials = nullptr;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS)
                credentials = reinterpret_cast<const ucred*>(CMSG_DATA(header));
        }
        // A message that is not from this user is already taken off the socket at this point, so
        // going round again drops it.
        if (!credentials || credentials->uid != geteuid())
            continue;
        if (_sender_pid)
            *_sender_pid = static_cast<uint32_t>(credentials->pid);
        // An empty datagram gives 0, which differs from the -1 of a failure. A message longer than
        // _capacity is cut to fit and its rest is lost, so the buffer must hold the largest
        // message expected.
        return static_cast<long>(received);
    }
}

}  // namespace platform
