// N textured, alpha-blended 32 by 32 sprites per frame at 1024 by 768: through the renderer on
// the OpenGL device, and drawn by a plain OpenGL loop that uploads the same vertices each frame.
// Prints frames per second and processor time per frame for both, and the ratios.
//
// Run from the build's bin folder (the device module lies there).
#include "bench/support/DeviceBench.h"
#include "platform/d3d9/ReferenceSprites.h"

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

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, g_Results);
}
