// The cap effect base: its own copy of a prototype clip, started from 0 and drawn at the cell.
#include "game/effects/cap/BaseCapEffect.h"

#include "framework/misc/Assert.h"
#include "framework/misc/animation/ClipObject.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

using namespace brim;
using oxel::misc::anim::CClip;

namespace {

// Checks that a cap effect works on its own copy of a clip, starting at time 0 and centred on the
// cap, and that an effect made with no clip reports its clip calls until it is given one. Both
// tests share the fixture's Prototype, which holds no image until LoadPrototype fills it, so a
// test loads it before handing it to an effect. Drawing goes through a field cell, and the
// captured draws are compared with the place where the clip must appear.
class BaseCapEffect : public oxel::test::CClipFixture
{
protected:
    // A clip of one 40 by 30 image over a design rectangle of that size, keys over 500 ms.
    void LoadPrototype()
    {
        Prototype.Load(LoadSettings(
            R"(<Clip id="glow" x="0" y="0" w="40" h="30"><image id="img" i_id="logo" vis="true" p="0 0" )"
            R"(py="0 0 40 0 40 30 0 30" c="-1"><kp t="0" c="-1" p="0 0" py="0 0 40 0 40 30 0 30"/><kp t="500"/></image></Clip>)"));
        Prototype.SetSize(oxel::misc::Vector<float>(40, 30));
    }

    CClip Prototype;
};

TEST_F(BaseCapEffect, CopiesThePrototypeFromTheStart)
{
    LoadPrototype();
    // The prototype is moved on first, so that its image's time is above 0; a copy that took that
    // time over would fail the check for 0 below.
    Advance(300);
    Prototype.Update();
    ASSERT_EQ(1u, Prototype.GetObjects().size());
    ASSERT_GT(Prototype.GetObjects()[0]->GetTime(), 0);

    effects::cap::CBaseCapEffect effect("gem_glow", 10, &Prototype);
    EXPECT_EQ("gem_glow", effect.GetName());
    EXPECT_EQ(10, effect.GetLayer());
    EXPECT_FALSE(effect.IsFinished());
    ASSERT_NE(nullptr, effect.GetClip());
    ASSERT_NE(&Prototype, effect.GetClip());
    ASSERT_EQ(1u, effect.GetClip()->GetObjects().size());
    EXPECT_EQ(0, effect.GetClip()->GetObjects()[0]->GetTime());

    // Drawn by the cell's effect pass around the cap's centre.
    CFieldCell cell;
    // Cells are 83 pixels a side, so cell (2, 1) has its centre at (207.5, 124.5); less half the
    // clip, 20 and 15, the drawing must start at (187.5, 109.5).
    cell.SetCellPos(2, 1);
    cell.SetCap(new CFieldCap());
    cell.GetCap()->AddEffect(new effects::cap::CBaseCapEffect("gem_glow", 10, &Prototype));
    const auto draws = DrawScene([&](oxel::graphics::CRenderer* _renderer) { cell.DrawEffects(_renderer); });
    ExpectCovers(oxel::misc::Rect<float>(2 * 83 + 41.5f - 20, 83 + 41.5f - 15, 40, 30), draws);
    // The other passes of the base draw nothing.
    EXPECT_TRUE(DrawScene([&](oxel::graphics::CRenderer* _renderer) {
                    cell.DrawEffectsUnder(_renderer);
                    cell.DrawEffectsTop(_renderer);
                }).empty());
}

TEST_F(BaseCapEffect, WithoutAClipEveryClipOperationIsReported)
{
    effects::cap::CBaseCapEffect effect("selector", 15, nullptr);
    EXPECT_EQ(nullptr, effect.GetClip());
    // Update, Play and Draw need a clip and SetClip needs a source: three reports naming m_Clip
    // and one naming _base_clip, four in all.
    oxel::test::CExpectAssertReports reports_1{"m_Clip", 3};
    oxel::test::CExpectAssertReports reports_2{"_base_clip", 1};
    const auto reports = [&] { return reports_1.Count() + reports_2.Count(); };
    effect.Update();
    effect.Play();
    DrawScene([&](oxel::graphics::CRenderer* _renderer) { effect.Draw(_renderer); });
    effect.SetClip(nullptr);
    EXPECT_EQ(4u, reports());

    LoadPrototype();
    effect.SetClip(&Prototype);
    ASSERT_NE(nullptr, effect.GetClip());
    EXPECT_NE(&Prototype, effect.GetClip());
    EXPECT_EQ(1u, effect.GetClip()->GetObjects().size());
}

}  // namespace
