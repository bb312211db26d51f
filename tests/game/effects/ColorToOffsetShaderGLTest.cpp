// The colour-to-offset pass on the real drawing devices, with the shipped shader: a scene of
// randomly coloured cells drawn through the pass, read back from the screen and compared with the
// same scene drawn straight to it.
#include "game/effects/ColorToOffsetShader.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/dx/DX.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Color.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "game/RegisterGame.h"
#include "tests/support/DeviceTextures.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brim::effects::g_ColorToOffsetShader;
using oxel::graphics::CRenderer;

// Draws one fixed scene twice, straight to the screen and through the colour-to-offset pass, reads
// both frames back and compares their pixels. A test first calls StartOn, which makes the device,
// stages a shader file and prepares the global g_ColorToOffsetShader; TearDown releases that
// global again. Draw wraps one frame, Composed runs a whole pass inside it, and BestShift and
// DifferencesOutsideTheSquare measure the outcome. Tests that need OpenGL skip where that device
// is not made. A frame that could not begin comes back empty, so sizes are asserted before pixels
// are indexed.
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int CellSize = 12;                    // the scene's cells, virtual pixels
// The red square of offsets, in the middle, far enough from the edges for every shift tried.
const oxel::misc::Rect<int> Square(480, 352, 64, 64);
// The search must reach past the largest expected shift, 31 across and 23 down, and still stay
// inside the frame: around the square it reads columns 440 to 583 and rows 322 to 445.
constexpr int SearchX = 40;                     // shifts tried around none, pixels
constexpr int SearchY = 30;
constexpr int ChannelTolerance = 4;             // rounding of filtering and blending

using Frame = std::vector<uint32_t>;            // 0x00RRGGBB, rows top to bottom

// The largest difference among the three colour channels; the top byte is left out. 0x102030
// against 0x132031 gives 3, from red, not the sum of 4.
int ChannelDifference(uint32_t _a, uint32_t _b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((_a >> shift) & 0xFF) - int((_b >> shift) & 0xFF)));
    return worst;
}

// The path is made absolute against the working directory at the moment of the call, so a later
// change of directory does not affect it.
std::filesystem::path StagedFile(const std::string& _relative)
{
    return std::filesystem::current_path() / _relative;
}

