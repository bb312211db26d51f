// The socket HTTP client: the request, the response header, and a body streamed through
// de-chunking and decompression into "<file>.part", which replaces the file only when complete.
#include "framework/gui/net/SocketHTTPClient.h"

#include "framework/core/LogClient.h"
#include "framework/gui/net/BodyFile.h"
#include "framework/misc/Socket.h"
#include "framework/misc/SystemUtilities.h"
#include "platform/win32/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace oxel::gui {

namespace {

using detail::CBodyFile;
using detail::CDecoder;
using detail::Lower;

// Counts wide characters before conversion, so a block can be longer than 1024 bytes once it is
// UTF-8.
constexpr size_t RequestBlockChars = 1024;
constexpr size_t ReceiveBlockBytes = 64 * 1024;
// Applies to a single size or trailer line: 4096 characters without a line end are accepted, one
// more fails the body.
constexpr size_t ChunkLineLimitBytes = 4096;

// CBodyReader returns the first three; Cancelled is set by HTTPSend alone, when a stop is
// requested while the body arrives.
enum class Outcome
{
    Going,
    Done,
    Failed,
    Cancelled,
};

// Dropping the carriage return here lets callers split at '\n' alone and treat CR LF and bare LF
// alike. Text of blanks gives an empty string.
std::string Trim(const std::string& _text)
{
    const size_t first = _text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = _text.find_last_not_of(" \t\r");
    return _text.substr(first, last - first + 1);
}

// "HTTP/x.y", a blank and three digits, then the end or a blank and the reason.
bool ParseStatusLine(std::string _line, int& _status)
{
    if (!_line.empty() && _line.back() == '\r')
        _line.pop_back();
    // Checks the index first, so a short line fails the match and is not read past its end.
    const auto digit = [&](size_t _at) { return _at < _line.size() && _line[_at] >= '0' && _line[_at] <= '9'; };
    // The length test stands before the direct indexing of 6 and 8. In "HTTP/1.1 200 OK" the
    // version digits are at 5 and 7, the blank at 8 and the code at 9 to 11; "HTTP/1.1 200",
    // exactly 12 characters, passes too.
    if (_line.compare(0, 5, "HTTP/") != 0 || !digit(5) || _line.size() < 12 || _line[6] != '.' || !digit(7) ||
        _line[8] != ' ' || !digit(9) || !digit(10) || !digit(11) || (_line.size() > 12 && _line[12] != ' '))
        return false;
    // Written only when the whole line matched; after a false return the caller's value is
    // unchanged.
    _status = std::atoi(_line.substr(9, 3).c_str());
    return true;
}

// The response header's fields, names in lower case.
struct Header
{
    std::string StatusLine;
    // Kept in order of arrival with repeats, so a field sent twice can be noticed and not silently
    // overwritten.
    std::vector<std::pair<std::string, std::string>> Fields;

