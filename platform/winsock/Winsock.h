// The socket layer the network clients are written against: library start counting, IPv4
// stream sockets over POSIX, host lookups that the caller may abandon, bounded waits that a
// wake-up event can end early, and a per-thread last error with the socket layer's codes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using SOCKET = uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;       // also what a wait that ran out leaves
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;

// Counts a start of the socket library; 0 on success, else the error code (then nothing is
// counted). Each success is matched by one WSACleanup.
int WSAStartup(uint16_t _version);
int WSACleanup();
// The calling thread's last socket error; 0 after a success that sets it.
int WSAGetLastError();
void WSASetLastError(int _error);

namespace platform::winsock {

// How many starts are not yet matched by a cleanup (tests check the balance).
int StartCount();
// Makes the next _count starts fail with _error (tests of the start failure); 0 clears.
void FailStartups(int _count, int _error);

// The error code closest to an errno value.
int ErrorFromErrno(int _errno);
// The text of a socket error code.
std::wstring ErrorText(int _error);

// A stream socket over IPv4, non-blocking; INVALID_SOCKET with the last error set on failure.
SOCKET OpenStream();
void CloseSocket(SOCKET _socket);

// An event that ends waits early, from any thread: the waits below watch it besides the socket.
class CWakeEvent
{
public:
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    void Signal();
    void Reset();
    bool IsSignaled() const;
    int Handle() const { return m_Fd; }

private:
    int m_Fd = -1;                              // an eventfd; readable while signalled
};

// A host lookup in flight. The helper thread writes only this shared state, so the caller may
// drop it at any time; a dropped lookup finishes on its own.
struct LookupState;

// Port 25 becomes the port in OXEL_SMTP_PORT when that is set (tests run a mail peer on
// 127.0.0.1 at an ephemeral port); every other port stays.
uint16_t MapPort(uint16_t _port);


// Resolves a name to an IPv4 address (network byte order) on the helper thread; true with the
// address, or false with a socket error code. Tests install one so that no real lookup happens.
using Resolver = std::function<bool(const std::string& _name, uint32_t& _address, int& _error)>;
// Null restores the system's lookup.
void SetResolver(Resolver _resolver);

// Sleeps one polling step of a lookup, ended early when the wake-up event is signalled (null
// for none) or the lookup answers. Tests install their own to count the steps without spending
// the time.
using LookupSleeper = std::function<void(uint32_t _ms, const CWakeEvent* _wake)>;
void SetLookupSleeper(LookupSleeper _sleeper);
void LookupSleep(uint32_t _ms, const CWakeEvent* _wake, const LookupState& _lookup);

// Starts a lookup of an 8-bit name; null when it cannot start (too many lookups still running).
std::shared_ptr<LookupState> StartLookup(const std::string& _name);
// 0 while the lookup runs, 1 done with an address, -1 failed.
int LookupStatus(const LookupState& _state);
uint32_t LookupAddress(const LookupState& _state);
int LookupError(const LookupState& _state);
// Lookups whose helper thread still runs (at most MaxLookups).
int RunningLookups();
constexpr int MaxLookups = 4;

// Starts connecting to an IPv4 address (network order) and port: 0 when connected at once,
// WSAEWOULDBLOCK while in progress, else the error (the last error is set likewise).
int StartConnect(SOCKET _socket, uint32_t _address, uint16_t _port);
// The outcome of a connection that became writable: 0 or its error.
int ConnectResult(SOCKET _socket);

enum WaitResults
{
    WaitReady,          // the socket is ready (or has an error to report)
    WaitTimedOut,
    WaitWoken,          // the wake-up event was signalled
    WaitFailed,
};
// Waits at most _timeout_ms for the socket to become readable (_write false) or writable.
WaitResults WaitSocket(SOCKET _socket, bool _write, uint32_t _timeout_ms, const CWakeEvent* _wake);

// One send or receive without waiting: the byte count, or -1 with the last error set
// (WSAEWOULDBLOCK when nothing can move now). A send never raises SIGPIPE. A receive of 0 means
// the peer closed the connection.
int SendSome(SOCKET _socket, const void* _data, int _length);
int ReceiveSome(SOCKET _socket, void* _buffer, int _size);

}  // namespace platform::winsock
