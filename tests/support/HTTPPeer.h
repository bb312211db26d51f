// Helpers for HTTP client tests: a parent widget that records the "changed" reports, canned
// responses, and compressed bodies made with zlib.
#pragma once

#include "framework/gui/Widget.h"
#include "framework/gui/net/BaseHTTPClient.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace oxel::test {

class CActionParent : public gui::CWidget
{
public:
    struct Report
    {
        std::wstring Action;
        int State;
        float Progress;
    };

    CActionParent() : CWidget(L"parent", LayerTop, 0) {}
    void OnChildAction(const std::wstring& _action, gui::CWidget* _child) override
    {
        auto* client = dynamic_cast<gui::CBaseHTTPClient*>(_child);
        Reports.push_back({_action, client ? client->GetState() : -1, client ? client->GetProgress() : -1.0f});
    }

    std::vector<Report> Reports;
};

// The body compressed as gzip (_gzip) or as zlib-wrapped deflate.
inline std::string Compress(const std::string& _body, bool _gzip)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, _gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(_body.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(_body.data()));
    stream.avail_in = static_cast<uInt>(_body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string Response(const std::string& _status, const std::string& _fields, const std::string& _body)
{
    return "HTTP/1.1 " + _status + "\r\n" + _fields + "\r\n" + _body;
}

}  // namespace oxel::test
