// A scene's frame and a pointer's walk over it, on the tests' recording device:
//   draw/scene   CScene::DrawGame of 200 image objects: turned, 50 of them in five groups of
//                ten, every fourth fading
//   draw/quads   the same quads, colours and texture sent to the renderer directly
//   hit/walk     a pointer's walk: HitTest of every content object (pixel tests included) and
//                of 10 areas of 12 points, at 64 pointer positions
//   hit/polygons the same positions tested on the objects' polygons and the areas alone
// Prints microseconds per frame or walk (the median of the runs, the two of a pair timed in
// turns), the median of the runs' ratios, and the heap allocations per call once warm; the
// recording device's own allocations are those of the direct quads, so the scene's are the
// difference.
//
//   scene_bench [runs]
#include "bench/support/AllocationCounter.h"
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "scene/Area.h"
#include "scene/ImageObject.h"
#include "scene/Scene.h"
#include "scene/SceneGroup.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/RecordingDX.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace oxel;
using misc::Vector;

constexpr int ObjectCount = 200;
constexpr int GroupCount = 5;
constexpr int GroupSize = 10;
constexpr int AreaCount = 10;
constexpr int AreaPoints = 12;
constexpr int PointerSpots = 64;
constexpr int CallsPerRun = 200;

class CBenchApplication : public core::CApplication
{
public:
    CBenchApplication() { m_Renderer = std::make_unique<graphics::CRenderer>(this); }
    // The pictures go before the device that holds their textures.
    ~CBenchApplication() override
    {
        if (m_Renderer)
            m_Renderer->SetSurfaceLoader(nullptr);
        m_ResourceManager.reset();
    }
    void MakeResourceManager()
    {
        m_ResourceManager = std::make_unique<core::CResourceManager>();
        m_Renderer->SetSurfaceLoader(m_ResourceManager.get());
    }
};

// A 32 by 32 sprite: an opaque disc on a clear ground.
std::string SpritePng()
{
    test::PngFile png{32, 32, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool inside = std::hypot(x - 15.5f, y - 15.5f) < 14.0f;
            png.Rows.insert(png.Rows.end(), {200, 120, 40, uint8_t(inside ? 255 : 0)});
        }
    return test::EncodePng(png);
}

struct Pair
{
    double First = 0.0;                         // microseconds per call, the median of the runs
    double Second = 0.0;
    double Ratio = 0.0;                         // the median of the runs' first over second
};

double Median(std::vector<double> _values)
{
    std::sort(_values.begin(), _values.end());
    return _values[_values.size() / 2];
}

// Two calls timed in turns, CallsPerRun of each per run, so that both meet the same load of a
// shared machine.
template <typename First, typename Second>
Pair MeasurePair(int _runs, First _first, Second _second)
{
    const auto time = [](auto& _call) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < CallsPerRun; ++i)
            _call();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
               CallsPerRun;
    };
    std::vector<double> first, second, ratio;
    for (int run = 0; run < _runs; ++run)
    {
        first.push_back(time(_first));
        second.push_back(time(_second));
        ratio.push_back(first.back() / second.back());
    }
    return Pair{Median(first), Median(second), Median(ratio)};
}

