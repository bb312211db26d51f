// N textured, alpha-blended 32 by 32 sprites per frame at 1024 by 768: through the renderer on
// the OpenGL device, and drawn by a plain OpenGL loop that uploads the same vertices each frame.
// Prints frames per second for both and the renderer's share of the plain loop.
//
// Run from the build's bin folder (the device module lies there), with OXEL_NO_AFFINITY=1 so
// the OpenGL driver's threads are not bound to the program's processor.
#include "framework/core/Application.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "platform/d3d9/ReferenceSprites.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace oxel;

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int SpriteSize = 32;
constexpr int WarmUpFrames = 10;

std::map<int64_t, double> g_RendererFps;               // by sprite count
std::map<int64_t, double> g_PlainFps;

// The application around the renderer, as the program has it.
class CBenchApplication : public core::CApplication
{
public:
    explicit CBenchApplication(core::CSystemIntegration* _shell)
    {
        SetSystemIntegration(_shell);
        m_Renderer = std::make_unique<graphics::CRenderer>(this);
    }
};

double Seconds(std::chrono::steady_clock::time_point _start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

void RendererSprites(benchmark::State& _state)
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
    if (graphics::g_DX == nullptr || !renderer->InitWindow(false, true, ScreenWidth, ScreenHeight))
    {
        _state.SkipWithError("no OpenGL device");
        return;
    }
    auto surface = std::make_unique<graphics::CSurface>(SpriteSize, SpriteSize, graphics::PF_A8R8G8B8, 0);
    renderer->CreateSurface(surface.get(), false);
    surface->CreateBuffer();
    for (int i = 0; i < SpriteSize * SpriteSize; ++i)
        surface->GetBuffer()[i] = (i % SpriteSize == 0 || i < SpriteSize ? 0x80u : 0xFFu) << 24 | 0x00C08040u;
    surface->CommitBits();
    auto texture = std::make_unique<graphics::CTexture>(surface.get());
    const graphics::Color white(0xFFFFFFFFu);

    uint32_t frame = 0;
    auto draw_frame = [&] {
        if (!renderer->BeginScene())
            return;
        for (uint32_t i = 0; i < count; ++i)
        {
            const float x = static_cast<float>((i * 97 + frame * 3) % uint32_t(ScreenWidth - SpriteSize));
            const float y = static_cast<float>((i * 61) % uint32_t(ScreenHeight - SpriteSize));
            renderer->RenderTexture(texture.get(), x, y, white);
        }
        renderer->EndScene();
        ++frame;
    };
    // The driver compiles its programs during the first frames; they are not measured.
    for (int i = 0; i < WarmUpFrames; ++i)
        draw_frame();
    const uint32_t first = frame;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : _state)
        draw_frame();
    const double fps = static_cast<double>(frame - first) / Seconds(start);
    g_RendererFps[_state.range(0)] = fps;
    _state.counters["fps"] = fps;

    texture.reset();
    surface.reset();
    application.reset();
}

void PlainSprites(benchmark::State& _state)
{
    platform::d3d9::CReferenceSprites sprites;
    if (!sprites.Open(ScreenWidth, ScreenHeight, static_cast<uint32_t>(_state.range(0))))
    {
        _state.SkipWithError("no OpenGL context");
        return;
    }
    for (int i = 0; i < WarmUpFrames; ++i)
        sprites.Frame();
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : _state)
    {
        sprites.Frame();
        ++frames;
    }
    const double fps = static_cast<double>(frames) / Seconds(start);
    g_PlainFps[_state.range(0)] = fps;
    _state.counters["fps"] = fps;
}

BENCHMARK(RendererSprites)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainSprites)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%8s %14s %14s %8s\n", "sprites", "renderer fps", "plain GL fps", "ratio");
    for (const auto& [count, fps] : g_RendererFps)
    {
        const auto plain = g_PlainFps.find(count);
        if (plain == g_PlainFps.end() || plain->second <= 0.0)
            continue;
        std::printf("%8lld %14.1f %14.1f %7.1f%%\n", static_cast<long long>(count), fps, plain->second,
                    100.0 * fps / plain->second);
    }
    return 0;
}
