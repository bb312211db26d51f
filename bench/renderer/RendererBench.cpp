// N textured, alpha-blended 32 by 32 sprites per frame at 1024 by 768: through the renderer on
// the OpenGL device, and drawn by a plain OpenGL loop that uploads the same vertices each frame.
// Prints frames per second and processor time per frame for both, and the ratios.
//
// Run from the build's bin folder (the device module lies there).
#include "bench/support/DeviceBench.h"
#include "bench/support/Interleaved.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "platform/d3d9/ReferenceSprites.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace oxel;
using namespace oxel::bench;

constexpr int WarmUpFrames = 10;                // the driver compiles its programs in the first frames

CComparison g_Results("sprites", "renderer", "plain GL");

void RendererSprites(benchmark::State& _state)
{
    Result result;
    if (MeasureRendererSprites(_state, 9, WarmUpFrames, result))
        g_Results.AddFirst(_state.range(0), result);
}

void PlainSprites(benchmark::State& _state)
{
    platform::d3d9::CReferenceSprites sprites;
    if (!sprites.Open(ScreenWidth, ScreenHeight, static_cast<uint32_t>(_state.range(0))))
    {
        _state.SkipWithError("no OpenGL context");
        return;
    }
    g_Results.AddSecond(_state.range(0), Measure(_state, WarmUpFrames, [&] { sprites.Frame(); }));
}

BENCHMARK(RendererSprites)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainSprites)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int FigureFrames = 60;
constexpr int FigurePairs = 5;

// One repetition of the renderer's side: a fresh stage, warmed up, then the measured frames.
oxel::bench::Sample RendererRepetition(uint32_t _count)
{
    CDeviceStage stage;
    if (!stage.Open(9))
        return {};
    graphics::CRenderer* renderer = stage.GetRenderer();
    graphics::CSurface surface(SpriteSize, SpriteSize, graphics::PF_A8R8G8B8, 0);
    renderer->CreateSurface(&surface, false);
    surface.CreateBuffer();
    const std::vector<uint32_t> pixels = SpritePixels();
    std::copy(pixels.begin(), pixels.end(), surface.GetBuffer());
    surface.CommitBits();
    graphics::CTexture texture(&surface);
    const graphics::Color white(0xFFFFFFFFu);
    uint32_t frame = 0;
    const auto draw = [&] {
        if (!renderer->BeginScene())
            return;
        for (uint32_t i = 0; i < _count; ++i)
            renderer->RenderTexture(&texture, float(SpotX(i, frame)), float(SpotY(i)), white);
        renderer->EndScene();
        ++frame;
    };
    oxel::bench::TimeUnits(draw, WarmUpFrames);
    return oxel::bench::TimeUnits(draw, FigureFrames);
}

oxel::bench::Sample PlainRepetition(uint32_t _count)
{
    platform::d3d9::CReferenceSprites sprites;
    if (!sprites.Open(ScreenWidth, ScreenHeight, _count))
        return {};
    oxel::bench::TimeUnits([&] { sprites.Frame(); }, WarmUpFrames);
    return oxel::bench::TimeUnits([&] { sprites.Frame(); }, FigureFrames);
}

// The goals' figures: the renderer's speed over the plain loop's, each repetition a fresh
// stage of 60 measured frames, interleaved.
void PrintFigures()
{
    for (const uint32_t count : {1000u, 5000u, 20000u})
        oxel::bench::PrintFigure(oxel::bench::SpeedRatioOfRepetitions(
            "sprites: renderer / plain GL, " + std::to_string(count), ">=0.9",
            [count] { return RendererRepetition(count); }, [count] { return PlainRepetition(count); },
            FigurePairs));
}

}  // namespace

int main(int argc, char** argv)
{
    // --figures: only the goals' interleaved figures, which bench/run-all.sh gathers.
    if (argc >= 2 && std::string(argv[1]) == "--figures")
    {
        PrintFigures();
        return 0;
    }
    return RunBenchmarks(argc, argv, g_Results);
}