    // The name must be given in lower case, since it is compared exactly with the lowered ones. An
    // absent field gives an empty list.
    std::vector<std::string> Values(const std::string& _name) const
    {
        std::vector<std::string> values;
        for (const auto& field : Fields)
            if (field.first == _name)
                values.push_back(field.second);
        return values;
    }
};

// The first line is taken as the status line unchecked; later lines without a colon, such as the
// empty one that ends the header, are skipped.
Header ParseHeader(const std::string& _text)
{
    Header header;
    size_t start = 0;
    bool first = true;
    while (start < _text.size())
    {
        size_t end = _text.find('\n', start);
        if (end == std::string::npos)
            end = _text.size();
        const std::string line = _text.substr(start, end - start);
        start = end + 1;
        if (first)
        {
            header.StatusLine = line;
            first = false;
            continue;
        }
        // Splits at the first colon, so a value may hold more of them: "Host: a:80" becomes "host"
        // and "a:80".
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            header.Fields.emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
    return header;
}

// Takes the body's bytes as they arrive and tells when it is complete: by its length, by its
// chunks, or at the end of the connection.
class CBodyReader
{
public:
    enum Framings
    {
        FramingLength,
        FramingChunked,
        FramingClose,
    };

    // For the other two framings the length is -1: FramingClose never reads m_Left, and PutChunked
    // sets it from a size line before using it. The decoder is held by reference and must outlive
    // the reader.
    CBodyReader(Framings _framing, int64_t _length, uint64_t _limit, CDecoder& _decoder)
        : m_Framing(_framing), m_Left(_length), m_Limit(_limit), m_Decoder(_decoder)
    {
    }

    // Outcome::Done when the body is complete, Going for more, Failed on bad framing or data.
    Outcome Put(const unsigned char* _data, size_t _count)
    {
        // This framing never reports Done from here; the end of the connection decides, through
        // End.
        if (m_Framing == FramingClose)
            return m_Decoder.Put(_data, _count) ? Outcome::Going : Outcome::Failed;
        if (m_Framing == FramingLength)
        {
            // Bytes beyond the announced length are dropped: with 10 left and 15 arriving, 10 go
            // to the decoder and the body is done.
            const size_t take = static_cast<size_t>(std::min<int64_t>(m_Left, static_cast<int64_t>(_count)));
            if (!m_Decoder.Put(_data, take))
                return Outcome::Failed;
            m_Left -= static_cast<int64_t>(take);
            return m_Left == 0 ? Outcome::Done : Outcome::Going;
        }
        return PutChunked(_data, _count);
    }
    // The connection ended.
    Outcome End() const { return m_Framing == FramingClose ? Outcome::Done : Outcome::Failed; }
    // True before any byte for a body of length 0. Without this test the caller would wait for
    // data, and the closing connection would count as a failure.
    bool IsDone() const { return m_Framing == FramingLength && m_Left == 0; }

private:
    enum ChunkStates
    {
        ChunkSize,          // reading a size line
        ChunkData,
        ChunkDataEnd,       // the CR LF after the data
        ChunkTrailer,       // trailer lines up to an empty one
    };

    // The state, the unfinished line and the bytes left are members, so a block may end anywhere,
    // even inside a size line, and the next call goes on from there. Data passes on in runs;
    // everything else is read byte by byte.
    Outcome PutChunked(const unsigned char* _data, size_t _count)
    {
        size_t i = 0;
        while (i < _count)
        {
            if (m_State == ChunkData)
            {
                const size_t take = static_cast<size_t>(std::min<uint64_t>(m_Left, _count - i));
                if (!m_Decoder.Put(_data + i, take))
                    return Outcome::Failed;
                i += take;
                m_Left -= static_cast<int64_t>(take);
                if (m_Left == 0)
                    m_State = ChunkDataEnd;
                continue;
            }
            const char c = static_cast<char>(_data[i++]);
            if (c != '\n')
            {
                m_Line += c;
                // Bounds the memory held when the server sends no line end.
                if (m_Line.size() > ChunkLineLimitBytes)
                    return Outcome::Failed;
                continue;
            }
            const std::string line = Trim(m_Line);
            m_Line.clear();
            if (m_State == ChunkDataEnd)
            {
                // Text straight after the data means that the announced size and the data
                // disagree.
                if (!line.empty())
                    return Outcome::Failed;
                m_State = ChunkSize;
            }
            else if (m_State == ChunkSize)
            {
                uint64_t size = 0;
                size_t digits = 0;
                // Anything after ';' is an extension and is ignored: "1A;x=1" is read as 1 * 16 +
                // 10 = 26 bytes.
                for (char h : line.substr(0, line.find(';')))
                {
                    const int value = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                    : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
                    if (value < 0)
                    {
                        // A blank after the digits ends the number, as in "1A ;x=1"; any other
                        // character that is not a hex digit fails the body.
                        if (h == ' ' || h == '\t')
                            break;
                        return Outcome::Failed;
                    }
                    size = size * 16 + static_cast<uint64_t>(value);
                    // Tested at each digit: 16 hex digits fill 64 bits, so an accepted size cannot
                    // have wrapped around.
                    if (++digits > 16 || size > m_Limit)
                        return Outcome::Failed;
                }
                if (digits == 0)
                    return Outcome::Failed;
                // Many chunks that are each within the limit must not pass it together. The size
                // counts when announced, before its data is read.
                m_Total += size;
                if (m_Total > m_Limit)
                    return Outcome::Failed;
                m_Left = static_cast<int64_t>(size);
                // A chunk of size 0 is the last one; ChunkData is thus entered with at least one
                // byte to take.
                m_State = size == 0 ? ChunkTrailer : ChunkData;
            }
            else if (line.empty())
            {
                // Non-empty trailer lines have been dropped on the way here, and whatever follows
                // the empty line in this block is left unread.
                return Outcome::Done;
            }
        }
        return Outcome::Going;
    }

    Framings m_Framing;
    int64_t m_Left;                             // bytes left of the body or of the chunk
    uint64_t m_Limit;
    CDecoder& m_Decoder;
    ChunkStates m_State = ChunkSize;
    std::string m_Line;
    uint64_t m_Total = 0;                       // chunk bytes announced so far
};

}  // namespace

CSocketHTTPClient::CSocketHTTPClient(const std::wstring& _id, bool _use_proxy) : CBaseHTTPClient(_id, _use_proxy)
{
}

CSocketHTTPClient::~CSocketHTTPClient()
{
    // Done here and not left to the base destructor, which runs when the object is no longer a
    // CSocketHTTPClient and HTTPSend's class part is gone.
    StopWorker();
}

// Runs the whole exchange in one blocking call. Each way out sets a final state first, so a new
// early return must do so too.
void CSocketHTTPClient::HTTPSend()
{
    // Covers the whole request, while the socket's time-out covers single waits. It is tested
    // after each Receive, so a server that trickles bytes cannot hold the transfer open without
    // end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_DeadlineMs);
    const auto past_deadline = [&] { return std::chrono::steady_clock::now() > deadline; };

    // An https address (or any other scheme) would go out in clear or to the wrong service.
    if (!m_Url.Valid || !(m_Url.Scheme.empty() || m_Url.Scheme == L"http"))
    {
        SetState(StateConnecting);
        GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: cannot request '%s://%s' (port %u)",
                           m_Url.Scheme.c_str(), m_Url.Host.c_str(), m_Url.Port);
        SetState(StateConnectingFailed);
        return;
    }

