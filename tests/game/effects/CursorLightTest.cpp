// The pointer's light on a cap: which of the eight highlight frames it draws and how bright,
// over the cap, near it and at the edge of its radius, and the settings it reads.
#include "game/effects/CursorLight.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using brim::effects::CCursorLight;
using oxel::misc::Vector;

constexpr float Pi = 3.1415927f;
constexpr int FrameWidth = 10;                  // frame k is FrameWidth + k pixels wide

// An application whose "Constants" hold the light's group as written.
class CLightSettings
{
public:
    explicit CLightSettings(const std::string& _group)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Constants>" + _group + "</Constants>";
        EXPECT_TRUE(m_Application.GetSettings().LoadXml(m_Folder.Write("constants.xml", text).wstring()));
        CCursorLight::LoadSettings();
    }

private:
    oxel::test::CTempDir m_Folder;
    oxel::core::CApplication m_Application;
};

class CursorLight : public oxel::test::CRendererFixture
{
protected:
    void SetUp() override
    {
        CRendererFixture::SetUp();
        OpenWindow(1024, 768);
        for (int k = 0; k < CCursorLight::FramesCount; ++k)
        {
            m_Surfaces.push_back(std::make_unique<oxel::graphics::CSurface>(FrameWidth + k, 8, oxel::graphics::PF_A8R8G8B8, 0));
            ASSERT_TRUE(Renderer->CreateSurface(m_Surfaces.back().get(), false));
            m_Textures.push_back(std::make_unique<oxel::graphics::CTexture>(m_Surfaces.back().get()));
            m_Frames[k] = m_Textures.back().get();
        }
    }

    void TearDown() override
    {
        // Other suites of the program expect the light out.
        CLightSettings off(R"(<cursor_light_options radius="0" over_radius="0" light_sector="120" koef_overed="0"/>)");
        m_Textures.clear();
        m_Surfaces.clear();
        CRendererFixture::TearDown();
    }

    // The frames the light draws for a cap centred at (500, 300), by frame, with their alpha;
    // every draw must be additive and at the drawing position.
    std::map<int, int> Lit(const CCursorLight& _light)
    {
        EXPECT_TRUE(Renderer->BeginScene());
        Device->ClearRecords();
        Renderer->PushState();
        Renderer->SetBlendMode(oxel::graphics::BlendNormal);
        _light.Calculate(Renderer.get(), Vector<float>(500, 300), m_Frames, Vector<float>(200, 100));
        EXPECT_TRUE(Device->Draws.empty() || Renderer->GetBlendMode() == oxel::graphics::BlendAdditive);
        Renderer->PopState();
        Renderer->EndScene();
        std::map<int, int> lit;
        for (const auto& draw : Device->Draws)
            for (size_t quad = 0; quad + 6 <= draw.Vertices.size(); quad += 6)
            {
                float left = 1e9f, right = -1e9f, top = 1e9f;
                for (size_t i = quad; i < quad + 6; ++i)
                {
                    left = std::min(left, draw.Vertices[i].X);
                    right = std::max(right, draw.Vertices[i].X);
                    top = std::min(top, draw.Vertices[i].Y);
                }
                EXPECT_NEAR(200.0f, left + 0.5f, 0.01f);
                EXPECT_NEAR(100.0f, top + 0.5f, 0.01f);
                const int frame = static_cast<int>(std::lround(right - left)) - FrameWidth;
                EXPECT_EQ(0u, lit.count(frame)) << "frame " << frame << " drawn twice";
                lit[frame] = static_cast<int>(draw.Vertices[quad].Diffuse >> 24);
                EXPECT_EQ(0xFFFFFFu, draw.Vertices[quad].Diffuse & 0xFFFFFFu);
            }
        return lit;
    }

    // A light with the pointer at _dist from the cap's centre, in the direction _angle (radians,
    // counter-clockwise on the screen from the right).
    static CCursorLight LightAt(float _dist, float _angle)
    {
        CCursorLight light;
        light.SetPosition(Vector<float>(500 + _dist * std::cos(_angle), 300 - _dist * std::sin(_angle)));
        return light;
    }

    const oxel::graphics::CTexture* m_Frames[CCursorLight::FramesCount] = {};

private:
    std::vector<std::unique_ptr<oxel::graphics::CSurface>> m_Surfaces;
    std::vector<std::unique_ptr<oxel::graphics::CTexture>> m_Textures;
};

