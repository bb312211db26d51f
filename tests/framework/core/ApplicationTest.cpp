// The application's start-up, activation, debug keys, loading thread and screen modes, run on
// a real window of the offscreen display.
#include "framework/core/Application.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Flash.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "framework/misc/StringTable.h"
#include "framework/sound/AudioManager.h"
#include "platform/bass/AudioPump.h"
#include "platform/win32/Automation.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Window.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/flash/FakeFlash.h"
#include "tests/support/Wait.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using oxel::core::CApplication;
using oxel::core::CStandaloneApplication;
using oxel::core::CTimeSource;
using oxel::test::CCurrentDir;
using oxel::test::CTempDir;

double g_Now = 0.0;

double ManualClock()
{
    return g_Now;
}

std::string GameXml(const std::string& _attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings " + _attributes + "/>\n";
}

// The framework application with hooks for the tests.
class CTestApplication : public CApplication
{
public:
    std::vector<uint32_t> Messages;             // every message its window procedure saw
    std::function<void()> UpdateHook;
    std::function<void()> LoadHook;             // replaces the resource walk when set
    std::atomic<int> LoadCalls{0};

    LRESULT WindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam) override
    {
        Messages.push_back(_message);
        return CApplication::WindowProc(_window, _message, _wparam, _lparam);
    }
    void OnUpdate() override
    {
        if (UpdateHook)
            UpdateHook();
    }
    void LoadResources() override
    {
        ++LoadCalls;
        if (LoadHook)
            LoadHook();
        else
            CApplication::LoadResources();
    }
};

// A folder with game.xml made current, and an application on the standalone shell.
class Application : public testing::Test
{
protected:
    void Start(const std::string& _attributes, bool _open_window = true)
    {
        m_Folder.Write("game.xml", GameXml(_attributes));
        m_Current = std::make_unique<CCurrentDir>(m_Folder.Path());
        m_Application = std::make_unique<CTestApplication>();
        m_Application->SetSystemIntegration(&m_Shell);
        ASSERT_TRUE(m_Application->Init());
        if (_open_window)
        {
            m_Application->GetRenderer()->SetSourceResolution(1024, 768);
            m_Application->ChangeScreenMode(false, true, 1024, 768);
            ASSERT_NE(nullptr, m_Shell.GetWindow());
        }
    }

    void TearDown() override
    {
        m_ReleaseLoader = true;                 // also after a failed assertion left it held
        m_Application.reset();
        CTimeSource::SetClock(nullptr);
    }

    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Keys left down would stay down for the rest of the process.
    static void ReleaseKeys()
    {
        for (int key : {'S', 'N'})
            platform::InjectKey(key, false, 0);
        Pump();
    }

    float RootTime() const { return m_Application->GetTimeManager().GetRoot()->GetTime(); }

    void WaitForLoadingState(uint32_t _state) const
    {
        ASSERT_TRUE(oxel::test::WaitUntil([&] { return m_Application->GetLoadingState() == _state; }))
            << "the loading state never became " << _state << "; it is " << m_Application->GetLoadingState();
    }

    // Starts a loader that runs until m_ReleaseLoader is set, and returns once it is running.
    void StartHeldLoader()
    {
        m_Application->LoadHook = [this] {
            while (!m_ReleaseLoader)
                Sleep(5);
        };
        m_Application->StartLoading();
        WaitForLoadingState(CApplication::LoadingRunning);
    }

    CTempDir m_Folder;
    std::unique_ptr<CCurrentDir> m_Current;
    CStandaloneApplication m_Shell{false, false};
    // A member declared before the application, not a test's local: the loader may read it
    // until the application has joined it.
    std::atomic<bool> m_ReleaseLoader{false};
    std::unique_ptr<CTestApplication> m_Application;
};

