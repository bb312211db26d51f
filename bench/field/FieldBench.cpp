// The field's match finder and moves searcher against plain loops over the same cells:
//   find/*    CMatchFinder::FindMatches into a result emptied through CMatchFinder::Recycle
//             (find/groups/cleared: through clear(), as a fresh result)
//   scan/*    the plain scan: marks the cells in runs of three or more in rows and columns
//   search/*  CMovesSearcher::Search, cell collection off and on
//   brute/*   the brute-force search: swaps each of the 112 neighbouring pairs, looks for a
//             run of three through either cell, swaps back
//   update/idle     CGameField::Update on a field at rest (one 16 ms frame of the game timer)
//   update/cascade  a frame of a cascade: the clock moves 16 ms, the timers and the field update;
//                   three groups of five burn, score and refill, and when the field comes to
//                   rest the groups are laid anew (outside the timing)
//   steps/idle      what every update does anyway on that field: one Search and one FindMatches
//   draw/full/off   a frame of CGameField::Draw of the sample's full field on the software device,
//                   a cap selected and the pointer's light over a cap; draw/full/on with the hint
//                   of every possible move
//   draw/plain      the same frame as a plain loop: the 64 cap images and the lit highlight
//                   frames drawn by RenderTexture
//   draw/empty      the frame alone (the scene begun and ended), taken from the others' ratios
//   mix/sample      CGameField::MixCaps on the sample's full field
//   mix/steel       MixCaps on one colour with a few steel caps: a match always stays, so all
//                   200 attempts run (each call reports that, on standard error)
//   mix/baseline    200 x (FindMatches + Search) on that field: the attempts' own work
// on a generated field without ready matches, a field of four groups (two of them an L and a
// T joined from a row and a column), 10,000 generated fields (each call first copies the next
// one's cap types into the field: apply/generated times that alone) and a field dense with
// moves. Prints nanoseconds per call, the ratios and the heap allocations per call once warm, and
// for the frames the device's draw calls; with repetitions the table takes each case's fastest.
// Run from the build's bin folder (the staged images, clips and particles).
//
//   field_bench [benchmark options, e.g. --benchmark_repetitions=5]
#include "bench/field/CountingDX.h"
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
#include "framework/misc/RuntimeRandom.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/CursorLight.h"
#include "game/effects/EffectsSettings.h"
#include "game/effects/MixCaps.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/LevelInfo.h"
#include "game/misc/GameMath.h"
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileManager.h"
#include "tools/field_text/FieldText.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace brim;

constexpr int Size = CGameField::FieldSize;
constexpr int GeneratedFields = 10000;
constexpr int AllocationCalls = 1000;

// Four groups: an L of 0 at the top left, a row of four 1 and a column of three 1, a T of 0.
const std::vector<std::string> GroupsRows = {
    "0 0 0 5 6 2 3 4",
    "0 4 5 6 2 3 4 5",
    "0 6 2 3 4 5 6 2",
    "2 3 4 5 1 1 1 1",
    "4 5 6 2 3 4 5 6",
    "6 2 1 4 5 0 2 3",
    "3 4 1 6 0 0 0 5",
    "5 6 1 3 4 0 3 4",
};

// Three rows of five of a kind over caps that match nothing: three groups of five.
const std::vector<std::string> CascadeRows = {
    "2 2 2 2 2 5 6 0",
    "4 5 6 0 1 2 3 4",
    "3 3 3 3 3 0 1 2",
    "1 2 3 4 5 6 0 1",
    "6 6 6 6 6 4 5 6",
    "5 6 0 1 2 3 4 5",
    "0 1 2 3 4 5 6 0",
    "2 3 4 5 6 0 1 2",
};

// The sample's full start field (properties/common_settings/level_info/sample_full.xml).
const std::vector<std::string> SampleFullRows = {
    "0 0 2 0 4 5b2x2 6 0",
    "2 3g 0 5 6 0 1 2",
    "4 5 6 0 1 2 3g 4",
    "6 0 1 2c 3 4 5 6",
    "1 2 3 4 5 4 0 .",
    "3 4 5b6 6 4 1 2 3",
    "5 6 7 1 2c 3 4 5",
    "0f 1 2 3 4 5 6 0",
};

