// What the device benchmarks share: the application and window around the renderer, a measured
// frame loop, the sprite and spots of the sprite benchmarks, and a table of two ways of drawing
// by count, as medians of the repetitions.
#pragma once

#include "framework/core/Application.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oxel::core { class CResourceManager; }
namespace oxel::graphics { class CSurface; }

namespace oxel::bench {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int SpriteSize = 32;

// The application around the renderer, as the program has it.
class CBenchApplication : public core::CApplication
{
public:
    explicit CBenchApplication(core::CSystemIntegration* _shell);
    void SetResourceManager(std::unique_ptr<core::CResourceManager> _resources);
};

// A window of the screen's size, the application and the renderer on the device of one version
// (9: OpenGL, 7: software), the screen as the source resolution.
class CDeviceStage
{
public:
    CDeviceStage() = default;
    ~CDeviceStage();
    CDeviceStage(const CDeviceStage&) = delete;
    CDeviceStage& operator=(const CDeviceStage&) = delete;

    // False with the reason in GetError.
    bool Open(int _version);
    const std::string& GetError() const { return m_Error; }
    CBenchApplication& GetApplication() const { return *m_Application; }
    graphics::CRenderer* GetRenderer() const;

private:
    core::CStandaloneApplication m_Shell{false, false};
    std::unique_ptr<CBenchApplication> m_Application;
    std::string m_Error;
};

// Opens the stage on OpenGL, gives its application a resource manager and reads the staged
// settings files, in order; false, after saying why on stderr, without the device or without the
// staged data (the program runs from the build's bin folder).
bool OpenWithStagedData(CDeviceStage& _stage, std::initializer_list<const wchar_t*> _settings_files);
// Loads a group of the staged "Resources", with its images.
void LoadStagedGroup(CDeviceStage& _stage, const wchar_t* _id);

// Opens the stage on the software device, no message boxes shown (the module loader is told
// "d3d9.dll" is absent); without it prints the table's line "<_name>: no device (why)" and
// returns false.
bool OpenSoftwareStage(CDeviceStage& _stage, const char* _name);

// Fills the surface, of the screen's size, with opaque noise and makes it the renderer's: a
// full-screen picture for a texture to show.
void FillNoiseSurface(graphics::CRenderer* _renderer, graphics::CSurface& _surface);

// A frame of the renderer's: the scene begun, the drawing, the scene ended; nothing when the
// scene cannot begin.
template <typename Draw>
auto SceneFrame(graphics::CRenderer* _renderer, Draw _draw)
{
    return [_renderer, _draw] {
        if (!_renderer->BeginScene())
            return;
        _draw();
        _renderer->EndScene();
    };
}

struct Result
{
    uint64_t Frames = 0;                        // measured
    double Fps = 0.0;
    double CpuMsPerFrame = 0.0;                 // the whole process's processor time
};

// Runs the frame _warm_up times unmeasured, then as long as the benchmark asks; the rates also
// go to the state's counters.
template <typename Frame>
Result Measure(benchmark::State& _state, int _warm_up, Frame _frame)
{
    for (int i = 0; i < _warm_up; ++i)
        _frame();
    uint64_t frames = 0;
    const std::clock_t cpu_start = std::clock();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : _state)
    {
        _frame();
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    Result result;
    result.Frames = frames;
    if (frames > 0 && seconds > 0.0)
    {
        result.Fps = double(frames) / seconds;
        result.CpuMsPerFrame = 1000.0 * cpu / double(frames);
    }
    _state.counters["fps"] = result.Fps;
    _state.counters["cpu_ms"] = result.CpuMsPerFrame;
    return result;
}

// Two ways of drawing, each measured at several counts and perhaps several times
// (--benchmark_repetitions); prints the medians side by side with the first's speed over the
// second's, by frames per second and by processor time.
class CComparison
{
public:
    CComparison(std::string _count_name, std::string _first_name, std::string _second_name);
    void AddFirst(int64_t _count, const Result& _result) { Add(m_First[_count], _result); }
    void AddSecond(int64_t _count, const Result& _result) { Add(m_Second[_count], _result); }
    void Print(const char* _note = "") const;

private:
    // Google Benchmark first runs a few short rounds to find how many frames to measure, and
    // every repetition then measures that many: only the runs of the most frames count.
    static void Add(std::vector<Result>& _runs, const Result& _result);

    std::string m_CountName, m_FirstName, m_SecondName;
    std::map<int64_t, std::vector<Result>> m_First, m_Second;  // by count, the counted runs
};

// The sprite benchmarks' sprite: opaque, with a half-transparent top row and left column.
std::vector<uint32_t> SpritePixels();
// The top-left corners of the sprites, moving 3 pixels a frame.
int SpotX(uint32_t _index, uint32_t _frame);
int SpotY(uint32_t _index);

// The sprite at _state.range(0) spots a frame, through CRenderer::RenderTexture on the device
// of that version; false (and the benchmark skipped) without that device.
bool MeasureRendererSprites(benchmark::State& _state, int _version, int _warm_up, Result& _result);

// Google Benchmark's run over the command line, then the table; 1 for arguments it does not
// know, else 0.
int RunBenchmarks(int _argc, char** _argv, const CComparison& _results, const char* _note = "");

}  // namespace oxel::bench