TEST_F(Application, TitleComesFromGameXml)
{
    m_Folder.Write("properties/strings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<strings><string id=\"12\">Twelve</string></strings>\n");
    oxel::misc::CStringTable::Instance().SetFileName((m_Folder.Path() / "properties/strings.xml").wstring());
    struct Case
    {
        const char* Attributes;
        const wchar_t* Title;
    };
    const Case cases[] = {
        {"product=\"Sample\" version=\"110\"", L"Sample 1.10"},
        {"product=\"Sample\" version=\"105\"", L"Sample 1.5"},
        {"product=\"Sample\" version=\"105\" full_version=\"0.9 beta\"", L"Sample 0.9 beta"},
        {"product=\"Sample\" version=\"105\" window_title=\"$12\"", L"Twelve"},
        {"product=\"$12\"", L"Twelve 0.0"},
        {"version=\"3\"", L" 0.3"},                // no product: the title starts with a blank
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Attributes);
        m_Folder.Write("game.xml", GameXml(c.Attributes));
        CCurrentDir current(m_Folder.Path());
        CStandaloneApplication shell(false, false);
        CApplication application;
        application.SetSystemIntegration(&shell);
        ASSERT_TRUE(application.Init());
        EXPECT_EQ(c.Title, application.GetWindowTitle());
    }
}

