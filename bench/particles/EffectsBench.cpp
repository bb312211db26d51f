// The match effects' own cost over the framework's: a group of ten particle systems updated and
// drawn through the group against the same ten systems in a plain loop, and 50 image blows
// updated and drawn in both halves against their 1,600 triangles appended to the render cache by
// a plain loop; with the heap allocations per frame of each side. On the software device with
// the staged data (run in the program's folder, as bench/run-all.sh does).
#include "bench/support/AllocationCounter.h"
#include "bench/support/DeviceBench.h"
#include "bench/support/Interleaved.h"
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/ImageBlowParticleSystem.h"
#include "game/effects/ParticleGroup.h"
#include "game/effects/visual/ImageBlow.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using brim::effects::CImageBlowParticleSystem;
using brim::effects::CParticleGroup;
using brim::effects::visual::CImageBlow;
using oxel::bench::Single;
using oxel::graphics::CParticleSystem;

constexpr int Blows = 50;
constexpr float FrameMs = 16.0f;
// The blows start again after this many frames: well inside the shortest shard life (650 ms),
// so every frame draws all 1,600 triangles.
constexpr int BlowFrames = 30;
constexpr int MeasuredFrames = 300;

// Continuous systems of the staged data, ten of them.
const wchar_t* const SystemIds[CParticleGroup::MaxSystems] = {
    L"trail", L"lightning_sparks", L"lightning_sparks_strong", L"dynamite_heat", L"trail",
    L"lightning_sparks", L"lightning_sparks_strong", L"dynamite_heat", L"trail", L"lightning_sparks"};

double g_ClockMs = 0.0;

double BenchClock()
{
    return g_ClockMs;
}

class CEffectsStage
{
public:
    explicit CEffectsStage(oxel::bench::CDeviceStage& _device)
        : m_Application(_device.GetApplication()), m_Renderer(_device.GetRenderer())
    {
        oxel::core::CTimeSource::SetClock(&BenchClock);
        oxel::misc::RuntimeSrand(42);

        core().GetSettings().LoadXml(L"properties\\resources.xml");
        auto resources = std::make_unique<oxel::core::CResourceManager>();
        oxel::core::CResourceManager* manager = resources.get();
        m_Application.SetResourceManager(std::move(resources));
        manager->LoadResources(core().GetSettings().GetChild(L"Resources"));
        oxel::graphics::LoadParticles(core().GetSettings(), false);

        // The group, from a description of ten "particle" children.
        oxel::core::CSettingsGroup description(L"composite");
        for (const wchar_t* id : SystemIds)
        {
            auto particle = boost::make_shared<oxel::core::CSettingsGroup>(L"particle");
            particle->AddValue(L"particle_id", id);
            description.AddChild(particle);
        }
        m_Group.Load(description);
        m_Group.AttachTimer(nullptr);
        m_Group.SetPosition(oxel::misc::Vector<float>(512.0f, 384.0f));
        for (size_t i = 0; i < CParticleGroup::MaxSystems; ++i)
        {
            m_Plain[i] = CParticleGroup::GetPrototype(SystemIds[i]);
            m_Plain[i].SetTimer(core().GetTimeManager().AttachTimer(std::wstring(), nullptr));
            m_Plain[i].MoveTo(512.0f, 384.0f);
            m_Plain[i].DropOldPos();
        }

        // The blows: copies of the loaded one, in rows over the field.
        CImageBlow::LoadSettings();
        for (int i = 0; i < Blows; ++i)
        {
            if (HasBlows())
            {
                m_Blows[i] = *CImageBlow::GetPrototype();
                m_Blows[i].Start();
            }
            m_Translations[i] = oxel::misc::MatrixTranslation(100.0f + float(i % 10) * 80.0f, 80.0f + float(i / 10) * 60.0f);
        }
    }

    ~CEffectsStage()
    {
        CImageBlow::ReleaseSettings();
        for (CParticleSystem& system : m_Plain)
            system.SetTimer(nullptr);
        m_Group = CParticleGroup();
        CParticleGroup::ReleasePrototypes();
        oxel::core::CTimeSource::SetClock(nullptr);
    }

    bool HasBlows() const { return CImageBlow::GetPrototype() && CImageBlow::GetPrototype()->GetImage(); }
    size_t GroupCount() const { return m_Group.GetCount(); }

    // One frame of the group: the clock, the timers, the group's update and drawing.
    void GroupFrame()
    {
        Tick();
        m_Group.Update();
        m_Renderer->BeginScene();
        m_Group.Draw(m_Renderer);
        m_Group.DrawShader(m_Renderer);
        m_Renderer->EndScene();
    }

    // The same systems in a plain loop.
    void PlainFrame()
    {
        Tick();
        for (CParticleSystem& system : m_Plain)
            system.Update();
        m_Renderer->BeginScene();
        for (const CParticleSystem& system : m_Plain)
            system.Render(m_Renderer);
        m_Renderer->EndScene();
    }

