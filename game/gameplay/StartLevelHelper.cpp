// The opening of a level.
#include "game/gameplay/StartLevelHelper.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/DropNewCaps.h"
#include "game/effects/EffectSounds.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/NameTables.h"
#include "game/misc/Constants.h"

#include <utility>

namespace brim {

namespace {

constexpr float HiddenCapOffsetY = -1000.0f;    // out of sight above the field
const char* const LevelNameClip = "start_level";
const char* const StageEffects[CStartLevelHelper::StagesCount] = {"CreateGem", "CreateChain", "CreateBonus"};

static_assert(StartLevelStagesCount == CStartLevelHelper::StagesCount, "one options record per stage id");

CStartLevelHelper::Options& ClassOptions()
{
    static CStartLevelHelper::Options options;
    return options;
}

// A stage's wait: a negative one would keep its stage waiting for good, so it counts as 0.
float ReadDelay(const oxel::core::CSettingsGroup& _stage, const wchar_t* _name)
{
    const float delay = _stage.GetFloatValue(_name);
    if (delay >= 0.0f)
        return delay;
    oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                   L"CStartLevelHelper: stage %ls has %ls of %g, below 0; 0 kept",
                                   _stage.GetStringValue(std::wstring(L"id")).c_str(), _name, static_cast<double>(delay));
    return 0.0f;
}

// The runtime library's shuffle: each element from the second on trades places with one drawn
// from those up to it, itself included.
void Shuffle(std::vector<CFieldCell*>& _cells)
{
    for (size_t i = 1; i < _cells.size(); ++i)
    {
        const size_t other = static_cast<size_t>(oxel::misc::RuntimeRand()) % (i + 1);
        std::swap(_cells[i], _cells[other]);
    }
}

}  // namespace

CStartLevelHelper::CStartLevelHelper(CGameField* _field, const std::wstring& _level_text)
    : m_Field(_field), m_LevelText(_level_text)
{
}

void CStartLevelHelper::Prepare(CFieldCell (&_cells)[8][8])
{
    for (int x = 0; x < 8; ++x)
    {
        for (int y = 0; y < 8; ++y)
        {
            CFieldCell& cell = _cells[x][y];
            m_Cells[x][y] = &cell;
            CFieldCap* cap = cell.GetCap();
            // A start field may leave cells empty.
            if (!cap)
                continue;
            cell.ClearCapEffects();
            cell.SetCapOffset(0.0f, HiddenCapOffsetY);
            if (cap->IsChain())
            {
                m_ChainCells.push_back(&cell);
                cap->SetChain(false);
            }
            if (cap->IsGem())
                m_GemCells.push_back(&cell);
            if (cap->HasBonus())
                m_BonusCells.push_back(&cell);
        }
    }
    // The selector went with the cap effects: the selection goes with it.
    if (m_Field->GetSelectedCell())
        m_Field->ClearSelection();
    Shuffle(m_BonusCells);
    Shuffle(m_GemCells);
    Shuffle(m_ChainCells);
}

void CStartLevelHelper::Update(float _elapsed)
{
    m_Time += _elapsed;
    const float k = m_Time / m_StepDuration;
    switch (m_State)
    {
    case StateNotStarted:
        m_State = StateDropping;
        // The drop runs anyway.
        if (m_Field->GetEffectLists().GetEffectsCount() != 0)
            oxel::misc::Assert("m_ParentField.GetEffectsCount() == 0", __FILE__, __LINE__);
        m_Field->AddEffect(new effects::CDropNewCaps(m_Field, true, m_Field->GetTimer()));
        break;
    case StateDropping:
        if (m_Field->GetEffectLists().GetEffectsCount() != 0)
            break;
        m_State = StateGems;
        m_Time = 0.0f;
        m_StepIndex = 0;
        m_StepDuration = -1.0f;
        m_Field->AddTextClip(LevelNameClip, m_LevelText, ClassOptions().LevelNamePos.X,
                             ClassOptions().LevelNamePos.Y);
        break;
    case StateGems:
        UpdateStage(StageGem, m_GemCells, k);
        break;
    case StateChains:
        UpdateStage(StageChain, m_ChainCells, k);
        break;
    case StateBonuses:
        UpdateStage(StageBonus, m_BonusCells, k);
        break;
    default:
        break;
    }
}