TEST_F(Application, MakesAPrivateDataFolderPerCompanyAndProduct)
{
    Start("company=\"Sample Company\" product=\"Sample\"", false);
    const std::filesystem::path expected =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Sample Company" / "Sample";
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    const auto permissions = std::filesystem::status(expected).permissions();
    EXPECT_EQ(std::filesystem::perms::none, permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    const std::wstring& folder = m_Application->GetAppDataFolder();
    const std::wstring tail = L"\\Sample Company\\Sample";
    ASSERT_GE(folder.size(), tail.size());
    EXPECT_EQ(tail, folder.substr(folder.size() - tail.size()));
    EXPECT_NE(nullptr, m_Application->GetRenderer());
    EXPECT_NE(nullptr, m_Application->GetAudioManager());
    EXPECT_NE(nullptr, m_Application->GetTimeManager().GetTimer(L"AudioManager"));
}

TEST_F(Application, ASecondInstanceStopsAndTellsTheFirst)
{
    if (oxel::test::IsChildRun())
    {
        // A second start of the same product, in another process.
        m_Folder.Write("game.xml", GameXml("product=\"Sample\""));
        CCurrentDir current(m_Folder.Path());
        CApplication second;
        second.SetSystemIntegration(&m_Shell);
        EXPECT_FALSE(second.Init()) << "the second Init did not fail";
        return;
    }
    Start("product=\"Sample\"");
    const UINT notify = RegisterWindowMessageW(L"NotifySample");
    {
        CTempDir reports;
        oxel::test::CChildRun child(reports.Path() / "child.txt");
        child.ExpectPassed("the second instance");
    }
    Pump();
    EXPECT_NE(m_Application->Messages.end(),
              std::find(m_Application->Messages.begin(), m_Application->Messages.end(), notify));
}

TEST_F(Application, WithoutAProductThereIsNoGuard)
{
    // Earlier tests of this process may have left their products' lock files.
    const std::filesystem::path runtime(std::getenv("XDG_RUNTIME_DIR"));
    std::vector<std::filesystem::path> before;
    for (const auto& entry : std::filesystem::directory_iterator(runtime))
        before.push_back(entry.path());
    Start("version=\"3\"", false);
    for (const auto& entry : std::filesystem::directory_iterator(runtime))
    {
        const bool is_new = std::find(before.begin(), before.end(), entry.path()) == before.end();
        EXPECT_FALSE(is_new && entry.path().extension() == ".lock") << entry.path();
    }
}

TEST_F(Application, MinimisingPausesTimeAndSoundsWithoutCountingTheGap)
{
    g_Now = 5000.0;
    CTimeSource::SetClock(&ManualClock);
    Start("product=\"Sample\"");
    ASSERT_TRUE(oxel::test::WriteTone((m_Folder.Path() / "tone.wav").string(), oxel::test::SoundWav, 44100, 1, 44100));
    oxel::sound::CAudioManager* audio = m_Application->GetAudioManager();
    ASSERT_TRUE(audio->AddSoundType(L"tone", L"sound", L"tone.wav", -1, false));
    audio->SetVolume(L"tone", 100.0f, 0.0f, 0.0f);
    audio->SetSpeed(L"tone", 1.0f);
    const uint32_t sound = audio->Play(L"tone", -2, -2, -2, -2, -2);
    ASSERT_NE(0u, sound);
    oxel::test::RegisterFakeFlashClass(true);
    oxel::graphics::CFlash movie(L"intro.swf", 8, 8, L"");
    ASSERT_EQ(oxel::graphics::CFlash::StatePlaying, movie.GetState());
    m_Application->Update();
    const float start = RootTime();
    g_Now += 16;
    m_Application->Update();
    EXPECT_FLOAT_EQ(16.0f, RootTime() - start);

    platform::InjectWindowEvent(platform::InjectedMinimized);
    Pump();
    EXPECT_FALSE(m_Application->IsActive());
    EXPECT_TRUE(audio->FindSound(sound)->IsPaused());
    const float paused_at = audio->GetPosition(sound);
    platform::bass::PumpAudio(100);
    EXPECT_EQ(paused_at, audio->GetPosition(sound));
    EXPECT_EQ(oxel::graphics::CFlash::StatePaused, movie.GetState());
    g_Now += 5000;
    m_Application->Update();                    // sleeps and does nothing else
    m_Application->Render();                    // nothing drawn while minimised
    EXPECT_FLOAT_EQ(16.0f, RootTime() - start);

    platform::InjectWindowEvent(platform::InjectedRestored);
    Pump();
    EXPECT_TRUE(m_Application->IsActive());
    EXPECT_EQ(oxel::graphics::CFlash::StatePlaying, movie.GetState());
    g_Now += 16;
    m_Application->Update();
    EXPECT_FLOAT_EQ(32.0f, RootTime() - start);

    // The sound was paused while minimised (its channel stood while output ran) and plays again.
    EXPECT_FALSE(audio->FindSound(sound)->IsPaused());
    EXPECT_EQ(1, audio->FindType(L"tone")->GetPlaying());
    EXPECT_EQ(oxel::graphics::CFlash::StatePlaying, movie.GetState());
    oxel::test::RegisterFakeFlashClass(false);
}

TEST_F(Application, LosingFocusWhileLoadingKeepsTheTimersRunning)
{
    g_Now = 5000.0;
    CTimeSource::SetClock(&ManualClock);
    Start("product=\"Sample\"");
    StartHeldLoader();
    m_Application->Update();
    const float start = RootTime();

    platform::InjectWindowEvent(platform::InjectedFocusLost);
    Pump();
    EXPECT_FALSE(m_Application->IsActive());
    g_Now += 16;
    m_Application->Update();                    // inactive but loading: the frame runs
    EXPECT_FLOAT_EQ(16.0f, RootTime() - start);
    // A windowed application goes on loading.
    EXPECT_EQ(CApplication::LoadingRunning, m_Application->GetLoadingState());

    platform::InjectWindowEvent(platform::InjectedFocusGained);
    Pump();
    m_ReleaseLoader = true;
    WaitForLoadingState(CApplication::LoadingFinished);
    g_Now += 16;
    m_Application->Update();                    // joins the finished loader
    EXPECT_FLOAT_EQ(32.0f, RootTime() - start);
}

TEST_F(Application, LosingFocusInFullScreenSuspendsTheLoaderUntilItComesBack)
{
    Start("product=\"Sample\"", false);
    m_Application->GetRenderer()->SetSourceResolution(1024, 768);
    ASSERT_TRUE(m_Application->ChangeScreenMode(true, true, 1024, 768));
    StartHeldLoader();
    platform::InjectWindowEvent(platform::InjectedFocusLost);
    Pump();
    EXPECT_EQ(CApplication::LoadingSuspended, m_Application->GetLoadingState());
    platform::InjectWindowEvent(platform::InjectedFocusGained);
    Pump();
    EXPECT_EQ(CApplication::LoadingRunning, m_Application->GetLoadingState());
    m_ReleaseLoader = true;
}

// Shows a frame on the OpenGL device, whose driver leaks at exit: named as the OpenGL suites are.
using ApplicationGL = Application;

TEST_F(ApplicationGL, APaintMessageDrawsAFrame)
{
    Start("product=\"Sample\"");
    const uint32_t before = m_Application->GetRenderer()->GetPresentedFrames();
    PostMessageW(m_Shell.GetWindow(), WM_PAINT, 0, 0);
    Pump();
    EXPECT_EQ(before + 1, m_Application->GetRenderer()->GetPresentedFrames());
}

TEST_F(Application, DebugKeysPauseAndStepFromLevelTwo)
{
    g_Now = 5000.0;
    CTimeSource::SetClock(&ManualClock);
    Start("product=\"Sample\" debug=\"2\"");
    m_Application->Update();
    const float start = RootTime();
    const uint32_t all = platform::InjectedControl | platform::InjectedShift | platform::InjectedAlt;

    platform::InjectKey('S', true, all);
    Pump();
    g_Now += 16;
    m_Application->Update();
    EXPECT_FLOAT_EQ(0.0f, RootTime() - start) << "paused";

    // One frame of logic; it advances by the time since the last one, as any frame does.
    platform::InjectKey('N', true, 0);
    Pump();
    g_Now += 16;
    m_Application->Update();
    EXPECT_FLOAT_EQ(32.0f, RootTime() - start);
    g_Now += 16;
    m_Application->Update();
    EXPECT_FLOAT_EQ(32.0f, RootTime() - start);

    platform::InjectKey('S', true, all);
    Pump();
    g_Now += 16;
    m_Application->Update();
    EXPECT_FLOAT_EQ(64.0f, RootTime() - start) << "running again";
    ReleaseKeys();
}

TEST_F(Application, DebugKeysAreOrdinaryKeysBelowLevelTwo)
{
    g_Now = 5000.0;
    CTimeSource::SetClock(&ManualClock);
    Start("product=\"Sample\" debug=\"1\"");
    m_Application->Update();
    const float start = RootTime();
    platform::InjectKey('S', true, platform::InjectedControl | platform::InjectedShift | platform::InjectedAlt);
    Pump();
    g_Now += 16;
    m_Application->Update();
    EXPECT_FLOAT_EQ(16.0f, RootTime() - start);
    ReleaseKeys();
}

TEST_F(Application, LoadingWalksSoundsThenResourcesThenFontsChildrenFirst)
{
    Start("product=\"Sample\"", false);
    m_Folder.Write("fonts.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Fonts><font id=\"f1\"/></Fonts>\n");
    m_Folder.Write("resources.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<Resources><group id=\"g\"><image id=\"i1\"/><image id=\"i2\"/></group>"
                                    "<image id=\"i3\"/></Resources>\n");
    m_Folder.Write("sounds.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<Sounds><sound id=\"s1\" file=\"s1.wav\" max_concurrent_sound_play=\"2\"/></Sounds>\n");
    ASSERT_TRUE(oxel::test::WriteTone((m_Folder.Path() / "s1.wav").string(), oxel::test::SoundWav, 22050, 1, 2205));
    for (const wchar_t* file : {L"fonts.xml", L"resources.xml", L"sounds.xml"})
        ASSERT_TRUE(m_Application->GetSettings().LoadXml(file));
    std::atomic<bool> release{false};
    m_Application->LoadHook = [&] {
        while (!release)
            Sleep(1);
        m_Application->CApplication::LoadResources();
    };
    m_Application->StartLoading();
    m_Application->StartLoading();              // ignored while the first runs
    release = true;
    WaitForLoadingState(CApplication::LoadingFinished);
    oxel::core::CResourceManager* resources = m_Application->GetResourceManager();
    EXPECT_EQ(5u, resources->GetLoadedResourceCount());
    for (const wchar_t* id : {L"i1", L"i2", L"i3"})
        EXPECT_NE(nullptr, resources->GetTexture(id));
    EXPECT_TRUE(m_Application->GetAudioManager()->IsSound(L"s1"));
    EXPECT_EQ(1, m_Application->LoadCalls.load());
}

TEST_F(Application, ShutdownWaitsForTheLoaderBeforeTheManagersGo)
{
    Start("product=\"Sample\"", false);
    oxel::test::CLogRecorder log;
    std::atomic<bool> warned{false};
    std::atomic<bool> finished{false};
    m_Application->LoadHook = [&] {
        // Held until the shutdown has waited past the usual join and said so.
        warned = log.WaitFor(L"Waiting for the loading thread to stop...");
        finished = true;
    };
    m_Application->StartLoading();
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return m_Application->GetLoadingState() != CApplication::LoadingIdle; }))
        << "the loader never started";
    m_Application->Deinit();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(warned) << "the shutdown never said it waited on";
    EXPECT_EQ(CApplication::LoadingAbort, m_Application->GetLoadingState());
    EXPECT_TRUE(m_Application->IsShutDown());
}