    misc::CSocket socket;
    socket.SetTimeout(TimeoutMs);
    socket.SetWakeEvent(&m_Wake);
    misc::ProxySettings proxy;
    if (m_UseProxy && misc::GetProxySettings(proxy) && proxy.Enable)
        socket.SetProxy(proxy.Host, static_cast<unsigned int>(proxy.Port));

    // Converted here for its length in bytes, which Content-Length needs: "é" is one character but
    // two bytes. The text itself goes out as part of the request.
    const std::string post = platform::ToUtf8(m_PostData);
    const bool is_post = !m_PostData.empty();
    wchar_t number[64];
    std::wstring request = is_post ? L"POST " : L"GET ";
    swprintf(number, 64, L"%u", m_Url.Port);
    request += L"HTTP://" + m_Url.Host + L":" + number + m_Url.Path;
    request += L" HTTP/1.1\r\n";
    request += L"Accept: image/gif, image/x-xbitmap, "
               L"image/jpeg, image/pjpeg, "
               L"application/vnd.ms-excel, "
               L"application/msword, "
               L"application/vnd.ms-powerpoint, */*\r\n";
    request += L"Accept-Language: en-us\r\n";
    // A coding offered here must be one that ParseContentCoding accepts, as the transfer fails on
    // an unknown one.
    request += L"Accept-Encoding: gzip, deflate\r\n";
    request += L"User-Agent: Mozilla/4.0\r\n";
    if (is_post)
    {
        swprintf(number, 64, L"%ld", static_cast<long>(post.size()));
        request += L"Content-Length: " + std::wstring(number) + L"\r\n";
    }
    request += L"Host: " + m_Url.Host + L"\r\n";
    // A body without a length then ends with the connection.
    request += L"Connection: close\r\n";
    if (is_post)
        request += L"Content-Type: application/x-www-form-urlencoded\r\n";
    request += L"\r\n";
    request += m_PostData;

