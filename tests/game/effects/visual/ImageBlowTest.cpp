// An image blow: the 32 shards of the image's 4 x 4 grid, their halves under and over the caps,
// their physics and deaths, the parameters per particle id, and the window pixels they land on.
#include "game/effects/visual/ImageBlow.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "game/effects/EffectsSettings.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using brim::effects::BlowShard;
using brim::effects::CImageBlowParticleSystem;
using brim::effects::visual::CImageBlow;
using oxel::misc::Vector;

namespace {

// Fixed ranges: no random draw shows but the spin's sign and the blow's small offset. The
// first of two values of one name counts: the given attributes come first.
std::string Blow(const std::string& _id, const std::string& _attributes)
{
    // With no extra attributes a shard has no start speed, lives 1000 ms, and goes from alpha 255
    // to 55. The first of the four colour numbers is the alpha.
    return "<particle id=\"" + _id + "\" " + _attributes +
           " start_speed_min=\"0\" start_speed_max=\"0\" life_time_min=\"1000\" life_time_max=\"1000\" "
           "start_color=\"#255 255 255 255\" end_color=\"#55 255 255 255\"/>";
}

// Owns the blows of a test and drives them by a manual clock. The two images differ in size, 64 x
// 64 and 32 x 16, so the shard geometry shows which one a blow was cut from.
class ImageBlow : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        WritePng("images/green.png", 64, 64);
        WritePng("images/chain.png", 32, 16);
        MakeManager().LoadResources(LoadSettings(R"(<Resources>
            <image id="caps_green_cap01" file="images\green.png"/>
            <image id="chain" file="images\chain.png"/></Resources>)"));
    }

    void TearDown() override
    {
        // The blows go first, while the prototype and the application they were made with still
        // exist.
        m_Blows.clear();
        CImageBlow::ReleaseSettings();
        CResourceFixture::TearDown();
    }

    // "Particles" with the blows, then the prototype from "cap_blow".
    void LoadBlows(const std::string& _particles)
    {
        LoadSettings("<Particles><group>" + _particles + "</group></Particles>");
        CImageBlow::LoadSettings();
    }

    CImageBlow& Make(float _x, float _y, const std::wstring& _image = L"caps_green_cap01",
                     const std::string& _particle = "cap_blow")
    {
        // The list holds pointers, so the reference returned stays good when a later Make grows
        // the list. It ends with TearDown, which clears the list.
        m_Blows.push_back(std::make_unique<CImageBlow>(_x, _y, _image, _particle, nullptr));
        return *m_Blows.back();
    }

    // One frame of the application: the clock moves, the timers follow, the blows update.
    void Frame(float _ms)
    {
        Clock.Advance(_ms);
        Application->GetTimeManager().Update();
        for (const auto& blow : m_Blows)
            blow->Update();
    }

    // The triangles one pass draws, as the device got them.
    std::vector<oxel::graphics::RenderVertex> DrawPass(CImageBlow& _blow, bool _under)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        // The records are cleared once the scene has begun and read only after EndScene, so they
        // hold this pass alone, including what the renderer sends at the scene's end.
        Device->ClearRecords();
        if (_under)
            _blow.DrawUnderCaps(renderer);
        else
            _blow.Draw(renderer);
        renderer->EndScene();
        std::vector<oxel::graphics::RenderVertex> vertices;
        for (const auto& draw : Device->Draws)
        {
            EXPECT_EQ(4u, draw.Type);
            vertices.insert(vertices.end(), draw.Vertices.begin(), draw.Vertices.end());
        }
        return vertices;
    }

    brim::test::CManualClock Clock;

private:
    std::vector<std::unique_ptr<CImageBlow>> m_Blows;
};

