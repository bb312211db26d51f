// The cursor: kinds asked for by widgets, system cursors, drawn cursor images and device cursor
// pictures, on the recording device, the software DirectDraw device and the real Direct3D 9 device.
#include "framework/gui/Cursor.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/misc/Assert.h"
#include "platform/ddraw7/DDraw7.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/WidgetFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace oxel::gui {
namespace {

using misc::Vector;

constexpr float VertexTolerance = 1.0f;                 // the half-pixel shift of the device

// Returns null when the system cursor is hidden, so a test can compare a hidden cursor with
// nullptr. The structure starts zeroed, so a failed query leaves the flags at 0 and also reads as
// hidden.
HCURSOR Showing()
{
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    GetCursorInfo(&info);
    return (info.flags & CURSOR_SHOWING) != 0 ? info.hCursor : nullptr;
}

// With a null instance LoadCursorW gives the shared system cursor, so the handle can be compared
// directly with the one from Showing() and must not be destroyed.
HCURSOR System(const wchar_t* _name)
{
    return LoadCursorW(nullptr, _name);
}

class Cursor : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // Drawn pictures 32 by 32 and device pictures of the pointer and the hand.
        MakeImages({{"gui_cursors_pointer", 32, 32},
                    {"gui_cursors_hand", 32, 32, 0xFFFF0000},
                    {"gui_cursors_acc_pointer_acc", 32, 32},
                    {"gui_cursors_acc_hand_acc", 32, 32}});
        ASSERT_NE(nullptr, System(IDC_ARROW));          // starts the video, which the cursor needs
    }

    // The one shared cursor, the same object that widgets ask for their kinds. What a test sets on
    // it is seen by the widgets and the other way round.
    static CCursor& Pointer() { return CCursor::Instance(); }

    // Only sets the loading state and loads nothing. The cursor takes notice at its next Update,
    // which may then replace the system cursor with a picture.
    void FinishLoading() { Application->SetLoadingState(core::CApplication::LoadingFinished); }
};

TEST_F(Cursor, AButtonAsksForTheHandAndAMoveOffItGivesThePointerBack)
{
    const auto button = Load(new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0),
                             R"(<button_widget button_template="b" x="100" y="100"/>)",
                             R"(<GUITemplates><button_template id="b" image="gui_cursors_hand"/></GUITemplates>)");
    // The button covers 8 by 32 pixels from 100, 100, so the move to 104, 110 lands on it and the
    // one to 300, 300 lands well outside.
    ASSERT_EQ(Vector<float>(8, 32), button->GetSize());
    Move(104, 110);
    EXPECT_EQ(CCursor::CursorHand, Pointer().GetCursor());
    EXPECT_EQ(System(IDC_HAND), Showing());
    EXPECT_EQ(Vector<int>(104, 110), Pointer().GetPosition());
    Move(300, 300);
    EXPECT_EQ(CCursor::CursorPointer, Pointer().GetCursor());
    EXPECT_EQ(System(IDC_ARROW), Showing());
}

TEST_F(Cursor, ShowsSystemCursorsUntilLoadingHasFinishedAndNoneHidesIt)
{
    // Version 7 makes the cursor draw its image itself, while version 9 hands a picture to the
    // device. GetImage is filled on the drawn path, which is why the version is set before the
    // first Update.
    Device->Version = 7;
    Pointer().EnableCustomCursors(true);
    Pointer().SetCursor(CCursor::CursorHand);
    Pointer().Update();
    EXPECT_EQ(System(IDC_HAND), Showing());
    EXPECT_EQ(nullptr, Pointer().GetImage());

    // Neither the kind nor the custom switch is touched here. Finishing the loading and one more
    // Update are enough to go from the system hand to the picture.
    FinishLoading();
    Pointer().Update();
    EXPECT_EQ(nullptr, Showing());                      // the picture replaces it
    ASSERT_NE(nullptr, Pointer().GetImage());
    EXPECT_EQ(Manager->GetTexture(L"gui_cursors_hand"), Pointer().GetImage()->GetTexture());

    // With custom cursors off, CursorNone must still hide the system cursor. Asking for the text
    // cursor afterwards proves that the hiding does not stick.
    Pointer().EnableCustomCursors(false);
    Pointer().SetCursor(CCursor::CursorNone);
    Pointer().Update();
    EXPECT_EQ(nullptr, Showing());
    Pointer().SetCursor(CCursor::CursorText);
    Pointer().Update();
    EXPECT_EQ(System(IDC_IBEAM), Showing());
}

