// What the HTTP client tests share around one download: the peer's replies, the transfer on a
// worker, the file it left, and the table of hostile lengths every client must survive.
#pragma once

#include "framework/gui/net/BaseHTTPClient.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace oxel::test {

// The environment's proxy, which a client must not take unless it asks for it, gone for a test.
struct CNoProxyVariables
{
    CScopedVariable Lower{"http_proxy", nullptr};
    CScopedVariable Upper{"HTTP_PROXY", nullptr};
};

// The file's bytes; null when it cannot be opened.
inline std::optional<std::string> ReadWhole(const std::filesystem::path& _path)
{
    std::ifstream file(_path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Bytes that repeat no short run, so a block out of place shows.
inline std::string Pattern(size_t _size)
{
    std::string bytes(_size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>("abcdefghijklmnopqrstuvwxyz"[(i * 31 + i / 97) % 26]);
    return bytes;
}

// Runs one transfer on a worker and waits until the client is idle again.
inline bool Download(gui::CBaseHTTPClient& _client, const std::wstring& _url, const std::filesystem::path& _file)
{
    _client.Get(_url, _file.wstring(), true);
    return WaitUntil([&] { return !_client.IsBusy(); });
}

// The peer reads the request, then sends the writes one by one with a pause between them.
inline void ReplyInTurn(CPeerConnection& _connection, const std::vector<std::string>& _writes)
{
    _connection.ReadUntil("\r\n\r\n");
    for (const std::string& write : _writes)
    {
        _connection.Write(write);
        _connection.Pause(5);
    }
}

// A length the client must refuse, or must stream through without holding the body whole.
struct HostileLength
{
    const char* Label;
    std::string Fields;
    uint64_t Limit;
};

inline std::vector<HostileLength> HostileLengths()
{
    return {
        {"Content-Length 10^12", "Content-Length: 1000000000000\r\n", gui::CBaseHTTPClient::DefaultBodyLimitBytes},
        {"Content-Length -5", "Content-Length: -5\r\n", gui::CBaseHTTPClient::DefaultBodyLimitBytes},
        {"Content-Length 12ab", "Content-Length: 12ab\r\n", gui::CBaseHTTPClient::DefaultBodyLimitBytes},
        {"two differing lengths", "Content-Length: 5\r\nContent-Length: 6\r\n",
         gui::CBaseHTTPClient::DefaultBodyLimitBytes},
        // 2 GiB announced and allowed, 32 MiB sent: the body streams through, never held whole.
        {"2^31 - 1 announced", "Content-Length: 2147483647\r\n", 0x7FFFFFFF},
    };
}

// The peer answers 200 with the fields, then sends 32 MiB of body while the client reads.
inline void ReplyWithLongBody(CPeerConnection& _connection, const std::string& _fields)
{
    const std::string block(64 * 1024, 'b');
    _connection.ReadUntil("\r\n\r\n");
    _connection.Write(Response("200 OK", _fields, ""));
    for (int i = 0; i < 512 && _connection.Write(block); ++i)
    {
    }
}

}  // namespace oxel::test
