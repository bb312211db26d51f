// A 32 MiB loopback download by the socket HTTP client, against a plain 64 KiB receive loop
// taking the same response from the same peer, and the same loop writing what it receives into
// a file as the client must; each reports bytes per second of one timed run. Each first runs
// one untimed transfer: the first transfer of a process pays a start-up cost of its own (tens of
// ms here), which would otherwise fall on whichever benchmark runs first.
// Then a mail with a 40 MB attachment: how long Abort takes once its third block is built, and
// how far one whole mail raises the resident memory.
#include "framework/gui/net/SMTPClient.h"
#include "framework/gui/net/SocketHTTPClient.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/MailPeer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <boost/intrusive_ptr.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Takes the whole response from the peer in 64 KiB receives, into the file when one is named.
bool ReceiveLoop(uint16_t _port, const std::filesystem::path& _file)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(_port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return false;
    }
    const std::string request = "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const std::string part = _file.string() + ".part";
    FILE* out = _file.empty() ? nullptr : std::fopen(part.c_str(), "wb");
    static char buffer[65536];
    size_t total = 0;
    for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
    {
        total += static_cast<size_t>(got);
        if (out)
            std::fwrite(buffer, 1, static_cast<size_t>(got), out);
    }
    close(fd);
    if (out)
    {
        std::fclose(out);
        std::rename(part.c_str(), _file.c_str());
    }
    benchmark::DoNotOptimize(total);
    return total > BodyBytes;
}

void SocketHTTPClientDownload(benchmark::State& _state)
{
    oxel::test::CScriptedPeer peer(Server());
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "net_bench_download.bin";
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(peer.Port()) + L"/big";
    const auto download = [&] {
        boost::intrusive_ptr<oxel::gui::CSocketHTTPClient> client(new oxel::gui::CSocketHTTPClient(L"bench", false));
        client->Get(url, file.wstring(), false);
        return client->GetState() == oxel::gui::CBaseHTTPClient::StateTransferringSuccessful;
    };
    download();
    for (auto _ : _state)
    {
        if (!download())
            _state.SkipWithError("the download failed");
    }
    std::filesystem::remove(file);
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * BodyBytes));
}

void PlainReceiveLoop(benchmark::State& _state)
{
    oxel::test::CScriptedPeer peer(Server());
    ReceiveLoop(peer.Port(), std::filesystem::path());
    for (auto _ : _state)
    {
        if (!ReceiveLoop(peer.Port(), std::filesystem::path()))
            _state.SkipWithError("no connection");
    }
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * BodyBytes));
}

void PlainReceiveLoopIntoFile(benchmark::State& _state)
{
    oxel::test::CScriptedPeer peer(Server());
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "net_bench_loop.bin";
    ReceiveLoop(peer.Port(), file);
    for (auto _ : _state)
    {
        if (!ReceiveLoop(peer.Port(), file))
            _state.SkipWithError("no connection");
    }
    std::filesystem::remove(file);
    _state.SetBytesProcessed(static_cast<int64_t>(_state.iterations() * BodyBytes));
}

constexpr size_t AttachmentBytes = 40u << 20;

// The 40 MB attachment, written once.
std::filesystem::path Attachment()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "net_bench_attachment.xml";
        std::ofstream(file, std::ios::binary) << std::string(AttachmentBytes, 'x');
        return file;
    }();
    return path;
}

// A mail server that drops the message as it comes, at the mail client's port.
struct CMailServer
{
    oxel::test::Mail Seen;
    oxel::test::CScriptedPeer Peer{oxel::test::AcceptingServer(Seen, {"250 ok\r\n"}, false)};
    CMailServer() { setenv("OXEL_SMTP_PORT", std::to_string(Peer.Port()).c_str(), 1); }
};

void SMTPClientAbortLargeAttachment(benchmark::State& _state)
{
    const std::filesystem::path attachment = Attachment();
    for (auto _ : _state)
    {
        CMailServer server;
        boost::intrusive_ptr<oxel::gui::CSMTPClient> client(new oxel::gui::CSMTPClient(L"bench"));
        std::atomic<int> built{0};
        client->SetBlockHook([&] { ++built; });
        client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", attachment.wstring());
        if (!oxel::test::WaitUntil([&] { return built.load() >= 3; }))
            _state.SkipWithError("the attachment was never built");
        const auto start = std::chrono::steady_clock::now();
        client->Abort();
        _state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (client->GetState() != oxel::gui::CSMTPClient::StateCancelled)
            _state.SkipWithError("the mail was not cancelled");
    }
}

void SMTPClientMailPeakMemory(benchmark::State& _state)
{
    const std::filesystem::path attachment = Attachment();
    double peak_mib = 0.0;
    for (auto _ : _state)
    {
        CMailServer server;
        const oxel::test::CPeakMemory memory;
        boost::intrusive_ptr<oxel::gui::CSMTPClient> client(new oxel::gui::CSMTPClient(L"bench"));
        client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", attachment.wstring());
        if (!oxel::test::WaitUntil([&] { return !client->IsBusy(); }, 120000) ||
            client->GetState() != oxel::gui::CSMTPClient::StateTransferringSuccessful)
            _state.SkipWithError("the mail failed");
        peak_mib = static_cast<double>(memory.GrowthBytes()) / (1 << 20);
    }
    _state.counters["peak_MiB"] = peak_mib;
    _state.counters["attachment_MiB"] = static_cast<double>(AttachmentBytes) / (1 << 20);
}

}  // namespace

BENCHMARK(SocketHTTPClientDownload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReceiveLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReceiveLoopIntoFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SMTPClientAbortLargeAttachment)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SMTPClientMailPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
