/*
 * Tests movies played through an ActiveX Flash control, the widget that shows them, and the site
 * and event sink handed to the control. A fake control writes each call it gets into the shared
 * record behind FakeFlash(). Tests reset that record just before the step they look at and then
 * compare the whole list, so a missing, extra or reordered call fails. One fixture runs without a
 * registered control, a derived one registers the fake and checks for leaks afterwards. The module
 * tests run themselves again in a child process, in a folder that holds a fake module.
 */
#include "framework/graphics/Flash.h"

#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/FlashWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/sound/AudioManager.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecordingWidget.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/flash/FakeFlash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace oxel;
using graphics::CFlash;
using test::FakeFlash;

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::wstring>;

// The calls to the control since the last reset, without the ones named.
Calls ControlCalls(const std::vector<std::wstring>& _without = {})
{
    // Order and repeats are kept, because the tests compare the result with a complete list.
    Calls calls;
    for (const std::wstring& call : FakeFlash().Calls)
        if (std::find(_without.begin(), _without.end(), call) == _without.end())
            calls.push_back(call);
    return calls;
}

// Provides an application with an audio manager and one sound type, "jingle", but no registered
// control. Tests that need a control use FlashWithControl.
class FlashTest : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, then the manager, since the lines below work on Application.
        CResourceFixture::SetUp();
        MakeManager();
        Application->SetAudioManager(
            std::make_unique<sound::CAudioManager>(Application->GetTimeManager().AttachTimer(L"", nullptr)));
        ASSERT_TRUE(test::WriteTone((Folder.Path() / "jingle.ogg").string(), test::SoundOgg, 22050, 1, 22050));
        ASSERT_TRUE(Application->GetAudioManager()->AddSoundType(L"jingle", L"", L"jingle.ogg", -1, false));
        Application->GetAudioManager()->SetSpeed(L"jingle", 1.0f);
        // Last, so that nothing recorded during the set-up reaches a test's list.
        test::ResetFakeFlash();
    }

    // The sounds the movies left with the audio manager, as "1 playing" or "1 paused" ("none"
    // without any): the one place that knows how to read the audio manager. Its updates let
    // stopped sounds go.
    std::wstring AudioState()
    {
        // Both counts are always named once there is a sound, so a single playing one reads "1
        // playing, 0 paused".
        sound::CAudioManager* audio = Application->GetAudioManager();
        audio->Update();
        audio->Update();
        int playing = 0, paused = 0;
        // Sounds are found by trying the handles 1 to 999; a handle without a sound gives null and
        // is passed over.
        for (uint32_t handle = 1; handle < 1000; ++handle)
            if (const sound::CAudioManager::CSound* sound = audio->FindSound(handle))
                ++(sound->IsPaused() ? paused : playing);
        if (playing + paused == 0)
            return L"none";
        return std::to_wstring(playing) + L" playing, " + std::to_wstring(paused) + L" paused";
    }
};

// Without a control: nothing can play, and nothing fails loudly.
TEST_F(FlashTest, WithoutAControlNothingLoadsOrPlays)
{
    CFlash movie(L"intro.swf", 64, 32, L"jingle");
    // The constructor has already tried the same file. The explicit call is there because only it
    // returns a result.
    EXPECT_FALSE(movie.LoadMovie(L"intro.swf", 64, 32, L"jingle"));
    EXPECT_EQ(nullptr, movie.GetTexture(true));
    EXPECT_EQ(-1, movie.GetTotalFrames());
    EXPECT_EQ(-1, movie.GetCurrentFrame());
    // Each control method has to accept a movie without a control. The state must still be stopped
    // afterwards, even though Play and Resume were called.
    movie.Play();
    movie.Pause();
    movie.Resume();
    movie.Update();
    movie.Stop();
    CFlash::PauseAll(true);
    EXPECT_EQ(CFlash::StateStopped, movie.GetState());
    EXPECT_EQ(0, CFlash::GetFlashVersion());
    EXPECT_EQ(L"none", AudioState());
    // Not even a "CoCreateInstance" entry may be present.
    EXPECT_TRUE(FakeFlash().Calls.empty());
}