std::string ShippedShader()
{
    // A file that cannot be opened gives an empty string here; StartOn then fails its check for
    // ps_main.
    std::ifstream file(StagedFile("scripts/shaders/color_to_offset.txt"));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ColorToOffsetGL : public oxel::test::CGuiFixture
{
protected:
    void SetUp() override {}                    // each test starts the device it needs

    void TearDown() override
    {
        // The pass is a global and outlives the test, so it lets go of its surfaces and shader
        // before the base fixture takes down what it started. This also runs after a skipped test,
        // where Init may not have been called.
        g_ColorToOffsetShader.Release();
        CGuiFixture::TearDown();
    }

    // The application on the OpenGL device (or the software one) with this shader text staged
    // where the game keeps it, and the pass prepared as the game's start-up prepares it. False
    // where that device is not the one made.
    bool StartOn(bool _software, std::string _shader = std::string())
    {
        // An empty argument stands for the shipped shader. It is read before Start, while the
        // working directory is still the one the tests were run from.
        if (_shader.empty())
            _shader = ShippedShader();
        // The check does not stop the test. The deliberately broken shader of a later test also
        // contains ps_main, so it passes here and fails only when it is compiled.
        EXPECT_NE(std::string::npos, _shader.find("ps_main")) << "the shipped shader is staged beside the tests";
        // The variable is set only around Start, which chooses the device, and is cleared at once
        // so that later tests in the same process can get OpenGL.
        if (_software)
            setenv("OXEL_NO_GL", "1", 1);
        Start(true);
        unsetenv("OXEL_NO_GL");
        // A fatal assertion inside Start returns only from Start, so it is looked for here before
        // the device is used. The device reports version 7 for software and 9 for OpenGL; another
        // version than the one asked for makes the caller skip.
        if (HasFatalFailure() || oxel::graphics::g_DX == nullptr ||
            oxel::graphics::g_DX->GetVersion() != (_software ? 7 : 9))
            return false;
        // The file has to be in place before Init, which loads the shader from it.
        m_Folder.Write("scripts/shaders/color_to_offset.txt", _shader);
        g_ColorToOffsetShader.Init();
        return true;
    }

    CRenderer* Renderer() const { return m_Application->GetRenderer(); }

    // One frame drawn by the function, read back from the screen.
    Frame Draw(const std::function<void(CRenderer*)>& _draw)
    {
        // Without a scene nothing is drawn and an empty frame is returned. Two empty frames
        // compare equal, so callers also check the size or that the frame is not empty.
        CRenderer* renderer = Renderer();
        if (!renderer->BeginScene())
            return Frame();
        _draw(renderer);
        // Drawing is gathered in a batch; without the flush the last shapes would be missing from
        // the pixels read back. The reading is done before the scene ends, at the screen's current
        // size rather than the constants, so it also holds after a resize.
        renderer->GetBatch()->Flush();
        Frame pixels = oxel::test::ReadBackBuffer(m_Width, m_Height);
        renderer->EndScene();
        return pixels;
    }

    // The scene: opaque cells of pseudo-random colours over the whole virtual screen.
    static void DrawScene(CRenderer* _renderer)
    {
        // The seed is fixed, so repeated calls draw the same cells; the comparisons between frames
        // rest on this.
        uint32_t seed = 12345;
        for (int y = 0; y < ScreenHeight; y += CellSize)
            for (int x = 0; x < ScreenWidth; x += CellSize)
            {
                // The unsigned product wraps at 32 bits by design of such a generator. Its lowest
                // bits repeat after very few steps, so the colour is taken from bits 8 to 31.
                seed = seed * 1103515245u + 12345u;
                const uint32_t color = 0xFF000000u | ((seed >> 8) & 0xFFFFFFu);
                _renderer->RenderFilledPoly4(
                    oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(x, y, CellSize, CellSize)),
                    oxel::graphics::Color(color));
            }
    }

    // The square goes to whichever surface is current: the offset surface between the two Apply
    // calls, otherwise the scene or the screen.
    static void DrawSquare(CRenderer* _renderer, uint32_t _color)
    {
        _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(Square)),
                                     oxel::graphics::Color(_color));
    }

    // The frame drawn through the pass, with the square of that offset colour in the offset
    // surface (none for 0).
    Frame Composed(uint32_t _offset_color)
    {
        // The order matters: the scene is drawn while the pass is open, the offsets between
        // Apply(true) and Apply(false), and the flush comes last to put the result on the screen.
        // With colour 0 Apply is not called at all, so nothing is drawn as an offset. With the
        // pass off, the same calls leave the scene and the square on the screen.
        return Draw([&](CRenderer* _renderer) {
            g_ColorToOffsetShader.StartSurface(_renderer);
            DrawScene(_renderer);
            if (_offset_color != 0)
            {
                g_ColorToOffsetShader.Apply(_renderer, true);
                DrawSquare(_renderer, _offset_color);
                g_ColorToOffsetShader.Apply(_renderer, false);
            }
            g_ColorToOffsetShader.FlushSurface(_renderer);
        });
    }

    // Pixels that differ outside the square.
    size_t DifferencesOutsideTheSquare(const Frame& _a, const Frame& _b) const
    {
        // The comparison is exact, without ChannelTolerance: outside the square the pass may not
        // change a pixel even by rounding. Both frames must have the current screen's size.
        size_t count = 0;
        for (uint32_t y = 0; y < m_Height; ++y)
            for (uint32_t x = 0; x < m_Width; ++x)
                if (!Square.IsContains(int(x), int(y)) &&
                    _a[size_t(y) * m_Width + x] != _b[size_t(y) * m_Width + x])
                    ++count;
        return count;
    }

    // The shift (dx, dy) by which the square of the composed frame best shows the direct one:
    // the most pixels (x, y) of the square like the direct frame's (x + dx, y + dy).
    oxel::misc::Vector<int> BestShift(const Frame& _composed, const Frame& _direct, int* _matched) const
    {
        // A plain search over 81 by 61 shifts, each comparing the square's 4096 pixels, about 20
        // million comparisons a call. For a red square the best match is near (31, 0), as each
        // pixel shows what lies 31 to its right.
        oxel::misc::Vector<int> best(0, 0);
        int best_count = -1;
        for (int dy = -SearchY; dy <= SearchY; ++dy)
            for (int dx = -SearchX; dx <= SearchX; ++dx)
            {
                // No bounds are checked here; the square's place and the search range keep the
                // indices inside a 1024 by 768 frame, so moving the square or widening the search
                // needs a new look at both.
                int count = 0;
                for (int y = Square.Y; y < Square.Y + Square.Height; ++y)
                    for (int x = Square.X; x < Square.X + Square.Width; ++x)
                        count += ChannelDifference(_composed[size_t(y) * m_Width + size_t(x)],
                                                   _direct[size_t(y + dy) * m_Width + size_t(x + dx)]) <= ChannelTolerance;
                // Starting from -1 makes the first shift count even with no match. Only a strictly
                // better count replaces it, so among equals the first one tried wins; if nothing
                // matches, the result is (-40, -30) with a count of 0, which is why callers also
                // test the count or expect a definite shift.
                if (count > best_count)
                {
                    best_count = count;
                    best = oxel::misc::Vector<int>(dx, dy);
                }
            }
        *_matched = best_count;
        return best;
    }

    void ExpectThePassOff();
};

