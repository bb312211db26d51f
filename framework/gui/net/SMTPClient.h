// The mail client widget: one mail at a time to a server's port 25, sent on a worker thread of
// its own, whose state and progress the widget reports to its parent every frame.
#pragma once

#include "framework/gui/Widget.h"
#include "framework/misc/Socket.h"
#include "platform/winsock/Winsock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace oxel::gui {

class CSMTPClient : public CWidget
{
public:
    enum States : int32_t
    {
        StateConnecting = 0,
        StateConnectingFailed = 1,
        StateConnectingSuccessful = 2,
        StateTransferring = 3,
        StateTransferringFailed = 4,
        StateTransferringSuccessful = 5,
        StateCancelled = 6,
    };

    // The largest reply read from the server, and the largest attachment read from its file.
    static constexpr size_t ReplyLimitBytes = 64 * 1024;
    static constexpr size_t AttachmentLimitBytes = 33554432;
    static constexpr uint32_t DefaultDeadlineMs = 10 * 60 * 1000;
    static constexpr uint32_t DefaultTimeoutMs = 10000;

    explicit CSMTPClient(const std::wstring& _id);
    // Stops a running mail first, waiting at most one network time-out; a worker still busy
    // then is left to end on its own, with what it uses.
    ~CSMTPClient() override;

    // Starts the mail on a new thread and returns at once. Refused (and logged) while a mail
    // runs; refused with StateTransferringFailed when a text would add lines to the dialogue or
    // the headers (CR, LF or NUL in server, to, from, subject or the attachment's name; '<', '>'
    // or blanks in to) or the server is neither a host name nor a dotted IPv4 address. Only a
    // regular file is attached; anything else (a pipe, a device, a folder) goes as an empty part.
    void Send(const std::wstring& _server, const std::wstring& _to, const std::wstring& _from,
              const std::wstring& _subject, const std::wstring& _body, const std::wstring& _attachment);
    // Stops the mail and waits until the worker is idle, at most one network time-out; returns
    // at once when idle.
    void Abort();
    void Pause(bool _pause) { m_Pause.store(_pause); }
    int GetState() const;
    float GetProgress() const;
    bool IsBusy() const;
    // The limit of every network wait (10000 ms unless a test asks for less); not while busy.
    void SetTimeout(unsigned int _ms);
    // How long a whole mail may take, however steadily the server trickles (10 minutes unless a
    // test asks for less); not while busy.
    void SetDeadline(uint32_t _ms);
    // Called on the worker as each block of the attachment's text is built (tests count them);
    // not while busy.
    void SetBlockHook(std::function<void()> _hook);
    bool IsStopRequested() const;

    void DoUpdate() override;

    // Doubles the "." that starts any line, so no line of the message ends the data early.
    static std::string StuffDots(const std::string& _message);

private:
    // The mail and everything its worker touches: shared with the worker, so that a worker that
    // outlives the client still finds it.
    struct CMail;

    std::shared_ptr<CMail> m_Mail;
    std::atomic<bool> m_Pause{false};
    std::thread m_Worker;                       // the last mail's thread, joined before the next
};

}  // namespace oxel::gui
