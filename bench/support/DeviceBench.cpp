// The device benchmarks' shared stage, sprite and table.
#include "bench/support/DeviceBench.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace oxel::bench {

namespace {

// Sorts its own copy, so the caller's order stays. An even count averages the two middle values:
// 10, 20, 30, 40 gives 25.
double Median(std::vector<double> _values)
{
    // Without this, an empty list would index before its start.
    if (_values.empty())
        return 0.0;
    std::sort(_values.begin(), _values.end());
    const size_t middle = _values.size() / 2;
    return _values.size() % 2 ? _values[middle] : (_values[middle - 1] + _values[middle]) / 2.0;
}

// The two medians are taken separately, so the speed and the processor time may come from
// different runs. The first run's frame count stands for all, since CComparison::Add keeps only
// runs of equal length.
Result MedianOf(const std::vector<Result>& _results)
{
    std::vector<double> fps, cpu;
    for (const Result& result : _results)
    {
        fps.push_back(result.Fps);
        cpu.push_back(result.CpuMsPerFrame);
    }
    Result median;
    median.Frames = _results.empty() ? 0 : _results.front().Frames;
    median.Fps = Median(fps);
    median.CpuMsPerFrame = Median(cpu);
    return median;
}

}  // namespace

CBenchApplication::CBenchApplication(core::CSystemIntegration* _shell)
{
    SetSystemIntegration(_shell);
    m_Renderer = std::make_unique<graphics::CRenderer>(this);
}

void CBenchApplication::SetResourceManager(std::unique_ptr<core::CResourceManager> _resources)
{
    // The renderer gets the raw pointer before the move empties _resources, and before the
    // assignment destroys a previous manager, so it isn't left pointing at a dead one.
    m_Renderer->SetSurfaceLoader(_resources.get());
    m_ResourceManager = std::move(_resources);
}

CDeviceStage::~CDeviceStage()
{
    m_Application.reset();                      // the device before the window it draws into
}

// _version doesn't choose a device; it is checked against the one that is present, 9 for OpenGL
// and 7 for software. On failure m_Error holds the reason.
bool CDeviceStage::Open(int _version)
{
    if (!m_Shell.Init() || !m_Shell.CreateOrResizeWindow(false, true, ScreenWidth, ScreenHeight))
    {
        m_Error = "no window";
        return false;
    }
    m_Application = std::make_unique<CBenchApplication>(&m_Shell);
    graphics::CRenderer* renderer = GetRenderer();
    renderer->SetSourceResolution(ScreenWidth, ScreenHeight);
    // The order of the tests matters: the null check guards GetVersion, and the window is
    // initialised only on a device of the wanted version.
    if (graphics::g_DX == nullptr || graphics::g_DX->GetVersion() != _version ||
        !renderer->InitWindow(false, true, ScreenWidth, ScreenHeight))
    {
        m_Error = _version == 7 ? "no software device" : "no OpenGL device";
        return false;
    }
    return true;
}

// Null until Open has made the application.
graphics::CRenderer* CDeviceStage::GetRenderer() const
{
    return m_Application ? m_Application->GetRenderer() : nullptr;
}

// Must succeed before LoadStagedGroup, which needs the resource manager installed here. Files load
// in the given order, and the first failure stops the rest.
bool OpenWithStagedData(CDeviceStage& _stage, std::initializer_list<const wchar_t*> _settings_files)
{
    if (!_stage.Open(9))
    {
        std::fprintf(stderr, "no OpenGL device: %s\n", _stage.GetError().c_str());
        return false;
    }
    CBenchApplication& application = _stage.GetApplication();
    application.SetResourceManager(std::make_unique<core::CResourceManager>());
    for (const wchar_t* file : _settings_files)
    {
        if (!application.GetSettings().LoadXml(file))
        {
            std::fprintf(stderr, "run from the build's bin folder: the staged data is missing\n");
            return false;
        }
    }
    return true;
}

void LoadStagedGroup(CDeviceStage& _stage, const wchar_t* _id)
{
    CBenchApplication& application = _stage.GetApplication();
    const core::CSettingsGroup& group =
        application.GetSettings().GetChild(L"Resources").GetChildByAttribute(L"group", L"id", _id, true);
    application.GetResourceManager()->LoadResources(group);
    application.GetResourceManager()->LoadImagesOfGroup(group);
}

bool OpenSoftwareStage(CDeviceStage& _stage, const char* _name)
{
    // A value already in the environment is kept here, while the next line overrides one. Both
    // must be set before Open, which looks for the device.
    setenv("OXEL_NO_MESSAGE_BOX", "1", 0);
    setenv("OXEL_NO_GL", "1", 1);
    if (_stage.Open(7))
        return true;
    // Dashes fill the value fields, so the output still has a line for _name.
    std::printf("@figure\t%s: no device (%s)\t-\t-\t-\n", _name, _stage.GetError().c_str());
    return false;
}