struct Quad
{
    misc::Poly<4> Poly;
    graphics::Color Color;
};

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("scene_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "sprite.png", std::ios::binary) << SpritePng();
    std::ofstream(folder / "resources.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Resources><image id=\"sprite\" file=\"sprite.png\"/></Resources>";
    const std::wstring previous = platform::GetCurrentFolder();
    SetCurrentDirectoryW(platform::FromOsPath(folder.string()).c_str());

    auto* device = new test::CRecordingDX();     // the renderer deletes it
    device->Install();
    Pair draw, hit;
    double scene_allocations = 0, quad_allocations = 0, walk_allocations = 0, polygon_allocations = 0;
    {
        CBenchApplication application;
        graphics::CRenderer* renderer = application.GetRenderer();
        renderer->InitWindow(false, true, 1024, 768);
        renderer->SetSourceResolution(1024, 768);
        application.MakeResourceManager();
        application.GetSettings().LoadXml(L"resources.xml");
        application.GetResourceManager()->LoadResources(application.GetSettings());

        // The scene: objects on a grid, each turned; the last 50 in five groups; every fourth
        // hidden and fading at half alpha.
        zorn::CScenePtr scene(new zorn::CScene());
        std::vector<zorn::CSceneGroupPtr> groups;
        for (int g = 0; g < GroupCount; ++g)
        {
            groups.emplace_back(new zorn::CSceneGroup());
            scene->InsertObject(groups.back(), nullptr);
        }
        for (int i = 0; i < ObjectCount; ++i)
        {
            boost::intrusive_ptr<zorn::CImageObject> image(new zorn::CImageObject());
            image->SetTextureId(L"sprite");
            image->SetPos(Vector<float>(40.0f + float(i % 20) * 48.0f, 40.0f + float(i / 20) * 70.0f));
            image->SetSize(Vector<float>(64, 64));
            image->SetAngle(0.1f * float(i));
            if (i % 4 == 3)
            {
                image->RaiseObjectFlag(zorn::CBaseSceneObject::ObjectFlagHidden);
                image->SetFadeAlpha(0.5f);
            }
            const int group = i - (ObjectCount - GroupCount * GroupSize);
            if (group >= 0)
            {
                groups[size_t(group / GroupSize)]->InsertChild(image, nullptr);
                image->SetParentGroup(groups[size_t(group / GroupSize)].get());
            }
            else
                scene->InsertObject(image, groups.front().get());
        }
        scene->UpdateContentObjects();
        for (int a = 0; a < AreaCount; ++a)
        {
            zorn::CAreaPtr area(new zorn::CArea());
            for (int p = 0; p < AreaPoints; ++p)
            {
                const float turn = 2.0f * 3.14159265f * float(p) / AreaPoints;
                const float radius = p % 2 ? 40.0f : 60.0f;
                area->AddPoint(Vector<float>(100.0f + 90.0f * float(a) + radius * std::cos(turn),
                                             300.0f + radius * std::sin(turn)));
            }
            scene->InsertArea(area, nullptr);
        }

        // The same quads, back to front as the scene draws them.
        graphics::CAnimatedTexture* sprite = application.GetResourceManager()->GetTexture(L"sprite");
        graphics::CTexture* texture = sprite ? sprite->GetTexture(0.0f) : nullptr;
        std::vector<Quad> quads;
        std::vector<const zorn::CBaseSceneObject*> drawn;
        for (auto object = scene->GetContentObjects(); !object.IsEnd(); object.Next())
            drawn.push_back(object.Get().get());
        for (auto object = drawn.rbegin(); object != drawn.rend(); ++object)
        {
            graphics::Color color = (*object)->GetColor();
            if ((*object)->GetFadeAlpha() > -1.0f)
                color.Alpha = int32_t(float(color.Alpha) * (*object)->GetFadeAlpha());
            quads.push_back(Quad{(*object)->GetPoly(), color});
        }

        const auto frame = [&](auto _draw) {
            renderer->BeginScene();
            _draw();
            renderer->EndScene();
            device->ClearRecords();
        };
        const auto scene_frame = [&] { frame([&] { scene->DrawGame(renderer); }); };
        const auto quad_frame = [&] {
            frame([&] {
                for (const Quad& quad : quads)
                    renderer->RenderTexturePoly4(texture, quad.Poly, quad.Color);
            });
        };
        std::vector<Vector<float>> spots;
        for (int s = 0; s < PointerSpots; ++s)
            spots.emplace_back(float((s * 397) % 1000), float((s * 211) % 700));
        int hits = 0;
        const auto walk_call = [&] {
            for (const Vector<float>& spot : spots)
            {
                for (auto object = scene->GetContentObjects(); !object.IsEnd(); object.Next())
                    hits += object.Get()->HitTest(spot) ? 1 : 0;
                for (auto area = scene->GetAreas(); !area.IsEnd(); area.Next())
                    hits += area.Get()->HitTest(spot) ? 1 : 0;
            }
        };
        const auto polygon_call = [&] {
            for (const Vector<float>& spot : spots)
            {
                for (auto object = scene->GetContentObjects(); !object.IsEnd(); object.Next())
                    hits += object.Get()->GetPoly().IsContains(spot.X, spot.Y) ? 1 : 0;
                for (auto area = scene->GetAreas(); !area.IsEnd(); area.Next())
                    hits += area.Get()->HitTest(spot) ? 1 : 0;
            }
        };

        scene_allocations = bench::AllocationsPerCall(50, scene_frame);
        quad_allocations = bench::AllocationsPerCall(50, quad_frame);
        walk_allocations = bench::AllocationsPerCall(20, walk_call);
        polygon_allocations = bench::AllocationsPerCall(20, polygon_call);
        draw = MeasurePair(runs, scene_frame, quad_frame);
        hit = MeasurePair(runs, walk_call, polygon_call);
        std::printf("(%d hits counted)\n", hits);
    }
    SetCurrentDirectoryW(previous.c_str());
    fs::remove_all(folder);

    std::printf("%-14s %12s %9s %14s\n", "case", "us per call", "ratio", "allocations");
    std::printf("%-14s %12.1f %8.2fx %14.2f\n", "draw/scene", draw.First, draw.Ratio, scene_allocations);
    std::printf("%-14s %12.1f %9s %14.2f\n", "draw/quads", draw.Second, "", quad_allocations);
    std::printf("%-14s %12.1f %8.2fx %14.2f\n", "hit/walk", hit.First, hit.Ratio, walk_allocations);
    std::printf("%-14s %12.1f %9s %14.2f\n", "hit/polygons", hit.Second, "", polygon_allocations);
    std::printf("(ratios: against the line below; aims: drawing within 1.2x, the walk within 3x, no allocation of "
                "the scene's own: draw/scene as many as draw/quads, the walks none)\n");
    return 0;
}