// Diagonal stripes of 1 1 2: no run of three anywhere, a move next to nearly every cell.
const std::vector<std::string> DenseRows = {
    "1 1 2 1 1 2 1 1",
    "1 2 1 1 2 1 1 2",
    "2 1 1 2 1 1 2 1",
    "1 1 2 1 1 2 1 1",
    "1 2 1 1 2 1 1 2",
    "2 1 1 2 1 1 2 1",
    "1 1 2 1 1 2 1 1",
    "1 2 1 1 2 1 1 2",
};

const char* const Constants = R"(<?xml version="1.0" encoding="UTF-8"?>
<Constants>
  <hint_on_field clip_id="hint_on_field"/>
  <shake_options fade="8" max_force="8" fps="30"/>
  <fly_score_options min_scale="0.4" max_scale="1.0" max_points_count="10000" mid_scale="0.5"
                     mid_points_count="1000" over_mid_scale="0.7"/>
  <effects_on_caps>
    <selector clip_id="cap_selector"/>
  </effects_on_caps>
  <cursor_light_options radius="125" over_radius="40" light_sector="60" koef_overed="0.6"/>
  <mix_field mix_time="850"/>
</Constants>
)";

// What a field needs around it: the application with "game_timer" and the constants, a level
// without a start field, its settings and a current profile.
double g_ClockMs = 1000.0;

double BenchClock()
{
    return g_ClockMs;
}

class CFieldStage
{
public:
    // On the drawing application when there is one, else on an application of its own.
    explicit CFieldStage(oxel::core::CApplication* _application)
        : m_Own(_application ? nullptr : std::make_unique<oxel::core::CApplication>()),
          m_Application(_application ? *_application : *m_Own)
    {
        oxel::core::CTimeSource::SetClock(&BenchClock);
        const std::filesystem::path constants =
            std::filesystem::temp_directory_path() / ("field_bench_" + std::to_string(std::random_device{}()) + ".xml");
        std::ofstream(constants) << Constants;
        m_Application.GetSettings().LoadXml(constants.wstring());
        std::filesystem::remove(constants);
        m_Application.GetTimeManager().AttachTimer(L"game_timer", nullptr);
        // The burn's particles, from the staged data when the bench runs in the program's folder.
        oxel::graphics::LoadParticles(m_Application.GetSettings(), false);
        oxel::misc::anim::g_ClipLibrary.Load();
        brim::effects::LoadEffectsSettings();
        CProfileManager::Instance().CreateProfile(L"Bench", true);
        m_Level.SetDustOutSpeed(0.02f);
        m_Settings = std::make_shared<GameplaySettings>(&m_Level);
        oxel::misc::RuntimeSrand(42);
        m_Field = std::make_unique<CGameField>(&m_Level, &m_ProfileData, m_Settings, false);
    }

    ~CFieldStage()
    {
        m_Field.reset();
        brim::effects::ReleaseEffectsSettings();
        oxel::core::CTimeSource::SetClock(nullptr);
    }

    CGameField& Field() { return *m_Field; }

    // One frame of the game: the clock moves, the timers update, then the field.
    void Frame()
    {
        g_ClockMs += 16.0;
        m_Application.GetTimeManager().Update();
        m_Field->Update();
    }

    void Layout(const std::vector<std::string>& _rows)
    {
        for (int y = 0; y < Size; ++y)
        {
            std::istringstream tokens(_rows[y]);
            std::string token;
            for (int x = 0; x < Size && tokens >> token; ++x)
            {
                auto cap = std::make_unique<CFieldCap>();
                field_text::ParseCap(token, *cap);
                m_Field->GetCell(x, y)->SetCap(cap->GetType() == CFieldCap::CapTypeEmpty ? nullptr : cap.release());
            }
        }
    }

private:
    std::unique_ptr<oxel::core::CApplication> m_Own;
    oxel::core::CApplication& m_Application;
    CDifLevelInfo m_Dif;
    CMatchLevelInfo m_Level{0, 0, &m_Dif};
    std::shared_ptr<GameplaySettings> m_Settings;
    CProfileDataClassic m_ProfileData;
    std::unique_ptr<CGameField> m_Field;
};

CFieldStage* g_Stage = nullptr;

using Types = std::array<int8_t, Size * Size>;

// The generated fields' cap types, made once before any timing.
std::vector<Types>& Generated()
{
    static std::vector<Types> fields;
    if (!fields.empty())
        return fields;
    CGameField& field = g_Stage->Field();
    fields.resize(GeneratedFields);
    for (Types& types : fields)
    {
        field.GenerateField(false, false, false);
        for (int x = 0; x < Size; ++x)
            for (int y = 0; y < Size; ++y)
                types[x * Size + y] = static_cast<int8_t>(field.GetCell(x, y)->GetCap()->GetType());
    }
    return fields;
}

