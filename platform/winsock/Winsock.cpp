// The socket layer over POSIX sockets, eventfd and poll.
#include "platform/winsock/Winsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Maps a Winsock-style interface onto non-blocking POSIX sockets, with errno values translated
// into socket codes and kept per thread, so a failure has to be read on the thread that met it. A
// connection runs from OpenStream through StartConnect and WaitSocket for writing to
// ConnectResult, then alternates SendSome or ReceiveSome with further waits. Host lookups run on
// detached helper threads that report through a shared LookupState, which the caller polls with
// LookupStatus between calls to LookupSleep. Start counts, the installed test hooks and the number
// of running lookups are shared by the whole process.
thread_local int t_LastError = 0;

std::atomic<int> g_Starts{0};
std::mutex g_StartLock;                         // guards the two failure values below
int g_FailCount = 0;
int g_FailError = 0;

std::mutex g_SeamLock;                          // guards the two seams below
platform::winsock::Resolver g_Resolver;
platform::winsock::LookupSleeper g_Sleeper;

// Slots taken by helper threads, including those of lookups the caller has dropped; StartLookup
// refuses new work at MaxLookups.
std::atomic<int> g_RunningLookups{0};

int ToFd(SOCKET _socket)
{
    return _socket == INVALID_SOCKET ? -1 : static_cast<int>(_socket);
}

bool SystemResolve(const std::string& _name, uint32_t& _address, int& _error)
{
    // Asking for IPv4 only is what makes the sockaddr_in cast below valid. Of several addresses
    // the first is used.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int status = getaddrinfo(_name.c_str(), nullptr, &hints, &result);
    if (status != 0 || !result)
    {
        _error = status == EAI_AGAIN ? WSATRY_AGAIN : status == EAI_FAIL ? WSANO_RECOVERY : WSAHOST_NOT_FOUND;
        return false;
    }
    _address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}

}  // namespace

namespace platform::winsock {

struct LookupState
{
    // Lets LookupSleep wait on the answer with poll, which a plain atomic could not offer.
    CWakeEvent Answered;                        // signalled once Status is set
    std::atomic<int> Status{0};
    uint32_t Address = 0;                       // written before Status becomes 1
    int Error = 0;                              // written before Status becomes -1
};

}  // namespace platform::winsock

int WSAStartup(uint16_t)
{
    {
        std::lock_guard<std::mutex> lock(g_StartLock);
        if (g_FailCount > 0)
        {
            --g_FailCount;
            return g_FailError;
        }
    }
    ++g_Starts;
    return 0;
}

int WSACleanup()
{
    // The compare-and-swap loop keeps the count from dropping below zero when threads clean up
    // together: a failed exchange reloads count, and the loop stops once it reads 0.
    int count = g_Starts.load();
    while (count > 0 && !g_Starts.compare_exchange_weak(count, count - 1))
    {
    }
    if (count <= 0)
    {
        t_LastError = WSASYSNOTREADY;
        return -1;
    }
    return 0;
}

int WSAGetLastError()
{
    return t_LastError;
}

void WSASetLastError(int _error)
{
    t_LastError = _error;
}