    SetState(StateConnecting);
    if (!socket.Connect(m_Url.Host, m_Url.Port))
    {
        // Abort ends a connection still under way: that is a cancel, not a failure.
        SetState(StopRequested() ? StateCancelled : StateConnectingFailed);
        return;
    }
    if (StopRequested())
    {
        SetState(StateCancelled);
        return;
    }
    SetState(StateConnectingSuccessful);
    SetState(StateTransferring);

    for (size_t start = 0; start < request.size(); start += RequestBlockChars)
    {
        const std::string block = platform::ToUtf8(request.substr(start, RequestBlockChars));
        const int sent = socket.Send(block.data(), static_cast<int>(block.size()));
        // Tested before the result of Send, so that a send cut short by a stop is reported as
        // cancelled and not as failed.
        if (StopRequested())
        {
            SetState(StateCancelled);
            return;
        }
        if (sent != static_cast<int>(block.size()) || WSAGetLastError() != 0)
        {
            SetState(StateTransferringFailed);
            return;
        }
    }

    // The header, read in blocks; what follows its end is the body's start. Interim (1xx)
    // responses before the final one are passed over; all headers together stay under the limit.
    std::vector<unsigned char> buffer(ReceiveBlockBytes);
    // Between rounds, scan is the start of the first unfinished line, so lines already checked are
    // not searched again when more text arrives.
    std::string header_text;
    std::string body_start;
    size_t scan = 0;
    size_t interim_bytes = 0;
    for (;;)
    {
        // A line of nothing but carriage returns ends the header.
        size_t end = std::string::npos;
        size_t line_start = scan;
        while (line_start < header_text.size())
        {
            const size_t line_end = header_text.find('\n', line_start);
            if (line_end == std::string::npos)
                break;
            // The '\n' itself is not a carriage return, so for "\r\n" or "\n" the search stops
            // exactly at line_end; any other character stops it earlier. An empty line at the very
            // start does not end the header.
            if (line_start > 0 &&
                header_text.find_first_not_of('\r', line_start) >= line_end)
            {
                end = line_end + 1;
                break;
            }
            line_start = line_end + 1;
        }
        scan = line_start;
        // A header that ends beyond the limit is not accepted here and fails in the size test
        // below.
        if (end != std::string::npos && interim_bytes + end <= HeaderLimitBytes)
        {
            int status = 0;
            const size_t first_line = header_text.find('\n');
            // 101 is not passed over: it is taken as the final response and then fails the test
            // for 2xx.
            if (ParseStatusLine(header_text.substr(0, first_line), status) && status / 100 == 1 && status != 101)
            {
                interim_bytes += end;
                header_text.erase(0, end);
                scan = 0;
                // Goes back without receiving, because the next response may already be in the
                // text.
                continue;
            }
            // Copied before the resize, which cuts these bytes off.
            body_start = header_text.substr(end);
            header_text.resize(end);
            break;
        }
        if (interim_bytes + header_text.size() > HeaderLimitBytes)
        {
            GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: response header over %u bytes",
                               HeaderLimitBytes);
            SetState(StateTransferringFailed);
            return;
        }
        const unsigned int got = socket.Receive(buffer.data(), static_cast<unsigned int>(buffer.size()));
        if (StopRequested())
        {
            SetState(StateCancelled);
            return;
        }
        if (got == 0 || past_deadline())
        {
            SetState(StateTransferringFailed);
            return;
        }
        header_text.append(reinterpret_cast<const char*>(buffer.data()), got);
    }

    const Header header = ParseHeader(header_text);
    int status = 0;
    // Anything but 2xx is a failure, redirects included; none is followed.
    if (!ParseStatusLine(header.StatusLine, status) || status / 100 != 2)
    {
        SetState(StateTransferringFailed);
        return;
    }

    // -1 stands for no length given, which leaves the end of the connection to mark the end of the
    // body.
    int64_t length = -1;
    if (!detail::ParseContentLength(header.Values("content-length"), length))
    {
        GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: bad Content-Length");
        SetState(StateTransferringFailed);
        return;
    }
    CBodyReader::Framings framing = length >= 0 ? CBodyReader::FramingLength : CBodyReader::FramingClose;
    const std::vector<std::string> transfer = header.Values("transfer-encoding");
    if (!transfer.empty())
    {
        // Exactly one field with the single value "chunked" is taken; a list such as "gzip,
        // chunked" is refused.
        if (transfer.size() != 1 || Lower(transfer.front()) != "chunked")
        {
            SetState(StateTransferringFailed);
            return;
        }
        framing = CBodyReader::FramingChunked;
        // Chunks outrank a Content-Length sent along with them. With no length, no progress is
        // reported until the end.
        length = -1;
    }
    // A 204 response has no body whatever its fields say; length 0 makes the reader done at once.
    if (status == 204 || status == 304)
    {
        framing = CBodyReader::FramingLength;
        length = 0;
    }
    if (length > 0 && static_cast<uint64_t>(length) > m_BodyLimit)
    {
        GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: body of %d bytes is over the limit",
                           static_cast<int>(length));
        SetState(StateTransferringFailed);
        return;
    }
    detail::Codings coding = detail::CodingIdentity;
    if (!detail::ParseContentCoding(header.Values("content-encoding"), coding))
    {
        GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: unknown Content-Encoding");
        SetState(StateTransferringFailed);
        return;
    }

    // Opened after the checks of the header, so a refused response never gets as far as the file.
    CBodyFile file(m_FileName, m_BodyLimit);
    if (!file.IsOpen())
    {
        GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: cannot write '%s'", m_FileName.c_str());
        SetState(StateTransferringFailed);
        return;
    }
    // The length counts bytes as sent, so it gives the file's size only when nothing is
    // compressed.
    if (framing == CBodyReader::FramingLength && coding == detail::CodingIdentity)
        file.Reserve(static_cast<uint64_t>(length));
    // Bytes go from reader to decoder to file, each holding on to the next; this order of
    // declaration destroys them in reverse.
    CDecoder decoder(coding, file);
    CBodyReader reader(framing, length, m_BodyLimit, decoder);
    uint64_t received = 0;
    Outcome outcome = reader.IsDone() ? Outcome::Done : Outcome::Going;
    // These bytes came in the same block as the header's end and must reach the reader before
    // anything new.
    if (outcome == Outcome::Going && !body_start.empty())
    {
        outcome = reader.Put(reinterpret_cast<const unsigned char*>(body_start.data()), body_start.size());
        received += body_start.size();
        // Skips unknown and zero lengths, which cannot be divided by. The count includes surplus
        // bytes, hence the cap: 300 of 1200 gives 0.25, 1300 gives 1.
        if (length > 0)
            SetProgress(static_cast<float>(std::min<uint64_t>(received, length)) / static_cast<float>(length));
    }
    while (outcome == Outcome::Going)
    {
        const unsigned int got = socket.Receive(buffer.data(), static_cast<unsigned int>(buffer.size()));
        // Read straight after Receive, before another call can change it.
        const int error = WSAGetLastError();
        if (StopRequested())
            outcome = Outcome::Cancelled;
        else if (past_deadline())
            outcome = Outcome::Failed;
        else if (got == 0)
            outcome = error == 0 ? reader.End() : Outcome::Failed;
        else
        {
            outcome = reader.Put(buffer.data(), got);
            received += got;
            if (length > 0)
                SetProgress(static_cast<float>(std::min<uint64_t>(received, length)) / static_cast<float>(length));
        }
    }
    if (outcome == Outcome::Cancelled)
    {
        SetState(StateCancelled);
        return;
    }
    // All bytes having arrived does not prove that the compressed data was complete, so the
    // decoder is asked before the file is committed.
    if (outcome == Outcome::Done && !decoder.Finish())
        outcome = Outcome::Failed;
    // Commit is not called unless everything before it succeeded, which keeps a partial body from
    // replacing the file.
    if (outcome != Outcome::Done || !file.Commit())
    {
        if (file.IsOverLimit())
            GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: body over the limit");
        else
            GetLog().LogFormat(core::CLogClient::Error, L"CSocketHTTPClient: the body of '%s' did not arrive whole",
                               m_FileName.c_str());
        SetState(StateTransferringFailed);
        return;
    }
    // Needed for bodies without a length, whose progress has not moved so far; set before the
    // state, so success is not announced with progress still behind.
    SetProgress(1.0f);
    SetState(StateTransferringSuccessful);
}

}  // namespace oxel::gui