// A gate the loader waits at, opened by the test; bounded, so that a fault fails the test
// instead of hanging it.
class CGate
{
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Open = true;
        }
        m_Changed.notify_all();
    }
    bool Pass()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::milliseconds(oxel::test::WithinTestDeadline(oxel::test::WaitTimeoutMs)), [&] { return m_Open; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Open = false;
};

// A second loading after a finished one: the loader is running from the moment StartLoading
// returns, however long its thread takes to get going, so the frames in between neither join
// nor forget it, and shutdown waits for it.
TEST_F(Application, ALoaderIsRunningBeforeItsThreadStartsAndShutdownWaitsForIt)
{
    Start("product=\"Sample\"", false);
    m_Application->LoadHook = [] {};
    m_Application->StartLoading();
    WaitForLoadingState(CApplication::LoadingFinished);
    m_Application->Update();                    // joins the first loader

    CGate gate;
    std::atomic<bool> saw_abort{false};
    m_Application->LoadHook = [&] {
        if (!gate.Pass())
            return;
        saw_abort = oxel::test::WaitUntil([&] { return m_Application->GetLoadingState() == CApplication::LoadingAbort; });
    };
    m_Application->StartLoading();
    EXPECT_EQ(CApplication::LoadingRunning, m_Application->GetLoadingState());
    for (int frame = 0; frame < 20; ++frame)
    {
        m_Application->Update();
        ASSERT_EQ(CApplication::LoadingRunning, m_Application->GetLoadingState()) << "frame " << frame;
    }
    gate.Open();
    m_Application->Deinit();                    // asks the loader to stop and waits for it
    EXPECT_TRUE(saw_abort);
    EXPECT_EQ(2, m_Application->LoadCalls.load());
    EXPECT_EQ(CApplication::LoadingAbort, m_Application->GetLoadingState());
}

