// Images: their rectangles, source rectangles, descriptions, timers and the two drawing paths.
#include "framework/graphics/Image.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace oxel;
using graphics::CAnimatedTexture;
using graphics::CImage;
using graphics::CSurface;
using misc::Rect;

namespace {

// Window pixels lie half a pixel off the virtual screen's.
constexpr float VertexTolerance = 0.51f;

// Drives CImage over two textures of 64 by 32 that share one surface: a still one with a single
// frame, and an animated one with four frames of 100 ms. SetUp fills them after the base fixture
// has made the application and its renderer; the tests then check an image's stored state
// directly, or render it into the recording device and compare the area its vertices cover.
class ImageTest : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        // ExpectArea compares image coordinates with recorded vertices without scaling, so this
        // resolution has to map one to one onto the window.
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        // A failure here ends SetUp and Google Test skips the test body, but TearDown still runs.
        ASSERT_TRUE(Application->GetRenderer()->CreateSurface(&m_Surface, false));
        m_Still->m_Frames.push_back({graphics::CTexture(&m_Surface), 0.0f});
        m_Still->m_FrameWidth = 64;
        m_Still->m_FrameHeight = 32;
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Position i starts at i * 100 ms, so the whole run lasts 400 ms. The frames share a
            // surface, so tests tell them apart by the address of their texture.
            m_Animated->m_Frames.push_back({graphics::CTexture(&m_Surface), 100.0f});
            m_Animated->m_FrameMap.push_back(i);
        }
        m_Animated->m_FrameWidth = 64;
        m_Animated->m_FrameHeight = 32;
        m_Animated->ComputeTotalTime();
    }

    void TearDown() override
    {
        // The frames go before the base class takes down what its SetUp made.
        m_Still->m_Frames.clear();
        m_Animated->m_Frames.clear();
        CResourceFixture::TearDown();
    }

    // The rectangle the draws of an image cover on the screen.
    Rect<float> DrawnArea(const CImage& _image)
    {
        graphics::CRenderer* renderer = Application->GetRenderer();
        // Drops draws recorded earlier, which would otherwise widen the measured area.
        Device->ClearRecords();
        EXPECT_TRUE(renderer->BeginScene());
        _image.Draw(renderer);
        renderer->EndScene();
        // The bounds start inside out, so the first vertex replaces all four. With no draws the
        // width and height come out negative, and ExpectArea fails.
        float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
        for (const auto& draw : Device->Draws)
            for (const graphics::RenderVertex& vertex : draw.Vertices)
            {
                left = std::min(left, vertex.X);
                top = std::min(top, vertex.Y);
                right = std::max(right, vertex.X);
                bottom = std::max(bottom, vertex.Y);
            }
        // Only the corner needs the half pixel back, 9.5 becoming 10; in the differences the shift
        // cancels out.
        return Rect<float>(left + 0.5f, top + 0.5f, right - left, bottom - top);
    }

    static void ExpectArea(const Rect<float>& _expected, const Rect<float>& _drawn)
    {
        EXPECT_NEAR(_expected.X, _drawn.X, VertexTolerance);
        EXPECT_NEAR(_expected.Y, _drawn.Y, VertexTolerance);
        EXPECT_NEAR(_expected.Width, _drawn.Width, VertexTolerance);
        EXPECT_NEAR(_expected.Height, _drawn.Height, VertexTolerance);
    }

    // Declared before the textures, so it is destroyed after them; their frames point to it.
    CSurface m_Surface{64, 32, graphics::PF_A8R8G8B8, 0};
    // Shared, as every texture an image holds.
    std::shared_ptr<CAnimatedTexture> m_Still = std::make_shared<CAnimatedTexture>();
    std::shared_ptr<CAnimatedTexture> m_Animated = std::make_shared<CAnimatedTexture>();
};

}  // namespace

