// The score-frenzy bar's frame on the software device against a plain loop of the same quads:
//   bar/frame   a 16 ms frame: the timers update, then the bar's UpdateFill (a fill wandering
//               around the middle, so the dust streams), Update and DrawUnderCaps inside a scene
//   bar/plain   the scene with the quads the bar drew in its last frame, each drawn by
//               RenderTexture: the progress, the faces (dark, lit, the one fading in) and the
//               dust particles where they were
//   bar/empty   the scene alone
// Prints microseconds per frame, the quads per frame, the heap allocations per frame once warm
// (of the case's own calls inside a scene, and of the whole frame with the scene's) and the ratio of the bar's frame to the plain loop's (the empty scene taken off both).
// Run from the build's bin folder (the staged images, constants and particles).
//
//   super_mode_bar_bench [benchmark options, e.g. --benchmark_repetitions=5]
#include "bench/support/AllocationCounter.h"
#include "bench/support/DeviceBench.h"
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "game/effects/ParticleGroup.h"
#include "game/effects/visual/SuperModeBar.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using brim::effects::visual::CSuperModeBar;

constexpr int WarmUpFrames = 300;               // the dust reaches its steady count
constexpr int AllocationFrames = 200;

double g_ClockMs = 1000.0;

double BenchClock()
{
    return g_ClockMs;
}

oxel::graphics::CRenderer* g_Renderer = nullptr;
std::unique_ptr<CSuperModeBar> g_Bar;
int g_Frame = 0;
std::map<std::string, double> g_Quads;
std::map<std::string, double> g_Allocations;        // of the case's own calls
double g_UpdateAllocations = 0.0;
std::map<std::string, double> g_FrameAllocations;   // of the whole frame, the scene's own included

// The bar's own calls of a frame: the fill wanders between 0.45 and 0.65.
void BarCalls()
{
    g_Bar->UpdateFill(0.55f + 0.1f * std::sin(static_cast<float>(g_Frame++) * 0.01f));
    g_Bar->Update();
    g_Bar->DrawUnderCaps(g_Renderer);
}

void BarUpdate()
{
    g_Bar->UpdateFill(0.55f + 0.1f * std::sin(static_cast<float>(g_Frame++) * 0.01f));
    g_Bar->Update();
}

void BarFrame()
{
    g_ClockMs += 16.0;
    oxel::core::g_Application->GetTimeManager().Update();
    g_Renderer->BeginScene();
    BarCalls();
    g_Renderer->EndScene();
}

// The quads the bar draws now.
int BarQuads()
{
    const CSuperModeBar& bar = *g_Bar;
    int quads = bar.GetProgressDestination().Width > 0.0f ? 1 : 0;
    quads += bar.GetFacesCount();
    if (bar.GetLitFaces() >= 0 && bar.GetLitFaces() < bar.GetFacesCount() && bar.GetNextFaceAlpha() > 0)
        ++quads;
    for (size_t i = 0; i < bar.GetDust().GetNormalCount(); ++i)
        quads += static_cast<int>(bar.GetDust().GetNormal(i)->GetLifeParticlesCount());
    return quads;
}

struct PlainQuad
{
    const oxel::graphics::CTexture* Texture;
    float X, Y;
    oxel::graphics::Color Tint;
};

const oxel::graphics::CTexture* Frame0(const wchar_t* _id)
{
    oxel::graphics::CAnimatedTexture* texture = oxel::core::g_Application->GetResourceManager()->GetTexture(_id);
    return texture ? texture->GetTexture(0.0f) : nullptr;
}

// The allocations are those of _calls inside one scene: what the scene itself allocates on the
// software device is the same for every case.
void Measure(benchmark::State& _state, const std::string& _name, void (*_frame)(), void (*_calls)(), int _quads)
{
    for (int i = 0; i < WarmUpFrames; ++i)
        _frame();
    g_Renderer->BeginScene();
    g_Allocations[_name] = oxel::bench::AllocationsPerCall(AllocationFrames, _calls);
    g_Renderer->EndScene();
    g_FrameAllocations[_name] = oxel::bench::AllocationsPerCall(AllocationFrames, _frame);
    g_Quads[_name] = _quads < 0 ? double(BarQuads()) : double(_quads);
    for (auto _ : _state)
        _frame();
}

std::vector<PlainQuad> g_PlainQuads;
oxel::misc::Rect<float> g_ProgressDest;
oxel::misc::Rect<int> g_ProgressSource;
const oxel::graphics::CTexture* g_Progress = nullptr;

void PlainCalls()
{
    if (g_Progress)
        g_Renderer->RenderTexture(g_Progress, g_ProgressDest, g_ProgressSource, oxel::graphics::Color());
    for (const PlainQuad& quad : g_PlainQuads)
        g_Renderer->RenderTexture(quad.Texture, quad.X, quad.Y, quad.Tint);
}

void PlainFrame()
{
    g_ClockMs += 16.0;
    oxel::core::g_Application->GetTimeManager().Update();
    g_Renderer->BeginScene();
    PlainCalls();
    g_Renderer->EndScene();
}

