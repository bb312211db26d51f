// The gem bar: slots by capacity, arrivals and announcements, the snapshot's colours on a fresh
// and a resumed start, the glow along the filled part, and bars too small or colours too odd
// to draw.
#include "game/gameplay/GemBarDrawer.h"

#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "game/effects/ParticleGroup.h"
#include "game/gameplay/GameInfo.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using brim::CFieldCap;
using brim::CGemBarDrawer;
using brim::GameInfo;
using oxel::misc::Vector;

const Vector<float> BarSize(48, 600);           // L = 600

class GemBar : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        // Gem c + 1 is 10 + c pixels wide, so that a drawn quad names its colour.
        std::string resources = "<Resources>";
        for (int c = 1; c <= 7; ++c)
        {
            WritePng("images/gem" + std::to_string(c) + ".png", 9 + c, 8);
            resources += "<image id=\"screens_game_gems_gem_" + std::to_string(c) + "\" file=\"images\\gem" +
                         std::to_string(c) + ".png\"/>";
        }
        WritePng("images/glow.png", 8, 8);
        resources += R"(<image id="glow" file="images\glow.png"/></Resources>)";
        MakeManager().LoadResources(LoadSettings(resources));
        LoadSettings(R"(<Particles><particle id="bar_glow" tex_id="glow" flags="2560" emission="10" emiter_size="26 26"
                        max_life_particles="400" life_time_min="1000" life_time_max="1000" size="1 1 1 0 0"/></Particles>)");
        LoadSettings(R"(<Effects><group><composite id="GemBarEffect"><particle particle_id="bar_glow"/></composite></group></Effects>)");
        CGemBarDrawer::LoadSettings();
    }

    void TearDown() override
    {
        CGemBarDrawer::ReleaseSettings();
        brim::effects::CParticleGroup::ReleasePrototypes();
        CResourceFixture::TearDown();
    }

    // The gems a draw shows, bottom first: (colour, left, top) of each quad that is a gem.
    struct Gem
    {
        int Color;
        float X, Y;
    };
    std::vector<Gem> Drawn(const CGemBarDrawer& _bar)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        renderer->SetSourceResolution(1024, 768);
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        renderer->PushState();
        renderer->ApplyMatrix(oxel::misc::MatrixTranslation(100, 100));     // the bar's origin
        _bar.Draw(renderer);
        renderer->PopState();
        renderer->EndScene();
        std::vector<Gem> gems;
        for (const auto& draw : Device->Draws)
            for (size_t i = 0; i + 6 <= draw.Vertices.size(); i += 6)
            {
                float left = 1e9f, right = -1e9f, top = 1e9f;
                for (size_t v = i; v < i + 6; ++v)
                {
                    left = std::min(left, draw.Vertices[v].X + 0.5f);
                    right = std::max(right, draw.Vertices[v].X + 0.5f);
                    top = std::min(top, draw.Vertices[v].Y + 0.5f);
                }
                const int width = static_cast<int>(right - left + 0.5f);
                if (width >= 10 && width <= 16)
                    gems.push_back({width - 10, left - 100, top - 100});
            }
        return gems;
    }

    static float Emission(const CGemBarDrawer& _bar)
    {
        const brim::effects::CParticleGroup& glow = _bar.GetGlow();
        return glow.GetCount() > 0 ? glow.GetSystem(0).GetEmission() : -1.0f;
    }

    GameInfo Snapshot;
};

TEST_F(GemBar, ACapacityUpToAHundredGivesOneSlotAGemFilledUpToTheTop)
{
    CGemBarDrawer bar(Snapshot);
    bar.Init(0, 25, nullptr, BarSize);
    EXPECT_EQ(25, bar.GetSlotCount());
    EXPECT_EQ(-1, bar.GetLastVisibleSlot());
    for (int i = 0; i < 25; ++i)
        bar.AddGem(true, static_cast<CFieldCap::CapTypes>(i % 7));
    EXPECT_EQ(25, bar.GetVisibleGemsCount());
    EXPECT_EQ(24, bar.GetLastVisibleSlot());
    const std::vector<Gem> gems = Drawn(bar);
    ASSERT_EQ(25u, gems.size());
    // Slot 0 at the bottom (L - 24), L / 24 = 25 px a slot up to the top (-24).
    EXPECT_FLOAT_EQ(-24.0f, gems[0].X);
    EXPECT_FLOAT_EQ(576.0f, gems[0].Y);
    EXPECT_FLOAT_EQ(551.0f, gems[1].Y);
    EXPECT_FLOAT_EQ(-24.0f, gems[24].Y);
    EXPECT_EQ(24 % 7, gems[24].Color);

    // The bar is full: one more arrival changes nothing, not even the top gem's colour.
    bar.AddGem(true, CFieldCap::CapTypeViolet);
    EXPECT_EQ(25, bar.GetVisibleGemsCount());
    EXPECT_EQ(24 % 7, bar.GetSlotColor(24));
}