TEST_F(ImageTest, AStillImageTakesItsTextureSizeAndDrawsPlainOrStretched)
{
    CImage image(m_Still.get());
    EXPECT_EQ(Rect<float>(0, 0, 64, 32), image.GetRect());
    EXPECT_EQ(Rect<int>(0, 0, 64, 32), image.GetSourceRect());
    EXPECT_FALSE(image.IsAnimated());
    EXPECT_EQ(0.0f, image.GetTime());
    EXPECT_EQ(1.0f, image.GetAnimationK());

    // A size of 0 takes the texture's size, while the position is kept.
    image.SetRect(Rect<float>(10, 10, 0, 0));
    EXPECT_EQ(Rect<float>(10, 10, 64, 32), image.GetRect());
    ExpectArea(Rect<float>(10, 10, 64, 32), DrawnArea(image));
    // Scaling grows the image from its top left corner: 10, 10 stays and 64 by 32 becomes 128 by
    // 64.
    image.SetScale(2.0f);
    ExpectArea(Rect<float>(10, 10, 128, 64), DrawnArea(image));

    struct Case { Rect<int> Given; Rect<int> Kept; };
    const Case cases[] = {
        {{0, 0, 32, -1}, {0, 0, 64, 32}},     // a -1 in either size stands for the whole texture
        {{8, 4, -1, 10}, {8, 4, 56, 28}},     // then cut to the texture shown
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    // In the second case the -1 also discards the given height 10: the size becomes 64 by 32, then
    // loses the offset, 64 - 8 = 56 and 32 - 4 = 28.
    for (const Case& c : cases)
    {
        image.SetSourceRect(c.Given);
        EXPECT_EQ(c.Kept, image.GetSourceRect()) << c.Given.X << " " << c.Given.Y << " " << c.Given.Width << " " << c.Given.Height;
    }
    EXPECT_EQ(nullptr, CImage().GetCurrentTexture());
    EXPECT_EQ(misc::Vector<int>(0, 0), CImage().GetTextureSize());
}

TEST_F(ImageTest, AnAnimatedImageRunsItsOwnTimerAndIgnoresSourceRectangles)
{
    CImage image(m_Animated.get());
    ASSERT_TRUE(image.IsAnimated());
    EXPECT_EQ(4u, image.GetFrameCount());
    EXPECT_EQ(Rect<int>(0, 0, 0, 0), image.GetSourceRect());
    image.SetSourceRect(Rect<int>(1, 2, 3, 4));
    EXPECT_EQ(Rect<int>(0, 0, 0, 0), image.GetSourceRect());

    // Position 2 starts at 200; up to that boundary the frame before it still shows.
    image.SetFrame(2);
    EXPECT_EQ(200.0f, image.GetTime());
    EXPECT_EQ(&m_Animated->m_Frames[1].Texture, image.GetCurrentTexture());
    image.SetTime(200.5f);
    EXPECT_EQ(&m_Animated->m_Frames[2].Texture, image.GetCurrentTexture());
    // Back on the boundary, so that the copy below has a known time to start from.
    image.SetTime(200.0f);
    image.SetAnimationK(2.0f);
    EXPECT_EQ(2.0f, image.GetAnimationK());

    // A copy runs a timer of its own from the same time.
    CImage copy(image);
    EXPECT_EQ(200.0f, copy.GetTime());
    copy.SetTime(50.0f);
    EXPECT_EQ(200.0f, image.GetTime());

    image.SetTexture(m_Still.get(), true);
    EXPECT_EQ(0.0f, image.GetTime());                   // the timer went with the animation
    // Without an animation there is no timer to set, so the time stays 0.
    image.SetTime(10.0f);
    EXPECT_EQ(0.0f, image.GetTime());
}

TEST_F(ImageTest, LoadsDescriptionsWithRotationsAboutTheirCentre)
{
    // The odd width puts the centre at 50.5, which shows that it is not rounded to a whole pixel.
    WritePng("wide.png", 101, 20);
    core::CResourceManager& manager = MakeManager();
    // The image must be registered first, because Load looks it up by its image_id.
    manager.LoadResources(LoadSettings(R"(<Resources><image id="wide" file="wide.png"/></Resources>)"));
    const core::CSettingsGroup& images = LoadSettings(R"(<Images>
  <image image_id="wide" x="5" y="6" width="50" src_rect="1 2 30" angle="0.5" center_x="1000000" center_y="0"
         scale="1.5" color="#128 1 2 3"/>
  <image image_id="wide" angle="0" center_x="7" center_y="8"/>
  <image image_id="missing"/>
</Images>)");
    const auto& nodes = images.GetChildren();

    CImage turned;
    ASSERT_TRUE(turned.Load(*nodes[0]));
    // The missing height comes from the texture, 20, while the width of 50 overrides its 101.
    EXPECT_EQ(Rect<float>(5, 6, 50, 20), turned.GetRect());
    // The missing fourth field reads as 0 and is kept so, not widened to the texture.
    EXPECT_EQ(Rect<int>(1, 2, 30, 0), turned.GetSourceRect());
    EXPECT_EQ(1.5f, turned.GetScale());
    EXPECT_EQ(graphics::Color(128, 1, 2, 3), turned.GetColor());
    // The turn is about (50.5, 0): that point stays where it is.
    const misc::Vector<float> centre = misc::Vector<float>(50.5f, 0.0f) * turned.GetTransformationMatrix();
    EXPECT_NEAR(50.5f, centre.X, 1e-4f);
    EXPECT_NEAR(0.0f, centre.Y, 1e-4f);
    // A center_x of 1000000 stands for the middle of the texture, 101 / 2 = 50.5, not of the 50
    // wide rectangle, which would give 25. The center_y of 0 is taken as written.
    EXPECT_EQ(misc::MatrixRotation(0.5f, 50.5f, 0.0f), turned.GetTransformationMatrix());

    CImage straight;
    ASSERT_TRUE(straight.Load(*nodes[1]));
    // Without an angle the given centre 7, 8 has no effect.
    EXPECT_EQ(misc::MatrixIdentity(), straight.GetTransformationMatrix());

    CImage nothing;
    EXPECT_FALSE(nothing.Load(*nodes[2]));
}
