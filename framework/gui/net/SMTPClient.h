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

    explicit CSMTPClient(const std::wstring& _id);
    // Stops and joins a running mail first.
    ~CSMTPClient() override;

    // Starts the mail on a new thread and returns at once. Refused (and logged) while a mail
    // runs; refused with StateTransferringFailed when a text would add lines to the dialogue or
    // the headers (CR, LF or NUL in server, to, from, subject or the attachment's name; '<', '>'
    // or blanks in to) or the server is neither a host name nor a dotted IPv4 address.
    void Send(const std::wstring& _server, const std::wstring& _to, const std::wstring& _from,
              const std::wstring& _subject, const std::wstring& _body, const std::wstring& _attachment);
    // Stops the mail and waits until the worker is idle; returns at once when idle.
    void Abort();
    void Pause(bool _pause) { m_Pause.store(_pause); }
    int GetState() const { return m_State.load(); }
    float GetProgress() const { return m_Progress.load(); }
    bool IsBusy() const { return m_Busy.load(std::memory_order_acquire); }
    // The limit of every network wait (10000 ms unless a test asks for less); not while busy.
    void SetTimeout(unsigned int _ms) { m_Socket.SetTimeout(_ms); }
    // How long a whole mail may take, however steadily the server trickles (10 minutes unless a
    // test asks for less); not while busy.
    void SetDeadline(uint32_t _ms) { m_DeadlineMs = _ms; }
    // Called on the worker as each block of the attachment's text is built (tests count them);
    // not while busy.
    void SetBlockHook(std::function<void()> _hook) { m_BlockHook = std::move(_hook); }
    bool IsStopRequested() const { return m_Stop.load(); }

    void DoUpdate() override;

    // Doubles the "." that starts any line, so no line of the message ends the data early.
    static std::string StuffDots(const std::string& _message);

private:
    void RunMail();
    // Reads one whole reply (to its last line); false, logged, on an error or another code.
    bool ReadReply(const char* _code);
    bool SendLine(const std::string& _line);
    // The message up to the attachment's text (or to the closing boundary), dots doubled.
    std::string MessageHead() const;
    std::wstring AttachmentName() const;
    // The message, its attachment built and sent a block at a time; false with the final state set.
    bool SendMessage();
    // Sends in pieces, each followed by the stop, error and deadline checks and the progress.
    bool SendText(const std::string& _text, uint64_t& _sent, uint64_t _total);
    // True, logged, once the mail's deadline has passed.
    bool PastDeadline() const;
    void SetState(int32_t _state);
    void SetProgress(float _progress);
    void Finish();

    misc::CSocket m_Socket;                     // the worker's while busy
    std::wstring m_Server;                      // the six texts: the worker's while busy
    std::wstring m_To;
    std::wstring m_From;
    std::wstring m_Subject;
    std::wstring m_Body;
    std::wstring m_Attachment;
    std::atomic<int32_t> m_State{StateConnecting};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Busy{false};            // cleared (release) as the worker's last access
    std::atomic<bool> m_Pause{false};
    std::atomic<bool> m_Changed{false};
    platform::winsock::CWakeEvent m_Wake;       // signalled by Abort to end the worker's waits
    std::mutex m_IdleLock;                      // with m_Idle: wakes Abort as the worker goes idle
    std::condition_variable m_Idle;
    std::thread m_Worker;                       // the last mail's thread, joined before the next
    uint32_t m_DeadlineMs = DefaultDeadlineMs;
    std::chrono::steady_clock::time_point m_Deadline;   // the worker's while busy
    std::function<void()> m_BlockHook;
};

}  // namespace oxel::gui