// Copies the cap types of a generated field into the field; every cell holds a cap.
void Apply(const Types& _types)
{
    CGameField& field = g_Stage->Field();
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
            field.GetCell(x, y)->GetCap()->SetType(_types[x * Size + y]);
}

// The plain scan: the type of each cell that can take part in a run (-1 for one that breaks
// runs), then runs of three or more marked in rows and in columns.
int PlainScan(CGameField& _field)
{
    int types[Size][Size];
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
        {
            const CFieldCell* cell = _field.GetCell(x, y);
            const CFieldCap* cap = cell->GetCap();
            types[x][y] = cap && cell->IsFree() && !cap->IsSteel() ? cap->GetType() : -1;
        }
    bool marks[Size][Size] = {};
    int marked = 0;
    const auto mark = [&](int _x, int _y) {
        marked += marks[_x][_y] ? 0 : 1;
        marks[_x][_y] = true;
    };
    for (int line = 0; line < Size; ++line)
    {
        for (int start = 0, i = 1; i <= Size; ++i)
        {
            if (i < Size && types[i][line] == types[start][line])
                continue;
            if (i - start >= 3 && types[start][line] >= 0)
                for (int k = start; k < i; ++k)
                    mark(k, line);
            start = i;
        }
        for (int start = 0, i = 1; i <= Size; ++i)
        {
            if (i < Size && types[line][i] == types[line][start])
                continue;
            if (i - start >= 3 && types[line][start] >= 0)
                for (int k = start; k < i; ++k)
                    mark(line, k);
            start = i;
        }
    }
    return marked;
}

bool TakesPartAs(const CFieldCell* _cell, int _type)
{
    const CFieldCap* cap = _cell ? _cell->GetCap() : nullptr;
    return cap && _cell->IsFree() && !cap->IsSteel() && cap->GetType() == _type;
}

// A run of three or more through the cell, in its row or its column.
bool RunThrough(CGameField& _field, int _x, int _y)
{
    const CFieldCell* cell = _field.GetCell(_x, _y);
    const CFieldCap* cap = cell->GetCap();
    if (!cap || cap->IsSteel())
        return false;
    const int type = cap->GetType();
    const auto count = [&](int _dx, int _dy) {
        int n = 0;
        while (n < 2 && TakesPartAs(_field.GetCell(_x + (n + 1) * _dx, _y + (n + 1) * _dy), type))
            ++n;
        return n;
    };
    return count(-1, 0) + count(1, 0) >= 2 || count(0, -1) + count(0, 1) >= 2;
}

// The brute-force search: every neighbouring pair of free caps swapped, tried, swapped back.
int BruteForceMoves(CGameField& _field)
{
    int moves = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}})
            {
                CFieldCell* a = _field.GetCell(x, y);
                CFieldCell* b = _field.GetCell(x + dx, y + dy);
                if (!b || !a->GetCap() || !b->GetCap() || !a->IsFree() || !b->IsFree())
                    continue;
                a->SwapCap(*b);
                moves += RunThrough(_field, x, y) || RunThrough(_field, x + dx, y + dy) ? 1 : 0;
                a->SwapCap(*b);
            }
    return moves;
}

// Per case: the layout before timing, and the call.
enum Layouts
{
    LayoutMatchless,
    LayoutGroups,
    LayoutGenerated,
    LayoutDense
};

void Prepare(Layouts _layout)
{
    switch (_layout)
    {
    case LayoutMatchless:
        g_Stage->Layout(GroupsRows);            // every cell a cap of its own, then
        Apply(Generated()[0]);                  // the first generated field's types
        break;
    case LayoutGroups:
        g_Stage->Layout(GroupsRows);
        break;
    case LayoutGenerated:
        g_Stage->Layout(GroupsRows);
        Generated();
        break;
    case LayoutDense:
        g_Stage->Layout(DenseRows);
        break;
    }
}

std::map<std::string, double> g_Allocations;    // per call, by case name

template <typename Call>
void Measure(benchmark::State& _state, const std::string& _name, Layouts _layout, Call _call)
{
    Prepare(_layout);
    g_Allocations[_name] = oxel::bench::AllocationsPerCall(AllocationCalls, _call);
    for (auto _ : _state)
        _call();
}