TEST_F(Cursor, OnDirectDrawSevenDrawsTheImageAtTheMouseInTheVirtualScreen)
{
    core::CStandaloneApplication shell(false, false);
    ASSERT_TRUE(shell.Init());
    ASSERT_TRUE(shell.CreateOrResizeWindow(false, true, 1024, 768));
    // The application works with the shell's real window from here on. The shell is a local of
    // this test, so the pointer has to be taken back before the shell is released at the end.
    Application->SetSystemIntegration(&shell);
    graphics::CRenderer* renderer = Application->GetRenderer();
    // The window is 1024 by 768, so the scale is 1024 / 512 = 2 across and 768 / 384 = 2 down.
    renderer->SetSourceResolution(512, 384);            // two window pixels a virtual pixel
    ASSERT_EQ(Vector<float>(2.0f, 2.0f), renderer->GetScale());
    // The mouse is placed in client pixels of the window and converted, because SetCursorPos takes
    // screen coordinates. The expected centre below stays in client pixels.
    POINT mouse{300, 200};
    ClientToScreen(shell.GetWindow(), &mouse);
    ASSERT_TRUE(SetCursorPos(mouse.x, mouse.y));

    Device->Version = 7;
    FinishLoading();
    Pointer().EnableCustomCursors(true);
    Pointer().SetCursor(CCursor::CursorHand);
    Pointer().Update();
    // Whatever was recorded before is dropped, so the vertices measured below come from the
    // cursor's own drawing.
    Device->ClearRecords();
    ASSERT_TRUE(renderer->BeginScene());
    Pointer().Draw(renderer);
    renderer->EndScene();
    // The bounds start inside out, the low sides at the largest float and the high sides at its
    // negative, so the first vertex sets all four. For the mouse at 300, 200 they should end near
    // 268 to 332 across and 168 to 232 down.
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    for (const auto& draw : Device->Draws)
        for (const graphics::RenderVertex& vertex : draw.Vertices)
        {
            left = std::min(left, vertex.X);
            top = std::min(top, vertex.Y);
            right = std::max(right, vertex.X);
            bottom = std::max(bottom, vertex.Y);
        }
    ASSERT_FALSE(Device->Draws.empty());
    // 32 virtual pixels are 64 window pixels, centred on the mouse.
    EXPECT_NEAR(300.0f, (left + right) / 2.0f, VertexTolerance);
    EXPECT_NEAR(200.0f, (top + bottom) / 2.0f, VertexTolerance);
    EXPECT_NEAR(64.0f, right - left, VertexTolerance);

    // Direct3D 9 shows a device picture instead; nothing is drawn.
    Device->Version = 9;
    // The draws of the first half must go, or the check for an empty record would fail on them.
    Device->ClearRecords();
    ASSERT_TRUE(renderer->BeginScene());
    Pointer().Draw(renderer);
    renderer->EndScene();
    EXPECT_TRUE(Device->Draws.empty());
    // Detached first, so that the application does not keep a pointer to a shell that has been
    // released.
    Application->SetSystemIntegration(nullptr);
    shell.Release();
}

TEST_F(Cursor, SwitchingCustomCursorsOnAgainDropsTheImageItHeld)
{
    Device->Version = 7;
    FinishLoading();
    Pointer().EnableCustomCursors(true);
    Pointer().SetCursor(CCursor::CursorPointer);
    Pointer().Update();
    ASSERT_NE(nullptr, Pointer().GetImage());
    // The pictures are made again; drawing before the next update must not reach the old ones.
    Pointer().EnableCustomCursors(true);
    EXPECT_EQ(nullptr, Pointer().GetImage());
    graphics::CRenderer* renderer = Application->GetRenderer();
    // No Update comes between switching on and this scene, so the cursor has no image to draw. The
    // empty record shows that Draw copes with that, and the next Update fetches the image again.
    Device->ClearRecords();
    ASSERT_TRUE(renderer->BeginScene());
    Pointer().Draw(renderer);
    renderer->EndScene();
    EXPECT_TRUE(Device->Draws.empty());
    Pointer().Update();
    EXPECT_NE(nullptr, Pointer().GetImage());
}

