// The colour-to-offset pass on the OpenGL device at 1024 by 768: a frame of the field's 64 caps
// (the staged cap images where the field window draws them) drawn through the pass (start, the
// caps, the switch to the offset surface and back, flush) against the same frame drawn straight
// to the screen. Prints milliseconds per frame of both, the time the pass adds and the ratio
// (the goal: at most 2 ms added), and, to say where the added time goes, frames of the pass's
// parts alone, each over the empty frame: the pass without content (start and flush), the
// start's surface switches and clears, and one full-screen textured quad, which is what the
// composite draws (with one texture instead of two).
//
// Run from the build's bin folder: it reads the staged images and shader there. LP_NUM_THREADS
// sets the software OpenGL driver's threads.
#include "bench/support/DeviceBench.h"
#include "bench/support/Interleaved.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Color.h"
#include "game/effects/ColorToOffsetShader.h"
#include "game/gameplay/NameTables.h"

#include <cstdio>
#include <vector>

namespace {

using namespace oxel;

constexpr long FrameUnits = 300;
constexpr int FieldSize = 8;
constexpr float FieldX = 180.0f;                // the field widget in the game window
constexpr float FieldY = 52.0f;
constexpr float CapStep = 83.0f;

struct Timed
{
    const char* Name;
    const bench::Unit* Unit;
};

}  // namespace

int main()
{
    bench::CDeviceStage stage;
    if (!bench::OpenWithStagedData(stage, {L"properties\\resources.xml"}))
        return 1;
    bench::LoadStagedGroup(stage, L"caps");
    core::CResourceManager* resources = stage.GetApplication().GetResourceManager();

    // The caps in the seven colours and steel, in rows shifted by one, as a mixed field looks.
    std::vector<const graphics::CTexture*> field;
    for (int y = 0; y < FieldSize; ++y)
        for (int x = 0; x < FieldSize; ++x)
        {
            graphics::CAnimatedTexture* image = resources->GetTexture(brim::g_CapImageNames[(x + y) % 8]);
            field.push_back(image ? image->GetTexture(0.0f) : nullptr);
        }
    if (field[0] == nullptr)
    {
        std::fprintf(stderr, "the cap images did not load\n");
        return 1;
    }

    brim::effects::CColorToOffsetShader& pass = brim::effects::g_ColorToOffsetShader;
    pass.Init();
    if (!pass.IsEnabled())
    {
        std::fprintf(stderr, "the colour-to-offset pass is off on this device\n");
        return 1;
    }

    graphics::CRenderer* renderer = stage.GetRenderer();
    const graphics::Color white(0xFFFFFFFFu);
    const auto draw_caps = [&] {
        for (int i = 0; i < FieldSize * FieldSize; ++i)
            renderer->RenderTexture(field[size_t(i)], FieldX + CapStep * float(i % FieldSize),
                                    FieldY + CapStep * float(i / FieldSize), white);
    };
    // A full-screen picture, drawn as the composite draws the scene: one textured quad.
    graphics::CSurface surface(bench::ScreenWidth, bench::ScreenHeight, graphics::PF_A8R8G8B8, 0);
    bench::FillNoiseSurface(renderer, surface);
    const graphics::CTexture picture(&surface);

    const auto frame = [&](const auto& _draw) { return bench::SceneFrame(renderer, _draw); };
    const bench::Unit plain_frame = frame(draw_caps);
    const bench::Unit pass_frame = frame([&] {
        pass.StartSurface(renderer);
        draw_caps();
        pass.Apply(renderer, true);
        pass.Apply(renderer, false);
        pass.FlushSurface(renderer);
    });
    const bench::Unit empty_frame = frame([] {});
    const bench::Unit empty_pass_frame = frame([&] {
        pass.StartSurface(renderer);
        pass.FlushSurface(renderer);
    });
    // What the pass's start does: both surfaces bound in turn and cleared, then the screen again.
    const bench::Unit clears_frame = frame([&] {
        graphics::CRenderCache* batch = renderer->GetBatch();
        batch->Flush();
        for (graphics::CSurface* target : {pass.GetOffsetSurface(), pass.GetSceneSurface()})
        {
            renderer->SetRenderTarget(target);
            batch->ApplyStates(false);
            graphics::g_DX->Clear(0xFF000000u);
        }
        renderer->SetRenderTarget(nullptr);
    });
    const bench::Unit picture_frame = frame([&] { renderer->RenderTexture(&picture, 0.0f, 0.0f, white); });

    std::printf("OpenGL %d x %d, the field's %d caps\n", int(renderer->GetWidth()), int(renderer->GetHeight()),
                FieldSize * FieldSize);
    double plain_ms = 0.0;
    double pass_ms = 0.0;
    double empty_ms = 0.0;
    for (const Timed& timed : {Timed{"caps straight to the screen", &plain_frame},
                               Timed{"caps through the pass", &pass_frame}, Timed{"empty", &empty_frame},
                               Timed{"the pass alone (start, flush)", &empty_pass_frame},
                               Timed{"the start's clears alone", &clears_frame},
                               Timed{"one full-screen textured quad", &picture_frame}})
    {
        bench::TimeUnits(*timed.Unit, 30);
        const bench::Sample sample = bench::TimeUnits(*timed.Unit, FrameUnits);
        const double ms = sample.Wall * 1e3;
        if (timed.Unit == &plain_frame)
            plain_ms = ms;
        else if (timed.Unit == &pass_frame)
            pass_ms = ms;
        else if (timed.Unit == &empty_frame)
            empty_ms = ms;
        std::printf("frame, %s: %.3f ms (processor %.3f ms)\n", timed.Name, ms, sample.Cpu * 1e3);
        if (timed.Unit != &empty_frame && timed.Unit != &plain_frame && timed.Unit != &pass_frame)
            std::printf("  over the empty frame: %.3f ms\n", ms - empty_ms);
    }
    std::printf("the pass adds %.3f ms per frame (goal: at most 2 ms)\n", pass_ms - plain_ms);
    bench::PrintFigure(bench::CostRatio("shader pass: caps through the pass / straight", "", pass_frame, plain_frame));
    pass.Release();
    return 0;
}