// The bar's last frame as plain quads, in the bar's place.
void PreparePlain()
{
    const CSuperModeBar& bar = *g_Bar;
    const oxel::misc::Vector<float> offset = CSuperModeBar::GetSettings().Offset;
    g_Progress = Frame0(L"screens_game_score_frenzy_progress");
    g_ProgressDest = bar.GetProgressDestination();
    g_ProgressDest.X += offset.X;
    g_ProgressDest.Y += offset.Y;
    g_ProgressSource = bar.GetProgressSource();
    const oxel::graphics::CTexture* on = Frame0(L"screens_game_score_frenzy_frenzy_on");
    const oxel::graphics::CTexture* off = Frame0(L"screens_game_score_frenzy_frenzy_off");
    g_PlainQuads.clear();
    for (int face = 0; face < bar.GetFacesCount(); ++face)
    {
        const oxel::misc::Vector<float> at = bar.GetFacePosition(face) + offset;
        g_PlainQuads.push_back({face < bar.GetLitFaces() ? on : off, at.X, at.Y, oxel::graphics::Color()});
        if (face == bar.GetLitFaces() && bar.GetNextFaceAlpha() > 0)
            g_PlainQuads.push_back({on, at.X, at.Y, oxel::graphics::Color(bar.GetNextFaceAlpha(), 255, 255, 255)});
    }
    const oxel::graphics::CTexture* dust = Frame0(L"glow");
    for (size_t i = 0; i < bar.GetDust().GetNormalCount(); ++i)
    {
        const oxel::graphics::CParticleSystem& system = *bar.GetDust().GetNormal(i);
        for (uint32_t k = 0; k < system.GetLifeParticlesCount(); ++k)
            g_PlainQuads.push_back({dust, system.GetParticle(k).Position.X + offset.X,
                                    system.GetParticle(k).Position.Y + offset.Y,
                                    oxel::graphics::Color(180, 255, 220, 120)});
    }
}

void NoCalls() {}

void EmptyFrame()
{
    g_ClockMs += 16.0;
    oxel::core::g_Application->GetTimeManager().Update();
    g_Renderer->BeginScene();
    g_Renderer->EndScene();
}

class CBarReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& _runs) override
    {
        ConsoleReporter::ReportRuns(_runs);
        for (const Run& run : _runs)
        {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            const double us = run.GetAdjustedCPUTime() / 1000.0;
            if (m_Us.count(name) == 0 || us < m_Us[name])
                m_Us[name] = us;
        }
    }

    void PrintTable()
    {
        std::printf("\n%-12s %10s %8s %12s %12s\n", "case", "us/frame", "quads", "allocations", "with scene");
        for (const char* name : {"bar/frame", "bar/plain", "bar/empty"})
            std::printf("%-12s %10.2f %8.0f %12.2f %12.2f\n", name, m_Us[name], g_Quads[name], g_Allocations[name],
                        g_FrameAllocations[name]);
        std::printf("the bar's UpdateFill + Update alone: %.2f allocations per frame\n", g_UpdateAllocations);
        const double empty = m_Us["bar/empty"];
        if (m_Us["bar/plain"] > empty)
            std::printf("bar/frame / bar/plain (the empty scene taken off both): %.2f\n",
                        (m_Us["bar/frame"] - empty) / (m_Us["bar/plain"] - empty));
    }

private:
    std::map<std::string, double> m_Us;         // the fastest repetition, CPU
};

}  // namespace

int main(int _argc, char** _argv)
{
    setenv("OXEL_NO_GL", "1", 1);
    oxel::bench::CDeviceStage device;
    if (!device.Open(7))
    {
        std::printf("no software device: %s\n", device.GetError().c_str());
        return 1;
    }
    oxel::core::CTimeSource::SetClock(&BenchClock);
    oxel::bench::CBenchApplication& application = device.GetApplication();
    auto resources = std::make_unique<oxel::core::CResourceManager>();
    oxel::core::CResourceManager* manager = resources.get();
    application.SetResourceManager(std::move(resources));
    application.GetSettings().LoadXml(L"properties\\resources.xml");
    manager->LoadResources(application.GetSettings().GetChild(L"Resources"));
    application.GetSettings().LoadXml(L"properties\\constants.xml");
    application.GetSettings().LoadXml(L"properties\\effects.xml");
    oxel::graphics::LoadParticles(application.GetSettings(), false);
    CSuperModeBar::LoadSettings();
    g_Renderer = device.GetRenderer();
    g_Bar = std::make_unique<CSuperModeBar>(nullptr, nullptr);
    if (g_Bar->GetDust().GetCount() == 0)
        std::printf("the bar has no dust: run from the build's bin folder\n");

    benchmark::RegisterBenchmark("bar/frame", [](benchmark::State& _state) {
        Measure(_state, "bar/frame", &BarFrame, &BarCalls, -1);
        g_UpdateAllocations = oxel::bench::AllocationsPerCall(AllocationFrames, &BarUpdate);
    });
    benchmark::RegisterBenchmark("bar/plain", [](benchmark::State& _state) {
        PreparePlain();
        Measure(_state, "bar/plain", &PlainFrame, &PlainCalls, static_cast<int>(g_PlainQuads.size()) + (g_Progress ? 1 : 0));
    });
    benchmark::RegisterBenchmark("bar/empty", [](benchmark::State& _state) { Measure(_state, "bar/empty", &EmptyFrame, &NoCalls, 0); });

    benchmark::Initialize(&_argc, _argv);
    if (benchmark::ReportUnrecognizedArguments(_argc, _argv))
        return 1;
    CBarReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    g_Bar.reset();
    brim::effects::CParticleGroup::ReleasePrototypes();
    CSuperModeBar::ReleaseSettings();
    oxel::core::CTimeSource::SetClock(nullptr);
    return 0;
}
