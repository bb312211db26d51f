// The HTTP client widget: a transfer of one URL into a file, run on a worker thread of its own
// or on the caller's, whose state and progress the widget reports to its parent every frame.
#pragma once

#include "framework/gui/Widget.h"
#include "platform/winsock/Winsock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace oxel::gui {

class CBaseHTTPClient : public CWidget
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

    struct Url
    {
        std::wstring Scheme;                    // lower case, empty when the URL names none
        std::wstring Host;                      // upper case
        std::wstring Path;                      // percent-encoded, never empty
        uint32_t Port = 80;
        bool PortGiven = false;                 // the URL names the port
        bool Valid = true;                      // false for a port past 65535
    };

    // The time-out of every network wait, in ms.
    static constexpr uint32_t TimeoutMs = 10000;
    // Limits that bound what a server can make a client hold or wait for.
    static constexpr uint64_t DefaultBodyLimitBytes = 64ull * 1024 * 1024;
    static constexpr uint32_t DefaultDeadlineMs = 10 * 60 * 1000;

    CBaseHTTPClient(const std::wstring& _id, bool _use_proxy);
    // Stops and joins a running transfer first.
    ~CBaseHTTPClient() override;

    // Refused (and logged) while a transfer runs.
    void Get(const std::wstring& _url, const std::wstring& _file_name, bool _async);
    void Post(const std::wstring& _url, const std::wstring& _post_data, const std::wstring& _file_name, bool _async);
    // Stops the transfer and waits until the worker is idle; returns at once when idle.
    void Abort();
    // Holds the "changed" reports back; the transfer goes on.
    void Pause(bool _pause) { m_Pause.store(_pause); }
    int GetState() const { return m_State.load(); }
    float GetProgress() const { return m_Progress.load(); }
    bool IsBusy() const { return m_Busy.load(std::memory_order_acquire); }
    // The largest body (after decoding) written to a file; larger ones fail. Set while idle.
    void SetBodyLimit(uint64_t _bytes) { m_BodyLimit = _bytes; }
    // How long a whole transfer may take, however steadily the server trickles. Set while idle.
    void SetDeadline(uint32_t _ms) { m_DeadlineMs = _ms; }

    void DoUpdate() override;

    // Host, port and path of a URL: the host is the run of letters, digits, '-' and '.' after
    // "://" (or from the start), upper-cased; a blank in the path becomes "%20", '\' becomes
    // '/', and control bytes, DEL and non-ASCII bytes of the UTF-8 text are percent-encoded.
    static Url ParseUrl(const std::wstring& _url);

protected:
    // Runs one transfer on the calling thread; this one does nothing.
    virtual void HTTPSend();
    // Derived destructors call this before their part goes, since the worker runs their HTTPSend.
    void StopWorker();
    // Values of 7 and above are ignored; every change is reported.
    void SetState(int32_t _state);
    void SetProgress(float _progress);
    bool StopRequested() const { return m_Stop.load(); }

    bool m_UseProxy;
    Url m_Url;                                  // the worker's while busy
    std::wstring m_PostData;                    // the worker's while busy; empty for a GET
    std::wstring m_FileName;                    // the worker's while busy
    platform::winsock::CWakeEvent m_Wake;       // signalled by Abort to end the worker's waits
    uint64_t m_BodyLimit = DefaultBodyLimitBytes;
    uint32_t m_DeadlineMs = DefaultDeadlineMs;

private:
    void SetupRequest(const std::wstring& _url, const std::wstring& _post_data, const std::wstring& _file_name);
    void Start(bool _async);
    // HTTPSend, then the worker lets go of the client.
    void RunTransfer();

    std::atomic<int32_t> m_State{StateConnecting};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Busy{false};            // cleared (release) as the worker's last access
    std::atomic<bool> m_Pause{false};
    std::atomic<bool> m_Changed{false};
    std::mutex m_IdleLock;                      // with m_Idle: wakes Abort as the worker goes idle
    std::condition_variable m_Idle;
    std::thread m_Worker;                       // the last asynchronous transfer, joined before the next
};

// A new client with that id, held by nobody yet: the WinHTTP client where the system's HTTP
// library is loaded, else the socket client.
CBaseHTTPClient* CreateHTTPClient(const std::wstring& _id, bool _use_proxy);

}  // namespace oxel::gui
