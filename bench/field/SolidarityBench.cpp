// The solidarity bonus's drawing against a plain loop of its quads: a frame of a force-3
// solidarity in flight with eight lightning segments (its Update and its Draw) against the same
// textured quads drawn by RenderTexture in a plain loop, in one run, on the software device with
// the staged data (run in the program's folder, as bench/run-all.sh does). Prints the cost ratio,
// each side's microseconds and quads per frame and its heap allocations per frame.
//
// The effect is stepped with the game's clock until eight segments are live, and the clock then
// stands: every measured frame updates and draws the same eight segments.
#include "bench/support/AllocationCounter.h"
#include "bench/support/DeviceBench.h"
#include "bench/support/Interleaved.h"
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/RuntimeRandom.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/EffectsSettings.h"
#include "game/effects/LightningDraw.h"
#include "game/effects/bonus/Solidarity.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileManager.h"
#include "tools/field_text/FieldText.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brim::effects::CLightningDraw;
using brim::effects::bonus::CSolidarity;
using oxel::bench::Single;

constexpr int Segments = 8;
constexpr int MeasuredFrames = 300;

// Green (0) at the start (3, 3) and at 27 other cells, steel (7) at ten: a force-3 solidarity
// has 37 targets, enough for eight live segments.
const std::vector<std::string> Rows = {
    "0 1 0 7 0 2 0 3", "4 0 5 0 7 0 6 0", "0 7 0 1 0 2 0 7", "3 0 4 0 5 0 7 0",
    "0 5 7 6 0 1 0 2", "7 0 3 0 4 0 5 0", "0 6 0 7 0 1 0 7", "2 0 7 0 3 0 4 7",
};

double g_ClockMs = 1000.0;

double BenchClock()
{
    return g_ClockMs;
}

// One quad of a segment as the lightning draws it.
struct Quad
{
    oxel::misc::Matrix<float> Transform;
    const oxel::graphics::CTexture* Texture;
    bool Whole;
    oxel::misc::Rect<float> Destination;
    oxel::misc::Rect<int> Source;
};

class CSolidarityStage
{
public:
    explicit CSolidarityStage(oxel::bench::CDeviceStage& _device)
        : m_Application(_device.GetApplication()), m_Renderer(_device.GetRenderer())
    {
        oxel::core::CTimeSource::SetClock(&BenchClock);
        oxel::core::CSettings& settings = m_Application.GetSettings();
        for (const wchar_t* file : {L"properties\\constants.xml", L"properties\\resources.xml", L"properties\\effects.xml"})
            settings.LoadXml(file);
        auto resources = std::make_unique<oxel::core::CResourceManager>();
        oxel::core::CResourceManager* manager = resources.get();
        m_Application.SetResourceManager(std::move(resources));
        manager->LoadResources(settings.GetChild(L"Resources"));
        oxel::graphics::LoadParticles(settings, false);
        oxel::misc::anim::g_ClipLibrary.Load();
        m_GameTimer = m_Application.GetTimeManager().AttachTimer(L"game_timer", nullptr);
        brim::effects::LoadEffectsSettings();
        brim::CProfileManager::Instance().CreateProfile(L"Bench", true);
        m_Level.SetDustOutSpeed(0.02f);
        m_Settings = std::make_shared<brim::GameplaySettings>(&m_Level);
        oxel::misc::RuntimeSrand(42);
        m_Field = std::make_unique<brim::CGameField>(&m_Level, &m_ProfileData, m_Settings, false);
        for (int y = 0; y < brim::CGameField::FieldSize; ++y)
        {
            std::istringstream tokens(Rows[y]);
            std::string token;
            for (int x = 0; x < brim::CGameField::FieldSize && tokens >> token; ++x)
            {
                auto cap = std::make_unique<brim::CFieldCap>();
                brim::field_text::ParseCap(token, *cap);
                m_Field->GetCell(x, y)->SetCap(cap.release());
            }
        }
        // The effect alone moves on: the field would blow the visited caps up and refill.
        m_Effect = std::make_unique<CSolidarity>(m_Field->GetCell(3, 3), m_Field.get(), 3, m_GameTimer);
        for (int frame = 0; frame < 1000 && LiveSegments() < Segments && !m_Effect->IsFinished(); ++frame)
        {
            g_ClockMs += 16.0;
            m_Application.GetTimeManager().Update();
            m_Effect->Update();
        }
    }

    ~CSolidarityStage()
    {
        m_Effect.reset();
        m_Field.reset();
        brim::effects::ReleaseEffectsSettings();
        oxel::core::CTimeSource::SetClock(nullptr);
    }

    int LiveSegments() const
    {
        int live = 0;
        for (int i = m_Effect->GetFirstLivePoint(); i < m_Effect->GetPathCount(); ++i)
            live += m_Effect->GetPathPoint(i).Lightning ? 1 : 0;
        return live;
    }

