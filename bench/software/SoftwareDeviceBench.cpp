// N textured, alpha-blended 32 by 32 sprites per frame at 1024 by 768 on the software device
// (OXEL_NO_GL=1): through the renderer, and drawn by SDL's software renderer onto an ARGB8888
// surface, both cleared and shown each frame. Prints frames per second and processor time per
// frame for both, and the ratios. The device draws on one thread.
//
// Run from the build's bin folder. On a busy machine, compare medians:
//   ./software_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "bench/support/DeviceBench.h"
#include "platform/ddraw7/ReferenceSprites.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace oxel;
using namespace oxel::bench;

constexpr int WarmUpFrames = 3;

CComparison g_Results("sprites", "device", "SDL");

void DeviceSprites(benchmark::State& _state)
{
    Result result;
    if (MeasureRendererSprites(_state, 7, WarmUpFrames, result))
        g_Results.AddFirst(_state.range(0), result);
}

void SdlSprites(benchmark::State& _state)
{
    const uint32_t count = static_cast<uint32_t>(_state.range(0));
    platform::ddraw7::CReferenceSprites sprites;
    const std::vector<uint32_t> pixels = SpritePixels();
    if (!sprites.Open(ScreenWidth, ScreenHeight, pixels.data()))
    {
        _state.SkipWithError("no SDL window");
        return;
    }
    std::vector<int> x(count), y(count);
    uint32_t frame = 0;
    g_Results.AddSecond(count, Measure(_state, WarmUpFrames, [&] {
        for (uint32_t i = 0; i < count; ++i)
        {
            x[i] = SpotX(i, frame);
            y[i] = SpotY(i);
        }
        sprites.Frame(x.data(), y.data(), count);
        ++frame;
    }));
}

BENCHMARK(DeviceSprites)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SdlSprites)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The software device: the module loader reports "d3d9.dll" absent.
    setenv("OXEL_NO_GL", "1", 1);
    return RunBenchmarks(argc, argv, g_Results, "(one drawing thread)");
}