TEST_F(ColorToOffsetGL, AnEmptyOffsetSurfaceGivesTheFrameDrawnWithoutThePass)
{
    // The recorder is made before the device starts, because the line it waits for is written
    // while StartOn runs.
    oxel::test::CLogRecorder log;
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    EXPECT_TRUE(log.WaitFor(L"Colour-to-offset pass on (1024 x 768)"));
    ASSERT_TRUE(g_ColorToOffsetShader.IsEnabled());
    const Frame direct = Draw(DrawScene);
    const Frame composed = Composed(0);
    ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, direct.size());
    ASSERT_EQ(direct.size(), composed.size());
    size_t differences = 0;
    for (size_t i = 0; i < direct.size(); ++i)
        differences += direct[i] != composed[i];
    // No difference at all is allowed: with no offsets the scene must come through the pass
    // without filtering or rounding.
    EXPECT_EQ(0u, differences);
    EXPECT_FALSE(g_ColorToOffsetShader.IsRunning());
}

TEST_F(ColorToOffsetGL, OffsetColoursShowTheSceneShiftedInsideTheirSquareOnly)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    // 3 % of the screen: 30.72 pixels across, 23.04 down.
    struct Case { const char* Name; uint32_t Color; int Dx, Dy; };
    // Across, 1024 × 0.03 = 30.72 rounds to 31; down, 768 × 0.03 = 23.04 rounds to 23. White and
    // grey hold the three channels in equal parts, and the shifts of the first three rows add up
    // to (0, 0), so they move nothing.
    const Case cases[] = {
        {"red: from the right", 0xFFFF0000u, 31, 0},
        {"green: from below", 0xFF00FF00u, 0, 23},
        {"blue: from up-left", 0xFF0000FFu, -31, -23},
        {"white: nothing", 0xFFFFFFFFu, 0, 0},
        {"grey: nothing", 0xFF808080u, 0, 0},
    };
    const Frame direct = Draw(DrawScene);
    ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, direct.size());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const Frame composed = Composed(c.Color);
        ASSERT_EQ(direct.size(), composed.size());
        // At least three quarters of the square, more than 3072 of 4096 pixels, must match. If one
        // column and one row in every 12 blend, as with the blue shift, about 84 % still match, so
        // the limit leaves room for the edges but not for a wrong picture.
        int matched = 0;
        const oxel::misc::Vector<int> shift = BestShift(composed, direct, &matched);
        EXPECT_NEAR(c.Dx, shift.X, 1);
        EXPECT_NEAR(c.Dy, shift.Y, 1);
        // The cells' edges blend where the shift falls between pixels.
        EXPECT_GT(matched, Square.Width * Square.Height * 3 / 4) << "shifted by " << shift.X << ", " << shift.Y;
        EXPECT_EQ(0u, DifferencesOutsideTheSquare(direct, composed));
    }
}