// The light comes from 3/8 of a turn, so a pointer straight right of the cap (angle 0) lights
// frame 5 most (0 - 3pi/4 + 2pi = 5pi/4).
TEST_F(CursorLight, LightsTheFramesFacingThePointerByDistanceAndSector)
{
    CLightSettings settings(R"(<cursor_light_options radius="100" over_radius="20" light_sector="120" koef_overed="0.5"/>)");
    struct Case
    {
        const char* Name;
        float Dist, Angle, Sector;
        std::map<int, int> Lit;                 // frame to alpha
    };
    const Case cases[] = {
        // At the radius the cap is out of reach: nothing, whatever the angle.
        {"at the radius", 100.0f, 0.0f, 120.0f, {}},
        {"beyond the radius", 150.0f, 1.0f, 120.0f, {}},
        // Half way, 120 degrees either side of 5pi/4: frames 3..7 at 1 - a / (2pi/3), times 0.5.
        {"half way, 120 degrees", 50.0f, 0.0f, 120.0f, {{3, 31}, {4, 79}, {5, 127}, {6, 79}, {7, 31}}},
        // Over the centre the angle is 0 and the sector is the whole circle: every frame, at
        // 1 - a / 2pi, times koef_overed.
        {"over the centre", 0.0f, 0.0f, 120.0f,
         {{0, 79}, {1, 63}, {2, 79}, {3, 95}, {4, 111}, {5, 127}, {6, 111}, {7, 95}}},
        // 45 degrees beyond over_radius: one frame of weight 1 when the angle is a frame's ...
        {"45 degrees on a frame", 50.0f, 0.0f, 45.0f, {{5, 127}}},
        // ... and the two around it, half each, half way between them.
        {"45 degrees between frames", 50.0f, Pi / 8.0f, 45.0f, {{5, 63}, {6, 63}}},
        {"45 degrees near a frame", 50.0f, Pi / 16.0f, 45.0f, {{5, 95}, {6, 31}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CCursorLight light = LightAt(c.Dist, c.Angle);
        light.SetLightSector(c.Sector);
        EXPECT_EQ(c.Dist < 100.0f, light.IsInRadius(Vector<float>(500, 300)));
        EXPECT_EQ(c.Lit, Lit(light));
    }
}

TEST_F(CursorLight, ANullFrameIsSkippedAndTheOthersStillDraw)
{
    CLightSettings settings(R"(<cursor_light_options radius="100" over_radius="20" light_sector="120" koef_overed="0.5"/>)");
    m_Frames[5] = nullptr;
    const std::map<int, int> expected = {{3, 31}, {4, 79}, {6, 79}, {7, 31}};
    EXPECT_EQ(expected, Lit(LightAt(50.0f, 0.0f)));
}

// A radius of 0 or less lights nothing instead of dividing by it; an over_radius of 0 or less
// never widens the light, even near the cap's centre.
TEST_F(CursorLight, RadiiOfZeroOrLessNeitherLightNorWiden)
{
    struct Case
    {
        const char* Group;
        bool InRadius;
        std::map<int, int> Lit;
    };
    const std::map<int, int> narrow = {{3, 57}, {4, 143}, {5, 229}, {6, 143}, {7, 57}};
    const Case cases[] = {
        {R"(<cursor_light_options radius="0" over_radius="20" light_sector="120" koef_overed="0.5"/>)", false, {}},
        {R"(<cursor_light_options radius="-5" over_radius="20" light_sector="120" koef_overed="0.5"/>)", false, {}},
        {R"(<cursor_light_options radius="100" over_radius="0" light_sector="120" koef_overed="0.5"/>)", true, narrow},
        {R"(<cursor_light_options radius="100" over_radius="-20" light_sector="120" koef_overed="0.5"/>)", true, narrow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Group);
        CLightSettings settings(c.Group);
        const CCursorLight light = LightAt(10.0f, 0.0f);
        EXPECT_EQ(c.InRadius, light.IsInRadius(Vector<float>(500, 300)));
        EXPECT_EQ(c.Lit, Lit(light));
    }
}

// Radius and over_radius keep their values when missing; the sector and koef_overed become 0;
// without the group nothing changes. A new light takes the loaded sector.
TEST_F(CursorLight, SettingsKeepOrZeroMissingKeysAsEachKeyDoes)
{
    {
        CLightSettings settings(R"(<cursor_light_options radius="90" over_radius="30" light_sector="60" koef_overed="0.25"/>)");
    }
    EXPECT_FLOAT_EQ(90.0f, CCursorLight::GetRadius());
    EXPECT_FLOAT_EQ(60.0f, CCursorLight().GetLightSector());
    {
        CLightSettings settings("<other/>");
    }
    EXPECT_FLOAT_EQ(90.0f, CCursorLight::GetRadius());
    EXPECT_FLOAT_EQ(30.0f, CCursorLight::GetOverRadius());
    EXPECT_FLOAT_EQ(0.25f, CCursorLight::GetKoefOvered());
    EXPECT_FLOAT_EQ(60.0f, CCursorLight::GetDefaultLightSector());
    {
        CLightSettings settings("<cursor_light_options/>");
    }
    EXPECT_FLOAT_EQ(90.0f, CCursorLight::GetRadius());
    EXPECT_FLOAT_EQ(30.0f, CCursorLight::GetOverRadius());
    EXPECT_FLOAT_EQ(0.0f, CCursorLight::GetKoefOvered());
    EXPECT_FLOAT_EQ(0.0f, CCursorLight().GetLightSector());
    CCursorLight light;
    light.SetLightSector(120.0f);
    EXPECT_FLOAT_EQ(120.0f, light.GetLightSector());
}

}  // namespace