// On the generated fields each call takes the next field first.
template <typename Call>
auto OnGenerated(Call _call)
{
    return [_call, next = size_t(0)]() mutable {
        const std::vector<Types>& fields = Generated();
        Apply(fields[next]);
        next = next + 1 == fields.size() ? 0 : next + 1;
        _call();
    };
}

// _recycle: the result is emptied through the finder, which keeps its memory; otherwise it is
// cleared as a fresh result would be.
void Find(benchmark::State& _state, const std::string& _name, Layouts _layout, bool _recycle)
{
    CMatchFinder::MatchesT matches;
    int groups = 0;
    CMatchFinder& finder = g_Stage->Field().GetMatchFinder();
    const auto call = [&] {
        if (_recycle)
            finder.Recycle(matches);
        else
            matches.clear();
        finder.FindMatches(matches);
        groups += static_cast<int>(matches.size());
    };
    if (_layout == LayoutGenerated)
        Measure(_state, _name, _layout, OnGenerated(call));
    else
        Measure(_state, _name, _layout, call);
    benchmark::DoNotOptimize(groups);
}

void Scan(benchmark::State& _state, const std::string& _name, Layouts _layout)
{
    int marked = 0;
    const auto call = [&] { marked += PlainScan(g_Stage->Field()); };
    if (_layout == LayoutGenerated)
        Measure(_state, _name, _layout, OnGenerated(call));
    else
        Measure(_state, _name, _layout, call);
    benchmark::DoNotOptimize(marked);
}

void ApplyOnly(benchmark::State& _state, const std::string& _name)
{
    Measure(_state, _name, LayoutGenerated, OnGenerated([] {}));
}

void Search(benchmark::State& _state, const std::string& _name, bool _collect)
{
    CMovesSearcher::MovesT moves;
    size_t found = 0;
    g_Stage->Field().SetCollectMoveCells(_collect);
    Measure(_state, _name, LayoutDense, [&] {
        g_Stage->Field().GetMovesSearcher().Search(moves);
        found += moves.size();
    });
    _state.counters["moves"] = double(moves.size());
    benchmark::DoNotOptimize(found);
}

void Brute(benchmark::State& _state, const std::string& _name)
{
    int found = 0;
    int last = 0;
    Measure(_state, _name, LayoutDense, [&] {
        last = BruteForceMoves(g_Stage->Field());
        found += last;
    });
    _state.counters["moves"] = double(last);
    benchmark::DoNotOptimize(found);
}

// The field at rest on the first generated field, the game timer's step at 16 ms.
void PrepareIdle()
{
    Prepare(LayoutMatchless);
    for (int frame = 0; frame < 200 && g_Stage->Field().IsEffectsOnField(); ++frame)
        g_Stage->Frame();
    g_Stage->Frame();
}

void UpdateIdle(benchmark::State& _state, const std::string& _name)
{
    PrepareIdle();
    CGameField& field = g_Stage->Field();
    g_Allocations[_name] = oxel::bench::AllocationsPerCall(AllocationCalls, [&] { field.Update(); });
    for (auto _ : _state)
        field.Update();
}

void StepsIdle(benchmark::State& _state, const std::string& _name)
{
    PrepareIdle();
    CMovesSearcher::MovesT moves;
    CMatchFinder::MatchesT matches;
    CGameField& field = g_Stage->Field();
    field.SetCollectMoveCells(false);
    const auto call = [&] {
        field.GetMovesSearcher().Search(moves);
        field.GetMatchFinder().Recycle(matches);
        field.GetMatchFinder().FindMatches(matches);
    };
    g_Allocations[_name] = oxel::bench::AllocationsPerCall(AllocationCalls, call);
    for (auto _ : _state)
        call();
}

void UpdateCascade(benchmark::State& _state, const std::string& _name)
{
    CGameField& field = g_Stage->Field();
    const auto lay = [&] {
        g_Stage->Layout(CascadeRows);
        field.CheckMatches(true);
    };
    lay();
    int frames = 0;
    for (auto _ : _state)
    {
        g_Stage->Frame();
        ++frames;
        if (!field.IsEffectsOnField() && !field.IsMatchCheckRequested())
        {
            _state.PauseTiming();
            lay();
            _state.ResumeTiming();
        }
    }
    g_Allocations[_name] = -1.0;                // effects are made with new by design
    _state.counters["frames"] = double(frames);
}