// Only the pixels around the offsets drawn are composed, none in a pass that drew none, and the
// offsets of one pass leave nothing in the next.
TEST_F(ColorToOffsetGL, APassComposesOnlyWhereItDrewOffsets)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    const Frame direct = Draw(DrawScene);
    ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, direct.size());
    struct Case { const char* Name; uint32_t Color; bool Composes; };
    // The order of the rows counts, as they share one device: the third row would show offsets
    // left over from the second. Grey shifts nothing and still composes, since what decides is
    // that something was drawn, not its colour.
    const Case cases[] = {
        {"no offsets", 0, false},
        {"a red square", 0xFFFF0000u, true},
        {"no offsets after the square", 0, false},
        {"a grey square", 0xFF808080u, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const Frame composed = Composed(c.Color);
        // The rectangle is that of the last pass, so it is read after Composed.
        const RECT& rect = g_ColorToOffsetShader.GetComposedRect();
        if (!c.Composes)
        {
            // A rectangle without width or without height counts as empty; its exact corners do
            // not matter.
            EXPECT_TRUE(rect.left >= rect.right || rect.top >= rect.bottom);
            EXPECT_EQ(direct, composed);
            continue;
        }
        // The square, with at most the pixels on its border either side.
        EXPECT_LE(Square.X - 2, rect.left);
        EXPECT_GE(Square.X, rect.left);
        EXPECT_LE(Square.Y - 2, rect.top);
        EXPECT_GE(Square.Y, rect.top);
        // The right and bottom edges lie just past the last pixel: 544 to 546 across and 416 to
        // 418 down are accepted, against 478 to 480 and 350 to 352 for the left and top.
        EXPECT_GE(Square.X + Square.Width + 2, rect.right);
        EXPECT_LE(Square.X + Square.Width, rect.right);
        EXPECT_GE(Square.Y + Square.Height + 2, rect.bottom);
        EXPECT_LE(Square.Y + Square.Height, rect.bottom);
        EXPECT_EQ(0u, DifferencesOutsideTheSquare(direct, composed));
    }
}

// The pass's picture replaces the whole screen: what was drawn before it opened is gone.
TEST_F(ColorToOffsetGL, WhatWasDrawnBeforeThePassOpenedIsReplaced)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    // The first fill is opaque and the veil in the pass about half transparent, so anything kept
    // from the first would show through: the green channel would be about 224 instead of 128 over
    // black.
    const Frame composed = Draw([&](CRenderer* _renderer) {
        _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(0, 0, ScreenWidth, ScreenHeight)),
                                     oxel::graphics::Color(0xFF20C040u));
        g_ColorToOffsetShader.StartSurface(_renderer);
        _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(0, 0, ScreenWidth, ScreenHeight)),
                                     oxel::graphics::Color(0x80FFFFFFu));
        g_ColorToOffsetShader.FlushSurface(_renderer);
    });
    const Frame expected = Draw([&](CRenderer* _renderer) {
        _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(0, 0, ScreenWidth, ScreenHeight)),
                                     oxel::graphics::Color(0x80FFFFFFu));
    });
    ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, composed.size());
    EXPECT_EQ(expected, composed) << "the veil lies over black, as over a screen just begun";
}

// The game window's script opens the pass before the window's children and its last child closes
// it; the field switches surfaces through the same script functions.
TEST_F(ColorToOffsetGL, TheGameWindowsScriptRunsThePassAroundItsChildren)
{
    // The path is taken before StartOn, while the working directory is still the folder with the
    // staged scripts.
    const std::wstring script = StagedFile("scripts/main.lua").wstring();
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    oxel::lua::CLua lua(L"main", false);
    // Both sets of functions are registered before the script is loaded, so that its code finds
    // them.
    oxel::lua::RegisterFrameworkApi(lua);
    brim::RegisterLuaApi(lua);
    // Error output is caught from the loading of the script to the end of the frame, so an error
    // in either makes the check for an empty text fail.
    testing::internal::CaptureStderr();
    lua.LoadScript(script);
    // Small wrappers give the test global names to call. The script's own draw functions get nil
    // in place of the widget, so no window has to be built.
    ASSERT_TRUE(lua.Run(R"lua(
        function open_pass(renderer) game_window.DoDraw(nil, renderer) end
        function to_offsets(renderer, on) brim.effects.SetShaderSurface(renderer, on) end
        function close_pass(renderer) return shader_flush.DoDraw(nil, renderer) end
    )lua"));
    const Frame direct = Draw(DrawScene);
    bool open_after_start = false;
    const Frame composed = Draw([&](CRenderer* _renderer) {
        lua.CallLuaFunction<void>("open_pass", _renderer);
        // The state is noted inside the frame, as the pass is closed again by the time it can be
        // checked after Draw.
        open_after_start = g_ColorToOffsetShader.IsRunning();
        DrawScene(_renderer);
        lua.CallLuaFunction<void>("to_offsets", _renderer, true);
        DrawSquare(_renderer, 0xFFFF0000u);
        lua.CallLuaFunction<void>("to_offsets", _renderer, false);
        EXPECT_TRUE(lua.CallLuaFunction<bool>("close_pass", _renderer)) << "the flush widget draws no children";
    });
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(open_after_start);
    EXPECT_FALSE(g_ColorToOffsetShader.IsRunning());
    ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, direct.size());
    ASSERT_EQ(direct.size(), composed.size());
    int matched = 0;
    EXPECT_NEAR(31, BestShift(composed, direct, &matched).X, 1);
    EXPECT_EQ(0u, DifferencesOutsideTheSquare(direct, composed));
}