TEST_F(ImageBlow, CutsTheImageIntoTwoTrianglesPerCellOfAFourByFourGrid)
{
    LoadBlows(Blow("cap_blow", ""));
    const CImageBlowParticleSystem& system = *Make(0, 0).GetSystem();
    // The live positions are a half-open range, from the start up to but not including the end: 0
    // and 32 mean that all the shards live.
    EXPECT_EQ(0, system.GetLiveStart());
    EXPECT_EQ(32, system.GetLiveEnd());
    // 64 x 64 around the centre: cells of 16; even shards the lower-right half, odd the upper-left.
    struct Case
    {
        int Shard;
        Vector<float> Corners[3];
    };
    // Cells run row by row, two shards to a cell, so shard / 2 is the cell. Shard 16 is in cell 8:
    // column 0, row 2, which spans x from -32 to -16 and y from 0 to 16. It is even, so it takes
    // the lower-right half, with the corners (-16, 16), (-16, 0) and (-32, 16).
    const Case cases[] = {
        {0, {{-16, -16}, {-16, -32}, {-32, -16}}},
        {1, {{-32, -32}, {-16, -32}, {-32, -16}}},
        {7, {{16, -32}, {32, -32}, {16, -16}}},
        {16, {{-16, 16}, {-16, 0}, {-32, 16}}},
        {31, {{16, 16}, {32, 16}, {16, 32}}},
    };
    for (const Case& c : cases)
    {
        const BlowShard& shard = system.GetShard(c.Shard);
        Vector<float> sum;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(c.Corners[k], shard.Local[k]) << "shard " << c.Shard << " corner " << k;
            // Moves the corner from the range -32 to 32 into 0 to 1: -16 gives 16 / 64 = 0.25, and
            // 32 gives 1.
            EXPECT_FLOAT_EQ((c.Corners[k].X + 32.0f) / 64.0f, shard.Vertices[k].U);
            EXPECT_FLOAT_EQ((c.Corners[k].Y + 32.0f) / 64.0f, shard.Vertices[k].V);
            sum += c.Corners[k];
        }
        EXPECT_FLOAT_EQ(sum.X / 3.0f, shard.Centroid.X);
        EXPECT_FLOAT_EQ(sum.Y / 3.0f, shard.Centroid.Y);
        EXPECT_EQ(255.0f, shard.Alpha);
        // Per millisecond: from 255 to 55 within a life of 1000 ms is -200 / 1000.
        EXPECT_FLOAT_EQ(-0.2f, shard.AlphaSpeed);
    }
    // The upper half comes first.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(i < 16, system.GetShard(i).Centroid.Y < 0.0f) << i;
}

TEST_F(ImageBlow, TheUpperHalfDrawsUnderTheCapsAndTheLowerOverThemForTheWholeLife)
{
    // Lives from 100 to 1500 ms: the shards die one by one, from both halves.
    LoadBlows(Blow("cap_blow", "life_time_min=\"100\" life_time_max=\"1500\" start_speed_min=\"20\" "
                               "start_speed_max=\"80\" grav_min=\"10\" grav_max=\"50\""));
    CImageBlow& blow = Make(500, 300);
    const CImageBlowParticleSystem& system = *blow.GetSystem();
    bool some_died = false;
    while (!blow.IsFinished())
    {
        std::set<int> seen;
        // Position 16 is the fixed border between the halves. The upper half loses shards at the
        // start of the range and the lower at its end, so the live ones stay in one run around the
        // border. The order within a half is left open; only the side of each shard is checked.
        for (int position = system.GetLiveStart(); position < 16; ++position)
        {
            EXPECT_LT(system.GetShardAt(position), 16);
            seen.insert(system.GetShardAt(position));
        }
        for (int position = 16; position < system.GetLiveEnd(); ++position)
        {
            EXPECT_GE(system.GetShardAt(position), 16);
            seen.insert(system.GetShardAt(position));
        }
        // A set drops duplicates, so equal sizes mean that no shard stands at two live positions.
        EXPECT_EQ(size_t(system.GetLiveEnd() - system.GetLiveStart()), seen.size());
        some_died = some_died || seen.size() < 32;
        // Three vertices to a shard: with the start at 5, positions 5 to 15 are left, which is 11
        // shards and 33 vertices.
        EXPECT_EQ(size_t(16 - system.GetLiveStart()) * 3, DrawPass(blow, true).size());
        EXPECT_EQ(size_t(system.GetLiveEnd() - 16) * 3, DrawPass(blow, false).size());
        for (int position = system.GetLiveStart(); position < system.GetLiveEnd(); ++position)
            EXPECT_LE(system.GetShard(system.GetShardAt(position)).Age, 1500.0f);
        Frame(50.0f);
        // Stops the loop if the blow never ends. The longest life is 1500 ms and a frame 50 ms, so
        // a blow that does end stays well below this.
        ASSERT_LT(system.GetAge(), 2000.0f);
    }
    // Set only if the blow was still running with fewer than 32 shards, so it proves that they did
    // not all die in one frame.
    EXPECT_TRUE(some_died);
    EXPECT_TRUE(DrawPass(blow, true).empty());
    EXPECT_TRUE(DrawPass(blow, false).empty());
}