namespace platform::winsock {

int StartCount()
{
    return g_Starts.load();
}

void FailStartups(int _count, int _error)
{
    std::lock_guard<std::mutex> lock(g_StartLock);
    g_FailCount = _count;
    g_FailError = _error;
}

int ErrorFromErrno(int _errno)
{
    switch (_errno)
    {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EMFILE: case ENFILE: return WSAEMFILE;
    // A non-blocking connect under way reports EINPROGRESS, so it shares the code of a send or
    // receive that cannot move yet.
    case EAGAIN: case EINPROGRESS: return WSAEWOULDBLOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

std::wstring ErrorText(int _error)
{
    switch (_error)
    {
    case 0: return L"No error.";
    case WSAEINTR: return L"A blocking operation was interrupted.";
    case WSAEWOULDBLOCK: return L"The operation did not complete in time.";
    case WSAECONNRESET: return L"The connection was reset by the peer.";
    case WSAECONNREFUSED: return L"The connection was refused.";
    case WSAETIMEDOUT: return L"The connection attempt timed out.";
    case WSAHOST_NOT_FOUND: return L"No such host is known.";
    case WSATRY_AGAIN: return L"The host lookup failed for now; try again.";
    case WSANO_RECOVERY: return L"The host lookup failed for good.";
    case WSASYSNOTREADY: return L"The socket library is not started.";
    case WSAENOTCONN: return L"The socket is not connected.";
    case WSAEHOSTUNREACH: return L"The host cannot be reached.";
    case WSAENETUNREACH: return L"The network cannot be reached.";
    default: return L"Socket error " + std::to_wstring(_error) + L".";
    }
}

SOCKET OpenStream()
{
    // Non-blocking mode is what lets StartConnect, SendSome and ReceiveSome return at once; all
    // waiting is left to WaitSocket.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        t_LastError = ErrorFromErrno(errno);
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

void CloseSocket(SOCKET _socket)
{
    if (_socket != INVALID_SOCKET)
        close(ToFd(_socket));
}

CWakeEvent::CWakeEvent() : m_Fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CWakeEvent::~CWakeEvent()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

void CWakeEvent::Signal()
{
    // The eventfd adds up what is written, so several signals before a reset still leave one
    // signalled state.
    const uint64_t one = 1;
    if (m_Fd >= 0)
        (void)!write(m_Fd, &one, sizeof(one));
}

void CWakeEvent::Reset()
{
    // Reading takes the whole counter back to 0, clearing any number of signals. The descriptor is
    // non-blocking, so resetting an event that was not signalled returns at once.
    uint64_t value = 0;
    if (m_Fd >= 0)
        (void)!read(m_Fd, &value, sizeof(value));
}

bool CWakeEvent::IsSignaled() const
{
    // A poll with no time-out only looks at the state; the signal stays set for other waiters
    // until Reset.
    pollfd entry{m_Fd, POLLIN, 0};
    return m_Fd >= 0 && poll(&entry, 1, 0) > 0;
}

uint16_t MapPort(uint16_t _port)
{
    if (_port != 25)
        return _port;
    const char* text = std::getenv("OXEL_SMTP_PORT");
    if (!text || !*text)
        return _port;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 65535: "2525" maps 25 to 2525, while "2525x" or
    // "70000" leaves 25.
    return (*end == 0 && value > 0 && value <= 65535) ? static_cast<uint16_t>(value) : _port;
}

void SetResolver(Resolver _resolver)
{
    std::lock_guard<std::mutex> lock(g_SeamLock);
    g_Resolver = std::move(_resolver);
}

void SetLookupSleeper(LookupSleeper _sleeper)
{
    std::lock_guard<std::mutex> lock(g_SeamLock);
    g_Sleeper = std::move(_sleeper);
}

void LookupSleep(uint32_t _ms, const CWakeEvent* _wake, const LookupState& _lookup)
{
    // The hook is copied under the lock and called after its release, so it may run long or
    // install another one without a deadlock.
    LookupSleeper sleeper;
    {
        std::lock_guard<std::mutex> lock(g_SeamLock);
        sleeper = g_Sleeper;
    }
    if (sleeper)
    {
        sleeper(_ms, _wake);
        return;
    }
    // Poll ignores a negative descriptor, so a null wake-up event just leaves the answer and the
    // time-out. The result is not needed, as the caller learns the outcome from LookupStatus.
    pollfd entries[2] = {{_lookup.Answered.Handle(), POLLIN, 0}, {_wake ? _wake->Handle() : -1, POLLIN, 0}};
    poll(entries, 2, static_cast<int>(_ms));
}

std::shared_ptr<LookupState> StartLookup(const std::string& _name)
{
    // The slot is reserved before the thread exists, so callers racing here cannot pass the limit.
    // With 3 running, two callers may both read 3; one moves the count to 4, the other's exchange
    // fails, reloads 4 and is refused.
    int running = g_RunningLookups.load();
    do
    {
        if (running >= MaxLookups)
        {
            t_LastError = WSAENOBUFS;
            return nullptr;
        }
    } while (!g_RunningLookups.compare_exchange_weak(running, running + 1));

    // The helper works with its own copy of the resolver, so a later SetResolver affects only
    // lookups started afterwards.
    Resolver resolver;
    {
        std::lock_guard<std::mutex> lock(g_SeamLock);
        resolver = g_Resolver;
    }
    auto state = std::make_shared<LookupState>();
    try
    {
        // The helper holds its own reference: a lookup the caller gave up on may take as long as
        // the system likes, and then writes only into the shared state.
        std::thread([state, resolver, name = _name] {
            uint32_t address = 0;
            int error = WSAHOST_NOT_FOUND;
            const bool found = resolver ? resolver(name, address, error) : SystemResolve(name, address, error);
            if (found)
            {
                state->Address = address;
                // The release store pairs with the acquire load in LookupStatus: whoever sees 1
                // also sees the address. Storing the status first would let a reader pick up an
                // address of 0.
                state->Status.store(1, std::memory_order_release);
            }
            else
            {
                // A resolver may fail without giving a code; the fallback keeps a failed lookup
                // from reporting 0, which means no error.
                state->Error = error ? error : WSAHOST_NOT_FOUND;
                state->Status.store(-1, std::memory_order_release);
            }
            // Signalled after the status is stored, so a woken caller finds the answer. The slot
            // is given back last, so RunningLookups may still count a lookup that has already
            // answered.
            state->Answered.Signal();
            --g_RunningLookups;
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No helper started, so nobody else would return the slot reserved above.
        --g_RunningLookups;
        t_LastError = WSAENOBUFS;
        return nullptr;
    }
    return state;
}

int LookupStatus(const LookupState& _state)
{
    // Read the address only after this returned 1 and the error only after -1; before that the
    // helper may still be writing them.
    return _state.Status.load(std::memory_order_acquire);
}

uint32_t LookupAddress(const LookupState& _state)
{
    return _state.Address;
}

int LookupError(const LookupState& _state)
{
    return _state.Error;
}

int RunningLookups()
{
    return g_RunningLookups.load();
}

int StartConnect(SOCKET _socket, uint32_t _address, uint16_t _port)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = _address;
    target.sin_port = htons(_port);
    if (connect(ToFd(_socket), reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0)
    {
        t_LastError = 0;
        return 0;
    }
    // For a non-blocking socket the usual outcome is WSAEWOULDBLOCK, meaning wait for writability
    // and then ask ConnectResult.
    t_LastError = ErrorFromErrno(errno);
    return t_LastError;
}

int ConnectResult(SOCKET _socket)
{
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears it, so the outcome should be kept from the first call. The code
    // is returned only; the thread's last error stays as it was.
    if (getsockopt(ToFd(_socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return ErrorFromErrno(errno);
    return ErrorFromErrno(error);
}

WaitResults WaitSocket(SOCKET _socket, bool _write, uint32_t _timeout_ms, const CWakeEvent* _wake)
{
    pollfd entries[2] = {{ToFd(_socket), static_cast<short>(_write ? POLLOUT : POLLIN), 0}, {-1, POLLIN, 0}};
    if (_wake)
        entries[1].fd = _wake->Handle();
    // A fixed deadline keeps interruptions by signals from stretching the wait: with 1000 ms asked
    // and a signal after 300, the next poll gets about 700.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timeout_ms);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = poll(entries, 2, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
        {
            t_LastError = ErrorFromErrno(errno);
            return WaitFailed;
        }
        // Checked before the socket, so a wake-up wins when both are ready and a cancelled caller
        // does not carry on with the transfer.
        if (entries[1].revents)
        {
            t_LastError = WSAEINTR;
            return WaitWoken;
        }
        if (entries[0].revents)
            return WaitReady;
        t_LastError = WSAEWOULDBLOCK;
        return WaitTimedOut;
    }
}

int SendSome(SOCKET _socket, const void* _data, int _length)
{
    // May take fewer bytes than offered; the caller sends the rest from the returned count
    // onwards. MSG_NOSIGNAL turns a closed peer into an error code instead of a signal that would
    // end the process.
    const ssize_t sent = send(ToFd(_socket), _data, static_cast<size_t>(_length), MSG_NOSIGNAL);
    if (sent < 0)
    {
        t_LastError = ErrorFromErrno(errno);
        return -1;
    }
    t_LastError = 0;
    return static_cast<int>(sent);
}

int ReceiveSome(SOCKET _socket, void* _buffer, int _size)
{
    const ssize_t got = recv(ToFd(_socket), _buffer, static_cast<size_t>(_size), 0);
    if (got < 0)
    {
        t_LastError = ErrorFromErrno(errno);
        return -1;
    }
    t_LastError = 0;
    return static_cast<int>(got);
}

}  // namespace platform::winsock