TEST_F(ColorToOffsetGL, ASecondStartKeepsWhatTheOpenPassDrew)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    const Frame direct = Draw(DrawScene);
    const Frame composed = Draw([&](CRenderer* _renderer) {
        g_ColorToOffsetShader.StartSurface(_renderer);
        DrawScene(_renderer);
        g_ColorToOffsetShader.Apply(_renderer, true);
        DrawSquare(_renderer, 0xFFFF0000u);
        g_ColorToOffsetShader.Apply(_renderer, false);
        // The pass is still open here. Had this call begun anew, the scene or the offsets drawn so
        // far would be lost: the first shows as differences outside the square, the second as a
        // shift of 0 instead of 31.
        g_ColorToOffsetShader.StartSurface(_renderer);
        g_ColorToOffsetShader.FlushSurface(_renderer);
    });
    ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, direct.size());
    ASSERT_EQ(direct.size(), composed.size());
    int matched = 0;
    EXPECT_NEAR(31, BestShift(composed, direct, &matched).X, 1);
    EXPECT_EQ(0u, DifferencesOutsideTheSquare(direct, composed));
}

TEST_F(ColorToOffsetGL, ApplyOutsideAPassLeavesTheDrawingOnTheScreen)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    // The same drawing serves both frames, so the only thing between them is the calls to the
    // pass. Since no StartSurface came first, Apply must not switch the target and the flush has
    // nothing to put on the screen.
    const auto scene_and_square = [](CRenderer* _renderer) {
        DrawScene(_renderer);
        DrawSquare(_renderer, 0xFFFF0000u);
    };
    const Frame direct = Draw(scene_and_square);
    const Frame applied = Draw([&](CRenderer* _renderer) {
        g_ColorToOffsetShader.Apply(_renderer, true);
        scene_and_square(_renderer);
        g_ColorToOffsetShader.Apply(_renderer, false);
        g_ColorToOffsetShader.FlushSurface(_renderer);
    });
    ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, direct.size());
    EXPECT_EQ(direct, applied);
    EXPECT_FALSE(g_ColorToOffsetShader.IsRunning());
}

TEST_F(ColorToOffsetGL, TheNextStartAfterAResizeRemakesBothSurfacesAtTheNewSize)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    EXPECT_EQ(1024, g_ColorToOffsetShader.GetSurfaceWidth());
    EXPECT_FLOAT_EQ(1023.5f, g_ColorToOffsetShader.GetQuad()[5].X);
    // The old surfaces go with their records: the pool holds as many as before, and the device
    // memory of render targets the new size's.
    oxel::core::CResourceManager& resources = *m_Application->GetResourceManager();
    // The figures are taken while both surfaces have the first size, to be set against those after
    // the resize.
    const oxel::core::CResourceManager::PoolFigures before = resources.GetPoolFigures();
    ASSERT_TRUE(m_Application->ChangeScreenMode(false, true, 800, 600));
    ASSERT_EQ(800u, Renderer()->GetWidth());
    ASSERT_EQ(600u, Renderer()->GetHeight());

    const Frame direct = Draw(DrawScene);
    // This opens the first pass since the resize, and so remakes the surfaces; the sizes and pool
    // figures below hold only after it.
    const Frame composed = Composed(0);
    ASSERT_EQ(size_t(800) * 600, direct.size());
    EXPECT_EQ(direct, composed);
    EXPECT_EQ(800, g_ColorToOffsetShader.GetSurfaceWidth());
    EXPECT_EQ(600, g_ColorToOffsetShader.GetSurfaceHeight());
    for (const oxel::graphics::CSurface* surface :
         {g_ColorToOffsetShader.GetSceneSurface(), g_ColorToOffsetShader.GetOffsetSurface()})
    {
        ASSERT_NE(nullptr, surface);
        EXPECT_EQ(800u, surface->GetWidth());
        EXPECT_EQ(600u, surface->GetHeight());
    }
    const oxel::core::CResourceManager::PoolFigures after = resources.GetPoolFigures();
    EXPECT_EQ(before.Records, after.Records);
    EXPECT_EQ(before.RenderTargets, after.RenderTargets);
    // Two surfaces at 4 bytes a pixel: 6,291,456 bytes go and 3,840,000 come, so the total must
    // fall by 2,451,456. An old surface still held would leave it higher.
    EXPECT_EQ(before.RenderTargetBytes - 2u * 1024u * 768u * 4u + 2u * 800u * 600u * 4u, after.RenderTargetBytes);
    const auto& quad = g_ColorToOffsetShader.GetQuad();
    // The quad is moved by half a pixel up and left so that texels fall on pixel centres: from
    // -0.5 to 799.5 is still 800 wide. Entries 0 and 5 are opposite corners.
    EXPECT_FLOAT_EQ(-0.5f, quad[0].X);
    EXPECT_FLOAT_EQ(-0.5f, quad[0].Y);
    EXPECT_FLOAT_EQ(799.5f, quad[5].X);
    EXPECT_FLOAT_EQ(599.5f, quad[5].Y);
}