// The field's drawing on the software device. The counting device sits between the renderer
// and the device for the whole run.
oxel::graphics::CRenderer* g_Renderer = nullptr;
oxel::bench::CCountingDX* g_Counting = nullptr;
std::map<std::string, double> g_DrawCalls;      // per frame, by case name
constexpr int DrawWarmUp = 50;
const oxel::misc::Vector<int> PointerOverCap(3 * 83 + 45, 3 * 83 + 35);

// The sample's field, (5, 2) selected, the pointer over (3, 3); the possible moves found, and
// shown when _hints.
void PrepareDraw(bool _hints)
{
    CGameField& field = g_Stage->Field();
    g_Stage->Layout(SampleFullRows);
    field.ClearSelection();
    field.SelectCell(field.GetCell(5, 2));
    field.OnMouseMove(PointerOverCap);
    field.SetHintCapType(-1);
    field.SetHintBonusTime(_hints ? 1e9f : 0.0f);
    g_Stage->Frame();                           // the moves, and the hint clip's first frame
}

// Frames of _draw: the scene begun, the drawing, the scene ended and shown. The draw calls per
// frame and the allocations per drawing (inside one scene) are kept for the table.
template <typename Draw>
void MeasureFrames(benchmark::State& _state, const std::string& _name, Draw _draw)
{
    const auto frame = [&] {
        g_Renderer->BeginScene();
        _draw();
        g_Renderer->EndScene();
    };
    for (int i = 0; i < DrawWarmUp; ++i)
        frame();
    const uint64_t calls = g_Counting->DrawCalls;
    for (int i = 0; i < DrawWarmUp; ++i)
        frame();
    g_DrawCalls[_name] = double(g_Counting->DrawCalls - calls) / DrawWarmUp;
    g_Renderer->BeginScene();
    g_Allocations[_name] = oxel::bench::AllocationsPerCall(DrawWarmUp, _draw);
    g_Renderer->EndScene();
    for (auto _ : _state)
        frame();
}

void DrawFull(benchmark::State& _state, const std::string& _name, bool _hints)
{
    PrepareDraw(_hints);
    CGameField& field = g_Stage->Field();
    MeasureFrames(_state, _name, [&] { field.Draw(g_Renderer); });
}

// One quad of the plain loop.
struct PlainQuad
{
    const oxel::graphics::CTexture* Texture;
    float X, Y;
    oxel::graphics::Color Tint;
};

// The cap images of the sample's field, then the highlight frames the pointer lights, worked
// out once: within the light's radius, the frames near the light's angle, dimmer further off.
std::vector<PlainQuad> PlainQuads()
{
    constexpr float Pi = 3.1415927f;
    PrepareDraw(false);
    const CGameField& field = g_Stage->Field();
    std::vector<PlainQuad> quads;
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
        {
            const CFieldCap* cap = field.GetCell(x, y)->GetCap();
            if (cap && cap->GetType() >= 0 && g_CapImages[cap->GetType()].GetTexture())
                quads.push_back({g_CapImages[cap->GetType()].GetTexture()->GetTexture(0.0f), x * 83.0f, y * 83.0f,
                                 oxel::graphics::Color()});
        }
    const float radius = effects::CCursorLight::GetRadius();
    const float sector = field.GetCursorLight().GetLightSector() / 360.0f * 2.0f * Pi;
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
        {
            const CFieldCap* cap = field.GetCell(x, y)->GetCap();
            const float dx = PointerOverCap.X - (x + 0.5f) * 83.0f;
            const float dy = PointerOverCap.Y - (y + 0.5f) * 83.0f;
            const float dist = std::sqrt(dx * dx + dy * dy);
            if (!cap || cap->GetType() < 0 || dist >= radius)
                continue;
            float angle = dist > 0.01f ? std::acos(dx / dist) : 0.0f;
            angle = (dy > 0.0f ? 2.0f * Pi - angle : angle) - 0.75f * Pi;
            angle += angle < 0.0f ? 2.0f * Pi : 0.0f;
            for (int k = 0; k < SpecularFramesCount; ++k)
            {
                float a = std::fabs(angle - k * Pi / 4.0f);
                a = a > Pi ? 2.0f * Pi - a : a;
                const oxel::graphics::CTexture* frame = g_CapSpecularFrames[cap->GetType()][k];
                if (a < sector && frame)
                    quads.push_back({frame, x * 83.0f, y * 83.0f,
                                     oxel::graphics::Color(int((1.0f - a / sector) * 255.0f * (1.0f - dist / radius)),
                                                           255, 255, 255)});
            }
        }
    return quads;
}

