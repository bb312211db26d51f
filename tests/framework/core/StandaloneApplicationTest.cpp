// The shell: window styles and placement, the message loops and following a resized window.
#include "framework/core/StandaloneApplication.h"

#include "framework/core/Application.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "platform/win32/Automation.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using oxel::core::CApplication;
using oxel::core::CStandaloneApplication;
using oxel::test::CCurrentDir;
using oxel::test::CTempDir;

// Runs a real shell with an application on top of it and checks the window it makes and the loops
// it runs. Start builds the pair inside a temporary folder, a screen mode or resize call then
// shapes the window, and either Run or Pump moves the messages. An update hook lets a test act
// from inside a running frame, which is how loops get nested, stopped and closed here. The
// application is given a raw pointer to the shell, so it has to go before the shell is replaced.
class CHookedApplication : public CApplication
{
public:
    std::function<void()> UpdateHook;
    void OnUpdate() override
    {
        if (UpdateHook)
            UpdateHook();
    }
};

class StandaloneApplication : public testing::Test
{
protected:
    // May run several times in one test, once per case. The caller resets m_Application first,
    // because m_Shell is replaced here while an old application would still point at the previous
    // one.
    void Start(bool _resizable, bool _fixed_source)
    {
        m_Folder.Write("game.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"Shell\"/>\n");
        m_Current.reset();                      // restores the folder before it is left again
        // make_unique runs before the assignment drops the old value, so without the reset the old
        // object's restore would come last and undo the new change of folder.
        m_Current = std::make_unique<CCurrentDir>(m_Folder.Path());
        m_Shell = std::make_unique<CStandaloneApplication>(_resizable, _fixed_source);
        m_Application = std::make_unique<CHookedApplication>();
        m_Application->SetSystemIntegration(m_Shell.get());
        ASSERT_TRUE(m_Application->Init());
    }

    void TearDown() override
    {
        m_Application.reset();
        // The override is not part of the fixture, so it is cleared here to keep it from reaching
        // the next test.
        platform::SetWorkAreaOverride(nullptr);
    }

    // Takes messages for every window of this thread and returns once the queue is empty, so it
    // does not wait for new ones.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Members are destroyed in reverse order: the application before its shell, and the temporary
    // folder last, after the current folder has been restored.
    CTempDir m_Folder;
    std::unique_ptr<CCurrentDir> m_Current;
    std::unique_ptr<CStandaloneApplication> m_Shell;
    std::unique_ptr<CHookedApplication> m_Application;
};

TEST_F(StandaloneApplication, StylesOfEachKindOfWindow)
{
    CStandaloneApplication fixed(false, false);
    CStandaloneApplication resizable(true, false);
    EXPECT_EQ(0x90000000u, fixed.GetWindowStyle(true));
    EXPECT_EQ(0x90000000u, resizable.GetWindowStyle(true));
    // The two windowed styles differ by 0x00050000, the Win32 bits WS_THICKFRAME and
    // WS_MAXIMIZEBOX.
    EXPECT_EQ(0x90CA0000u, fixed.GetWindowStyle(false));
    EXPECT_EQ(0x90CF0000u, resizable.GetWindowStyle(false));
}

// The outer window is centred on the work area's size; the area's own origin is not added.
TEST_F(StandaloneApplication, AWindowedClientAreaIsCentredOnTheWorkArea)
{
    struct Case
    {
        bool Resizable;
        LONG Left, Top;
    };
    // The frame takes its share of the margins: at fixed size (1920 - 1030) / 2 = 445, where 1030
    // is the client's 1024 plus 6 pixels of border. Adding the area's left edge of 100 would give
    // 545.
    const Case cases[] = {{false, 445, 142}, {true, 440, 137}};
    const RECT work{100, 50, 2020, 1130};       // 1920 by 1080
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Resizable ? "resizable" : "fixed size");
        Start(c.Resizable, false);
        platform::SetWorkAreaOverride(&work);
        ASSERT_TRUE(m_Shell->CreateOrResizeWindow(false, true, 1024, 768));
        RECT client{}, outer{};
        ASSERT_TRUE(GetClientRect(m_Shell->GetWindow(), &client));
        GetWindowRect(m_Shell->GetWindow(), &outer);
        EXPECT_EQ(1024, client.right);
        EXPECT_EQ(768, client.bottom);
        EXPECT_EQ(c.Left, outer.left);
        EXPECT_EQ(c.Top, outer.top);
        EXPECT_EQ(L"Shell 0.0", m_Application->GetWindowTitle());
        m_Application.reset();
    }
}