// Scripts may change the settings while the loader walks them: the loader reads the copy taken
// when the loading started, which no change of the settings reaches.
TEST_F(Application, TheLoaderWalksTheSettingsAsTheyWereWhenTheLoadingStarted)
{
    Start("product=\"Sample\"", false);
    oxel::core::CSettings& settings = m_Application->GetSettings();
    m_Folder.Write("resources.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<Resources><image id=\"before1\"/><group><image id=\"before2\"/></group></Resources>\n");
    ASSERT_TRUE(settings.LoadXml(L"resources.xml"));
    CGate gate;
    m_Application->LoadHook = [&] {
        if (gate.Pass())
            m_Application->CApplication::LoadResources();
    };
    m_Application->StartLoading();

    // A script's changes while the loader waits: the group removed, another one added.
    settings.RemoveChild(settings.GetChildRef(L"Resources"));
    boost::shared_ptr<oxel::core::CSettingsGroup> added(new oxel::core::CSettingsGroup(L"Resources"));
    boost::shared_ptr<oxel::core::CSettingsGroup> image(new oxel::core::CSettingsGroup(L"image"));
    image->AddValue(L"id", L"after");
    added->AddChild(image);
    settings.AddChild(added);
    const oxel::core::CSettingsGroup& copy = m_Application->GetLoadingSettings();
    ASSERT_NE(nullptr, copy.GetChildRef(L"Resources"));
    EXPECT_EQ(L"before1", copy.GetChild(L"Resources").GetFirstChild().GetValue(L"id"));

    gate.Open();
    WaitForLoadingState(CApplication::LoadingFinished);
    oxel::core::CResourceManager* resources = m_Application->GetResourceManager();
    EXPECT_NE(nullptr, resources->GetTexture(L"before1"));
    EXPECT_NE(nullptr, resources->GetTexture(L"before2"));
    EXPECT_EQ(nullptr, resources->GetTexture(L"after"));
}

TEST_F(Application, ScreenModeWithoutASizeIsTheDesktopInFullScreen)
{
    Start("product=\"Sample\"", false);
    oxel::graphics::CRenderer* renderer = m_Application->GetRenderer();
    renderer->SetSourceResolution(1024, 768);
    EXPECT_TRUE(m_Application->ChangeScreenMode(false, false, 0, 0));
    EXPECT_TRUE(renderer->IsFullscreen());
    EXPECT_TRUE(renderer->Is32BPP());
    EXPECT_EQ(1024u, renderer->GetWidth());
    EXPECT_EQ(768u, renderer->GetHeight());

    // A size the display does not offer takes the last mode it lists.
    std::vector<oxel::graphics::CRenderer::Resolution> modes;
    renderer->GetAvailableResolutions(modes);
    ASSERT_FALSE(modes.empty());
    EXPECT_FALSE(m_Application->ChangeScreenMode(true, true, 1000, 700));
    EXPECT_EQ(modes.back().Width, renderer->GetWidth());
    EXPECT_EQ(modes.back().Height, renderer->GetHeight());
    EXPECT_FALSE(m_Application->ChangeScreenMode(true, true, 1000, 700));   // no change: false
}