TEST_F(FlashTest, WithoutAControlTheWidgetIsSizedAndDrawsOnlyItsChildren)
{
    gui::RegisterStandardWidgets();
    boost::intrusive_ptr<gui::CFlashWidget> widget(
        new gui::CFlashWidget(L"intro.swf", 64, 32, L"", L"movie", 0, 0));
    // The size comes from the constructor's arguments, so a layout keeps its shape even though no
    // movie was loaded.
    EXPECT_EQ(misc::Vector<float>(64, 32), widget->GetSize());
    auto log = std::make_shared<test::CRecordingWidget::Log>();
    widget->AddWidget(boost::intrusive_ptr<gui::CWidget>(new test::CRecordingWidget("child", log)));

    graphics::CRenderer* renderer = Application->GetRenderer();
    ASSERT_TRUE(renderer->BeginScene());
    // Cleared after BeginScene, so that the records hold only what the widget itself draws.
    Device->ClearRecords();
    widget->Draw(renderer);
    renderer->EndScene();
    EXPECT_EQ((test::CRecordingWidget::Log{"child draw"}), *log);
    // The child only writes to its log, so a draw recorded here would have to be the widget's own.
    EXPECT_TRUE(Device->Draws.empty());
}

// Registers the fake control for the length of a test. Registration follows the base set-up and is
// withdrawn before the base tear-down.
class FlashWithControl : public FlashTest
{
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        test::RegisterFakeFlashClass(true);
    }
    void TearDown() override
    {
        test::RegisterFakeFlashClass(false);
        FlashTest::TearDown();
        // gtest calls TearDown after the test body has returned, so movies that were locals are
        // already destroyed. Anything left in these counters is a control or an event connection
        // that was not given back.
        EXPECT_EQ(0, FakeFlash().ControlsAlive);
        EXPECT_EQ(0, FakeFlash().SinksAdvised);
    }
};

TEST_F(FlashWithControl, SetsTheControlUpAndTakesItDownInOrder)
{
    {
        // An empty path sets up the control without loading: the expected list has no put_Movie
        // and no Play.
        CFlash movie(L"", 0, 0, L"");
        EXPECT_EQ((Calls{L"CoCreateInstance", L"SetClientSite", L"put_WMode Transparent", L"put_ScaleMode 2",
                         L"DoVerb -5 site 0", L"FindConnectionPoint events", L"Advise events"}),
                  ControlCalls());
        EXPECT_EQ(CFlash::StateStopped, movie.GetState());
        EXPECT_EQ(24, movie.GetTotalFrames());
        EXPECT_EQ(3, movie.GetCurrentFrame());
        // Emptied while the movie is still alive, so the list checked after the block holds only
        // the destructor's calls.
        test::ResetFakeFlash();
    }
    // Events are disconnected before the control is closed, and the control goes away last.
    EXPECT_EQ((Calls{L"Unadvise 42", L"Close 1", L"Destroyed"}), ControlCalls());
    // Asked with no movie alive. The test without a control expects 0 here.
    EXPECT_EQ(10, CFlash::GetFlashVersion());
}