void CStartLevelHelper::UpdateStage(int _stage, const std::vector<CFieldCell*>& _cells, float _k)
{
    const StageOptions& options = ClassOptions().Stages[_stage];
    const int n = static_cast<int>(_cells.size());
    if (n == 0 || m_StepIndex >= n)
    {
        NextState();
        return;
    }
    if (m_StepDuration < 0.0f)
    {
        m_StepDuration = options.PreDelay;
        return;
    }
    // The step lasts until its time has passed.
    if (_k <= 1.0f)
        return;
    if (m_StepIndex == 0)
    {
        // The reveals after the first keep within the stage's longest show time.
        m_StepDuration = options.Delay;
        if (options.MaxShowTime < static_cast<float>(n) * options.Delay)
        {
            m_StepDuration = options.MaxShowTime / static_cast<float>(n);
            m_Time = 0.0f;
        }
    }
    Reveal(_stage, *_cells[m_StepIndex]);
    // The first reveal starts the stage's clock; later ones keep what the frame overran.
    if (m_StepIndex >= 1)
        m_Time -= m_StepDuration;
    else
        m_Time = 0.0f;
    ++m_StepIndex;
}

void CStartLevelHelper::Reveal(int _stage, CFieldCell& _cell)
{
    effects::PlayEffectSound(ClassOptions().Stages[_stage].Sound);
    const oxel::misc::Vector<float> center = _cell.GetCapPos(true);
    m_Field->AddVisualEffect(
        new effects::visual::CCompositeParticleEffect(center.X, center.Y, StageEffects[_stage], m_Field->GetTimer()));
    CFieldCap* cap = _cell.GetCap();
    // The cell may have lost its cap to a match since the start.
    if (!cap)
        return;
    if (_stage == StageChain)
    {
        // A chained cap cannot stay selected, and its selector goes with its effects.
        if (m_Field->GetSelectedCell() == &_cell)
            m_Field->ClearSelection();
        cap->ClearEffects();
        cap->SetChain(true);
    }
    m_Field->CreateCapEffects(cap);
}

void CStartLevelHelper::NextState()
{
    const bool last = m_State == StateBonuses;
    ++m_State;
    m_StepIndex = 0;
    m_Time = 0.0f;
    m_StepDuration = -1.0f;
    // Last of all: the scripts may finish the sequence from here.
    if (last)
        if (oxel::lua::CLua* lua = m_Field->GetLua())
            lua->CallLuaFunction("start_level_effect.OnFormFieldCaps");
}

void CStartLevelHelper::Finish()
{
    for (CFieldCell* cell : m_ChainCells)
    {
        if (CFieldCap* cap = cell->GetCap())
        {
            // As at its reveal: a chained cap cannot stay selected, and its selector goes.
            if (m_Field->GetSelectedCell() == cell)
                m_Field->ClearSelection();
            cap->ClearEffects();
            cap->SetChain(true);
        }
    }
    for (const std::vector<CFieldCell*>* list : {&m_GemCells, &m_BonusCells})
        for (CFieldCell* cell : *list)
            cell->ClearCapEffects();
    for (auto& column : m_Cells)
        for (CFieldCell* cell : column)
            if (cell)
                cell->SetCapOffset(0.0f, 0.0f);
    m_Field->CreateAllCapEffects();
    m_State = StateFinished;
}

void CStartLevelHelper::LoadSettings()
{
    // Whatever is missing reads as 0.
    Options& options = ClassOptions();
    options = Options();
    const oxel::core::CSettingsGroup* group = misc::GetConstants().GetChildRef(L"start_level_options");
    if (!group)
    {
        oxel::misc::Assert("Start level options not found", __FILE__, __LINE__);
        return;
    }
    if (group->IsValue(L"level_name_pos"))
        options.LevelNamePos = group->GetVectorValue(L"level_name_pos");
    for (int i = 0; i < StagesCount; ++i)
    {
        const oxel::core::CSettingsGroup* stage =
            group->GetChildByAttributeRef(L"stage", L"id", g_StartLevelStageIds[i]);
        if (!stage)
        {
            oxel::misc::Assert("Unknown stage id", __FILE__, __LINE__);
            continue;
        }
        StageOptions& read = options.Stages[i];
        read.PreDelay = ReadDelay(*stage, L"pre_delay");
        read.Delay = ReadDelay(*stage, L"delay");
        read.MaxShowTime = stage->GetFloatValue(L"max_show_time");
        read.Sound = stage->GetStringValue(std::wstring(L"add_sound"));
    }
}

const CStartLevelHelper::Options& CStartLevelHelper::GetOptions()
{
    return ClassOptions();
}

}  // namespace brim
