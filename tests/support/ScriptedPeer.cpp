// The scripted TCP peer over POSIX sockets and poll.
#include "tests/support/ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace oxel::test {

namespace {

// Waits for _fd to be ready for _events; false on the time-out or when the stop event fires.
bool WaitFd(int _fd, short _events, int _stop_fd, uint32_t _timeout_ms)
{
    // The stop event is polled beside _fd, so a signal to it wakes the wait at once instead of at
    // the time-out.
    pollfd entries[2] = {{_fd, _events, 0}, {_stop_fd, POLLIN, 0}};
    // The end time is fixed before the loop, so a poll broken off by a signal goes on with the
    // time left and does not start the wait afresh.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With no time left, poll still looks once with a wait of 0, so a descriptor that is
        // already ready counts as ready even then.
        const int ready = poll(entries, 2, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        // The stop event is tested first: when both descriptors are ready, the wait still fails
        // and the script can end.
        if (ready <= 0 || entries[1].revents)
            return false;
        // poll also reports hang-ups and errors that _events did not ask for, so true may mean a
        // closed connection; the recv or send that follows tells which.
        return entries[0].revents != 0;
    }
}

}  // namespace

bool CPeerConnection::ReadMore(uint32_t _timeout_ms)
{
    // After Close the descriptor is -1, which poll would ignore, waiting out the whole time; the
    // test fails such a read at once.
    if (m_Fd < 0 || !WaitFd(m_Fd, POLLIN, m_StopFd, _timeout_ms))
        return false;
    char chunk[65536];
    const ssize_t got = recv(m_Fd, chunk, sizeof(chunk), 0);
    // 0 is an orderly close by the other side, a negative value an error; what was buffered
    // earlier stays in both cases.
    if (got <= 0)
        return false;
    m_Buffer.append(chunk, static_cast<size_t>(got));
    return true;
}

// The buffer is searched before the socket is read, so bytes left over by an earlier call can
// answer this one alone. With "a;bc" buffered and ";" as _end, the result is "a;" and "bc" stays
// for the next call.
std::string CPeerConnection::ReadUntil(const std::string& _end, uint32_t _timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    size_t found = m_Buffer.find(_end);
    while (found == std::string::npos)
    {
        // Each read gets only what is left of the whole time, so a sender that trickles single
        // bytes cannot stretch the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadMore(static_cast<uint32_t>(left.count())))
        {
            // On failure the caller gets everything read and the buffer is left empty; a result
            // without _end at its end is the sign of it.
            std::string all;
            all.swap(m_Buffer);
            return all;
        }
        found = m_Buffer.find(_end);
    }
    std::string head = m_Buffer.substr(0, found + _end.size());
    m_Buffer.erase(0, found + _end.size());
    return head;
}

// For an _end of 4 bytes the last 3 stay buffered between reads, so an end text split over two
// reads is still found. An empty _end is found at position 0 and never reaches the subtraction
// below.
bool CPeerConnection::SkipUntil(const std::string& _end, uint32_t _timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    for (;;)
    {
        const size_t found = m_Buffer.find(_end);
        if (found != std::string::npos)
        {
            m_Buffer.erase(0, found + _end.size());
            return true;
        }
        // Only what may be the start of the end text is kept.
        if (m_Buffer.size() >= _end.size())
            m_Buffer.erase(0, m_Buffer.size() - (_end.size() - 1));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadMore(static_cast<uint32_t>(left.count())))
            return false;
    }
}

std::string CPeerConnection::ReadCount(size_t _count, uint32_t _timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    while (m_Buffer.size() < _count)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadMore(static_cast<uint32_t>(left.count())))
            break;
    }
    // After a failed read this is shorter than _count. Bytes beyond _count stay buffered: of 10
    // with _count 4, 4 are returned and 6 remain.
    std::string head = m_Buffer.substr(0, std::min(_count, m_Buffer.size()));
    m_Buffer.erase(0, head.size());
    return head;
}

