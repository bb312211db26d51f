// The loading window on a counter of its own: when loading starts, what the bar shows, and the
// final steps once loading has finished.
#include "game/shell/LoadWindow.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/gui/ClipWidget.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipObject.h"
#include "scene/Quest.h"
#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using oxel::core::CApplication;

// A loading window whose counter, loading state and final steps are the test's.
class CTestLoadWindow : public brim::CLoadWindow
{
public:
    uint32_t Added = 0;
    uint32_t State = CApplication::LoadingIdle;
    int Starts = 0;
    int Resets = 0;
    std::vector<std::string> Steps;

    using CLoadWindow::GetProgressLength;
    using CLoadWindow::GetProgressWidget;
    using CLoadWindow::GetTotal;
    using CLoadWindow::IsStarted;

protected:
    uint32_t GetAddedCount() const override { return Added; }
    void ResetAddedCount() override
    {
        Added = 0;
        ++Resets;
    }
    uint32_t GetLoadingState() const override { return State; }
    void StartLoading() override
    {
        ++Starts;
        State = CApplication::LoadingRunning;
    }
    void RunFinalStep(FinalSteps _step) override
    {
        const char* names[] = {"effects settings", "quest", "game structure", "track options", "system menu",
                               "background", "Run"};
        Steps.push_back(names[_step]);
    }

public:
    // The window's own step, as the game runs it.
    void RunOwnQuestStep() { CLoadWindow::RunFinalStep(FinalStepQuest); }
};

class LoadWindow : public oxel::test::CClipFixture
{
protected:
    void SetUp() override
    {
        CClipFixture::SetUp();
        // Five descriptions: a whole "image" counts once, whatever it holds.
        Folder.Write("described.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<Described><group><image/><image/><font/></group><sound/>"
                                      "<image><image/></image><other/></Described>");
        ASSERT_TRUE(Application->GetSettings().LoadXml((Folder.Path() / "described.xml").wstring()));
        WriteXml("clips/bar.xml", "<Clip id=\"bar\" x=\"0\" y=\"0\" w=\"100\" h=\"10\">"
                                  "<image id=\"fill\" i_id=\"logo\" vis=\"true\" at=\"0\"><kp t=\"0\"/>"
                                  "<kp t=\"1000\"/></image>"
                                  "<image id=\"spin\" i_id=\"logo\" vis=\"true\" at=\"1\"><kp t=\"0\"/>"
                                  "<kp t=\"4000\"/></image></Clip>");
        WriteXml("clips/looping.xml", "<Clip id=\"looping\" x=\"0\" y=\"0\" w=\"100\" h=\"10\">"
                                      "<image id=\"spin\" i_id=\"logo\" vis=\"true\" at=\"1\"><kp t=\"0\"/>"
                                      "<kp t=\"4000\"/></image></Clip>");
        LoadLibrary();
        Folder.Write("window.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<Gui><window id=\"loading\" width=\"1024\" height=\"768\"/></Gui>");
        ASSERT_TRUE(WindowElement.LoadXml((Folder.Path() / "window.xml").wstring()));
    }

    // Loads the window from its element, as the game does.
    void LoadElement(CTestLoadWindow& _window)
    {
        _window.Load(WindowElement.GetChildByAttribute(L"window", L"id", L"loading", true), WindowElement);
    }

    // Adds a clip widget of that id playing the clip.
    oxel::gui::CClipWidget* AddClip(CTestLoadWindow& _window, const wchar_t* _id, const char* _clip)
    {
        boost::intrusive_ptr<oxel::gui::CClipWidget> widget(new oxel::gui::CClipWidget(_id, 0, 0));
        widget->GetClip().Load(_clip);
        _window.AddWidget(widget);
        return widget.get();
    }

    // The time the bar's play-once object stands at.
    static uint32_t BarTime(const oxel::gui::CClipWidget& _bar)
    {
        return _bar.GetClip().FindObject("fill")->GetTime();
    }

    // Counted in the application's settings before the test added its own.
    int32_t Counted() const { return brim::CLoadWindow::CountResources(Application->GetSettings(), 0); }