TEST_F(ImageBlow, TheWindBlowsOnlyWithItsFlag)
{
    struct Case
    {
        const char* Id;
        const char* Flags;
        float Sign;                             // of the sideways drift; 0 for none
    };
    // The flags text is pasted between quotes. The last case closes the quote itself and opens a
    // second attribute, wind_direction, whose closing quote then comes from the pasting code. Its
    // value is half a turn, which reverses the drift.
    const Case cases[] = {
        {"still", "0", 0.0f},
        {"windy", "1048576", 1.0f},
        {"windy_back", "1048576\" wind_direction=\"3.1415927", -1.0f},
    };
    std::string particles = Blow("cap_blow", "");
    for (const Case& c : cases)
        particles += Blow(c.Id, std::string("flags=\"") + c.Flags +
                                    "\" wind_min=\"500\" wind_max=\"500\" grav_min=\"100\" grav_max=\"100\"");
    LoadBlows(particles);
    std::vector<CImageBlow*> blows;
    for (const Case& c : cases)
        blows.push_back(&Make(0, 0, L"caps_green_cap01", c.Id));
    Frame(100.0f);
    Frame(100.0f);
    for (size_t b = 0; b < blows.size(); ++b)
    {
        for (int i = 0; i < 32; ++i)
        {
            const BlowShard& shard = blows[b]->GetSystem()->GetShard(i);
            // All three descriptions give the same wind strength; without the flag the shard's
            // wind stays 0 all the same.
            EXPECT_EQ(cases[b].Sign != 0.0f ? 500.0f : 0.0f, shard.Wind) << cases[b].Id;
            // With no start speed the displacement comes from gravity and wind alone, over the
            // same time. Their ratio is therefore 500 / 100 however the frames are cut, and a blow
            // without wind has to stay at X = 0.
            EXPECT_GT(shard.Displacement.Y, 0.0f);
            // The wind is five times the gravity.
            EXPECT_NEAR(cases[b].Sign * shard.Displacement.Y * 5.0f, shard.Displacement.X, 0.01f) << cases[b].Id;
        }
    }
}

TEST_F(ImageBlow, AShardBelowTheDisplayDiesBeforeItsTime)
{
    // A life of 100000 ms cannot run out in the 20 frames of 50 ms below, so leaving the display
    // is the only way for the blow to end here.
    LoadBlows(Blow("cap_blow", "grav_min=\"20000\" grav_max=\"20000\" life_time_min=\"100000\" life_time_max=\"100000\""));
    CImageBlow& blow = Make(512, 700);
    for (int frame = 0; frame < 20 && !blow.IsFinished(); ++frame)
    {
        DrawPass(blow, true);
        DrawPass(blow, false);
        Frame(50.0f);
    }
    EXPECT_TRUE(blow.IsFinished());
    EXPECT_LT(blow.GetSystem()->GetAge(), 1100.0f);
}