void DrawPlain(benchmark::State& _state, const std::string& _name)
{
    const std::vector<PlainQuad> quads = PlainQuads();
    MeasureFrames(_state, _name, [&] {
        for (const PlainQuad& quad : quads)
        {
            if (quad.Tint.Alpha != 255)
                g_Renderer->SetBlendMode(oxel::graphics::BlendAdditive);
            g_Renderer->RenderTexture(quad.Texture, quad.X, quad.Y, quad.Tint);
        }
        g_Renderer->SetBlendMode(oxel::graphics::BlendNormal);
    });
    _state.counters["quads"] = double(quads.size());
}

void DrawEmpty(benchmark::State& _state, const std::string& _name)
{
    MeasureFrames(_state, _name, [] {});
}

// One colour and four steel caps: no arrangement is without a match.
const std::vector<std::string> SteelRows = {
    "1 1 1 1 1 1 1 1", "1 7 1 1 1 1 1 1", "1 1 1 1 1 1 1 1", "1 1 1 1 7 1 1 1",
    "1 1 1 1 1 1 1 1", "1 1 1 1 1 1 7 1", "1 1 7 1 1 1 1 1", "1 1 1 1 1 1 1 1",
};

// The allocations between the first and the last draw of a mix's exchanges: what its attempts
// allocate.
uint64_t g_FirstDrawAllocations = 0;
uint64_t g_LastDrawAllocations = 0;
bool g_Drawn = false;
std::map<std::string, double> g_AttemptAllocations;

int CountingRandom(int _n)
{
    const uint64_t count = oxel::bench::AllocationCount();
    if (!g_Drawn)
        g_FirstDrawAllocations = count;
    g_Drawn = true;
    g_LastDrawAllocations = count;
    return misc::Random(_n);
}

// A mix of the field laid out anew each call; the layout and the end of the mix effect (one
// frame, with a mix time of 1 ms) are outside the timing.
void Mix(benchmark::State& _state, const std::string& _name, const std::vector<std::string>& _rows)
{
    CGameField& field = g_Stage->Field();
    const float mix_time = effects::CMixCaps::GetMixTime();
    effects::CMixCaps::SetMixTime(1.0f);
    const auto lay = [&] {
        g_Stage->Layout(_rows);
        field.ClearSelection();
    };
    const auto settle = [&] {
        for (int i = 0; i < 4 && field.IsEffectsOnField(); ++i)
            g_Stage->Frame();
    };
    // Once warm: the finder keeps the groups' memory from one search to the next.
    lay();
    field.MixCaps();
    settle();
    lay();
    field.SetMixRandom(&CountingRandom);
    g_Drawn = false;
    const uint64_t before = oxel::bench::AllocationCount();
    field.MixCaps();
    g_Allocations[_name] = double(oxel::bench::AllocationCount() - before);
    g_AttemptAllocations[_name] = double(g_LastDrawAllocations - g_FirstDrawAllocations);
    settle();
    field.SetMixRandom(static_cast<CGameField::RandomIndexFunction>(&misc::Random));
    oxel::misc::RuntimeSrand(7);
    for (auto _ : _state)
    {
        _state.PauseTiming();
        settle();
        lay();
        _state.ResumeTiming();
        field.MixCaps();
    }
    settle();
    effects::CMixCaps::SetMixTime(mix_time);
}

// What the attempts must do anyway on the steel field: a match check and a moves search, 200
// times.
void MixBaseline(benchmark::State& _state, const std::string& _name)
{
    CGameField& field = g_Stage->Field();
    g_Stage->Layout(SteelRows);
    CMatchFinder::MatchesT matches;
    CMovesSearcher::MovesT moves;
    int found = 0;
    const auto call = [&] {
        for (int attempt = 0; attempt < CGameField::MixAttempts; ++attempt)
        {
            field.GetMatchFinder().Recycle(matches);
            field.GetMatchFinder().FindMatches(matches);
            field.GetMovesSearcher().Search(moves);
            found += static_cast<int>(matches.size() + moves.size());
        }
    };
    g_Allocations[_name] = oxel::bench::AllocationsPerCall(10, call);
    for (auto _ : _state)
        call();
    benchmark::DoNotOptimize(found);
}