    // One frame of the blows, as the field has them: update, shards under, shards over.
    void BlowsFrame()
    {
        if (++m_BlowFrame % BlowFrames == 0)
            for (CImageBlowParticleSystem& blow : m_Blows)
                blow.Start();
        for (CImageBlowParticleSystem& blow : m_Blows)
            blow.Update(FrameMs);
        m_Renderer->BeginScene();
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < Blows; ++i)
            {
                oxel::graphics::CRenderStateGuard guard(m_Renderer);
                m_Renderer->ApplyMatrix(m_Translations[i]);
                if (half == 0)
                    m_Blows[i].DrawUnder(m_Renderer);
                else
                    m_Blows[i].DrawOver(m_Renderer);
            }
        m_Renderer->EndScene();
    }

    // A frame without effects: the clock, the timers and an empty scene.
    void EmptyFrame()
    {
        Tick();
        m_Renderer->BeginScene();
        m_Renderer->EndScene();
    }

    // The blows' triangles as last drawn, for the plain side.
    size_t KeepTriangles()
    {
        m_Triangles.clear();
        for (const CImageBlowParticleSystem& blow : m_Blows)
            for (int position = blow.GetLiveStart(); position < blow.GetLiveEnd(); ++position)
            {
                const brim::effects::BlowShard& shard = blow.GetShard(blow.GetShardAt(position));
                m_Triangles.insert(m_Triangles.end(), shard.Vertices, shard.Vertices + 3);
            }
        return m_Triangles.size() / 3;
    }

    // The same triangles appended by a plain loop, three vertices a call as the blows do.
    void TrianglesFrame(oxel::graphics::DXTexture* _texture)
    {
        m_Renderer->BeginScene();
        oxel::graphics::CRenderCache* cache = m_Renderer->GetBatch();
        cache->SetAlphaBlend(false);
        cache->SetTexture(0, _texture);
        for (size_t i = 0; i < m_Triangles.size(); i += 3)
            cache->AddTriangles(oxel::graphics::PrimitiveTriangleList, &m_Triangles[i], 3);
        m_Renderer->EndScene();
    }

private:
    oxel::core::CApplication& core() { return m_Application; }

    void Tick()
    {
        g_ClockMs += FrameMs;
        m_Application.GetTimeManager().Update();
    }

    oxel::bench::CBenchApplication& m_Application;
    oxel::graphics::CRenderer* m_Renderer;
    CParticleGroup m_Group;
    CParticleSystem m_Plain[CParticleGroup::MaxSystems];
    CImageBlowParticleSystem m_Blows[Blows];
    oxel::misc::Matrix<float> m_Translations[Blows];
    int m_BlowFrame = 0;
    std::vector<oxel::graphics::RenderVertex> m_Triangles;
};

}  // namespace

int main()
{
    oxel::bench::CDeviceStage device;
    if (!oxel::bench::OpenSoftwareStage(device, "effects"))
        return 1;
    int status = 0;
    {
        CEffectsStage stage(device);
        if (stage.GroupCount() != CParticleGroup::MaxSystems || !stage.HasBlows())
        {
            std::printf("@figure\teffects: %zu staged particle systems, %s blow image (run in the program's "
                        "folder)\t-\t-\t-\n",
                        stage.GroupCount(), stage.HasBlows() ? "a" : "no");
            return 1;
        }
        stage.BlowsFrame();
        const size_t triangles = stage.KeepTriangles();
        std::printf("blow triangles per frame: %zu\n", triangles);
        if (triangles != size_t(Blows) * CImageBlowParticleSystem::ShardsCount)
        {
            std::printf("@figure\teffects: the blows draw %zu triangles\t-\t-\t-\n", triangles);
            status = 1;
        }
        // The blows' texture, as the blow finds it: the first piece of the image's first frame.
        oxel::graphics::DXTexture* texture = nullptr;
        oxel::graphics::CAnimatedTexture* image =
            device.GetApplication().GetResourceManager()->GetTexture(L"caps_green_cap01");
        if (oxel::graphics::CTexture* frame = image ? image->GetTexture(0.0f) : nullptr)
            if (frame->GetPieceCount() > 0)
                texture = frame->GetSurface(0)->GetDeviceTexture();

        const oxel::bench::Unit group = [&] { stage.GroupFrame(); };
        const oxel::bench::Unit plain = [&] { stage.PlainFrame(); };
        const oxel::bench::Unit blows = [&] { stage.BlowsFrame(); };
        const oxel::bench::Unit plain_triangles = [&] { stage.TrianglesFrame(texture); };
        oxel::bench::PrintFigure(oxel::bench::CostRatio("particle group frame / plain systems loop", "<=1.1", group, plain));
        oxel::bench::PrintFigure(
            oxel::bench::CostRatio("50 image blows frame / plain AddTriangles loop", "<=2", blows, plain_triangles));

        // Each side's time and heap allocations per frame; the effects' own allocations are the
        // subject's over its plain side's (the scene and the systems allocate on both sides alike).
        const oxel::bench::Unit empty = [&] { stage.EmptyFrame(); };
        struct Side
        {
            const char* Name;
            const oxel::bench::Unit* Unit;
            double Allocations;
        };
        Side sides[] = {{"particle group", &group, 0.0},
                        {"plain systems loop", &plain, 0.0},
                        {"50 image blows", &blows, 0.0},
                        {"plain AddTriangles loop", &plain_triangles, 0.0},
                        {"empty scene", &empty, 0.0}};
        for (Side& side : sides)
        {
            const std::string name = std::string("effects: ") + side.Name;
            const oxel::bench::Sample time = oxel::bench::TimeUnits(*side.Unit, MeasuredFrames);
            oxel::bench::PrintFigure(Single(name + ", us per frame", time.Wall * 1e6));
            side.Allocations = oxel::bench::AllocationsPerCall(MeasuredFrames, *side.Unit);
            oxel::bench::PrintFigure(Single(name + ", operator new per frame", side.Allocations));
        }
        oxel::bench::PrintFigure(Single("effects: particle group's own operator new per frame",
                                        sides[0].Allocations - sides[1].Allocations, "<=0"));
        oxel::bench::PrintFigure(Single("effects: image blows' own operator new per frame",
                                        sides[2].Allocations - sides[3].Allocations, "<=0"));
    }
    return status;
}