    oxel::core::CSettings WindowElement;
};

TEST_F(LoadWindow, CountsEveryDescriptionOnceWithoutLookingIntoIt)
{
    oxel::core::CSettings settings;
    ASSERT_TRUE(settings.LoadXml((Folder.Path() / "described.xml").wstring()));
    EXPECT_EQ(5, brim::CLoadWindow::CountResources(settings, 0));
    EXPECT_EQ(7, brim::CLoadWindow::CountResources(settings, 2));
}

// A branding without splash images is done in its first update: loading starts as soon as the
// window sees that, and the window's content shows with it.
TEST_F(LoadWindow, WithoutASplashLoadingStartsOnceTheBrandingHasHadItsUpdate)
{
    boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());
    LoadElement(*window);
    window->DoUpdate();                         // the branding has not had its update yet
    EXPECT_FALSE(window->IsStarted());
    EXPECT_EQ(0u, window->GetColor().Alpha);
    window->Update();                           // now it has, and is done
    EXPECT_TRUE(window->IsStarted());
    EXPECT_EQ(255u, window->GetColor().Alpha);
    window->Update();
    EXPECT_EQ(1, window->Starts);
    EXPECT_EQ(1, window->Resets);
}

// The branding joins the window before the window has its size, and covers the loaded window all
// the same: a linked logo outside it could never be pressed.
TEST_F(LoadWindow, TheBrandingCoversTheWindowOnceTheWindowHasLoaded)
{
    boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());
    LoadElement(*window);
    const boost::intrusive_ptr<oxel::gui::CWidget> branding = window->GetWidget(L"branch", false);
    ASSERT_TRUE(branding);
    EXPECT_EQ(oxel::misc::Vector<float>(1024.0f, 768.0f), window->GetSize());
    EXPECT_EQ(window->GetSize(), branding->GetSize());
    EXPECT_EQ(oxel::misc::Vector<float>(0.0f, 0.0f), branding->GetOffset());
}

// Loading waits for the branding's end: meanwhile only the branding shows and nothing is
// counted; then the thread starts and the window's content and its progress show, and the game
// comes up once loading has finished.
TEST_F(LoadWindow, LoadingStartsWhenTheBrandingIsDoneAndTheGameComesUpWhenLoadingHasFinished)
{
    WritePng("art/splash.png", 200, 100);
    WriteXml("branch/branch.xml", "<Branding><Resources><image id=\"splash\" file=\"art/splash.png\"/></Resources>"
                                  "<Branch id=\"loading\"><Splash image=\"splash\" time=\"1000\" show_time=\"200\"/>"
                                  "</Branch></Branding>");
    boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());
    LoadElement(*window);
    oxel::gui::CClipWidget* bar = AddClip(*window, L"loading_progress", "bar");
    window->Added = 2;                          // the group the start-up loaded
    window->Update();
    for (int frame = 0; frame < 3; ++frame)
    {
        Advance(300.0);                         // up to 900 ms of the splash's 1000
        window->Update();
    }
    EXPECT_EQ(0, window->Starts) << "loading waits while the splash shows";
    EXPECT_EQ(0u, window->GetColor().Alpha);
    EXPECT_EQ(nullptr, window->GetProgressWidget());
    EXPECT_EQ(2u, window->Added) << "the counter is reset only when loading starts";
    Advance(100.0);
    // The splash goes in one update, the branding reports its end in the next.
    for (int frame = 0; frame < 3 && window->Starts == 0; ++frame)
        window->Update();
    ASSERT_EQ(1, window->Starts);
    EXPECT_EQ(255u, window->GetColor().Alpha);
    EXPECT_EQ(bar, window->GetProgressWidget());
    EXPECT_EQ(0u, window->Added);
    // The bar moves with the loading thread, and the game waits for its end.
    window->Added = 1;
    window->Update();
    EXPECT_EQ(uint32_t(1000 / window->GetTotal()), BarTime(*bar));
    EXPECT_TRUE(window->Steps.empty());
    window->State = CApplication::LoadingFinished;
    window->Update();
    EXPECT_EQ(7u, window->Steps.size());
    EXPECT_EQ("Run", window->Steps.back());
    EXPECT_EQ(1, window->Starts);
    EXPECT_EQ(1, window->Resets);
}