// Keeps each case's time per call for the table at the end.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& _runs) override
    {
        ConsoleReporter::ReportRuns(_runs);
        for (const Run& run : _runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            // Of several repetitions the fastest, the least disturbed by other programs.
            const double ns = run.real_accumulated_time * 1e9 / double(run.iterations);
            const auto [kept, added] = m_Ns.emplace(run.run_name.function_name, ns);
            if (!added && ns < kept->second)
                kept->second = ns;
            const double cpu_ns = run.cpu_accumulated_time * 1e9 / double(run.iterations);
            const auto [kept_cpu, added_cpu] = m_CpuNs.emplace(run.run_name.function_name, cpu_ns);
            if (!added_cpu && cpu_ns < kept_cpu->second)
                kept_cpu->second = cpu_ns;
        }
    }

    void PrintTable() const
    {
        std::printf("\n%-20s %10s %12s\n", "case", "ns/call", "allocs/call");
        for (const auto& [name, ns] : m_Ns)
        {
            const auto allocations = g_Allocations.find(name);
            std::printf("%-20s %10.1f %12.3f\n", name.c_str(), ns,
                        allocations != g_Allocations.end() ? allocations->second : -1.0);
        }
        std::printf("\nratios (the aims: find/matchless at most 1.5 x the scan, search/off below brute):\n");
        const double apply = Ns("apply/generated");
        PrintRatio("find/matchless", "scan/matchless", 0.0);
        PrintRatio("find/groups", "scan/groups", 0.0);
        PrintRatio("find/generated", "scan/generated", apply);
        PrintRatio("search/off", "brute/dense", 0.0);
        PrintRatio("search/on", "brute/dense", 0.0);
        std::printf("(generated: both less apply/generated, %.1f ns)\n", apply);
        std::printf("ratios of the frame (the aim: an idle update within 2 x what it must do anyway):\n");
        PrintRatio("update/idle", "steps/idle", 0.0);
        PrintRatio("update/cascade", "update/idle", 0.0);
        std::printf("mixing (the aims: mix/steel within 1.5 x mix/baseline and under 5 ms; nothing allocated in the "
                    "attempts):\n");
        for (const char* name : {"mix/sample", "mix/steel"})
            if (Ns(name) > 0.0)
                std::printf("  %-16s %10.1f us per call, %6.0f allocations, %6.0f of them in the attempts\n", name,
                            Ns(name) / 1000.0, g_Allocations[name], g_AttemptAllocations[name]);
        if (Ns("mix/baseline") > 0.0)
            std::printf("  %-16s %10.1f us per call\n", "mix/baseline", Ns("mix/baseline") / 1000.0);
        PrintRatio("mix/steel", "mix/baseline", 0.0);
        if (m_Ns.count("draw/empty") == 0)
            return;
        // The software device draws on this thread: its processor time is the steadier figure on
        // a busy machine.
        std::printf("\n%-20s %12s %12s %12s %16s\n", "drawing", "us/frame", "cpu us", "draw calls", "allocs/drawing");
        for (const char* name : {"draw/full/off", "draw/full/on", "draw/plain", "draw/empty"})
            std::printf("%-20s %12.2f %12.2f %12.1f %16.3f\n", name, Ns(name) / 1000.0, CpuNs(name) / 1000.0,
                        g_DrawCalls[name], g_Allocations[name]);
        const double empty = CpuNs("draw/empty");
        std::printf("ratios of the drawing's processor time, the empty frame taken off (the aim: hints off within "
                    "1.5 x the plain loop):\n");
        for (const char* name : {"draw/full/off", "draw/full/on"})
            if (CpuNs("draw/plain") > empty)
                std::printf("  %-16s / %-16s %6.2f\n", name, "draw/plain",
                            (CpuNs(name) - empty) / (CpuNs("draw/plain") - empty));
    }

private:
    double Ns(const std::string& _name) const
    {
        const auto found = m_Ns.find(_name);
        return found != m_Ns.end() ? found->second : 0.0;
    }

    double CpuNs(const std::string& _name) const
    {
        const auto found = m_CpuNs.find(_name);
        return found != m_CpuNs.end() ? found->second : 0.0;
    }

    void PrintRatio(const char* _ours, const char* _plain, double _less) const
    {
        const double ours = Ns(_ours) - _less;
        const double plain = Ns(_plain) - _less;
        if (ours > 0.0 && plain > 0.0)
            std::printf("  %-16s / %-16s %6.2f\n", _ours, _plain, ours / plain);
    }

    std::map<std::string, double> m_Ns;
    std::map<std::string, double> m_CpuNs;
};

}  // namespace