TEST_F(StandaloneApplication, StopLoopEndsTheInnermostLoopAndQuitEndsAll)
{
    Start(false, false);
    std::vector<std::string> trace;
    int frame = 0;
    // RunNestedLoop enters this hook again before the outer call returns: frame 2 runs inside
    // frame 1, and frames 5 and 6 inside frame 4.
    m_Application->UpdateHook = [&] {
        ++frame;
        trace.push_back("frame " + std::to_string(frame));
        if (frame == 1)
        {
            m_Shell->RunNestedLoop();
            trace.push_back("first nested loop ended");
        }
        else if (frame == 2)
            m_Shell->StopLoop();
        else if (frame == 4)
        {
            m_Shell->RunNestedLoop();
            trace.push_back("second nested loop ended");
        }
        else if (frame == 6)
            m_Shell->Quit();
    };
    m_Application->Run();
    // Quit in frame 6 ends the outer loop as well: frame 4 still finishes its hook, and no frame 7
    // follows.
    const std::vector<std::string> expected = {
        "frame 1", "frame 2", "first nested loop ended", "frame 3", "frame 4",
        "frame 5", "frame 6", "second nested loop ended",
    };
    EXPECT_EQ(expected, trace);
}

// Shows frames on the OpenGL device, whose driver leaks at exit: named as the OpenGL suites are.
using StandaloneApplicationGL = StandaloneApplication;

TEST_F(StandaloneApplicationGL, ACloseRequestEndsTheLoop)
{
    Start(false, false);
    m_Application->ChangeScreenMode(false, true, 640, 480);
    int frames = 0;
    m_Application->UpdateHook = [&] {
        if (++frames == 3)
            platform::InjectWindowEvent(platform::InjectedClose);
    };
    m_Application->Run();
    EXPECT_EQ(3, frames);
    EXPECT_FALSE(m_Application->IsShutDown());  // the caller runs Deinit after the loop
}

TEST_F(StandaloneApplication, OnlyAResizableWindowCarriesTheVirtualScreenAlong)
{
    struct Case
    {
        const char* Label;
        bool Resizable, FixedSource;
        int SourceWidth;
        float MainWidth, MainHeight;            // the main window follows the new size too
    };
    const Case cases[] = {
        {"resizable", true, false, 800, 800.0f, 600.0f},
        {"resizable with a fixed source", true, true, 640, 0.0f, 0.0f},
        {"fixed size", false, false, 640, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        Start(c.Resizable, c.FixedSource);
        oxel::graphics::CRenderer* renderer = m_Application->GetRenderer();
        renderer->SetSourceResolution(640, 480);
        ASSERT_TRUE(m_Application->ChangeScreenMode(false, true, 640, 480));
        boost::intrusive_ptr<oxel::gui::CBaseWindow> main(new oxel::gui::CBaseWindow(L"main"));
        m_Application->SetMainWindow(main);
        m_Application->Update();
        Pump();
        // AdjustWindowRect turns the wanted client area into an outer rectangle whose left and top
        // are negative, hence the differences below. Passing 800 by 600 directly would leave a
        // smaller client area.
        RECT outer{0, 0, 800, 600};
        AdjustWindowRect(&outer, m_Shell->GetWindowStyle(false), FALSE);
        SetWindowPos(m_Shell->GetWindow(), HWND_NOTOPMOST, 0, 0, outer.right - outer.left,
                     outer.bottom - outer.top, SWP_NOMOVE);
        Pump();
        EXPECT_EQ(c.SourceWidth, renderer->GetSourceResolution().X);
        EXPECT_EQ(c.MainWidth, main->GetSize().X);
        EXPECT_EQ(c.MainHeight, main->GetSize().Y);
        // Must precede the next Start, which destroys this shell.
        m_Application.reset();
    }
}

}  // namespace