// The window is fitted into the work area and refitted to the virtual screen's aspect by
// shrinking one side; the frame of the fixed-size style is 3 pixels with a 23-pixel caption.
TEST_F(Application, WindowsThatDoNotFitShrinkToTheVirtualScreensAspect)
{
    Start("product=\"Sample\"", false);
    struct Case
    {
        const char* Label;
        RECT WorkArea;
        LONG ClientWidth, ClientHeight;
    };
    const Case cases[] = {
        {"fits as asked", {0, 0, 1920, 1080}, 1024, 768},
        {"offscreen display size", {0, 0, 1024, 768}, 958, 719},
        // 974 by 691 is 0.076 wider than 4:3: the height must not grow back past the area.
        {"slightly wide area", {0, 0, 1000, 740}, 921, 691},
    };
    oxel::graphics::CRenderer* renderer = m_Application->GetRenderer();
    renderer->SetSourceResolution(1024, 768);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        platform::SetWorkAreaOverride(&c.WorkArea);
        m_Application->ChangeScreenMode(false, true, 1024, 768);
        RECT client{};
        ASSERT_TRUE(GetClientRect(m_Shell.GetWindow(), &client));
        EXPECT_EQ(c.ClientWidth, client.right);
        EXPECT_EQ(c.ClientHeight, client.bottom);
        RECT outer{};
        GetWindowRect(m_Shell.GetWindow(), &outer);
        EXPECT_LE(outer.bottom - outer.top, c.WorkArea.bottom - c.WorkArea.top);
        EXPECT_EQ(static_cast<uint32_t>(c.ClientWidth), renderer->GetWidth());
    }
    platform::SetWorkAreaOverride(nullptr);
}

// A window manager may resize a window that offers no sizing border. The renderer then takes the
// new client size with the virtual screen fitted into it, the GUI reads the pointer through that
// same fit, and the shell still offers no resizing.
TEST_F(Application, AWindowResizedFromOutsideRefitsThePictureAndThePointer)
{
    Start("product=\"Sample\"");
    oxel::graphics::CRenderer* renderer = m_Application->GetRenderer();
    const oxel::gui::CGUIRoot& gui = m_Application->GetGUI();
    const std::pair<int, int> sizes[] = {{512, 384}, {3000, 200}, {200, 2000}, {1, 1}, {640, 600}};
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(testing::Message() << width << " by " << height);
        platform::ResizeWindowFromOutside(width, height);
        Pump();
        EXPECT_EQ(static_cast<uint32_t>(width), renderer->GetWidth());
        EXPECT_EQ(static_cast<uint32_t>(height), renderer->GetHeight());
        oxel::misc::Vector<float> scale, offset;
        oxel::graphics::CRenderer::CalcAspectFit(scale, offset, 1024, 768, width, height);
        EXPECT_FLOAT_EQ(scale.X, renderer->GetScale().X);
        EXPECT_FLOAT_EQ(scale.Y, renderer->GetScale().Y);
        EXPECT_FLOAT_EQ(offset.X, gui.GetActiveRect().X);
        EXPECT_FLOAT_EQ(offset.Y, gui.GetActiveRect().Y);
        EXPECT_FLOAT_EQ(renderer->GetActiveRect().Width, gui.GetActiveRect().Width);
        EXPECT_FLOAT_EQ(renderer->GetActiveRect().Height, gui.GetActiveRect().Height);
        EXPECT_FLOAT_EQ(scale.X, gui.GetScale().X);
        EXPECT_FLOAT_EQ(scale.Y, gui.GetScale().Y);
        EXPECT_EQ(1024, renderer->GetSourceResolution().X) << "the virtual screen keeps its size";
        EXPECT_EQ(0, GetWindowLongW(m_Shell.GetWindow(), GWL_STYLE) & WS_THICKFRAME) << "nothing offers resizing";
        // A frame draws at the new size.
        m_Application->Render();
    }
}

