// The developers' logging service: takes the registrations of the program's log clients and
// prints every record as "date time [channel] level text".
//
//   oxel_log_service [--sizes]
//
// --sizes adds each record's byte count. Runs until it is stopped (Ctrl+C).
#include "platform/win32/Mailslot.h"
#include "platform/win32/NamedEvent.h"
#include "platform/win32/SharedMemory.h"
#include "platform/win32/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Listens on one mailslot for registrations and gives each accepted client a detached thread of
// its own. A registration names a shared memory block and two events; the thread waits for the
// read event, copies the record out of the block and sets the write event to hand the block back.
// The first message of a client must be its greeting, and what follows is printed as log records.
// The threads share only the output lock and the size flag.
constexpr char ServiceMailslot[] = "\\\\.\\mailslot\\oxel_logging_service_mailslot";
constexpr size_t BlockBytes = 65536;
// The block starts with a four-byte length, which leaves 65532 bytes for the record.
constexpr size_t MaxPayloadBytes = BlockBytes - 4;
// Also sets how soon the end of a silent client is noticed, since its process is looked up only
// after a wait without a signal.
constexpr uint32_t PollMs = 500;

std::mutex g_OutputLock;                        // one printed line at a time
// Written only while main reads its arguments, before any client thread starts, so the threads
// read it without a lock.
bool g_PrintSizes = false;

