// The TCP client connection over the socket layer.
#include "framework/misc/Socket.h"

#include "framework/core/LogClient.h"
#include "platform/win32/Text.h"

#include <algorithm>

namespace oxel::misc {

namespace ws = platform::winsock;
using core::CLogClient;


// Runs a TCP client connection whose waits are bounded by one time-out and can be cut short by an
// optional wake event. Connect opens a handle, resolves the proxy or the target, then connects,
// and a failure at either step closes the handle again. Send and Receive try the transfer first
// and wait only when it would block. The constructor takes one start of the socket library, and
// Connect needs at least one still held, so after Close has released the last one, Startup must
// succeed first.
CSocket::CSocket()
{
    Startup();
}

CSocket::~CSocket()
{
    Close();
    // The starts of every transaction are released with the object, so the library count holds.
    while (m_Starts > 0)
    {
        WSACleanup();
        --m_Starts;
    }
}

bool CSocket::Startup()
{
    const int error = WSAStartup(0x0101);
    if (error != 0)
    {
        core::GetLog().LogFormat(CLogClient::Error, L"WSAStartup: failed. Error: %d", error);
        return false;
    }
    ++m_Starts;
    return true;
}

void CSocket::CloseHandle()
{
    if (m_Socket != INVALID_SOCKET)
        ws::CloseSocket(m_Socket);
    m_Socket = INVALID_SOCKET;
}

void CSocket::Close()
{
    // The handle goes first, while the library is still started.
    CloseHandle();
    if (m_Starts > 0)
    {
        WSACleanup();
        --m_Starts;
    }
}

// Takes effect at the next Connect; a connection already open stays as it is.
void CSocket::SetProxy(const std::wstring& _host, unsigned int _port)
{
    m_UseProxy = true;
    m_ProxyHost = _host;
    m_ProxyPort = _port;
}

bool CSocket::Connect(const std::wstring& _host, unsigned int _port)
{
    // Replacing an open handle would leak it.
    CloseHandle();
    m_Host = _host;
    m_Port = _port;
    // Without a start of the library nothing may be opened, as where the library is real.
    if (m_Starts > 0)
        m_Socket = ws::OpenStream();
    else
        WSASetLastError(WSANOTINITIALISED);
    if (m_Socket == INVALID_SOCKET)
    {
        core::GetLog().LogFormat(CLogClient::Error, L"Socket creation: failed. Error: %d", WSAGetLastError());
        return false;
    }
    // With a proxy only the proxy's name is looked up and connected to; the target stays in m_Host
    // and m_Port.
    const std::wstring& host = m_UseProxy ? m_ProxyHost : m_Host;
    const unsigned int port = m_UseProxy ? m_ProxyPort : m_Port;
    uint32_t address = 0;
    if (!Resolve(host, address, m_Timeout))
    {
        core::GetLog().LogFormat(CLogClient::Error, L"Resolving host name: failed. Error: %d", WSAGetLastError());
        CloseHandle();
        return false;
    }
    if (!ConnectTo(address, port))
    {
        core::GetLog().LogFormat(CLogClient::Error, L"Connection to server: failed. Error: %d", WSAGetLastError());
        CloseHandle();
        return false;
    }
    return true;
}

// Polls the lookup in steps of at most 100 ms. The status is read before the time-out is checked,
// so an answer that came during the last sleep still counts: with 250 ms it is read at 0, 100, 200
// and 300. A time-out of 0 reads it once.
bool CSocket::Resolve(const std::wstring& _name, uint32_t& _address, uint32_t _timeout)
{
    const auto lookup = ws::StartLookup(platform::ToUtf8(_name));
    if (!lookup)
        return false;
    const uint32_t step = std::min<uint32_t>(_timeout, 100);
    uint32_t slept = 0;
    for (;;)
    {
        const int status = ws::LookupStatus(*lookup);
        if (status > 0)
        {
            _address = ws::LookupAddress(*lookup);
            return true;
        }
        // A lookup that failed ends the wait at once instead of sleeping out the time-out.
        if (status < 0)
        {
            WSASetLastError(ws::LookupError(*lookup));
            return false;
        }
        if (slept >= _timeout || step == 0)
        {
            WSASetLastError(WSAEWOULDBLOCK);
            return false;
        }
        if (m_Wake && m_Wake->IsSignaled())
        {
            WSASetLastError(WSAEINTR);
            return false;
        }
        ws::LookupSleep(step, m_Wake, *lookup);
        slept += step;
    }
}

bool CSocket::ConnectTo(uint32_t _address, unsigned int _port)
{
    // Checked before the cast, which would turn 65616 into port 80.
    if (_port > 65535)
    {
        WSASetLastError(WSAEINVAL);
        return false;
    }
    const int started = ws::StartConnect(m_Socket, _address, ws::MapPort(static_cast<uint16_t>(_port)));
    if (started == 0)
        return true;
    if (started != WSAEWOULDBLOCK)
        return false;
    if (ws::WaitSocket(m_Socket, true, m_Timeout, m_Wake) != ws::WaitReady)
        return false;
    // A finished wait does not tell whether the connection was made; the result does, and as the
    // last error it reaches Connect's log line.
    const int result = ws::ConnectResult(m_Socket);
    WSASetLastError(result);
    return result == 0;
}

// The time-out bounds each wait, not the whole call, so a slow peer that keeps taking bytes can
// hold it longer.
int CSocket::Send(const char* _data, int _length)
{
    int sent = 0;
    // Clears an older error, which a caller would otherwise take for this call's.
    WSASetLastError(0);
    while (sent < _length)
    {
        const int taken = ws::SendSome(m_Socket, _data + sent, _length - sent);
        if (taken >= 0)
        {
            sent += taken;
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            break;
        if (ws::WaitSocket(m_Socket, true, m_Timeout, m_Wake) != ws::WaitReady)
            break;
    }
    return sent;
}

unsigned int CSocket::Receive(void* _buffer, unsigned int _size)
{
    const int size = static_cast<int>(std::min<unsigned int>(_size, 0x7FFFFFFF));
    int got = ws::ReceiveSome(m_Socket, _buffer, size);
    if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
    {
        if (ws::WaitSocket(m_Socket, false, m_Timeout, m_Wake) != ws::WaitReady)
            return 0;
        got = ws::ReceiveSome(m_Socket, _buffer, size);
    }
    // Failure and a closed connection both give 0; the last error tells them apart.
    return got > 0 ? static_cast<unsigned int>(got) : 0;
}

}  // namespace oxel::misc