TEST_F(Application, TheMainWindowComesAtTheNextUpdateAndTheTopWindowIsItsInnermostChild)
{
    using oxel::gui::CBaseWindow;
    Start("product=\"Sample\"", false);
    EXPECT_FALSE(m_Application->GetTopWindow()) << "no main window";

    boost::intrusive_ptr<CBaseWindow> main(new CBaseWindow(L"main"));
    m_Application->SetMainWindow(main);
    EXPECT_FALSE(m_Application->GetMainWindow()) << "not before the next update";
    m_Application->Update();
    EXPECT_EQ(main, m_Application->GetMainWindow());
    EXPECT_EQ(main, m_Application->GetTopWindow());

    boost::intrusive_ptr<CBaseWindow> dialog(new CBaseWindow(L"dialog"));
    boost::intrusive_ptr<CBaseWindow> inner(new CBaseWindow(L"inner"));
    main->AddChildWindow(dialog);
    EXPECT_EQ(dialog, m_Application->GetTopWindow());
    dialog->AddChildWindow(inner);
    EXPECT_EQ(inner, m_Application->GetTopWindow());
    EXPECT_EQ(main, m_Application->GetMainWindow());
}

// A window that cannot be refitted is reported by the names of the sizes that are missing.
TEST_F(Application, AWindowWithoutRoomOrVirtualScreenIsReported)
{
    oxel::test::CExpectAssertReports refused1{"res.Width && res.Height"};
    oxel::test::CExpectAssertReports refused2{"source_res.X && source_res.Y"};
    struct Case
    {
        const char* Label;
        RECT WorkArea;
        int SourceWidth, SourceHeight;
        const char* Report;
    };
    const Case cases[] = {
        {"work area smaller than the frame", {0, 0, 20, 20}, 1024, 768, "res.Width && res.Height"},
        {"no virtual screen", {0, 0, 1024, 768}, 0, 0, "source_res.X && source_res.Y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        Start("product=\"Sample\"", false);
        m_Application->GetRenderer()->SetSourceResolution(c.SourceWidth, c.SourceHeight);
        platform::SetWorkAreaOverride(&c.WorkArea);
        testing::internal::CaptureStderr();
        m_Application->ChangeScreenMode(false, true, 1024, 768);
        const std::string reports = testing::internal::GetCapturedStderr();
        platform::SetWorkAreaOverride(nullptr);
        EXPECT_NE(std::string::npos, reports.find(std::string("Assertion failed: ") + c.Report)) << reports;
        m_Application.reset();
        m_Current.reset();
    }
}