TEST_F(GemBar, ALargerCapacityPutsSeveralGemsInASlot)
{
    CGemBarDrawer bar(Snapshot);
    bar.Init(0, 250, nullptr, BarSize);
    EXPECT_EQ(100, bar.GetSlotCount());
    const int expected[] = {0, 0, 0, 1, 1, 2, 99};
    const int gems[] = {0, 1, 2, 3, 4, 5, 249};
    for (size_t i = 0; i < std::size(gems); ++i)
        EXPECT_EQ(expected[i], bar.GetSlotIndex(gems[i])) << gems[i];

    for (int i = 0; i < 3; ++i)
        bar.AddGem(false, CFieldCap::CapTypeRed);
    const Vector<float> next = bar.GetNextGemPos();             // gem 3: slot 1
    EXPECT_FLOAT_EQ(-24.0f, next.X);
    EXPECT_NEAR(569.94f, next.Y, 0.01f);

    // Arrivals sharing a slot show as one gem, of the latest colour.
    bar.AddGem(true, CFieldCap::CapTypeRed);
    bar.AddGem(true, CFieldCap::CapTypeBlue);
    EXPECT_EQ(2, bar.GetVisibleGemsCount());
    const std::vector<Gem> shown = Drawn(bar);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(CFieldCap::CapTypeBlue, shown[0].Color);
}

TEST_F(GemBar, AnAnnouncedGemIsInTheSnapshotAtOnceAndShowsOnlyOnArrival)
{
    CGemBarDrawer bar(Snapshot);
    bar.Init(0, 25, nullptr, BarSize);
    bar.AddGem(false, CFieldCap::CapTypeOrange);
    EXPECT_EQ(0, Snapshot.LastGemIndex);
    EXPECT_EQ(CFieldCap::CapTypeOrange, Snapshot.GemColors[0]);
    EXPECT_EQ(0, bar.GetVisibleGemsCount());
    EXPECT_TRUE(Drawn(bar).empty());
    const Vector<float> second = bar.GetNextGemPos();
    EXPECT_FLOAT_EQ(551.0f, second.Y);

    bar.AddGem(true, CFieldCap::CapTypeOrange);
    const std::vector<Gem> shown = Drawn(bar);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(CFieldCap::CapTypeOrange, shown[0].Color);
}

// A steel cap marked as a gem, or any other colour without a gem image, adds nothing: announced
// or arrived, it stays out of the bar and its snapshot, with a report.
TEST_F(GemBar, AColourThatIsNoGemIsNotAdded)
{
    CGemBarDrawer bar(Snapshot);
    bar.Init(0, 25, nullptr, BarSize);
    bar.AddGem(false, CFieldCap::CapTypeBlue);
    bar.AddGem(true, CFieldCap::CapTypeBlue);
    for (const int color : {7, -1, -2, 100})
    {
        SCOPED_TRACE(color);
        bar.AddGem(false, static_cast<CFieldCap::CapTypes>(color));
        bar.AddGem(true, static_cast<CFieldCap::CapTypes>(color));
        EXPECT_EQ(0, Snapshot.LastGemIndex);
        EXPECT_EQ(CFieldCap::CapTypeBlue, Snapshot.GemColors[0]);
        EXPECT_EQ(1, bar.GetVisibleGemsCount());
        EXPECT_FLOAT_EQ(551.0f, bar.GetNextGemPos().Y) << "the next gem's slot is still the second";
    }
    const std::vector<Gem> shown = Drawn(bar);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(CFieldCap::CapTypeBlue, shown[0].Color);
    EXPECT_TRUE(Log.WaitFor(L"CGemBarDrawer: a gem of colour 7 is not a gem colour; not added"));
}