// The surface must be at least the size of the screen, because the loop writes that many pixels
// whatever its real size.
void FillNoiseSurface(graphics::CRenderer* _renderer, graphics::CSurface& _surface)
{
    _renderer->CreateSurface(&_surface, false);
    _surface.CreateBuffer();
    // The product wraps in 32 unsigned bits, and the shift leaves 24 bits of colour below an
    // opaque alpha. Pixel 1 becomes 0xFF9E3779.
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        _surface.GetBuffer()[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    _surface.CommitBits();
}

CComparison::CComparison(std::string _count_name, std::string _first_name, std::string _second_name)
    : m_CountName(std::move(_count_name)), m_FirstName(std::move(_first_name)), m_SecondName(std::move(_second_name))
{
}

// Keeps only the longest runs, because the benchmark library may call a function with small trial
// counts first. Frames of 1, 100, 500 and 500 leave the two runs of 500.
void CComparison::Add(std::vector<Result>& _runs, const Result& _result)
{
    if (!_runs.empty() && _runs.front().Frames > _result.Frames)
        return;
    if (!_runs.empty() && _runs.front().Frames < _result.Frames)
        _runs.clear();
    _runs.push_back(_result);
}

void CComparison::Print(const char* _note) const
{
    const std::string first_fps = m_FirstName + " fps", second_fps = m_SecondName + " fps";
    const std::string first_cpu = m_FirstName + " cpu ms", second_cpu = m_SecondName + " cpu ms";
    std::printf("\n%9s %14s %14s %9s %14s %14s %9s   %s\n", m_CountName.c_str(), first_fps.c_str(),
                second_fps.c_str(), "by fps", first_cpu.c_str(), second_cpu.c_str(), "by cpu", _note);
    for (const auto& [count, runs] : m_First)
    {
        // A count measured on one side only, for instance after a skipped benchmark, gets no row.
        const auto other = m_Second.find(count);
        if (other == m_Second.end())
            continue;
        const Result first = MedianOf(runs), second = MedianOf(other->second);
        // Both values are divisors below.
        if (second.Fps <= 0.0 || first.CpuMsPerFrame <= 0.0)
            continue;
        // The processor ratio is turned round so that above 1 favours the first side in both
        // columns: 120 fps at 2 ms against 100 fps at 3 ms prints 1.20x and 1.50x.
        std::printf("%9lld %14.1f %14.1f %8.2fx %14.2f %14.2f %8.2fx\n", static_cast<long long>(count), first.Fps,
                    second.Fps, first.Fps / second.Fps, first.CpuMsPerFrame, second.CpuMsPerFrame,
                    second.CpuMsPerFrame / first.CpuMsPerFrame);
    }
    size_t runs = 0;
    for (const auto& [count, results] : m_First)
        runs = std::max(runs, results.size());
    std::printf("(ratios: the %s's speed over the %s's", m_FirstName.c_str(), m_SecondName.c_str());
    if (runs > 1)
        std::printf("; medians of %zu runs", runs);
    std::printf(")\n");
}

std::vector<uint32_t> SpritePixels()
{
    std::vector<uint32_t> pixels(SpriteSize * SpriteSize);
    // The top row and left column get alpha 0x80 and the rest 0xFF, so the sprite has translucent
    // pixels to blend.
    for (int i = 0; i < SpriteSize * SpriteSize; ++i)
        pixels[size_t(i)] = (i % SpriteSize == 0 || i < SpriteSize ? 0x80u : 0xFFu) << 24 | 0x00C08040u;
    return pixels;
}

int SpotX(uint32_t _index, uint32_t _frame)
{
    // The modulus keeps the whole sprite on the screen. With a range of 992, sprite 11 in frame 2
    // lands at (1067 + 6) % 992 = 81.
    return int((_index * 97 + _frame * 3) % uint32_t(ScreenWidth - SpriteSize));
}

// Takes no frame number, so sprites move only sideways.
int SpotY(uint32_t _index)
{
    return int((_index * 61) % uint32_t(ScreenHeight - SpriteSize));
}

// On failure the benchmark is marked as skipped and _result stays untouched. The surface and
// texture are declared after the stage, so they are destroyed before its device.
bool MeasureRendererSprites(benchmark::State& _state, int _version, int _warm_up, Result& _result)
{
    const auto count = static_cast<uint32_t>(_state.range(0));
    CDeviceStage stage;
    if (!stage.Open(_version))
    {
        _state.SkipWithError(stage.GetError().c_str());
        return false;
    }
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
    _result = Measure(_state, _warm_up, [&] {
        // A scene that doesn't begin draws nothing and leaves the frame number, and so the
        // positions, unchanged.
        if (!renderer->BeginScene())
            return;
        for (uint32_t i = 0; i < count; ++i)
            renderer->RenderTexture(&texture, float(SpotX(i, frame)), float(SpotY(i)), white);
        renderer->EndScene();
        ++frame;
    });
    return true;
}

int RunBenchmarks(int _argc, char** _argv, const CComparison& _results, const char* _note)
{
    // Initialize removes the flags it knows, so whatever is left over is an error and stops the
    // program before measuring.
    benchmark::Initialize(&_argc, _argv);
    if (benchmark::ReportUnrecognizedArguments(_argc, _argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The benchmarks fill the table that _results refers to while they run, so printing has to
    // come last.
    _results.Print(_note);
    return 0;
}

}  // namespace oxel::bench
