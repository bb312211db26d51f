// The HTTP client over the system's HTTP library ("winhttp.dll"), whose entry points it takes
// by name from the loaded library; http and https.
#pragma once

#include "framework/gui/net/BaseHTTPClient.h"

namespace oxel::gui {

class CWinHTTPClient : public CBaseHTTPClient
{
public:
    // Refreshes the process-wide table of the library's entry points.
    CWinHTTPClient(const std::wstring& _id, bool _use_proxy);
    ~CWinHTTPClient() override;

    // Whether the system's HTTP library is loaded in this process (it is never loaded for this).
    static bool IsLibraryLoaded();

protected:
    void HTTPSend() override;
};

}  // namespace oxel::gui