TEST_F(Cursor, ADevicePictureWithoutDeviceTextureIsReportedOnceAndTheOldOneStays)
{
    FinishLoading();
    graphics::CAnimatedTexture* broken = Manager->GetTexture(L"gui_cursors_acc_pointer_acc");
    ASSERT_NE(nullptr, broken);
    // The texture stays known to the resource manager and only its device texture goes, so the
    // cursor finds the picture by name but cannot hand it to the device.
    broken->m_Frames.front().Texture.GetSurface(0)->ReleaseDeviceTexture();
    Pointer().EnableCustomCursors(true);
    Pointer().SetCursor(CCursor::CursorPointer);
    // Has to live across the whole loop to count the reports. One is expected for five updates, so
    // a broken picture does not report on each frame.
    oxel::test::CExpectAssertReports reports{"dxtex", 1};
    for (int frame = 0; frame < 5; ++frame)
        Pointer().Update();
    EXPECT_EQ(1u, reports.Count());
    EXPECT_EQ(CCursor::NoDeviceKind, Pointer().GetDeviceKind());
}

// The whole application on the software DirectDraw device: the picture reaches the shown frame.
class CursorSoftware : public test::CGuiFixture
{
protected:
    // Opaque magenta as alpha, red, green, blue. The PNG rows below hold the same colour in the
    // order red, green, blue, alpha.
    static constexpr uint32_t PictureColor = 0xFFFF00FFu;
    static constexpr int PictureSize = 32;

    void SetUp() override
    {
        // Set before Start, because the device is chosen while the application starts. The test
        // checks that version 7 came out.
        setenv("OXEL_NO_GL", "1", 1);
        Start(true);
    }

    void TearDown() override
    {
        CCursor::Instance() = CCursor();                // before the textures it points at go
        CGuiFixture::TearDown();
        // The environment belongs to the whole process, so a variable left set would also keep
        // later tests off OpenGL.
        unsetenv("OXEL_NO_GL");
    }

