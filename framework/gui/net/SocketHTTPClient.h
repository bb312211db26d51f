// The HTTP client that speaks HTTP/1.1 itself over a TCP socket; plain http only.
#pragma once

#include "framework/gui/net/BaseHTTPClient.h"

#include <cstdint>

namespace oxel::gui {

class CSocketHTTPClient : public CBaseHTTPClient
{
public:
    // Limits that bound what a server can make the client hold or wait for.
    static constexpr uint32_t HeaderLimitBytes = 64 * 1024;
    static constexpr uint64_t DefaultBodyLimitBytes = 64ull * 1024 * 1024;
    static constexpr uint32_t DeadlineMs = 10 * 60 * 1000;

    CSocketHTTPClient(const std::wstring& _id, bool _use_proxy);
    ~CSocketHTTPClient() override;

    // The largest body (after decoding) written to a file; larger ones fail.
    void SetBodyLimit(uint64_t _bytes) { m_BodyLimit = _bytes; }

protected:
    void HTTPSend() override;

private:
    uint64_t m_BodyLimit = DefaultBodyLimitBytes;   // set before a transfer starts
};

}  // namespace oxel::gui
