// The blocking TCP client connection under the network clients: a host lookup, a connection
// (directly or to a proxy) and sends and receives, each wait bounded by the time-out.
#pragma once

#include "platform/winsock/Winsock.h"

#include <cstdint>
#include <string>

namespace oxel::misc {

// Used by one thread at a time (a client's worker). Failures are not returned as values: after
// a Send or Receive the caller reads WSAGetLastError (0 means none); a wait that ran out leaves
// WSAEWOULDBLOCK.
class CSocket
{
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Starts the socket library once more; each success is released by Close or the destructor.
    bool Startup();
    // Closes the connection and releases one start of the socket library.
    void Close();
    void SetProxy(const std::wstring& _host, unsigned int _port);
    void SetTimeout(unsigned int _ms) { m_Timeout = _ms; }
    // A wake-up event that ends every wait at once (with WSAEINTR); null for none. The event
    // must outlive the socket's use.
    void SetWakeEvent(const platform::winsock::CWakeEvent* _wake) { m_Wake = _wake; }
    // An open connection is closed first.
    bool Connect(const std::wstring& _host, unsigned int _port);
    // The count of bytes sent; short on an error or a time-out.
    int Send(const char* _data, int _length);
    // One receive: the count of bytes; 0 with no error when the peer closed the connection.
    unsigned int Receive(void* _buffer, unsigned int _size);
    bool IsConnected() const { return m_Socket != INVALID_SOCKET; }

private:
    bool Resolve(const std::wstring& _name, uint32_t& _address, uint32_t _timeout);
    bool ConnectTo(uint32_t _address, unsigned int _port);
    void CloseHandle();

    SOCKET m_Socket = INVALID_SOCKET;           // none when INVALID_SOCKET
    std::wstring m_Host;
    uint32_t m_Port = 0;
    bool m_UseProxy = false;
    std::wstring m_ProxyHost;
    uint32_t m_ProxyPort = 0;
    uint32_t m_Timeout = 10000;                 // ms, the limit of every wait
    int m_Starts = 0;                           // successful starts not yet released
    const platform::winsock::CWakeEvent* m_Wake = nullptr;  // not owned
};

}  // namespace oxel::misc