TEST_F(FlashWithControl, LoadingJoinsARelativePathToTheCurrentFolderAndPlays)
{
    CFlash movie(L"movies\\intro.swf", 64, 32, L"jingle");
    // The set-up calls are filtered out, as the test before this one checks them. What remains
    // shows that loading also starts the movie and then gives it its rectangle.
    EXPECT_EQ((Calls{L"put_Movie " + Full(L"movies\\intro.swf"), L"Play", L"SetObjectRects 0 0 64 32 clip"}),
              ControlCalls({L"CoCreateInstance", L"SetClientSite", L"put_WMode Transparent", L"put_ScaleMode 2",
                            L"DoVerb -5 site 0", L"FindConnectionPoint events", L"Advise events"}));
    EXPECT_EQ(L"1 playing, 0 paused", AudioState());
    EXPECT_EQ(CFlash::StatePlaying, movie.GetState());
    EXPECT_EQ(misc::Vector<int>(64, 32), movie.GetSize());
    const graphics::CTexture* texture = movie.GetTexture(false);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(64u, texture->GetSurface(0)->GetWidth());
    EXPECT_EQ(32u, texture->GetSurface(0)->GetHeight());

    // A new load stops the movie first; an absolute path is taken as it is. The old picture's
    // surface goes with its record, which a re-created device would otherwise make again.
    const uint32_t records = Application->GetResourceManager()->GetPoolFigures().Records;
    test::ResetFakeFlash();
    EXPECT_TRUE(movie.LoadMovie(L"\\elsewhere\\outro.swf", 16, 16, L""));
    EXPECT_EQ(records, Application->GetResourceManager()->GetPoolFigures().Records);
    // The old movie is rewound and stopped before the new path is set. The leading backslash is
    // enough for the path to go through without the current folder.
    EXPECT_EQ((Calls{L"GotoFrame 0", L"StopPlay", L"put_Movie \\elsewhere\\outro.swf", L"Play",
                     L"SetObjectRects 0 0 16 16 clip"}),
              ControlCalls());
    EXPECT_EQ(L"none", AudioState()) << "the old sound stops; the new movie has none";
}

TEST_F(FlashWithControl, RefusesPathsThatDoNotFitAndKeepsTheOldMovieOnAFailedLoad)
{
    CFlash movie(L"intro.swf", 64, 32, L"");
    const graphics::CTexture* texture = movie.GetTexture(false);
    ASSERT_NE(nullptr, texture);
    test::ResetFakeFlash();

    // 300 characters are more than the 260 of Windows' MAX_PATH. This path and the empty one are
    // refused before the control is touched, so the list stays empty and the old movie plays on.
    EXPECT_FALSE(movie.LoadMovie(std::wstring(300, L'a'), 8, 8, L""));
    EXPECT_FALSE(movie.LoadMovie(L"", 8, 8, L""));
    EXPECT_EQ(Calls(), ControlCalls());
    EXPECT_EQ(CFlash::StatePlaying, movie.GetState());

    // This failure comes from the control itself, after the old movie was stopped. The state
    // therefore changes to stopped, while texture and size stay those of the first load, 64 by 32
    // and not 8 by 8.
    FakeFlash().MovieResult = E_FAIL;
    EXPECT_FALSE(movie.LoadMovie(L"broken.swf", 8, 8, L""));
    EXPECT_EQ(CFlash::StateStopped, movie.GetState());
    EXPECT_EQ(texture, movie.GetTexture(false));
    EXPECT_EQ(misc::Vector<int>(64, 32), movie.GetSize());
}

TEST_F(FlashWithControl, PausesNestAndAStoppedMovieStaysStopped)
{
    CFlash movie(L"intro.swf", 8, 8, L"jingle");
    EXPECT_EQ(L"1 playing, 0 paused", AudioState());
    test::ResetFakeFlash();
    // Two pauses need two resumes. Only the first pause and the last resume reach the control,
    // hence the single StopPlay and the single Play expected below.
    movie.Pause();
    movie.Pause();
    EXPECT_EQ(CFlash::StatePaused, movie.GetState());
    movie.Resume();
    EXPECT_EQ(CFlash::StatePaused, movie.GetState());
    movie.Resume();
    EXPECT_EQ(CFlash::StatePlaying, movie.GetState());
    EXPECT_EQ((Calls{L"StopPlay", L"Play"}), ControlCalls());
    EXPECT_EQ(L"1 playing, 0 paused", AudioState());

    movie.Stop();
    // Pausing and resuming all movies must not bring a stopped one back to life.
    CFlash::PauseAll(true);
    CFlash::PauseAll(false);
    EXPECT_EQ(CFlash::StateStopped, movie.GetState());
    movie.Resume();                                 // more resumes than pauses change nothing
    movie.Pause();
    EXPECT_EQ(CFlash::StateStopped, movie.GetState());
}

