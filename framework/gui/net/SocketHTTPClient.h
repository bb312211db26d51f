// The HTTP client that speaks HTTP/1.1 itself over a TCP socket; plain http only.
#pragma once

#include "framework/gui/net/BaseHTTPClient.h"

#include <cstdint>

namespace oxel::gui {

class CSocketHTTPClient : public CBaseHTTPClient
{
public:
    // The most a server can make the client hold of a response header.
    static constexpr uint32_t HeaderLimitBytes = 64 * 1024;

    CSocketHTTPClient(const std::wstring& _id, bool _use_proxy);
    ~CSocketHTTPClient() override;

protected:
    void HTTPSend() override;
};

}  // namespace oxel::gui