TEST_F(GemBar, AResumedStartKeepsTheSnapshotsColoursAndAFreshOneReplacesThem)
{
    Snapshot.LastGemIndex = 2;
    Snapshot.GemColors[0] = 4;
    Snapshot.GemColors[1] = 5;
    Snapshot.GemColors[2] = 6;
    {
        CGemBarDrawer bar(Snapshot);
        bar.Init(3, 25, nullptr, BarSize);                      // its last slot is the snapshot's
        const std::vector<Gem> shown = Drawn(bar);
        ASSERT_EQ(3u, shown.size());
        EXPECT_EQ(4, shown[0].Color);
        EXPECT_EQ(6, shown[2].Color);
    }
    {
        CGemBarDrawer bar(Snapshot);
        bar.Init(2, 25, nullptr, BarSize);                      // not the snapshot's: fresh colours
        EXPECT_EQ(1, Snapshot.LastGemIndex);
        EXPECT_EQ(2u, Drawn(bar).size());
    }
    {
        Snapshot.LastGemIndex = 5;
        CGemBarDrawer bar(Snapshot);
        bar.Init(0, 25, nullptr, BarSize);
        EXPECT_EQ(-1, Snapshot.LastGemIndex);
        EXPECT_EQ(-1, bar.GetLastVisibleSlot());
        EXPECT_TRUE(Drawn(bar).empty());
    }
}

TEST_F(GemBar, TheGlowCoversTheFilledPartOfBarsOfTwentyOrMore)
{
    CGemBarDrawer small(Snapshot);
    small.Init(0, 19, nullptr, BarSize);
    small.AddGem(true, CFieldCap::CapTypeGreen);
    EXPECT_EQ(0.0f, Emission(small));

    GameInfo other;
    CGemBarDrawer bar(other);
    bar.Init(0, 20, nullptr, BarSize);
    EXPECT_EQ(0.0f, Emission(bar));                             // nothing filled yet
    bar.AddGem(true, CFieldCap::CapTypeGreen);
    // One gem: the glow at its middle, its emitter the saved size, so the saved rate, near enough.
    EXPECT_FLOAT_EQ(-3.0f, bar.GetGlow().GetPosition().X);
    EXPECT_FLOAT_EQ(597.0f, bar.GetGlow().GetPosition().Y);
    const float one = Emission(bar);
    EXPECT_NEAR(10.0f, one, 0.1f);
    for (int i = 1; i < 20; ++i)
        bar.AddGem(true, CFieldCap::CapTypeGreen);
    // Twenty gems from 576 to -24: 600 px between the first and the last, the rate by the area.
    EXPECT_FLOAT_EQ(297.0f, bar.GetGlow().GetPosition().Y);
    EXPECT_NEAR(one * 626.0f / 26.0f, Emission(bar), 0.5f);
}

TEST_F(GemBar, BarsWithoutStepsOrSlotsAndColoursOutOfRange)
{
    // One slot has no step between slots: it sits at the bottom.
    CGemBarDrawer one(Snapshot);
    one.Init(0, 1, nullptr, BarSize);
    EXPECT_EQ(1, one.GetSlotCount());
    EXPECT_FLOAT_EQ(576.0f, one.GetNextGemPos().Y);
    one.AddGem(true, CFieldCap::CapTypeWhite);
    ASSERT_EQ(1u, Drawn(one).size());
    EXPECT_FLOAT_EQ(576.0f, Drawn(one)[0].Y);

    // No capacity: no slots, nothing announced or shown, no glow.
    for (const int capacity : {0, -5})
    {
        GameInfo snapshot;
        CGemBarDrawer none(snapshot);
        none.Init(3, capacity, nullptr, BarSize);
        EXPECT_EQ(0, none.GetSlotCount());
        EXPECT_EQ(-1, none.GetSlotIndex(0));
        none.AddGem(false, CFieldCap::CapTypeRed);
        none.AddGem(true, CFieldCap::CapTypeRed);
        EXPECT_EQ(0, none.GetVisibleGemsCount());
        EXPECT_EQ(-1, snapshot.LastGemIndex);
        EXPECT_TRUE(Drawn(none).empty());
        EXPECT_EQ(0.0f, Emission(none));
    }

    // More collected than the goal counts as the goal; colours a save file got wrong are skipped.
    GameInfo saved;
    saved.LastGemIndex = 4;
    const int colours[5] = {1, 9, -3, 7, 2};
    std::copy(std::begin(colours), std::end(colours), saved.GemColors);
    CGemBarDrawer resumed(saved);
    resumed.Init(9, 5, nullptr, BarSize);
    EXPECT_EQ(5, resumed.GetVisibleGemsCount());
    const std::vector<Gem> shown = Drawn(resumed);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(1, shown[0].Color);
    EXPECT_EQ(2, shown[1].Color);
}

}  // namespace