TEST_F(FlashWithControl, AnEndedMovieRewindsAndStopsItsSoundAtTheNextUpdate)
{
    CFlash movie(L"intro.swf", 8, 8, L"jingle");
    // With the control not at its end, an update changes nothing. This is the baseline for the
    // second update.
    movie.Update();
    EXPECT_EQ(CFlash::StatePlaying, movie.GetState());
    EXPECT_EQ(L"1 playing, 0 paused", AudioState());
    test::ResetFakeFlash();
    // Setting the flag alone has no effect on the movie; it takes the next Update to notice it and
    // to rewind, stop and silence the movie.
    FakeFlash().Ended = true;
    movie.Update();
    EXPECT_EQ(CFlash::StateStopped, movie.GetState());
    EXPECT_EQ((Calls{L"GotoFrame 0", L"StopPlay"}), ControlCalls());
    EXPECT_EQ(L"none", AudioState());
}

TEST_F(FlashWithControl, DestroyingAPlayingMovieStopsItsSound)
{
    {
        CFlash movie(L"intro.swf", 8, 8, L"jingle");
        EXPECT_EQ(L"1 playing, 0 paused", AudioState());
    }
    EXPECT_EQ(L"none", AudioState());
    {
        // Here the sound is already gone before the destructor runs, and destroying the stopped
        // movie must leave it that way.
        CFlash movie(L"intro.swf", 8, 8, L"jingle");
        movie.Stop();
        EXPECT_EQ(L"none", AudioState());
    }
    EXPECT_EQ(L"none", AudioState());
}

TEST_F(FlashWithControl, DrawsIntoTheTextureThroughTheDevicesContext)
{
    CFlash movie(L"intro.swf", 8, 8, L"");
    graphics::CSurface* surface = movie.GetTexture(false)->GetSurface(0);
    // Turned into an integer because the fake device records call arguments as numbers.
    const auto device_texture = reinterpret_cast<uintptr_t>(surface->GetDeviceTexture());
    ASSERT_NE(0u, device_texture);

    struct Case
    {
        const char* Name;
        int Version;
        HRESULT DCResult;
        std::vector<std::string> DeviceCalls;
        int Draws;
    };
    // Version 9 reaches the context through the texture's surface level, which must be released
    // even if GetDC fails. Version 7 asks the texture directly. ReleaseDC is expected only where
    // GetDC succeeded, and without a context the control is not asked to draw.
    const Case cases[] = {
        {"version 9, no context", 9, -1, {"GetSurfaceLevel", "GetDC", "ReleaseSurface"}, 0},
        {"version 9", 9, 0, {"GetSurfaceLevel", "GetDC", "ReleaseDC", "ReleaseSurface"}, 1},
        {"version 7, no context", 7, -1, {"GetDC"}, 0},
        {"version 7", 7, 0, {"GetDC", "ReleaseDC"}, 1},
    };
    for (const Case& c : cases)
    {
        Device->Version = c.Version;
        Device->DCResult = c.DCResult;
        Device->ClearRecords();
        test::ResetFakeFlash();
        // Both calls return the same texture, yet the control draws at most once, so only one of
        // them repaints the picture.
        EXPECT_EQ(movie.GetTexture(false), movie.GetTexture(true)) << c.Name;
        std::vector<std::string> names;
        // Keeps just the four calls that the table describes; others the device may record are of
        // no interest here.
        for (const auto& call : Device->Calls)
            if (call.Name == "GetSurfaceLevel" || call.Name == "GetDC" || call.Name == "ReleaseDC" ||
                call.Name == "ReleaseSurface")
                names.push_back(call.Name);
        EXPECT_EQ(c.DeviceCalls, names) << c.Name;
        EXPECT_EQ(c.Draws, FakeFlash().Draws) << c.Name;
        if (c.Version == 7)
        {
            // The first argument shows that the context was requested for the movie's own texture.
            EXPECT_EQ(device_texture, Device->CallsNamed("GetDC").at(0).A) << c.Name;
        }
        else
        {
            EXPECT_EQ(0u, Device->CallsNamed("ReleaseSurface").at(0).A) << c.Name;   // level 0
        }
        if (c.Draws)
        {
            EXPECT_EQ((Calls{L"Draw 1 1 dc"}), ControlCalls()) << c.Name;
        }
    }
    // The movie is destroyed after this point, so its clean-up meets the device as version 9
    // again.
    Device->DCResult = -1;
    Device->Version = 9;
}