    // The rectangle of the picture's colour in the shown window, as left, top, right, bottom
    // (inclusive); all -1 when it is nowhere.
    std::vector<int> PictureBounds()
    {
        std::vector<uint32_t> shown;
        int width = 0, height = 0;
        EXPECT_TRUE(platform::ddraw7::ReadWindowPixels(m_Shell.GetWindow(), shown, width, height));
        std::vector<int> bounds{-1, -1, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The top byte is forced to full before comparing, so the alpha that the window
                // read-back delivers does not matter.
                if ((shown[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u) != PictureColor)
                    continue;
                // The low sides need the check for -1, since std::min would otherwise keep -1 for
                // good. The high sides can grow from -1 directly.
                bounds[0] = bounds[0] < 0 ? x : std::min(bounds[0], x);
                bounds[1] = bounds[1] < 0 ? y : std::min(bounds[1], y);
                bounds[2] = std::max(bounds[2], x);
                bounds[3] = std::max(bounds[3], y);
            }
        return bounds;
    }

    // A failed query counts as not showing, so a test that expects the cursor back fails rather
    // than passes by accident.
    static bool SystemCursorShowing()
    {
        CURSORINFO info{};
        info.cbSize = sizeof(info);
        return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
    }
};

TEST_F(CursorSoftware, ThePictureIsDrawnOverTheFrameAtTheMouseAndTheSystemCursorIsHidden)
{
    ASSERT_NE(nullptr, graphics::g_DX);
    ASSERT_EQ(7, graphics::g_DX->GetVersion());
    test::PngFile png{PictureSize, PictureSize, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
    // Adds four bytes a pixel, 32 * 32 * 4 = 4096 in all, with no padding between the rows.
    for (int i = 0; i < PictureSize * PictureSize; ++i)
        png.Rows.insert(png.Rows.end(), {0xFF, 0x00, 0xFF, 0xFF});
    m_Folder.Write("pointer.png", test::EncodePng(png));
    LoadSettings(R"(<Resources><image id="gui_cursors_pointer" file="pointer.png"/></Resources>)");
    // Runs on the test's own thread, so the picture is loaded when the call returns and no waiting
    // is needed. The settings naming the picture have to be read before it.
    m_Application->Load();                              // the loading thread's work, here
    ASSERT_EQ(core::CApplication::LoadingFinished, m_Application->GetLoadingState());
    CCursor::Instance().EnableCustomCursors(true);

    struct Case
    {
        int X, Y;
    };
    // Two positions, so a picture left behind at the first would stretch the bounds found at the
    // second.
    const Case cases[] = {{300, 200}, {700, 500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mouse at " << c.X << ", " << c.Y);
        MoveTo(c.X, c.Y);
        m_Application->Render();
        // The 32-pixel picture is centred on the mouse.
        const int half = PictureSize / 2;
        // The right and bottom sides are inclusive, hence the minus one. For the mouse at 300, 200
        // the bounds are 284, 184, 315, 215.
        EXPECT_EQ((std::vector<int>{c.X - half, c.Y - half, c.X + half - 1, c.Y + half - 1}), PictureBounds());
        EXPECT_FALSE(SystemCursorShowing());
    }

    // Switched off, the system cursor comes back and nothing is drawn.
    CCursor::Instance().EnableCustomCursors(false);
    MoveTo(400, 300);
    m_Application->Render();
    EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), PictureBounds());
    EXPECT_TRUE(SystemCursorShowing());
}

// The real Direct3D 9 device, with the picture in a device texture.
class CCursorApplication : public test::CRendererApplication
{
public:
    using CRendererApplication::CRendererApplication;
    // The renderer gets the new loader before the assignment destroys the old manager, so it does
    // not keep a pointer to a destroyed one. A null argument detaches the renderer and frees the
    // manager in the same order.
    void SetResources(std::unique_ptr<core::CResourceManager> _resources)
    {
        m_Renderer->SetSurfaceLoader(_resources.get());
        m_ResourceManager = std::move(_resources);
    }
};

TEST(CursorGL, SwitchingCustomCursorsOffAndOnAgainSendsTheDevicePictureAgain)
{
    test::CTempDir folder;
    // Lets the files below be named without a path. Declared after the folder, it is destroyed
    // first, so the working directory is restored before the folder goes.
    test::CCurrentDir current{folder.Path()};
    core::CStandaloneApplication shell(false, false);
    ASSERT_TRUE(shell.Init());
    ASSERT_TRUE(shell.CreateOrResizeWindow(false, true, 640, 480));
    auto application = std::make_unique<CCursorApplication>(&shell);
    if (graphics::g_DX == nullptr)
    {
        // The application was built on the shell and goes before it, here as at the end of the
        // test.
        application.reset();
        shell.Release();
        GTEST_SKIP() << "no OpenGL device here";
    }
    ASSERT_EQ(9, graphics::g_DX->GetVersion());
    ASSERT_TRUE(application->GetRenderer()->InitWindow(false, true, 640, 480));

    test::PngFile png{32, 32, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
    png.Rows.assign(32 * 32 * 4, 0xFF);
    folder.Write("pointer.png", test::EncodePng(png));
    folder.Write("cursors.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources><image id="gui_cursors_acc_pointer_acc" file="pointer.png"/></Resources>)");
    application->SetResources(std::make_unique<core::CResourceManager>());
    ASSERT_TRUE(application->GetSettings().LoadXml(L"cursors.xml"));
    // The last child is the Resources element of the file just read.
    application->GetResourceManager()->LoadResources(*application->GetSettings().GetChildren().back());
    application->SetLoadingState(core::CApplication::LoadingFinished);

    // A cursor of its own instead of the shared one, so the test starts from a fresh state with no
    // device picture sent.
    CCursor cursor;
    cursor.SetCursor(CCursor::CursorPointer);
    cursor.EnableCustomCursors(true);
    cursor.Update();
    EXPECT_EQ(CCursor::CursorPointer, cursor.GetDeviceKind());
    // Switching off must forget the device kind at once, without an Update. The final Update can
    // then be seen to set it again.
    cursor.EnableCustomCursors(false);
    EXPECT_EQ(CCursor::NoDeviceKind, cursor.GetDeviceKind());
    cursor.Update();
    cursor.EnableCustomCursors(true);
    cursor.Update();
    EXPECT_EQ(CCursor::CursorPointer, cursor.GetDeviceKind());

    cursor = CCursor();                                 // before the textures it points at go
    application->SetResources(nullptr);
    application.reset();
    shell.Release();
}

}  // namespace
}  // namespace oxel::gui
