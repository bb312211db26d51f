// N textured, alpha-blended 32 by 32 sprites per frame at 1024 by 768 on the software device
// (OXEL_NO_GL=1): through the renderer, and drawn by SDL's software renderer onto an ARGB8888
// surface, both cleared and shown each frame. Prints frames per second for both and the ratio.
// The device draws on one thread.
//
// Run from the build's bin folder, with OXEL_NO_AFFINITY=1.
#include "framework/core/Application.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "platform/ddraw7/ReferenceSprites.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace oxel;

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int SpriteSize = 32;
constexpr int WarmUpFrames = 3;

std::map<int64_t, double> g_DeviceFps;                 // by sprite count
std::map<int64_t, double> g_SdlFps;

class CBenchApplication : public core::CApplication
{
public:
    explicit CBenchApplication(core::CSystemIntegration* _shell)
    {
        SetSystemIntegration(_shell);
        m_Renderer = std::make_unique<graphics::CRenderer>(this);
    }
};

// The renderer benchmark's sprite: opaque, with a half-transparent top row and left column.
std::vector<uint32_t> SpritePixels()
{
    std::vector<uint32_t> pixels(SpriteSize * SpriteSize);
    for (int i = 0; i < SpriteSize * SpriteSize; ++i)
        pixels[size_t(i)] = (i % SpriteSize == 0 || i < SpriteSize ? 0x80u : 0xFFu) << 24 | 0x00C08040u;
    return pixels;
}

// The renderer benchmark's spots, moving 3 pixels a frame.
int SpotX(uint32_t _i, uint32_t _frame) { return int((_i * 97 + _frame * 3) % uint32_t(ScreenWidth - SpriteSize)); }
int SpotY(uint32_t _i) { return int((_i * 61) % uint32_t(ScreenHeight - SpriteSize)); }

double Seconds(std::chrono::steady_clock::time_point _start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

void DeviceSprites(benchmark::State& _state)
{
    const uint32_t count = static_cast<uint32_t>(_state.range(0));
    core::CStandaloneApplication shell(false, false);
    if (!shell.Init() || !shell.CreateOrResizeWindow(false, true, ScreenWidth, ScreenHeight))
    {
        _state.SkipWithError("no window");
        return;
    }
    auto application = std::make_unique<CBenchApplication>(&shell);
    graphics::CRenderer* renderer = application->GetRenderer();
    renderer->SetSourceResolution(ScreenWidth, ScreenHeight);
    if (graphics::g_DX == nullptr || graphics::g_DX->GetVersion() != 7 ||
        !renderer->InitWindow(false, true, ScreenWidth, ScreenHeight))
    {
        _state.SkipWithError("no software device");
        return;
    }
    auto surface = std::make_unique<graphics::CSurface>(SpriteSize, SpriteSize, graphics::PF_A8R8G8B8, 0);
    renderer->CreateSurface(surface.get(), false);
    surface->CreateBuffer();
    const std::vector<uint32_t> pixels = SpritePixels();
    std::copy(pixels.begin(), pixels.end(), surface->GetBuffer());
    surface->CommitBits();
    auto texture = std::make_unique<graphics::CTexture>(surface.get());
    const graphics::Color white(0xFFFFFFFFu);

    uint32_t frame = 0;
    auto draw_frame = [&] {
        if (!renderer->BeginScene())
            return;
        for (uint32_t i = 0; i < count; ++i)
            renderer->RenderTexture(texture.get(), float(SpotX(i, frame)), float(SpotY(i)), white);
        renderer->EndScene();
        ++frame;
    };
    for (int i = 0; i < WarmUpFrames; ++i)
        draw_frame();
    const uint32_t first = frame;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : _state)
        draw_frame();
    const double fps = static_cast<double>(frame - first) / Seconds(start);
    g_DeviceFps[_state.range(0)] = fps;
    _state.counters["fps"] = fps;

    texture.reset();
    surface.reset();
    application.reset();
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
    auto draw_frame = [&] {
        for (uint32_t i = 0; i < count; ++i)
        {
            x[i] = SpotX(i, frame);
            y[i] = SpotY(i);
        }
        sprites.Frame(x.data(), y.data(), count);
        ++frame;
    };
    for (int i = 0; i < WarmUpFrames; ++i)
        draw_frame();
    const uint32_t first = frame;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : _state)
        draw_frame();
    const double fps = static_cast<double>(frame - first) / Seconds(start);
    g_SdlFps[_state.range(0)] = fps;
    _state.counters["fps"] = fps;
}

BENCHMARK(DeviceSprites)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SdlSprites)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The software device: the module loader reports "d3d9.dll" absent.
    setenv("OXEL_NO_GL", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%8s %14s %14s %8s   (one drawing thread)\n", "sprites", "device fps", "SDL fps", "ratio");
    for (const auto& [count, fps] : g_DeviceFps)
    {
        const auto sdl = g_SdlFps.find(count);
        if (sdl == g_SdlFps.end() || sdl->second <= 0.0)
            continue;
        std::printf("%8lld %14.1f %14.1f %7.2fx\n", static_cast<long long>(count), fps, sdl->second, fps / sdl->second);
    }
    return 0;
}