TEST_F(ImageBlow, ShardsWithoutALifeDieAtTheFirstUpdate)
{
    LoadBlows(Blow("cap_blow", "life_time_min=\"0\" life_time_max=\"0\""));
    CImageBlow& blow = Make(100, 100);
    // A life of 0 gives no rate to divide the alpha change by; the speed is 0 then, not an
    // infinity.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(0.0f, blow.GetSystem()->GetShard(i).AlphaSpeed);
    // Death is decided in Update, so even shards with no life exist until the first one.
    EXPECT_FALSE(blow.IsFinished());
    Frame(16.0f);
    EXPECT_TRUE(blow.IsFinished());
}

TEST_F(ImageBlow, AnotherParticleIdReloadsOnlyItsOwnBlowAndAnUnknownImageKeepsThePrototypes)
{
    LoadBlows(Blow("cap_blow", "") + Blow("short_blow", "life_time_min=\"100\" life_time_max=\"100\""));
    // Made before the other two on purpose of order: if its 100 ms leaked into the prototype, the
    // blows made after it would show 100 instead of 1000.
    CImageBlow& shorter = Make(100, 100, L"chain", "short_blow");
    CImageBlow& plain = Make(200, 100, L"no_such_image");
    CImageBlow& after = Make(300, 100);
    EXPECT_EQ(100.0f, shorter.GetSystem()->GetShard(0).LifeTime);
    EXPECT_EQ(1000.0f, plain.GetSystem()->GetShard(0).LifeTime);
    EXPECT_EQ(1000.0f, after.GetSystem()->GetShard(0).LifeTime);
    EXPECT_EQ(CImageBlow::GetPrototype()->GetImage(), plain.GetSystem()->GetImage());
    EXPECT_NE(CImageBlow::GetPrototype()->GetImage(), shorter.GetSystem()->GetImage());
    // The chain's 32 x 16 image: cells of 8 x 4.
    EXPECT_EQ(Vector<float>(-8, -4), shorter.GetSystem()->GetShard(0).Local[0]);
    // 250 ms in all, past the short blow's 100 and far from the 1000 of the others.
    for (int frame = 0; frame < 5; ++frame)
        Frame(50.0f);
    EXPECT_TRUE(shorter.IsFinished());
    EXPECT_FALSE(plain.IsFinished());
    EXPECT_FALSE(after.IsFinished());
}

TEST_F(ImageBlow, WithoutAnImageTheBlowIsReportedAndEnds)
{
    LoadSettings("<Particles>" + Blow("cap_blow", "") + "</Particles>");
    WritePng("images/other.png", 8, 8);
    // Only "other" is loaded here, so neither the prototype nor the blow's own image name yields
    // an image to cut.
    MakeManager().LoadResources(LoadSettings(R"(<Resources><image id="other" file="images\other.png"/></Resources>)"));
    CImageBlow::LoadSettings();
    oxel::test::CExpectAssertReports reports{"m_MainAnimatedTexture", 1};
    CImageBlow& blow = Make(100, 100, L"no_such_image");
    EXPECT_EQ(1u, reports.Count());
    EXPECT_TRUE(DrawPass(blow, true).empty());
    Frame(16.0f);
    EXPECT_TRUE(blow.IsFinished());

    // Before the settings are loaded, a blow shows nothing and ends quietly.
    CImageBlow::ReleaseSettings();
    // With no prototype there is no system either, so GetSystem returns null and callers must
    // expect that. The report count below stays at 1.
    CImageBlow& unloaded = Make(100, 100);
    EXPECT_EQ(nullptr, unloaded.GetSystem());
    Frame(16.0f);
    EXPECT_TRUE(unloaded.IsFinished());
    EXPECT_EQ(1u, reports.Count());
}

