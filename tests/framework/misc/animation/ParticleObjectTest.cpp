// The particle object: emission started by a key, an unknown id, scaling by the contour and the
// drawing transform.
#include "framework/misc/animation/ParticleObject.h"

#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

namespace oxel::misc::anim {
namespace {

// Gives each test a continuous particle system named sparks and checks how the object wraps it.
// Keys or a plain play start the emission, the contour scales either the emitter or the drawn
// particles, and flips mirror the picture about the emitter. The tests advance the clock by hand
// and then update the object, since the system's state is read after those calls. Drawn results
// are compared through the bounds or vertices of the captured scene.
class ParticleObjects : public test::CClipFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that its resources are in place when the particle
        // definition naming the logo texture is loaded.
        CClipFixture::SetUp();
        // Continuous, 50 a second, living long enough that none dies within a test.
        LoadSettings(R"(<Particles><particle id="sparks" tex_id="logo" flags="2048" emission="50")"
                     R"( max_life_particles="200" life_time_min="5000" life_time_max="5000" start_speed_min="10")"
                     R"( start_speed_max="40" spread="6.28" emiter_size="20 100" size="1 1 1 0 0")"
                     R"( start_color="#255 255 255 255" end_color="#255 255 255 255"/></Particles>)");
    }

    static std::unique_ptr<CParticleObject> Make()
    {
        auto object = std::make_unique<CParticleObject>("sparks");
        object->SetPos(Vector<float>(300, 200));
        return object;
    }
};

// The start flag sits on the key at 500 ms, between two keys without it. Play must therefore leave
// the system paused until that key is reached, and then run it ahead by the advance time in one
// go.
TEST_F(ParticleObjects, AStartKeyWakesTheSystemRunAheadByTheAdvanceTime)
{
    auto object = Make();
    object->SetAdvanceTime(1000);
    CClipObjectState state = object->GetState();
    object->InsertKeyState(0, false, state, false);
    state.CustomFlags = CParticleObject::CustomFlagStart;
    object->InsertKeyState(500, false, state, false);
    state.CustomFlags = 0;
    object->InsertKeyState(2000, false, state, false);

    object->Play();
    graphics::CParticleSystem& system = object->GetSystem();
    EXPECT_TRUE(system.IsPaused());
    // Four steps of 100 ms stop at 400, one step short of the start key.
    for (int step = 0; step < 4; ++step)
    {
        Advance(100);
        object->Update();
        object->UpdateState();
    }
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(0u, system.GetLifeParticlesCount());

    Advance(100);
    object->UpdateState();
    EXPECT_FALSE(system.IsPaused());
    ASSERT_NE(nullptr, system.GetTimer());
    EXPECT_FLOAT_EQ(1000.0f, system.GetTimer()->GetTime()) << "run 1000 ms ahead at once";
    // 50 particles a second over the 1000 ms run ahead give 50; one more or less is allowed for
    // rounding at the ends. None has died, as each lives 5000 ms.
    EXPECT_NEAR(50.0f, static_cast<float>(system.GetLifeParticlesCount()), 1.0f);

    // Without a start key, playing runs the system ahead at once.
    auto free = Make();
    free->SetAdvanceTime(1000);
    free->Play();
    EXPECT_FALSE(free->GetSystem().IsPaused());
    EXPECT_FLOAT_EQ(1000.0f, free->GetSystem().GetTimer()->GetTime());
}

// Play, update and draw all have to work with no definition behind the id. The id itself is kept,
// so it can still be read back.
TEST_F(ParticleObjects, AnUnknownIdIsKeptAndShowsNothing)
{
    CParticleObject object("no_such_particle");
    EXPECT_EQ("no_such_particle", object.GetParticleId());
    EXPECT_EQ("no_such_particle", object.GetResourceId());
    object.Play();
    Advance(500);
    object.Update();
    EXPECT_TRUE(DrawScene([&](graphics::CRenderer* _renderer) { object.Draw(_renderer); }).empty());
}

TEST_F(ParticleObjects, TheContourScalesTheEmissionOrTheDrawing)
{
    // The natural size is the emitter raised to at least 50: 50 by 100.
    auto object = Make();
    EXPECT_EQ(Poly4FromRect(Rect<float>(-25, -50, 50, 100)), object->GetPoly());
    object->SetPoly(Poly4FromRect(Rect<float>(-50, -100, 100, 200)));
    // Emission follows the area: 100 by 200 is four times 50 by 100, so 50 a second becomes 200
    // and the density stays the same. The emitter's sides follow the contour's sides, so 20 by 100
    // becomes 40 by 200.
    EXPECT_FLOAT_EQ(200.0f, object->GetSystem().GetEmission());
    EXPECT_EQ(Vector<float>(40, 200), object->GetSystem().GetEmiterSize());
    // Back at the natural contour the factor is 1, so the emission must return to 50 and not keep
    // the earlier scaling.
    object->ResetPoly();
    EXPECT_FLOAT_EQ(50.0f, object->GetSystem().GetEmission());

    // A free emitter with scaled particles: the same particles drawn twice as large.
    object->SetFixEmitter(false);
    object->SetScaleParticles(true);
    object->Play();
    Advance(400);
    object->Update();
    ASSERT_GT(object->GetSystem().GetLifeParticlesCount(), 0u);
    const auto normal = test::Bounds(DrawScene([&](graphics::CRenderer* _renderer) { object->Draw(_renderer); }));
    object->SetPoly(Poly4FromRect(Rect<float>(-50, -100, 100, 200)));
    // The emission stays at 50 because the contour now scales the drawing. No time passes between
    // the two draws, so they show the same particles and their bounds can be compared.
    EXPECT_FLOAT_EQ(50.0f, object->GetSystem().GetEmission());
    const auto doubled = test::Bounds(DrawScene([&](graphics::CRenderer* _renderer) { object->Draw(_renderer); }));
    EXPECT_NEAR(normal.Width * 2.0f, doubled.Width, 1.0f);
    EXPECT_NEAR(normal.Height * 2.0f, doubled.Height, 1.0f);
    // The left edge's distance from the position at x = 300 doubles as well, which fails if the
    // scaling is done about another point.
    EXPECT_NEAR((normal.X - 300.0f) * 2.0f, doubled.X - 300.0f, 1.0f) << "about the position";
}

TEST_F(ParticleObjects, AFixedEmitterWithoutFlipsDrawsTheSystemAsItIs)
{
    auto object = Make();
    object->Play();
    Advance(400);
    object->Update();
    ASSERT_GT(object->GetSystem().GetLifeParticlesCount(), 0u);
    const auto drawn = DrawScene([&](graphics::CRenderer* _renderer) { object->Draw(_renderer); });
    // Rendering the system directly gives the reference. The clock stands still between the two
    // captures, so the vertices must agree one by one.
    const auto direct = DrawScene([&](graphics::CRenderer* _renderer) { object->GetSystem().Render(_renderer); });
    // The counts are asserted before the loops, which index both lists with the same numbers.
    ASSERT_EQ(direct.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        ASSERT_EQ(direct[i].Vertices.size(), drawn[i].Vertices.size());
        for (size_t v = 0; v < drawn[i].Vertices.size(); ++v)
        {
            EXPECT_FLOAT_EQ(direct[i].Vertices[v].X, drawn[i].Vertices[v].X);
            EXPECT_FLOAT_EQ(direct[i].Vertices[v].Y, drawn[i].Vertices[v].Y);
        }
    }

    // A flip mirrors about the emitter.
    object->SetFlipFlags(CClipObjectState::FlipHorizontal);
    const auto mirrored = test::Bounds(DrawScene([&](graphics::CRenderer* _renderer) { object->Draw(_renderer); }));
    const auto plain = test::Bounds(direct);
    // The old right edge becomes the new left edge. With plain bounds from 290 to 330, the right
    // edge is 30 past the emitter at 300, so the mirrored left edge is at 270.
    EXPECT_NEAR(300.0f - (plain.X + plain.Width - 300.0f), mirrored.X, 1.0f);
}

}  // namespace
}  // namespace oxel::misc::anim