int main(int _argc, char** _argv)
{
    // The drawing cases run on the software device: the module loader reports "d3d9.dll" absent.
    setenv("OXEL_NO_GL", "1", 1);
    oxel::bench::CDeviceStage device;
    const bool drawing = device.Open(7);
    if (!drawing)
        std::printf("no drawing cases: %s\n", device.GetError().c_str());
    oxel::core::CApplication* application = device.GetRenderer() ? &device.GetApplication() : nullptr;
    std::unique_ptr<oxel::bench::CCountingDX> counting;
    if (drawing)
    {
        auto resources = std::make_unique<oxel::core::CResourceManager>();
        oxel::core::CResourceManager* manager = resources.get();
        device.GetApplication().SetResourceManager(std::move(resources));
        device.GetApplication().GetSettings().LoadXml(L"properties\\resources.xml");
        manager->LoadResources(device.GetApplication().GetSettings().GetChild(L"Resources"));
        counting = std::make_unique<oxel::bench::CCountingDX>(oxel::graphics::g_DX);
        oxel::graphics::g_DX = counting.get();
        g_Counting = counting.get();
        g_Renderer = device.GetRenderer();
    }
    CFieldStage stage(application);
    g_Stage = &stage;
    const std::pair<const char*, Layouts> layouts[] = {
        {"matchless", LayoutMatchless}, {"groups", LayoutGroups}, {"generated", LayoutGenerated}};
    for (const auto& [suffix, layout] : layouts)
    {
        const std::string find = std::string("find/") + suffix;
        const std::string scan = std::string("scan/") + suffix;
        benchmark::RegisterBenchmark(find.c_str(), [find, layout = layout](benchmark::State& _state) {
            Find(_state, find, layout, true);
        });
        benchmark::RegisterBenchmark(scan.c_str(), [scan, layout = layout](benchmark::State& _state) {
            Scan(_state, scan, layout);
        });
    }
    benchmark::RegisterBenchmark("find/groups/cleared", [](benchmark::State& _state) {
        Find(_state, "find/groups/cleared", LayoutGroups, false);
    });
    benchmark::RegisterBenchmark("apply/generated", [](benchmark::State& _state) { ApplyOnly(_state, "apply/generated"); });
    benchmark::RegisterBenchmark("search/off", [](benchmark::State& _state) { Search(_state, "search/off", false); });
    benchmark::RegisterBenchmark("search/on", [](benchmark::State& _state) { Search(_state, "search/on", true); });
    benchmark::RegisterBenchmark("brute/dense", [](benchmark::State& _state) { Brute(_state, "brute/dense"); });
    benchmark::RegisterBenchmark("update/idle", [](benchmark::State& _state) { UpdateIdle(_state, "update/idle"); });
    benchmark::RegisterBenchmark("steps/idle", [](benchmark::State& _state) { StepsIdle(_state, "steps/idle"); });
    benchmark::RegisterBenchmark("update/cascade",
                                 [](benchmark::State& _state) { UpdateCascade(_state, "update/cascade"); });
    benchmark::RegisterBenchmark("mix/sample", [](benchmark::State& _state) { Mix(_state, "mix/sample", SampleFullRows); })
        ->Iterations(200);
    benchmark::RegisterBenchmark("mix/steel", [](benchmark::State& _state) { Mix(_state, "mix/steel", SteelRows); })
        ->Iterations(50);
    benchmark::RegisterBenchmark("mix/baseline", [](benchmark::State& _state) { MixBaseline(_state, "mix/baseline"); });
    if (drawing)
    {
        benchmark::RegisterBenchmark("draw/full/off", [](benchmark::State& _state) { DrawFull(_state, "draw/full/off", false); });
        benchmark::RegisterBenchmark("draw/full/on", [](benchmark::State& _state) { DrawFull(_state, "draw/full/on", true); });
        benchmark::RegisterBenchmark("draw/plain", [](benchmark::State& _state) { DrawPlain(_state, "draw/plain"); });
        benchmark::RegisterBenchmark("draw/empty", [](benchmark::State& _state) { DrawEmpty(_state, "draw/empty"); });
    }

    benchmark::Initialize(&_argc, _argv);
    if (benchmark::ReportUnrecognizedArguments(_argc, _argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    g_Stage = nullptr;
    if (counting)
        oxel::graphics::g_DX = counting->Inner();
    return 0;
}
