// The game background on the real drawing devices, with the staged game's backgrounds: the frozen
// copy shows the very picture the clip draws directly, the right way up, on OpenGL and on the
// software device alike, moved with the translation it is drawn under; and the stages' rays change
// the picture.
#include "game/shell/GameBackground.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Matrix.h"
#include "tests/support/DeviceTextures.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int ChannelTolerance = 4;             // rounding of filtering and blending

int ChannelDifference(uint32_t _a, uint32_t _b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((_a >> shift) & 0xFF) - int((_b >> shift) & 0xFF)));
    return worst;
}

class GameBackgroundGL : public oxel::test::CGuiFixture
{
protected:
    void SetUp() override {}

    // The staged game on the OpenGL device, or on the software device; false where the device
    // asked for is not the one made.
    bool StartOn(bool _software)
    {
        if (_software)
            setenv("OXEL_NO_GL", "1", 1);
        StartStaged();
        unsetenv("OXEL_NO_GL");
        if (HasFatalFailure() || oxel::graphics::g_DX == nullptr)
            return false;
        if (oxel::graphics::g_DX->GetVersion() != (_software ? 7 : 9))
            return false;
        EXPECT_TRUE(m_Application->GetSettings().LoadXml(L"properties\\constants.xml"));
        m_Application->GetRenderer()->SetSourceResolution(1024, 768);
        return true;
    }

    // The background alone, as the game shows it after an update, drawn in one frame and read back (0x00RRGGBB, rows top to bottom).
    // Moved by (_dx, _dy) when given, as a shaken widget draws it.
    std::vector<uint32_t> Frame(const brim::CGameBackground& _background, float _dx = 0.0f, float _dy = 0.0f)
    {
        oxel::graphics::CRenderer* renderer = m_Application->GetRenderer();
        if (!renderer->BeginScene())
            return {};
        {
            const oxel::graphics::CRenderStateGuard guard(renderer);
            renderer->ApplyMatrix(oxel::misc::MatrixTranslation(_dx, _dy));
            _background.Draw(renderer);
        }
        renderer->GetBatch()->Flush();
        std::vector<uint32_t> pixels = oxel::test::ReadBackBuffer(m_Width, m_Height);
        renderer->EndScene();
        return pixels;
    }

    // Pixels of the two frames that differ by more than the tolerance.
    static size_t Differences(const std::vector<uint32_t>& _a, const std::vector<uint32_t>& _b)
    {
        size_t count = 0;
        for (size_t i = 0; i < std::min(_a.size(), _b.size()); ++i)
            count += ChannelDifference(_a[i], _b[i]) > ChannelTolerance ? 1 : 0;
        return count;
    }

    void ExpectTheCopyToShowTheClip()
    {
        brim::CGameBackground background;
        background.LoadSettings();
        background.Init(0, 8);
        background.Update();
        const std::vector<uint32_t> direct = Frame(background);
        ASSERT_EQ(size_t(1024) * 768, direct.size());
        background.SetUseClip(false);
        const std::vector<uint32_t> cached = Frame(background);
        ASSERT_TRUE(background.IsSurfaceValid());
        ASSERT_EQ(direct.size(), cached.size());
        // The sky is above the hills: a copy upside down would differ nearly everywhere.
        EXPECT_LT(Differences(direct, cached), direct.size() / 1000) << "the copy differs from the clip";
        EXPECT_NE(direct[size_t(10) * 1024 + 10], direct[size_t(740) * 1024 + 10]) << "a picture with a top";

        // Moved, the copy shows the same picture as the clip, shifted: the pixels beyond its
        // moved edges are not checked.
        constexpr int Dx = 12;
        constexpr int Dy = -9;
        const std::vector<uint32_t> cached_moved = Frame(background, Dx, Dy);
        background.SetUseClip(true);
        const std::vector<uint32_t> direct_moved = Frame(background, Dx, Dy);
        background.SetUseClip(false);
        ASSERT_EQ(direct.size(), cached_moved.size());
        ASSERT_EQ(direct.size(), direct_moved.size());
        size_t shifted = 0;
        size_t unlike_clip = 0;
        for (int y = 40; y < 728; ++y)
            for (int x = 40; x < 984; ++x)
            {
                const uint32_t moved = cached_moved[size_t(y + Dy) * 1024 + size_t(x + Dx)];
                shifted += ChannelDifference(cached[size_t(y) * 1024 + size_t(x)], moved) > ChannelTolerance ? 1 : 0;
                unlike_clip +=
                    ChannelDifference(direct_moved[size_t(y + Dy) * 1024 + size_t(x + Dx)], moved) > ChannelTolerance ? 1 : 0;
            }
        EXPECT_LT(shifted, direct.size() / 1000) << "the moved copy is not the copy shifted";
        EXPECT_LT(unlike_clip, direct.size() / 1000) << "the moved copy differs from the moved clip";
        EXPECT_GT(Differences(cached, cached_moved), direct.size() / 100) << "the copy did not move";
        EXPECT_TRUE(background.IsSurfaceValid());

        // The eighth stage's rays against none: the sky around the sun differs.
        brim::CGameBackground bare;
        bare.LoadSettings();
        bare.Init(0, 0);
        bare.Update();
        const std::vector<uint32_t> stage0 = Frame(bare);
        size_t rays = 0;
        for (uint32_t y = 200; y < 500; ++y)
            for (uint32_t x = 312; x < 712; ++x)
                rays += ChannelDifference(stage0[size_t(y) * 1024 + x], direct[size_t(y) * 1024 + x]) > 16 ? 1 : 0;
        EXPECT_GT(rays, 1000u) << "the rays do not show";
    }
};

TEST_F(GameBackgroundGL, TheCopyShowsTheClipOnOpenGL)
{
    if (!StartOn(false))
        GTEST_SKIP() << "no OpenGL device here";
    ExpectTheCopyToShowTheClip();
}

TEST_F(GameBackgroundGL, TheCopyShowsTheClipOnTheSoftwareDevice)
{
    if (!StartOn(true))
        GTEST_SKIP() << "no software device here";
    ExpectTheCopyToShowTheClip();
}

}  // namespace
