// The frame benchmark's game (bench/field/FieldStage.h) on the staged data, played for a fixed
// count of frames on each device as field_frame_bench plays it: the benchmark makes moves, the
// field scores them into the data it plays on, and both devices play the same game.
#include "bench/field/FieldStage.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "game/gameplay/GameField.h"
#include "game/misc/MD5.h"
#include "game/profiles/BaseProfileData.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileManager.h"
#include "tests/support/RendererApplication.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// As `field_frame_bench --frames 240`: 4 s of the game's clock, 2 of them played after the
// benchmark's pre-start delay.
constexpr int Frames = 240;
// The field's hash after those frames, which field_frame_bench prints on both devices.
const char* const PlayedHash = "e492736fedfc4867bf49c149ac668651";

// The application as the benchmark's: the renderer loads its surfaces through the stage's
// resource manager.
class CStageApplication : public oxel::test::CRendererApplication
{
public:
    using CRendererApplication::CRendererApplication;

    void SetResourceManager(std::unique_ptr<oxel::core::CResourceManager> _resources)
    {
        m_Renderer->SetSurfaceLoader(_resources.get());
        m_ResourceManager = std::move(_resources);
    }
};

struct Played
{
    int Version = 0;                            // the device's: 9 OpenGL, 7 software
    int Moves = 0;
    int Score = -1;                             // read through the field's data
    int OutcomeScore = -1;                      // the stage's, which the benchmark prints
    int PlayerScore = -1;                       // the current player's own campaign data
    std::string Hash;
};

// The simulated clock for the scope: the real one comes back however the scope ends.
struct SimulatedClockScope
{
    SimulatedClockScope() { brim::bench::StartSimulatedClock(); }
    ~SimulatedClockScope() { brim::bench::StopSimulatedClock(); }
};

// Plays the benchmark's game on the device the renderer's construction chooses.
void Play(Played& _played)
{
    const SimulatedClockScope clock;
    oxel::core::CStandaloneApplication shell(false, false);
    ASSERT_TRUE(shell.Init());
    ASSERT_TRUE(shell.CreateOrResizeWindow(false, true, 1024, 768));
    auto application = std::make_unique<CStageApplication>(&shell);
    oxel::graphics::CRenderer* renderer = application->GetRenderer();
    ASSERT_NE(nullptr, oxel::graphics::g_DX);
    _played.Version = oxel::graphics::g_DX->GetVersion();
    renderer->SetSourceResolution(1024, 768);
    ASSERT_TRUE(renderer->InitWindow(false, true, 1024, 768));
    {
        brim::bench::CFieldStage stage(*application, [&](std::unique_ptr<oxel::core::CResourceManager> _resources) {
            application->SetResourceManager(std::move(_resources));
        });
        ASSERT_TRUE(stage.Start()) << "the first classic level does not start";
        for (int frame = 0; frame < Frames && !stage.HasEnded(); ++frame)
        {
            stage.Update();
            if (renderer->BeginScene())
            {
                stage.Draw(renderer);
                renderer->EndScene();
            }
        }
        ASSERT_FALSE(stage.HasEnded()) << "the benchmark is longer than the run";
        const brim::bench::Outcome outcome = stage.GetOutcome();
        _played.Moves = outcome.Moves;
        _played.OutcomeScore = outcome.Score;
        _played.Hash = brim::misc::CMD5().GetHashString(outcome.HashBytes, sizeof(outcome.HashBytes));
        ASSERT_NE(nullptr, stage.Field());
        const brim::CBaseProfileData* data = stage.Field()->GetProfileData();
        ASSERT_NE(nullptr, data);
        _played.Score = data->GetScore();
        const brim::CProfile* player = brim::CProfileManager::Instance().GetCurrentProfile();
        ASSERT_NE(nullptr, player);
        _played.PlayerScore = player->GetClassicData().GetScore();
    }
    application.reset();                        // the device before the window it draws into
}

TEST(BenchmarkGameGL, OnBothDevicesTheBenchmarkScoresTheSameIntoTheFieldsOwnData)
{
    Played opengl;
    Play(opengl);
    if (HasFatalFailure())
        return;
    if (opengl.Version != 9)
        GTEST_SKIP() << "no OpenGL device here";
    Played software;
    {
        const oxel::test::CScopedVariable no_gl("OXEL_NO_GL", "1");
        Play(software);
    }
    if (HasFatalFailure())
        return;
    ASSERT_EQ(7, software.Version);
    for (const Played* played : {&opengl, &software})
    {
        SCOPED_TRACE(played->Version == 9 ? "OpenGL" : "software device");
        EXPECT_GT(played->Moves, 0);
        EXPECT_GT(played->Score, 0);
        EXPECT_EQ(played->Score, played->OutcomeScore);
        // The field plays on a copy: the player's own data never sees its points.
        EXPECT_EQ(0, played->PlayerScore);
        EXPECT_EQ(PlayedHash, played->Hash);
    }
    EXPECT_EQ(opengl.Score, software.Score);
    EXPECT_EQ(opengl.Moves, software.Moves);
}

}  // namespace
