// A platform shell for GUI tests: its nested loop runs frames the test provides, at most a
// fixed number, so a missed stop fails the test instead of hanging it.
#pragma once

#include "framework/core/SystemIntegration.h"

#include <functional>

namespace oxel::test {

class CFrameShell : public core::CSystemIntegration
{
public:
    static constexpr int MaxFrames = 1000;              // per nested loop

    bool Init() override { return true; }
    void Run() override { RunNestedLoop(); }
    void Quit() override { m_Stop = true; }
    void Release() override {}
    HWND GetWindow() override { return Window; }
    void* GetInstance() override { return nullptr; }
    void RunNestedLoop() override
    {
        ++Depth;
        MaxDepth = Depth > MaxDepth ? Depth : MaxDepth;
        int frames = 0;
        while (!m_Stop)
        {
            if (++frames > MaxFrames)
            {
                Capped = true;
                break;
            }
            if (Frame)
                Frame();
        }
        m_Stop = false;
        --Depth;
    }
    void StopLoop() override { m_Stop = true; }
    bool CreateOrResizeWindow(bool, bool, unsigned, unsigned) override { return true; }
    uint32_t GetWindowStyle(bool) override { return 0; }
    LRESULT DefaultWindowProc(HWND, uint32_t, WPARAM, LPARAM) override { return 0; }
    void MessageLoop() override { RunNestedLoop(); }

    std::function<void()> Frame;                        // one frame of the loop
    HWND Window = nullptr;
    int Depth = 0;                                      // loops running now
    int MaxDepth = 0;
    bool Capped = false;                                // a loop ran out of frames

private:
    bool m_Stop = false;
};

}  // namespace oxel::test