TEST_F(FlashWithControl, PauseAllReachesEveryLiveMovie)
{
    CFlash first(L"intro.swf", 8, 8, L"");
    CFlash second(L"intro.swf", 8, 8, L"");
    // One movie plays and one is stopped, so the test shows both that PauseAll finds movies it was
    // not given and that it leaves a stopped one alone in both directions.
    second.Stop();
    CFlash::PauseAll(true);
    EXPECT_EQ(CFlash::StatePaused, first.GetState());
    EXPECT_EQ(CFlash::StateStopped, second.GetState());
    CFlash::PauseAll(false);
    EXPECT_EQ(CFlash::StatePlaying, first.GetState());
    EXPECT_EQ(CFlash::StateStopped, second.GetState());
}

TEST_F(FlashWithControl, TheWidgetStretchesTheMovieOverItsChildren)
{
    // Starts without a movie and with no size; the file follows through LoadMovie.
    boost::intrusive_ptr<gui::CFlashWidget> widget(new gui::CFlashWidget(L"", 0, 0, L"", L"movie", 0, 0));
    EXPECT_EQ(misc::Vector<float>(0, 0), widget->GetSize());
    widget->LoadMovie(L"intro.swf", 64, 32, L"jingle");
    // Twice the movie's width and three times its height, so a quad drawn at the movie's own 64 by
    // 32 would fail the checks below.
    widget->SetSize(128, 96);
    auto log = std::make_shared<test::CRecordingWidget::Log>();
    widget->AddWidget(boost::intrusive_ptr<gui::CWidget>(new test::CRecordingWidget("child", log)));

    graphics::CRenderer* renderer = Application->GetRenderer();
    renderer->SetSourceResolution(1024, 768);
    // Lets the device hand out a context, without which the control would not be asked to draw.
    Device->DCResult = 0;
    ASSERT_TRUE(renderer->BeginScene());
    Device->ClearRecords();
    test::ResetFakeFlash();
    widget->Draw(renderer);
    renderer->EndScene();
    EXPECT_EQ((test::CRecordingWidget::Log{"child draw"}), *log);
    EXPECT_EQ(1, FakeFlash().Draws);
    ASSERT_FALSE(Device->Draws.empty());
    // The child only logs, so the last recorded draw is taken to be the movie's quad.
    const auto& quad = Device->Draws.back().Vertices;
    ASSERT_FALSE(quad.empty());
    // The extremes are gathered over all vertices, which keeps the check independent of their
    // order and of how the quad is split into triangles.
    float left = quad[0].X, right = quad[0].X, top = quad[0].Y, bottom = quad[0].Y;
    for (const auto& vertex : quad)
    {
        left = std::min(left, vertex.X);
        right = std::max(right, vertex.X);
        top = std::min(top, vertex.Y);
        bottom = std::max(bottom, vertex.Y);
        // Opaque white leaves the movie's colours and opacity as they are.
        EXPECT_EQ(0xFFFFFFFFu, vertex.Diffuse);
    }
    EXPECT_FLOAT_EQ(128.0f, right - left);
    EXPECT_FLOAT_EQ(96.0f, bottom - top);
    Device->DCResult = -1;

    // The widget stops an ended movie and its sound.
    EXPECT_EQ(L"1 playing, 0 paused", AudioState());
    // The widget's own Update has to reach the movie; nothing here calls Update on the movie
    // itself.
    FakeFlash().Ended = true;
    widget->Update();
    EXPECT_EQ(CFlash::StateStopped, widget->GetFlash().GetState());
    EXPECT_EQ(L"none", AudioState());
}