void PrintLine(const std::string& _line)
{
    // Held over text, newline and flush together, so lines of different clients cannot mix. The
    // flush shows each line at once even when the output is a pipe.
    std::lock_guard<std::mutex> guard(g_OutputLock);
    std::fwrite(_line.data(), 1, _line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads the UTF-16LE text at *_offset up to its zero (or the end of the bytes) and moves past it.
std::string ReadUtf16(const uint8_t* _bytes, size_t _size, size_t* _offset)
{
    std::u16string text;
    size_t pos = *_offset;
    // Needs two whole bytes, so an odd last byte is left unread and an offset past the end gives
    // an empty text. The bytes 41 00 42 00 00 00 give "AB" and move the offset by 6.
    while (pos + 1 < _size)
    {
        const char16_t c = static_cast<char16_t>(_bytes[pos] | (_bytes[pos + 1] << 8));
        pos += 2;
        if (c == 0)
            break;
        text.push_back(c);
    }
    *_offset = pos;
    return platform::ToUtf8(platform::FromUtf16(text));
}

// Puts the number together byte by byte, lowest first, so neither alignment nor the machine's byte
// order matters: 01 02 00 00 gives 513.
uint32_t ReadUint32(const uint8_t* _bytes)
{
    return static_cast<uint32_t>(_bytes[0]) | static_cast<uint32_t>(_bytes[1]) << 8 |
           static_cast<uint32_t>(_bytes[2]) << 16 | static_cast<uint32_t>(_bytes[3]) << 24;
}

// Owned by one pointer that moves from Register to the serving thread, so the block and events
// stay open until Serve returns.
struct Client
{
    uint32_t Pid = 0;
    platform::CSharedMemory Block;
    platform::CNamedEvent ReadEvent;
    platform::CNamedEvent WriteEvent;
};

// Takes the time from bytes 4 to 19, then the channel, a four-byte level and the text. _size is
// what was copied, while _length is what the client announced and can be larger; the latter is
// printed with --sizes.
std::string DescribeRecord(const uint8_t* _payload, size_t _size, uint32_t _length)
{
    if (_size < 20)
        return "(record too short)";
    uint16_t time[8];
    for (int i = 0; i < 8; ++i)
        time[i] = static_cast<uint16_t>(_payload[4 + 2 * i] | (_payload[5 + 2 * i] << 8));
    size_t offset = 20;
    const std::string channel = ReadUtf16(_payload, _size, &offset);
    uint32_t level = 0;
    if (offset + 4 <= _size)
        level = ReadUint32(_payload + offset);
    // Moves on even when the level was cut off; the offset then lies past the end, and the text
    // stays empty with level 0.
    offset += 4;
    const std::string text = offset < _size ? ReadUtf16(_payload, _size, &offset) : std::string();

    char stamp[64];
    // time[2] is left out: the fields follow the order of SYSTEMTIME, where the weekday stands
    // between month and day.
    std::snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u.%03u", time[0], time[1], time[3], time[4],
                  time[5], time[6], time[7]);
    std::string line = std::string(stamp) + " [" + channel + "] " + std::to_string(level) + " " + text;
    if (g_PrintSizes)
        line += " (" + std::to_string(_length) + " bytes)";
    return line;
}

// Serves one client until its process ends.
void Serve(std::unique_ptr<Client> _client)
{
    const std::string process = "/proc/" + std::to_string(_client->Pid);
    const auto* block = static_cast<const uint8_t*>(_client->Block.Data());
    std::vector<uint8_t> payload;
    bool greeted = false;
    for (;;)
    {
        // The process is checked only when no record is signalled, so one left by a client that
        // has just ended is still printed.
        if (_client->ReadEvent.Wait(PollMs) != WAIT_OBJECT_0)
        {
            if (!std::filesystem::exists(process))
                break;
            continue;
        }
        const uint32_t length = ReadUint32(block);
        // The length comes from the client, so it is cut to what the block holds. The copy must be
        // complete before WriteEvent is set, as the client may then overwrite the block.
        payload.assign(block + 4, block + 4 + std::min<size_t>(length, MaxPayloadBytes));
        // Reset comes before WriteEvent is set: in the other order the client could signal its
        // next record in between, and the reset would wipe that signal out.
        _client->ReadEvent.Reset();
        _client->WriteEvent.Set();

        if (!greeted)
        {
            size_t offset = 0;
            const std::string magic = ReadUtf16(payload.data(), payload.size(), &offset);
            const std::string computer = ReadUtf16(payload.data(), payload.size(), &offset);
            const std::string project = ReadUtf16(payload.data(), payload.size(), &offset);
            // After a bad greeting this stays false, so the client's next message is read as a
            // greeting again.
            greeted = magic == "oxellog1";
            PrintLine("client " + std::to_string(_client->Pid) + (greeted ? " greets" : " sent a bad greeting") +
                      ": computer " + computer + ", project " + project);
            continue;
        }
        PrintLine(DescribeRecord(payload.data(), payload.size(), length));
    }
    PrintLine("client " + std::to_string(_client->Pid) + " has ended");
}

// Parses a registration and opens the client's objects; null when it is malformed.
std::unique_ptr<Client> Register(const char* _message, size_t _size, uint32_t _sender)
{
    // Four bytes of process id and at least one byte of names.
    if (_size < 5)
        return nullptr;
    auto client = std::make_unique<Client>();
    client->Pid = ReadUint32(reinterpret_cast<const uint8_t*>(_message));
    std::vector<std::string> names;
    size_t pos = 4;
    while (pos < _size)
    {
        const char* end = static_cast<const char*>(std::memchr(_message + pos, 0, _size - pos));
        // Every name must end in a zero inside the message; one that runs to the end rejects the
        // whole registration.
        if (!end)
            return nullptr;
        names.emplace_back(_message + pos, end);
        pos = static_cast<size_t>(end - _message) + 1;
        // The first three names are the block and the two events and may not end the list; from
        // the fourth on, an empty name closes the recipients.
        if (names.size() > 3 && names.back().empty())
            break;
    }
    // The id written in the message must match the sender the mailslot reports, so a process can
    // register only itself.
    if (names.size() < 4 || client->Pid != _sender)
        return nullptr;
    if (!client->Block.Open(names[0], BlockBytes) || !client->ReadEvent.Open(names[1]) ||
        !client->WriteEvent.Open(names[2]))
        return nullptr;
    // Done only once all three have opened; a registration that fails before this leaves the names
    // in place.
    client->Block.Unlink();
    client->ReadEvent.Unlink();
    client->WriteEvent.Unlink();

    std::string recipients;
    for (size_t i = 3; i + 1 < names.size(); ++i)
        recipients += (i > 3 ? ", " : "") + names[i];
    PrintLine("client " + std::to_string(client->Pid) + " registered, recipients: " + recipients);
    return client;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--sizes") == 0)
            g_PrintSizes = true;
        else
        {
            std::fprintf(stderr, "usage: %s [--sizes]\n", argv[0]);
            return 2;
        }
    }

    platform::CMailslotReader mailslot;
    if (!mailslot.Create(ServiceMailslot))
    {
        std::fprintf(stderr, "cannot listen on %s: another service runs, or the runtime folder is unusable\n",
                     platform::MailslotPath(ServiceMailslot).c_str());
        return 1;
    }
    // Goes to stderr, so stdout carries only client and record lines.
    std::fprintf(stderr, "listening on %s\n", mailslot.Path().c_str());

    std::vector<char> message(BlockBytes);
    for (;;)
    {
        uint32_t sender = 0;
        const long size = mailslot.Read(message.data(), message.size(), 1000, &sender);
        if (size <= 0)
            continue;
        std::unique_ptr<Client> client = Register(message.data(), static_cast<size_t>(size), sender);
        if (!client)
        {
            PrintLine("ignored a malformed registration from process " + std::to_string(sender));
            continue;
        }
        // Nothing joins the thread; it ends by itself when its client's process is gone, while
        // this loop goes on taking registrations.
        std::thread(Serve, std::move(client)).detach();
    }
}