bool CPeerConnection::Write(const std::string& _bytes)
{
    size_t done = 0;
    while (done < _bytes.size())
    {
        // send may take only part of the bytes, so done marks where the next call starts.
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the test process.
        const ssize_t sent = send(m_Fd, _bytes.data() + done, _bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR))
        {
            if (!WaitFd(m_Fd, POLLOUT, m_StopFd, UntilTestDeadline))
                return false;
            continue;
        }
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool CPeerConnection::Pause(uint32_t _ms)
{
    pollfd entry{m_StopFd, POLLIN, 0};
    // Only 0, the full time gone by, counts as an undisturbed pause; the event itself is left
    // unread.
    return poll(&entry, 1, static_cast<int>(_ms)) == 0;
}

bool CPeerConnection::WaitClosed(uint32_t _timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitFd(m_Fd, POLLIN, m_StopFd, static_cast<uint32_t>(left.count())))
            return false;
        char chunk[4096];
        const ssize_t got = recv(m_Fd, chunk, sizeof(chunk), 0);
        // A reset counts as closed too, since the other side may drop the connection without an
        // orderly end.
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            return true;
        // Data ahead of the close must be taken out before recv can report the close; it is kept,
        // so Pending and later reads still give it.
        if (got > 0)
            m_Buffer.append(chunk, static_cast<size_t>(got));
    }
}

void CPeerConnection::Stall(uint32_t _timeout_ms)
{
    Pause(_timeout_ms);
}

void CPeerConnection::Close()
{
    if (m_Fd >= 0)
        close(m_Fd);
    // Makes a second call harmless: Run closes after the script even if the script did so itself,
    // and by then the number could belong to another descriptor.
    m_Fd = -1;
}

CScriptedPeer::CScriptedPeer(Script _script) : m_Script(std::move(_script))
{
    m_StopFd = eventfd(0, EFD_CLOEXEC);
    m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname then writes back into address. If
    // any step fails, m_Port stays 0 and no thread starts.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_Listen < 0 || bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_Listen, 8) != 0 || getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Port = ntohs(address.sin_port);
    // Started last, because Run uses both descriptors. Clients may connect before it reaches
    // accept4: the system queues them from listen on.
    m_Thread = std::thread([this] { Run(); });
}

CScriptedPeer::~CScriptedPeer()
{
    // Nothing reads the event back, so it stays signalled and ends the waits in Run and in the
    // script, later ones included. The descriptors are closed only after the join, as the thread
    // polls them until then.
    const uint64_t one = 1;
    (void)!write(m_StopFd, &one, sizeof(one));
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Listen >= 0)
        close(m_Listen);
    close(m_StopFd);
}

void CScriptedPeer::Run()
{
    for (;;)
    {
        pollfd entries[2] = {{m_Listen, POLLIN, 0}, {m_StopFd, POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR)
            return;
        if (entries[1].revents)
            return;
        if (!entries[0].revents)
            continue;
        // Connections are served one at a time: the next is accepted only after the script
        // returns, and others wait in the listen queue.
        const int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_Connections;
        CPeerConnection connection(fd, m_StopFd);
        m_Script(connection);
        connection.Close();
        // Counted after Close, so a test that sees the number rise knows this side of the
        // connection is already closed.
        ++m_Finished;
    }
}

CSilentListener::CSilentListener()
{
    m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // A queue of one: the filler's connection takes it.
    if (m_Listen < 0 || bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_Listen, 0) != 0 || getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The system completes this connection without an accept, so connect can return although
    // nobody serves the listener.
    if (m_Filler < 0 || connect(m_Filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return;
    // The listener reads as ready once the filler's connection sits in its queue: the queue is
    // full from then on.
    pollfd entry = {m_Listen, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(WithinTestDeadline(UntilTestDeadline))) != 1)
        return;
    // Set last, so a port other than 0 means that the queue is already full.
    m_Port = ntohs(address.sin_port);
}

CSilentListener::~CSilentListener()
{
    if (m_Filler >= 0)
        close(m_Filler);
    if (m_Listen >= 0)
        close(m_Listen);
}

}  // namespace oxel::test