TEST_F(LoadWindow, TheBarShowsTheShareOfTheDescriptionsAddedSinceLoadingStarted)
{
    boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());
    oxel::gui::CClipWidget* bar = AddClip(*window, L"loading_progress", "bar");
    oxel::gui::CClipWidget* other = AddClip(*window, L"other", "looping");
    const int32_t counted = Counted();
    window->Added = 2;                          // added at start-up, before the loading thread
    window->Update();
    ASSERT_TRUE(window->IsStarted());
    EXPECT_EQ(counted - 2, window->GetTotal());
    EXPECT_EQ(0u, window->Added) << "the counter starts again from 0";
    EXPECT_EQ(bar, window->GetProgressWidget());
    EXPECT_EQ(1000.0f, window->GetProgressLength()) << "the longest play-once object";
    EXPECT_EQ(oxel::misc::anim::CClipObject::AnimationStatePlaying,
              other->GetClip().GetObjects()[0]->GetAnimationState())
        << "other clips restart and play";
    const int32_t total = window->GetTotal();
    ASSERT_GT(total, 3);
    for (uint32_t added : {0u, 1u, 2u, uint32_t(total - 1), uint32_t(total)})
    {
        SCOPED_TRACE(added);
        window->Added = added;
        window->Update();
        EXPECT_EQ(uint32_t(added * 1000 / total), BarTime(*bar));
    }
}

TEST_F(LoadWindow, NothingLeftToLoadShowsTheBarsEndAndAClipWithoutLengthItsStart)
{
    {
        boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());
        oxel::gui::CClipWidget* bar = AddClip(*window, L"loading_progress", "bar");
        window->Added = uint32_t(Counted());    // everything was added at start-up
        window->Update();
        EXPECT_EQ(0, window->GetTotal());
        EXPECT_EQ(1000u, BarTime(*bar));
    }
    {
        boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());
        oxel::gui::CClipWidget* looping = AddClip(*window, L"loading_progress", "looping");
        window->Added = 0;
        window->Update();
        window->Added = 3;
        window->Update();
        EXPECT_EQ(0.0f, window->GetProgressLength());
        EXPECT_EQ(0u, looping->GetClip().FindObject("spin")->GetTime());
    }
}

TEST_F(LoadWindow, TheFinalStepsRunOnceInOrderWhenLoadingHasFinishedAndNeverAfterAnAbort)
{
    const std::vector<std::string> order = {"effects settings", "quest",      "game structure", "track options",
                                            "system menu",      "background", "Run"};
    boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());  // no progress clip
    window->Update();
    window->Update();
    EXPECT_TRUE(window->Steps.empty()) << "still loading";
    EXPECT_EQ(nullptr, window->GetProgressWidget());
    window->State = CApplication::LoadingFinished;
    window->Update();
    EXPECT_EQ(order, window->Steps);
    window->Update();
    window->Update();
    EXPECT_EQ(order, window->Steps) << "once";

    boost::intrusive_ptr<CTestLoadWindow> aborted(new CTestLoadWindow());
    aborted->Update();
    aborted->State = CApplication::LoadingAbort;
    aborted->Update();
    aborted->Update();
    EXPECT_TRUE(aborted->Steps.empty());
}

// The quest's step reads the program's own "properties/quest.xml": the attic.
TEST_F(LoadWindow, TheQuestStepReadsTheQuestOfTheProgramFolder)
{
    zorn::CQuest::Instance().Clear();
    boost::intrusive_ptr<CTestLoadWindow> window(new CTestLoadWindow());
    window->RunOwnQuestStep();
    EXPECT_EQ(1u, zorn::CQuest::Instance().EnumLevels());
    EXPECT_NE(nullptr, zorn::CQuest::Instance().GetLevelById(L"attic"));
    zorn::CQuest::Instance().Clear();
}

}  // namespace