// Leaving full screen resets a Direct3D 9 device for the window at the asked size, which keeps
// its textures; any other device is released whole and set up again by the renderer.
TEST_F(Application, LeavingFullScreenResetsADirect3D9DeviceForTheWindow)
{
    struct Case
    {
        const char* Label;
        int Version;
        std::vector<std::string> FirstCalls;    // as the device saw them after full screen
    };
    const Case cases[] = {
        {"Direct3D 9", 9, {"Release 1", "Init 1024x768 windowed reset"}},
        {"DirectDraw 7", 7, {"Release 0", "Release 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        auto* device = new oxel::test::CRecordingDX();  // the renderer keeps it and deletes it
        device->Version = c.Version;
        device->Install();
        Start("product=\"Sample\"", false);
        m_Application->GetRenderer()->SetSourceResolution(1024, 768);
        ASSERT_TRUE(m_Application->ChangeScreenMode(true, true, 1024, 768));
        device->ClearRecords();
        m_Application->ChangeScreenMode(false, true, 1024, 768);

        std::vector<std::string> calls;
        for (const auto& call : device->Calls)
        {
            if (calls.size() == c.FirstCalls.size())
                break;
            if (call.Name == "Release")
                calls.push_back("Release " + std::to_string(call.A));
            else if (call.Name == "Init")
                calls.push_back("Init " + std::to_string(call.A) + "x" + std::to_string(call.B) +
                                ((call.C & 2) ? " full screen" : " windowed") + ((call.C & 1) ? " reset" : ""));
        }
        EXPECT_EQ(c.FirstCalls, calls);
        m_Application.reset();
        m_Current.reset();
    }
}

TEST(ApplicationLog, DeinitRunsOnceAndSaysSo)
{
    oxel::test::CLogRecorder log;
    CTempDir folder;
    folder.Write("game.xml", GameXml("product=\"Sample\""));
    CCurrentDir current(folder.Path());
    CStandaloneApplication shell(false, false);
    {
        CApplication application;
        application.SetSystemIntegration(&shell);
        ASSERT_TRUE(application.Init());
        application.Deinit();
        application.Deinit();
    }
    ASSERT_TRUE(log.WaitFor(L"Shutdown complete"));
    EXPECT_TRUE(log.WaitFor(L"Init finished..."));
    ASSERT_TRUE(log.Sync());                   // a second record would be here now
    EXPECT_EQ(1u, log.Count(L"Shutting down..."));
}

}  // namespace

namespace {

using oxel::test::CChildProcess;

// The staged program on the bundled data, headless: it closes itself after the asked frames,
// and a second start meanwhile ends at once. It draws on the OpenGL device, whose driver leaks at
// exit, so the suite is named as the OpenGL suites are.
TEST(ApplicationRunGL, TheProgramRunsItsFramesAndRefusesASecondInstance)
{
    // The program is staged beside the test programs.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "brim";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    CTempDir reports;
    {
        CChildProcess alone(program, {}, reports.Path() / "alone.txt", {"OXEL_FRAMES=30"});
        EXPECT_EQ(0, alone.WaitForExit("the program that closes itself after 30 frames")) << alone.Output();
    }

    // The first runs until it is stopped: it holds its lock however slowly the second starts.
    CChildProcess first(program, {}, reports.Path() / "first.txt", {"OXEL_FRAMES=100000000"});
    const std::filesystem::path lock = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "BrimMutexOXEL.lock";
    // Taking the lock is part of starting, so it gets a child's limit, not the in-process one.
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return oxel::test::HoldsFileLock(first.Pid(), lock) || !first.IsRunning(); },
                                      oxel::test::ChildTimeoutMs))
        << "the first instance never took its lock:\n" << first.Output();
    ASSERT_TRUE(first.IsRunning()) << "the first instance ended early:\n" << first.Output();

    CChildProcess second(program, {}, reports.Path() / "second.txt", {"OXEL_FRAMES=100000000"});
    EXPECT_EQ(0, second.WaitForExit("the second instance, which should end at once")) << second.Output();
    EXPECT_TRUE(first.IsRunning()) << "the first instance ended early:\n" << first.Output();
}

// Without OpenGL the program draws on the DirectDraw device: switched off, or with a video driver
// that has none, it still reaches its first screen and ends as asked. The first screen waits for
// the resources, loaded beside the frames, so the test waits for the picture, not for a count of
// frames: on a loaded machine the loading outlasts any count a quick run would take.
TEST(ApplicationRun, TheProgramDrawsWithoutOpenGL)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "brim";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    CTempDir temp;
    const std::vector<std::vector<std::string>> settings = {{"SDL_VIDEODRIVER=offscreen", "OXEL_NO_GL=1"},
                                                            {"SDL_VIDEODRIVER=dummy"}};
    for (const std::vector<std::string>& setting : settings)
    {
        SCOPED_TRACE(setting.front());
        const std::filesystem::path screenshot = temp.Path() / "first.png";
        std::filesystem::remove(screenshot);
        std::vector<std::string> environment = setting;
        environment.push_back("OXEL_FRAMES=100000000");
        environment.push_back("OXEL_SCREENSHOT=" + screenshot.string());
        CChildProcess run(program, {}, temp.Path() / "output.txt", environment);
        // A first screen, not a black frame: the PNG of a full screen of one colour is far smaller.
        const auto shown = [&] {
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(screenshot, error);
            return !error && size > 20000u;
        };
        EXPECT_TRUE(oxel::test::WaitUntil([&] { return shown() || !run.IsRunning(); }, oxel::test::ChildTimeoutMs) &&
                    shown())
            << "no first screen was drawn:\n" << run.Output();
        run.Signal(SIGTERM);
        EXPECT_EQ(0, run.WaitForExit("the program asked to end by SIGTERM")) << run.Output();
    }
}

}  // namespace
