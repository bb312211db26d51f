// The game background on the OpenGL device at 1024 by 768, with the staged game's first
// background at its eighth stage: drawn directly from its clip, drawn from its cached copy, and,
// for scale, one RenderTexture of a 1024 by 768 surface. Prints microseconds per frame of each and
// the cached draw's cost over the texture's (the goal: within 1.5 times).
//
// Run from the build's bin folder: it reads the staged data there.
#include "bench/support/DeviceBench.h"
#include "bench/support/Interleaved.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "game/shell/GameBackground.h"

#include <cstdio>

namespace {

using namespace oxel;

constexpr long FrameUnits = 200;

}  // namespace

int main()
{
    bench::CDeviceStage stage;
    if (!bench::OpenWithStagedData(stage, {L"properties\\resources.xml", L"properties\\constants.xml"}))
        return 1;
    bench::LoadStagedGroup(stage, L"shell");
    bench::LoadStagedGroup(stage, L"loading");

    graphics::CRenderer* renderer = stage.GetRenderer();
    brim::CGameBackground direct;
    direct.LoadSettings();
    direct.Init(0, 8);
    direct.Update();
    brim::CGameBackground cached;
    cached.LoadSettings();
    cached.Init(0, 8);
    cached.Update();
    cached.SetUseClip(false);

    graphics::CSurface surface(bench::ScreenWidth, bench::ScreenHeight, graphics::PF_A8R8G8B8, 0);
    bench::FillNoiseSurface(renderer, surface);
    const graphics::CTexture texture(&surface);
    const graphics::Color white(0xFFFFFFFFu);

    const auto frame = [&](const auto& _draw) { return bench::SceneFrame(renderer, _draw); };
    const bench::Unit clip_frame = frame([&] { direct.Draw(renderer); });
    const bench::Unit cached_frame = frame([&] { cached.Draw(renderer); });
    const bench::Unit texture_frame = frame([&] { renderer->RenderTexture(&texture, 0.0f, 0.0f, white); });

    for (const auto& [name, unit] : {std::pair<const char*, const bench::Unit*>{"direct clip", &clip_frame},
                                     {"cached copy", &cached_frame},
                                     {"one 1024 x 768 texture", &texture_frame}})
    {
        bench::TimeUnits(*unit, 20);
        const bench::Sample sample = bench::TimeUnits(*unit, FrameUnits);
        std::printf("background, %s: %.1f us per frame (processor %.1f us)\n", name, sample.Wall * 1e6,
                    sample.Cpu * 1e6);
    }
    bench::PrintFigure(bench::CostRatio("background: cached / one texture", "<=1.5", cached_frame, texture_frame));
    bench::PrintFigure(bench::CostRatio("background: direct clip / cached", "", clip_frame, cached_frame));
    return 0;
}