// Loads a small layout and looks the widget up by its id, which shows that the element name
// "flash_widget" is known once the standard widgets are registered.
TEST(FlashWidget, ALayoutMakesFlashWidgets)
{
    gui::RegisterStandardWidgets();
    test::CTempDir folder;
    const auto path = folder.Write("gui.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<window><vbox width=\"200\" height=\"100\">"
                                              "<flash_widget id=\"movie\" height=\"40\"/></vbox></window>");
    core::CSettings settings;
    ASSERT_TRUE(settings.LoadXml(path.wstring()));
    boost::intrusive_ptr<gui::CBaseWindow> window(new gui::CBaseWindow(L""));
    window->Load(*settings.GetChildren().back(), core::CSettingsGroup::GetEmptyGroup());
    window->UpdateLayout();
    const auto widget = window->GetWidget(L"movie", true);
    ASSERT_TRUE(widget);
    // The lookup returns a general widget pointer, so the cast is what proves the type.
    EXPECT_NE(nullptr, dynamic_cast<gui::CFlashWidget*>(widget.get()));
}

TEST(ControlSite, AnswersTheControlWithoutGivingItAWindowOrInput)
{
    graphics::CControlSite* site = new graphics::CControlSite(nullptr);
    // The test holds one reference of its own, which the last line gives back.
    site->AddRef();
    // The site inherits from several interfaces, and converting to one of these bases can change
    // the address. The expected values are therefore the converted pointers, not site itself.
    IOleInPlaceSiteWindowless* windowless = site;
    IOleClientSite* client = site;

    struct Query
    {
        const char* Name;
        IID Id;
        void* Expected;
    };
    const Query queries[] = {
        {"IUnknown", IID_IUnknown, windowless},
        {"IOleWindow", IID_IOleWindow, windowless},
        {"IOleInPlaceSite", IID_IOleInPlaceSite, windowless},
        {"IOleInPlaceSiteEx", IID_IOleInPlaceSiteEx, windowless},
        {"IOleInPlaceSiteWindowless", IID_IOleInPlaceSiteWindowless, windowless},
        {"events", DIID__IShockwaveFlashEvents, windowless},
        {"IOleClientSite", IID_IOleClientSite, client},
    };
    for (const Query& q : queries)
    {
        void* object = nullptr;
        EXPECT_EQ(S_OK, client->QueryInterface(q.Id, &object)) << q.Name;
        EXPECT_EQ(q.Expected, object) << q.Name;
        // A successful QueryInterface adds a reference, which is returned here so that the final
        // count comes out at 0.
        if (object)
            site->Release();
    }
    // Starts as a pointer that is not null, so the check below can see that a refused query clears
    // it.
    void* none = &none;
    EXPECT_EQ(E_NOTIMPL, site->QueryInterface(IID_IDispatch, &none));
    EXPECT_EQ(nullptr, none);

    HWND window = nullptr;
    RECT rect{};
    HDC dc = nullptr;
    // These three point at the rectangle merely to be non-null. The test does not dereference
    // them; it checks afterwards that the site has set them to null.
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(&rect);
    IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(&rect);
    IMoniker* moniker = reinterpret_cast<IMoniker*>(&rect);
    LRESULT result = 0;
    struct Answer
    {
        const char* Name;
        HRESULT Got;
        HRESULT Expected;
    };
    // A braced list is evaluated from left to right, so all calls are made in the order shown
    // before the first answer is compared. Window, input capture and device context are refused,
    // while windowless activation is accepted.
    const Answer answers[] = {
        {"GetWindow", site->GetWindow(&window), E_FAIL},
        {"CanInPlaceActivate", site->CanInPlaceActivate(), S_OK},
        {"GetWindowContext", site->GetWindowContext(&frame, &document, &rect, &rect, nullptr), S_OK},
        {"RequestUIActivate", site->RequestUIActivate(), S_FALSE},
        {"CanWindowlessActivate", site->CanWindowlessActivate(), S_OK},
        {"GetCapture", site->GetCapture(), S_FALSE},
        {"SetCapture", site->SetCapture(TRUE), S_FALSE},
        {"GetFocus", site->GetFocus(), S_OK},
        {"GetDC", site->GetDC(&rect, 0, &dc), E_INVALIDARG},
        {"ReleaseDC", site->ReleaseDC(dc), E_INVALIDARG},
        {"InvalidateRect", site->InvalidateRect(&rect, TRUE), S_OK},
        {"AdjustRect", site->AdjustRect(&rect), S_OK},
        {"AdjustRect without a rectangle", site->AdjustRect(nullptr), E_INVALIDARG},
        {"OnDefWindowMessage", site->OnDefWindowMessage(0, 0, 0, &result), S_FALSE},
        {"SaveObject", client->SaveObject(), S_OK},
        {"GetMoniker", client->GetMoniker(0, 0, &moniker), E_NOTIMPL},
        {"GetContainer", client->GetContainer(nullptr), E_NOINTERFACE},
        {"ShowObject", client->ShowObject(), E_NOTIMPL},
        {"OnShowWindow", client->OnShowWindow(TRUE), E_NOTIMPL},
        {"RequestNewObjectLayout", client->RequestNewObjectLayout(), E_NOTIMPL},
    };
    for (const Answer& a : answers)
        EXPECT_EQ(a.Expected, a.Got) << a.Name;
    EXPECT_EQ(nullptr, frame);
    EXPECT_EQ(nullptr, document);
    EXPECT_EQ(nullptr, moniker);
    // Release returns the remaining count; 0 means that the queries and the other calls left no
    // reference behind.
    EXPECT_EQ(0u, site->Release());
}