    // The quads the effect's drawing makes now, in its order.
    size_t KeepQuads()
    {
        m_Quads.clear();
        oxel::graphics::CAnimatedTexture* texture = CLightningDraw::GetTexture();
        const float width = CLightningDraw::GetStripWidth();
        const float height = CLightningDraw::GetStripHeight();
        if (!texture)
            return 0;
        for (int i = m_Effect->GetFirstLivePoint(); i < m_Effect->GetPathCount(); ++i)
        {
            const CLightningDraw* lightning = m_Effect->GetPathPoint(i).Lightning.get();
            if (!lightning)
                continue;
            float cut_start = 0.0f;
            float cut_end = 0.0f;
            m_Effect->GetCuts(i, cut_start, cut_end);
            const oxel::misc::Matrix<float> base = oxel::misc::MatrixTranslation(0.0f, -height / 2.0f) *
                                                   lightning->GetRotation() *
                                                   oxel::misc::MatrixTranslation(lightning->GetFrom().X,
                                                                                 lightning->GetFrom().Y);
            for (int s = 0; s < CLightningDraw::StripsCount; ++s)
            {
                float along = 0.0f;
                for (const CLightningDraw::LightningPiece& piece : lightning->GetStrip(s))
                {
                    const CLightningDraw::PieceCut cut = CLightningDraw::CutPiece(piece, cut_start, cut_end, width);
                    if (cut.Drawn)
                        m_Quads.push_back({oxel::misc::MatrixScale(piece.Scale, 1.0f) *
                                               oxel::misc::MatrixTranslation(along, 0.0f) * base,
                                           texture->GetTexture(piece.FrameTime), cut.Whole,
                                           oxel::misc::Rect<float>(cut.SourceX, 0.0f, cut.Width, height),
                                           oxel::misc::Rect<int>(oxel::misc::Rect<float>(cut.SourceX, 0.0f, cut.Width,
                                                                                         height))});
                    along += CLightningDraw::SegmentLength * piece.Scale;
                }
            }
        }
        return m_Quads.size();
    }

    // A frame of the effect as the field has it: its update, then its drawing after the caps.
    void EffectFrame()
    {
        m_Renderer->BeginScene();
        m_Effect->Update();
        m_Effect->Draw(m_Renderer);
        m_Renderer->EndScene();
    }

    // The same quads by a plain loop.
    void PlainFrame()
    {
        const oxel::graphics::Color white(255, 255, 255, 255);
        m_Renderer->BeginScene();
        m_Renderer->PushState();
        m_Renderer->SetBlendMode(oxel::graphics::BlendAdditive);
        for (const Quad& quad : m_Quads)
        {
            m_Renderer->PushState();
            m_Renderer->ApplyMatrix(quad.Transform);
            if (quad.Whole)
                m_Renderer->RenderTexture(quad.Texture, 0.0f, 0.0f, white);
            else
                m_Renderer->RenderTexture(quad.Texture, quad.Destination, quad.Source, white);
            m_Renderer->PopState();
        }
        m_Renderer->PopState();
        m_Renderer->EndScene();
    }

    void EmptyFrame()
    {
        m_Renderer->BeginScene();
        m_Renderer->EndScene();
    }

private:
    oxel::bench::CBenchApplication& m_Application;
    oxel::graphics::CRenderer* m_Renderer;
    oxel::core::CTimer* m_GameTimer = nullptr;
    brim::CDifLevelInfo m_Dif;
    brim::CMatchLevelInfo m_Level{0, 0, &m_Dif};
    std::shared_ptr<brim::GameplaySettings> m_Settings;
    brim::CProfileDataClassic m_ProfileData;
    std::unique_ptr<brim::CGameField> m_Field;
    std::unique_ptr<CSolidarity> m_Effect;
    std::vector<Quad> m_Quads;
};

}  // namespace

int main()
{
    oxel::bench::CDeviceStage device;
    if (!oxel::bench::OpenSoftwareStage(device, "solidarity"))
        return 1;
    CSolidarityStage stage(device);
    const size_t quads = stage.KeepQuads();
    if (stage.LiveSegments() != Segments || quads == 0)
    {
        std::printf("@figure\tsolidarity: %d live segments, %zu quads (run in the program's folder)\t-\t-\t-\n",
                    stage.LiveSegments(), quads);
        return 1;
    }
    std::printf("solidarity: %d segments, %zu quads per frame\n", Segments, quads);
    const oxel::bench::Unit effect = [&] { stage.EffectFrame(); };
    const oxel::bench::Unit plain = [&] { stage.PlainFrame(); };
    const oxel::bench::Unit empty = [&] { stage.EmptyFrame(); };
    oxel::bench::PrintFigure(
        oxel::bench::CostRatio("solidarity frame (8 segments) / plain RenderTexture loop", "<=1.5", effect, plain));
    struct Side
    {
        const char* Name;
        const oxel::bench::Unit* Unit;
        double Allocations;
    };
    Side sides[] = {{"solidarity frame", &effect, 0.0}, {"plain RenderTexture loop", &plain, 0.0},
                    {"empty scene", &empty, 0.0}};
    for (Side& side : sides)
    {
        const std::string name = std::string("solidarity: ") + side.Name;
        const oxel::bench::Sample time = oxel::bench::TimeUnits(*side.Unit, MeasuredFrames);
        oxel::bench::PrintFigure(Single(name + ", us per frame", time.Wall * 1e6));
        oxel::bench::PrintFigure(Single(name + ", quads per frame", side.Unit == &empty ? 0.0 : double(quads)));
        side.Allocations = oxel::bench::AllocationsPerCall(MeasuredFrames, *side.Unit);
        oxel::bench::PrintFigure(Single(name + ", operator new per frame", side.Allocations));
    }
    oxel::bench::PrintFigure(Single("solidarity: the effect's own operator new per frame",
                                    sides[0].Allocations - sides[1].Allocations, "<=0"));
    return 0;
}