TEST_F(ColorToOffsetGL, TheBlendingAfterThePassIsTheRenderersMode)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    for (const oxel::graphics::BlendModes mode : {oxel::graphics::BlendNormal, oxel::graphics::BlendAdditive})
    {
        SCOPED_TRACE(mode == oxel::graphics::BlendAdditive ? "additive" : "normal");
        // The veil puts the normal mode back when it is done, so the next frame starts from the
        // same state in both rounds.
        const auto veil = [&](CRenderer* _renderer) {
            _renderer->SetBlendMode(mode);
            _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(100, 100, 800, 500)),
                                         oxel::graphics::Color(0x80406080u));
            _renderer->SetBlendMode(oxel::graphics::BlendNormal);
        };
        const Frame direct = Draw([&](CRenderer* _renderer) {
            DrawScene(_renderer);
            veil(_renderer);
        });
        const Frame composed = Draw([&](CRenderer* _renderer) {
            // The mode under test is set when the pass opens and again when it closes, while the
            // scene between is drawn in the normal mode. The veil then asks for the mode the
            // renderer already has, so any other blending left behind by the flush would show in
            // its pixels.
            _renderer->SetBlendMode(mode);
            g_ColorToOffsetShader.StartSurface(_renderer);
            _renderer->SetBlendMode(oxel::graphics::BlendNormal);
            DrawScene(_renderer);
            _renderer->SetBlendMode(mode);
            g_ColorToOffsetShader.FlushSurface(_renderer);
            veil(_renderer);
        });
        ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, direct.size());
        ASSERT_EQ(direct.size(), composed.size());
        size_t differences = 0;
        // A difference of 1 in a channel is let through as rounding; wrong blending of the veil
        // would change far more.
        for (size_t i = 0; i < direct.size(); ++i)
            differences += ChannelDifference(direct[i], composed[i]) > 1;
        EXPECT_EQ(0u, differences);
    }
}