TEST(FlashSink, AcceptsTheControlsEventsAndIgnoresThem)
{
    graphics::CFlashSink* sink = new graphics::CFlashSink(nullptr);
    sink->AddRef();
    void* object = nullptr;
    // Unlike the site, the sink answers with one and the same address for all of its interfaces.
    for (const IID& id : {IID_IUnknown, IID_IDispatch, DIID__IShockwaveFlashEvents})
    {
        EXPECT_EQ(S_OK, sink->QueryInterface(id, &object));
        EXPECT_EQ(sink, object);
        sink->Release();
    }
    EXPECT_EQ(E_NOTIMPL, sink->QueryInterface(IID_IOleObject, &object));
    UINT count = 0;
    EXPECT_EQ(E_NOTIMPL, sink->GetTypeInfoCount(&count));

    wchar_t command[] = L"quit";
    wchar_t argument[] = L"now";
    // COM passes arguments in reverse order, so the command, which comes first in the call, stands
    // last in the array.
    VARIANT arguments[2] = {{VT_BSTR, argument}, {VT_BSTR, command}};
    DISPPARAMS two{arguments, nullptr, 2, 0};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    struct Case
    {
        DISPID Id;
        DISPPARAMS* Parameters;
        HRESULT Expected;
    };
    // Event 150 has to be accepted with two arguments and also with none. Only 151, which the sink
    // does not know, yields an error.
    const Case cases[] = {
        {-609, &none, S_OK}, {1958, &none, S_OK}, {150, &two, S_OK}, {150, &none, S_OK}, {151, &none, DISP_E_MEMBERNOTFOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, sink->Invoke(c.Id, IID_IUnknown, 0, 0, c.Parameters, nullptr, nullptr, nullptr)) << c.Id;
    EXPECT_EQ(0u, sink->Release());
}

// The module tests run in a copy of the program's folder holding one of the fake "flash"
// modules; there the copy's test sees OXEL_TEST_FLASH_MODULE set to the module's variant.
bool InCopyWith(const char* _variant)
{
    // An ordinary run has no such variable, so the null check comes before the comparison and the
    // answer is false.
    const char* variant = std::getenv("OXEL_TEST_FLASH_MODULE");
    return variant && std::strcmp(variant, _variant) == 0;
}

void RunInCopyWith(const std::string& _variant, const std::string& _test)
{
    // Declared before the child process, so the folder is destroyed after it.
    test::CTempDir copy;
    const fs::path program = fs::current_path();    // tests run in the program's folder
    // The program and its library are copied together, so the child starts from the new folder and
    // looks for the module there.
    for (const char* name : {"oxel_tests", "libplatform.so"})
        fs::copy_file(program / name, copy.Path() / name);
    fs::copy_file(fs::path(OXEL_FAKE_FLASH_DIR) / _variant / "flash.so", copy.Path() / "flash.so");
    test::CChildProcess run(copy.Path() / "oxel_tests", {"--gtest_filter=" + _test}, copy.Path() / "output.txt",
                            {"OXEL_TEST_FLASH_MODULE=" + _variant});
    EXPECT_EQ(0, run.WaitForExit("the copy's run of " + _test)) << "the copy's run failed:\n" << run.Output();
    // gtest also exits with 0 when a filter matches no test. Asking for one passed test catches a
    // name that no longer fits.
    EXPECT_NE(std::string::npos, run.Output().find("[  PASSED  ] 1 test")) << run.Output();
}

TEST(FlashModule, AModuleBesideTheProgramComesFirstAndIsFreedWithTheLastMovie)
{
    // The body serves two processes: the first run only starts the copy and returns, and the copy,
    // which sees the variable, goes on below. The string must be kept equal to the test's name.
    if (!InCopyWith("factory"))
        return RunInCopyWith("factory", "FlashModule.AModuleBesideTheProgramComesFirstAndIsFreedWithTheLastMovie");
    // A control is registered as well, so that the absence of CoCreateInstance below shows the
    // module was preferred.
    test::RegisterFakeFlashClass(true);
    EXPECT_EQ(0, FakeFlash().ModuleLoads);
    {
        CFlash first(L"", 0, 0, L"");
        CFlash second(L"", 0, 0, L"");
        // The second movie shares the loaded module but asks it for a factory and an instance of
        // its own, hence one load and two of each call.
        EXPECT_EQ(1, FakeFlash().ModuleLoads);
        EXPECT_EQ(2, std::count(FakeFlash().Calls.begin(), FakeFlash().Calls.end(), L"DllGetClassObject"));
        EXPECT_EQ(2, std::count(FakeFlash().Calls.begin(), FakeFlash().Calls.end(), L"CreateInstance"));
        EXPECT_EQ(0, std::count(FakeFlash().Calls.begin(), FakeFlash().Calls.end(), L"CoCreateInstance"));
        EXPECT_TRUE(first.LoadMovie(L"intro.swf", 8, 8, L""));
    }
    // Leaving the block destroyed both movies, and only one unload may follow.
    EXPECT_EQ(1, FakeFlash().ModuleUnloads);
    EXPECT_EQ(0, FakeFlash().ControlsAlive);
    {
        CFlash again(L"intro.swf", 8, 8, L"");
        // A movie made after the unload loads the module afresh, so loads and unloads both end at
        // 2.
        EXPECT_EQ(2, FakeFlash().ModuleLoads);
        EXPECT_EQ(CFlash::StatePlaying, again.GetState());
    }
    EXPECT_EQ(2, FakeFlash().ModuleUnloads);
    test::RegisterFakeFlashClass(false);
}

TEST(FlashModule, AModuleWithoutAFactoryGivesNoControlEvenWhenOneIsRegistered)
{
    if (!InCopyWith("no_factory"))
        return RunInCopyWith("no_factory",
                             "FlashModule.AModuleWithoutAFactoryGivesNoControlEvenWhenOneIsRegistered");
    test::RegisterFakeFlashClass(true);
    {
        CFlash movie(L"intro.swf", 8, 8, L"");
        // The module is loaded even though it turns out to have no factory, and it has to be
        // unloaded again at the end.
        EXPECT_EQ(1, FakeFlash().ModuleLoads);
        EXPECT_FALSE(movie.LoadMovie(L"intro.swf", 8, 8, L""));
        EXPECT_EQ(-1, movie.GetTotalFrames());
        EXPECT_EQ(nullptr, movie.GetTexture(true));
    }
    EXPECT_EQ(1, FakeFlash().ModuleUnloads);
    // An empty record shows that there was no fallback to the registered control.
    EXPECT_TRUE(FakeFlash().Calls.empty());
    test::RegisterFakeFlashClass(false);
}

}  // namespace
