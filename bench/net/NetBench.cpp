// A 32 MiB loopback download by the socket HTTP client, and a plain 64 KiB receive loop taking
// the same response from the same peer; both report bytes per second.
#include "framework/gui/net/SocketHTTPClient.h"
#include "tests/support/ScriptedPeer.h"

#include <benchmark/benchmark.h>

#include <boost/intrusive_ptr.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr size_t BodyBytes = 32u << 20;
// Made before any benchmark runs, so neither pays for it.
const std::string g_Body(BodyBytes, 'x');

oxel::test::CScriptedPeer::Script Server()
{
    return [](oxel::test::CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        _connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(BodyBytes) + "\r\n\r\n");
        _connection.Write(g_Body);
    };
}

void SocketHTTPClientDownload(benchmark::State& _state)
{
    oxel::test::CScriptedPeer peer(Server());
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "net_bench_download.bin";
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(peer.Port()) + L"/big";
    for (auto _ : _state)
    {
        boost::intrusive_ptr<oxel::gui::CSocketHTTPClient> client(new oxel::gui::CSocketHTTPClient(L"bench", false));
        client->Get(url, file.wstring(), false);
        if (client->GetState() != oxel::gui::CBaseHTTPClient::StateTransferringSuccessful)
            _state.SkipWithError("the download failed");
    }
    std::filesystem::remove(file);
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * BodyBytes));
}

void PlainReceiveLoop(benchmark::State& _state)
{
    oxel::test::CScriptedPeer peer(Server());
    for (auto _ : _state)
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(peer.Port());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            _state.SkipWithError("no connection");
        const std::string request = "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        static char buffer[65536];
        size_t total = 0;
        for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
            total += static_cast<size_t>(got);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * BodyBytes));
}

}  // namespace

BENCHMARK(SocketHTTPClientDownload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReceiveLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