// The warm-up's copy and draws change no pixel of the screen or of the offset surface, and the
// drawing after it blends in the renderer's mode as before, whichever mode that is.
TEST_F(ColorToOffsetGL, TheWarmUpChangesNoPixelAndLeavesTheRenderersBlending)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    ASSERT_TRUE(g_ColorToOffsetShader.IsEnabled());
    for (const oxel::graphics::BlendModes mode : {oxel::graphics::BlendNormal, oxel::graphics::BlendAdditive})
    {
        SCOPED_TRACE(mode == oxel::graphics::BlendAdditive ? "additive" : "normal");
        Frame screen_before, screen_after, offsets_before, offsets_after;
        // Both frames run this same sequence, and only the second adds the warm-up with the
        // readings around it.
        const auto frame = [&](CRenderer* _renderer, bool _warm_up) {
            DrawScene(_renderer);
            // The square is put into the offset surface directly, without opening a pass, so that
            // the surface has known content to compare; a null target leads back to the screen.
            _renderer->SetRenderTarget(g_ColorToOffsetShader.GetOffsetSurface());
            DrawSquare(_renderer, 0xFFFF0000u);
            _renderer->SetRenderTarget(nullptr);
            _renderer->SetBlendMode(mode);
            if (_warm_up)
            {
                oxel::graphics::DXTexture* offsets = g_ColorToOffsetShader.GetOffsetSurface()->GetDeviceTexture();
                // The flush brings all queued drawing onto the surfaces before the first readings.
                // Nothing is drawn between the readings but the warm-up, so a difference can only
                // come from it.
                _renderer->GetBatch()->Flush();
                screen_before = oxel::test::ReadBackBuffer(m_Width, m_Height);
                offsets_before = oxel::test::ReadTexture(offsets);
                g_ColorToOffsetShader.WarmUp();
                screen_after = oxel::test::ReadBackBuffer(m_Width, m_Height);
                offsets_after = oxel::test::ReadTexture(offsets);
            }
            // The mode is not set again after the warm-up, so this veil shows the blending exactly
            // as the warm-up left it.
            _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(100, 100, 800, 500)),
                                         oxel::graphics::Color(0x80406080u));
            _renderer->SetBlendMode(oxel::graphics::BlendNormal);
        };
        const Frame direct = Draw([&](CRenderer* _renderer) { frame(_renderer, false); });
        const Frame warmed = Draw([&](CRenderer* _renderer) { frame(_renderer, true); });
        ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, screen_before.size());
        ASSERT_EQ(size_t(ScreenWidth) * ScreenHeight, offsets_before.size());
        // The square's first pixel, at (480, 352), must be red, which proves that the comparison
        // below is not made between two blank readings. The alpha is forced to full on the read
        // value, so only the colour counts.
        EXPECT_EQ(0xFFFF0000u, offsets_before[size_t(Square.Y) * ScreenWidth + size_t(Square.X)] | 0xFF000000u);
        EXPECT_TRUE(screen_before == screen_after) << "the screen is unchanged";
        EXPECT_TRUE(offsets_before == offsets_after) << "the offset surface is unchanged";
        EXPECT_TRUE(direct == warmed) << "the veil drawn after it blends as without it";
    }
}

// A shader that does not compile, or a device without pixel shaders: the pass stays off,
// switching it on is refused, and every call leaves the drawing on the screen.
void ColorToOffsetGL::ExpectThePassOff()
{
    EXPECT_FALSE(g_ColorToOffsetShader.IsEnabled());
    // The text must match the failed condition as it is written in the code, inner quotes
    // included.
    oxel::test::CExpectAssertReports reports{"false && \"Shaders not allowed\"", 1};
    g_ColorToOffsetShader.SetEnabled(true);
    EXPECT_EQ(1u, reports.Count()) << "\"Shaders not allowed\" is reported";
    EXPECT_FALSE(g_ColorToOffsetShader.IsEnabled());

    const Frame direct = Draw([](CRenderer* _renderer) {
        DrawScene(_renderer);
        DrawSquare(_renderer, 0xFFFF0000u);
    });
    const Frame composed = Composed(0xFFFF0000u);
    // Two frames that both failed to begin would be equal, so an empty one is ruled out first.
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(direct, composed) << "the square lands on the screen";
    EXPECT_FALSE(g_ColorToOffsetShader.IsRunning());
}

TEST_F(ColorToOffsetGL, AShaderThatDoesNotCompileKeepsThePassOff)
{
    oxel::test::CLogRecorder log;
    // The parameter list is left open, so the compiler refuses the text, while the name ps_main
    // still satisfies the check in StartOn.
    if (!StartOn(false, "#version 330 core\nvoid ps_main( {\n"))
        GTEST_SKIP() << "no OpenGL device here";
    EXPECT_TRUE(log.WaitFor(L"Colour-to-offset pass off: the shader did not load"));
    // Support depends on the device and not on the shader: here the device could run the pass, and
    // it is off only because loading failed.
    EXPECT_TRUE(brim::effects::CColorToOffsetShader::IsSupported());
    ExpectThePassOff();
}

TEST_F(ColorToOffsetGL, OnTheSoftwareDeviceEveryCallIsANoOp)
{
    oxel::test::CLogRecorder log;
    if (!StartOn(true))
        GTEST_SKIP() << "the software device was not made";
    EXPECT_TRUE(log.WaitFor(L"Colour-to-offset pass off: no pixel shaders on this device"));
    // Here the device itself lacks pixel shaders, so support is denied although the shipped,
    // working shader is staged.
    EXPECT_FALSE(brim::effects::CColorToOffsetShader::IsSupported());
    ExpectThePassOff();
}

}  // namespace