TEST_F(ImageBlow, ARestingShardLandsOnWindowPixelsOfTheScaledActiveArea)
{
    LoadBlows(Blow("cap_blow", "start_color=\"#200 255 255 255\""));
    // 1024 x 768 in a 612 x 384 window: scale 0.5, 50 pixels of bar on the left.
    ASSERT_TRUE(Application->GetRenderer()->InitWindow(false, true, 612, 384));
    // The smaller ratio wins: 384 / 768 = 0.5 against 612 / 1024, about 0.6. The picture is then
    // 512 wide, and the 100 pixels left over are split into two bars.
    Application->GetRenderer()->SetSourceResolution(1024, 768);
    ASSERT_EQ(0.5f, Application->GetRenderer()->GetScale().X);
    ASSERT_EQ(50.0f, Application->GetRenderer()->GetActiveRectOffset().X);
    CImageBlow& blow = Make(100, 200);

    oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    EXPECT_TRUE(renderer->BeginScene());
    Device->ClearRecords();
    renderer->PushState();
    // The renderer's colour multiplies the shard's own: 200 * 128 / 255 is about 100, the alpha
    // expected below. The other channels are full on both sides and stay full.
    renderer->SetColor(oxel::graphics::Color(128, 255, 255, 255));
    blow.DrawUnderCaps(renderer);
    renderer->PopState();
    renderer->EndScene();
    std::vector<oxel::graphics::RenderVertex> vertices;
    for (const auto& draw : Device->Draws)
        vertices.insert(vertices.end(), draw.Vertices.begin(), draw.Vertices.end());
    // The pass holds the 16 shards of the upper half, three vertices each.
    ASSERT_EQ(48u, vertices.size());
    // Shard 0's corners (-16, -16), (-16, -32), (-32, -16) around (100, 200).
    const float expected[3][2] = {{84 * 0.5f + 50 - 0.5f, 184 * 0.5f - 0.5f},
                                  {84 * 0.5f + 50 - 0.5f, 168 * 0.5f - 0.5f},
                                  {68 * 0.5f + 50 - 0.5f, 184 * 0.5f - 0.5f}};
    // The first corner is at 100 - 16 = 84, which becomes 84 * 0.5 + 50 - 0.5 = 91.5 in the
    // window. There is no bar above, so Y gets the scale and the half pixel only.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(expected[k][0], vertices[k].X) << k;
        EXPECT_FLOAT_EQ(expected[k][1], vertices[k].Y) << k;
        EXPECT_EQ(0.0f, vertices[k].Z);
        EXPECT_EQ(1.0f, vertices[k].RHW);
        // Alpha 200 under a current colour of half alpha.
        EXPECT_EQ(100u, vertices[k].Diffuse >> 24) << std::hex << vertices[k].Diffuse;
        EXPECT_EQ(0xFFFFFFu, vertices[k].Diffuse & 0xFFFFFFu);
    }
    // A later call for the same state overrides an earlier one, so the last one seen decides. With
    // no such call the flag stays false.
    bool additive = false;
    for (const auto& call : Device->CallsNamed("SetRenderState"))
        if (call.A == 20)
            additive = call.B == 2;
    EXPECT_FALSE(additive);
}

TEST_F(ImageBlow, TheEffectsLoaderMakesThePrototypeAndItsReleaseDropsIt)
{
    LoadBlows(Blow("cap_blow", ""));
    // Drops the prototype LoadBlows has made, so the one found below can only come from the
    // effects loader.
    CImageBlow::ReleaseSettings();
    // With what the game has loaded by then; the test's blow comes first.
    brim::test::CFieldFixture::LoadGameEffectsSettings(*Application, Current.Previous());
    ASSERT_NE(nullptr, CImageBlow::GetPrototype());
    // 1000 ms is the life given in the test's own description, so the first of several "cap_blow"
    // entries is the one used.
    EXPECT_EQ(1000.0f, Make(0, 0).GetSystem()->GetShard(3).LifeTime);
    brim::effects::ReleaseEffectsSettings();
    EXPECT_EQ(nullptr, CImageBlow::GetPrototype());
}

}  // namespace
