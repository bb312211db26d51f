// The field: construction, generation, refill, snapshot and prize index, and the frame.
#include "game/gameplay/GameField.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/gui/BaseWidget.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/BaseFieldEffect.h"
#include "game/effects/cap/CapEffects.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "game/effects/visual/HintForMove.h"
#include "game/effects/visual/SuperModeBar.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/gameplay/StartLevelHelper.h"
#include "game/levels/LevelInfo.h"
#include "game/misc/Constants.h"
#include "game/misc/GameMath.h"
#include "game/misc/MD5.h"
#include "game/misc/ScriptCalls.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/BaseProfileData.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileAchievements.h"
#include "game/profiles/ProfileManager.h"
#include "game/strategy/BaseFieldStrategy.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace brim {

namespace {

// Builds a field of caps from a level or a saved snapshot, refills its empty cells, and keeps the
// counts and the prize index in step. New caps come from CreateCap, which draws through
// RandomFloat and RandomInt, so an installed strategy decides them, and which adds each cap to the
// steel, chain and gem counts that limit later ones. The cells own the caps, and m_EffectLists
// owns the effects. m_SnapShot holds running totals such as time and destroyed gems besides the
// saved caps, so methods read it during play as well.
constexpr int GenerationTries = 200;
constexpr int ColorsCount = CFieldCap::CapTypeViolet + 1;
constexpr float QuarterTurn = 3.1415927f / 2.0f;

// Shared by all fields and empty until LoadSettings fills it; a field built before that finds no
// open achievements.
std::map<CGameField::AchievementFlags, std::string>& AchievementIds()
{
    static std::map<CGameField::AchievementFlags, std::string> ids;
    return ids;
}

}  // namespace

// The order of the body matters. Cells learn their indices and the counters are cleared before
// caps are made, because CreateCap tests the counters against the limits. The prize index needs
// the snapshot's time, so it follows the restore, and the first snapshot is taken once the caps
// are in place.
CGameField::CGameField(const CMatchLevelInfo* _level_info, CBaseProfileData* _profile_data,
                       std::shared_ptr<GameplaySettings> _settings, bool _restore)
    : m_MovesSearcher(this),
      m_MatchFinder(this),
      m_GameplaySettings(std::move(_settings)),
      m_ProfileData(_profile_data),
      m_LevelInfo(_level_info),
      m_HintClip(std::make_unique<oxel::misc::anim::CClip>()),
      m_FieldSize(FieldPixels, FieldPixels),
      m_MixRandom(static_cast<RandomIndexFunction>(&misc::Random))
{
    m_HintRotation = oxel::misc::MatrixRotation(QuarterTurn);
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y)
            m_Cells[x][y].SetCellPos(x, y);
    oxel::core::CApplication* application = oxel::core::g_Application;
    if (application)
        m_GameTimer.Reset(application->GetTimeManager().GetTimer(L"game_timer"));

    // Achievements count only while the profile has them still to earn.
    CProfile* profile = CProfileManager::Instance().GetCurrentProfile();
    if (OXEL_ASSERT(profile))
    {
        m_Achievements = &CAchievements::Instance().GetProfileAchievements(*profile);
        if (OXEL_ASSERT(m_Achievements))
        {
            // A flag is set only for an achievement not yet completed, so m_OpenAchievements is a
            // bit mask of those still to earn.
            for (const auto& [flag, id] : AchievementIds())
                if (!m_Achievements->IsCompleted(id.c_str()))
                    m_OpenAchievements |= flag;
        }
    }

    const oxel::core::CSettingsGroup& constants = misc::GetConstants();
    const oxel::core::CSettingsGroup* _info = constants.GetChildRef(L"hint_on_field");
    if (OXEL_ASSERT(_info))
        m_HintClip->Load(_info->GetStringValue(std::string("clip_id")), true);
    if (const oxel::core::CSettingsGroup* options = constants.GetChildRef(L"fly_score_options"))
    {
        m_FlyScoreMinScale = options->GetFloatValue(L"min_scale");
        m_FlyScoreMaxScale = options->GetFloatValue(L"max_scale");
        m_FlyScoreMaxPoints = options->GetFloatValue(L"max_points_count");
        m_FlyScoreMidScale = options->GetFloatValue(L"mid_scale");
        m_FlyScoreMidPoints = options->GetFloatValue(L"mid_points_count");
        m_FlyScoreOverMidScale = options->GetFloatValue(L"over_mid_scale");
    }
    else
    {
        OXEL_ASSERT(false && "Fly Score Options not found!");
    }

    ZeroCounters();
    m_Combo = 0;
    m_Lua = oxel::lua::GetLua(L"main");

    // An opening gives the caps their effects as it reveals them.
    if (!_restore)
    {
        GenerateField(true, false, !m_StartHelper);
    }
    else
    {
        RestoreFromSnapshot();
        if (!m_StartHelper)
            CreateAllCapEffects();
    }
    CheckMatches(true);
    NotifyAddScore();
    UpdatePrizeIndex();
    CreateSnapshot(SnapshotOnStart);
    // Starts from the count in the snapshot, so a restored field begins with its saved fill.
    m_DisplayedFill = m_SnapShot.DustCount;
    // The effect lists own the bar from AddVisualEffect on; m_SuperModeBar only points to it and
    // must not be deleted through.
    m_SuperModeBar = new effects::visual::CSuperModeBar(this, nullptr);
    AddVisualEffect(m_SuperModeBar);
}

CGameField::~CGameField()
{
    // The strategy's last holder may be the field: it goes while the cells it may lock stand.
    RetireStrategy();
    // Effects reach back into the cells while they go: delete them first.
    m_EffectLists.Clear();
    // Clear has just deleted the bar, so the pointer would dangle.
    m_SuperModeBar = nullptr;
    for (auto& column : m_Cells)
        for (CFieldCell& cell : column)
            cell.SetCap(nullptr);
    m_PossibleMoves.clear();
}

// Replaces the whole table, so calling it again adds no duplicates. Fields read the table only in
// their constructor: one that already exists keeps the flags it found then.
void CGameField::LoadSettings()
{
    std::map<AchievementFlags, std::string>& ids = AchievementIds();
    ids = {
        {AchievementFlagSuperCombo, "supercombo"},
        {AchievementFlagFastDestroy, "fast_destroy"},
        {AchievementFlagSuperModePerLevel, "super_regime_5_activations"},
        {AchievementFlagSevenCaps, "seven_caps"},
        {AchievementFlagSuperModeTotal, "super_regime_60_activations"},
        {AchievementFlagCupsDestroyer, "cups_destroyer"},
        {AchievementFlagOneMillionScore, "one_million_scores"},
        {AchievementFlagGemsDestroyer, "gems_2500"},
        {AchievementFlagGemsInCombo, "combo_10_gems"},
        {AchievementFlagCapsInCombo, "reactor"},
        {AchievementFlagBonusesInCombo, "combo_bonuses"},
        {AchievementFlagChainInCombo, "combo_ice"},
        {AchievementFlagFastGemsCollect, "fast_gems_collect"},
    };
    CStartLevelHelper::LoadSettings();
}

// Indices outside the field give null instead of an assert, and callers such as ShowHintByIndexes
// rely on that to reject bad input.
CFieldCell* CGameField::GetCell(int _x, int _y)
{
    if (_x < 0 || _x >= FieldSize || _y < 0 || _y >= FieldSize)
        return nullptr;
    return &m_Cells[_x][_y];
}

const CFieldCell* CGameField::GetCell(int _x, int _y) const
{
    return const_cast<CGameField*>(this)->GetCell(_x, _y);
}

void CGameField::ZeroCounters()
{
    m_GemsOnField = 0;
    m_SteelCount = 0;
    m_ChainCount = 0;
}

// Only adds, so the counters must be reset before a field is counted afresh, as GenerateField and
// RestoreFromSnapshot do. One cap may raise several: a gem in a chain adds to both m_ChainCount
// and m_GemsOnField.
void CGameField::CountCap(const CFieldCap& _cap)
{
    if (_cap.IsSteel())
        ++m_SteelCount;
    if (_cap.IsChain())
        ++m_ChainCount;
    if (_cap.IsGem())
        ++m_GemsOnField;
}

// Draws that shape the caps go through here or RandomInt, not straight to misc::Random, or a
// strategy could not steer them.
float CGameField::RandomFloat()
{
    if (!m_Strategy)
        return misc::Random();
    return CallStrategy([](strategy::CBaseFieldStrategy& _strategy) { return _strategy.RandomFloat(); });
}

int CGameField::RandomInt(int _n)
{
    if (!m_Strategy)
        return misc::Random(_n);
    return CallStrategy([_n](strategy::CBaseFieldStrategy& _strategy) { return _strategy.RandomInt(_n); });
}

// Both refusals come before the current strategy is retired, so a rejected one leaves the old one
// in place. Null passes both tests and simply removes the current strategy.
void CGameField::SetStrategy(strategy::CBaseFieldStrategy* _strategy)
{
    // Setting the same strategy again must end here, since its installed mark would otherwise have
    // it refused as belonging to another field.
    if (_strategy == m_Strategy.get())
        return;
    if (_strategy && _strategy->IsInstalled())
    {
        misc::ReportToScripts("CGameField.SetStrategy: error - another field holds the strategy; it is not installed.\n");
        return;
    }
    // A strategy steers the cells and counts of the field it was made for, and of no other.
    if (_strategy && !_strategy->IsMadeFor(*this))
    {
        misc::ReportToScripts("CGameField.SetStrategy: error - the strategy was made for another field; it is not installed.\n");
        return;
    }
    // Held first: letting go of the one before may run code that reaches the new one.
    const boost::intrusive_ptr<strategy::CBaseFieldStrategy> next(_strategy);
    RetireStrategy();
    if (next)
        next->SetInstalled();
    m_Strategy = next;
}

void CGameField::DropStrategy()
{
    RetireStrategy();
}

// The pointer moves to a local first, so m_Strategy is already null when SetInstalled runs and
// when the last reference goes at the end of the scope. Code run by either sees a field without a
// strategy. Clearing the mark lets the strategy be installed again.
void CGameField::RetireStrategy()
{
    const boost::intrusive_ptr<strategy::CBaseFieldStrategy> retired = std::move(m_Strategy);
    m_Strategy.reset();
    if (retired)
        retired->SetInstalled(false);
}

// A second opening is refused while one is still running. Until the helper is gone, CreateSnapshot
// saves nothing.
void CGameField::InitStartLevel(const std::wstring& _level_text)
{
    if (!OXEL_ASSERT(!m_StartHelper))
        return;
    m_StartHelper = std::make_unique<CStartLevelHelper>(this, _level_text);
    m_StartHelper->Prepare(m_Cells);
    if (m_SuperModeBar)
        m_SuperModeBar->ShowAppearing();
}

void CGameField::ForceFinishOfStartLevel()
{
    if (!m_StartHelper)
        return;
    m_StartHelper->Finish();
    // A script called from the opening's own update: the frame deletes it once that returns.
    if (!m_StartHelperUpdating)
        m_StartHelper.reset();
}

void CGameField::UpdateStartLevel(float _dt)
{
    if (!m_StartHelper)
        return;
    // While this is set, ForceFinishOfStartLevel leaves the helper alive, because its Update is
    // still on the stack. The IsFinished test below then deletes it.
    m_StartHelperUpdating = true;
    m_StartHelper->Update(_dt);
    m_StartHelperUpdating = false;
    if (m_StartHelper->IsFinished())
        m_StartHelper.reset();
}

// Afterwards GetGemsCountToWin gives the full target again; gems lying on the field stay counted
// in m_GemsOnField.
void CGameField::DropCollectedGems()
{
    m_SnapShot.DestroyedGems = 0;
    m_AllGemsCollected = false;
}

// Scripts set the target and the count to anything: counted wide, given within the int range.
int CGameField::GetMaxNewGemsCount() const
{
    // With a target of 10, 4 destroyed and 3 on the field, 3 more may appear. The first operand is
    // widened so that the whole subtraction runs in 64 bits.
    return misc::ClampToInt(int64_t(m_GameplaySettings->GemTarget) - m_SnapShot.DestroyedGems - m_GemsOnField);
}

int CGameField::GetGemsCountToWin() const
{
    return misc::ClampToInt(int64_t(m_GameplaySettings->GemTarget) - m_SnapShot.DestroyedGems);
}

// Shows the first move the searcher lists; false means that it found none and no hint was added.
bool CGameField::ShowHintForMove(float _time)
{
    CMovesSearcher::MovesT moves;
    m_MovesSearcher.Search(moves);
    if (moves.empty())
        return false;
    AddVisualEffect(new effects::visual::CHintForMove(moves.front().SourceCell, moves.front().TargetCell, _time,
                                                      GetTimer()));
    return true;
}

bool CGameField::ShowHintByIndexes(int _x1, int _y1, int _x2, int _y2, float _time)
{
    CFieldCell* a = GetCell(_x1, _y1);
    CFieldCell* b = GetCell(_x2, _y2);
    if (!a || !b)
        return false;
    AddVisualEffect(new effects::visual::CHintForMove(a, b, _time, GetTimer()));
    return true;
}

int CGameField::GetRandomColor()
{
    const std::vector<int32_t>& allowed = m_GameplaySettings->AllowedCapTypes;
    // A level that forbids every colour still gets caps.
    if (!OXEL_ASSERT(!allowed.empty()))
        return RandomInt(ColorsCount);
    return allowed[RandomInt(static_cast<int>(allowed.size()))];
}

// Draws a cap by chance, then lets the template override it, and counts the result. The caller
// owns the returned cap and must place it, since the counts already include it. Null comes back
// only for a template of the empty type, which draws and counts nothing.
CFieldCap* CGameField::CreateCap(const CFieldCap* _template, bool _allow_gem)
{
    if (_template && _template->GetType() == CFieldCap::CapTypeEmpty)
        return nullptr;
    const GameplaySettings& settings = *m_GameplaySettings;
    auto cap = std::make_unique<CFieldCap>();

    // Each condition is tested in order, so a number is drawn only when those before it hold.
    if (!m_SnapShot.SteelShield && !settings.ForbidSteel && m_SteelCount < settings.SteelLimit &&
        RandomFloat() < settings.SteelProbability)
        cap->SetType(CFieldCap::CapTypeSteel);
    else
        cap->SetType(GetRandomColor());

    // The number is drawn for a steel cap too, even where ChainOnSteel then denies it the chain.
    // With a ChainLimit of 3, the third chain is the last, as the count must be below the limit.
    if (!m_SnapShot.ChainShield && !settings.ForbidChain && m_ChainCount < settings.ChainLimit &&
        RandomFloat() < settings.ChainProbability)
        cap->SetChain(!cap->IsSteel() || settings.ChainOnSteel);

    // The chance is drawn before GemLimit and _allow_gem are tested, so a cap that may not hold a
    // gem still uses up a number. Moving these tests forward would shift every later draw of a
    // strategy's sequence.
    if (!cap->IsSteel() && int64_t(m_GemsOnField) + m_SnapShot.DestroyedGems < settings.GemTarget &&
        RandomFloat() < settings.GemProbability && m_GemsOnField < settings.GemLimit && _allow_gem)
        cap->SetGem(true);

    // The drawn chain and type are dropped here, so a template without a chain gives a cap without
    // one, and steel comes only from a template that asks for it. A template of CapTypeNone keeps
    // the fresh random colour.
    if (_template)
    {
        cap->SetBonusForce(_template->GetBonusForce());
        cap->SetChain(false);
        cap->SetType(GetRandomColor());
        if (_template->IsFixed())
            cap->SetFixed(true);
        if (_template->GetBonus() > bonus::TypeNoBonus)
            cap->SetBonus(_template->GetBonus());
        if (_template->IsChain())
            cap->SetChain(true);
        if (_template->GetType() != CFieldCap::CapTypeNone)
            cap->SetType(_template->GetType());
        if (_template->IsGem())
            cap->SetGem(true);
    }
    // Counted only now, when the template has had its say; counting earlier would record a chain
    // or steel that was taken back.
    CountCap(*cap);
    return cap.release();
}

// Fills the field again and again until it holds no match, at most GenerationTries times; if every
// try fails, the last one stands. Fixed caps survive only with _keep_fixed and without
// _from_level, since a level supplies its own caps.
void CGameField::GenerateField(bool _from_level, bool _keep_fixed, bool _make_cap_effects)
{
    bool kept[FieldSize][FieldSize] = {};
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            CFieldCell& cell = m_Cells[x][y];
            CFieldCap* cap = cell.GetCap();
            if (cap && !_from_level && _keep_fixed && cap->IsFixed())
            {
                // CreateAllCapEffects may run at the end, and a kept cap that still had its
                // effects would trip the checks against two of a kind.
                cap->ClearEffects();
                kept[x][y] = true;
            }
            else
            {
                cell.SetCap(nullptr);
            }
        }
    }

    // Null means that the level says nothing about the cell and its cap is fully random. The
    // pointers lead into the level info and are used only during this call.
    const CFieldCap* templates[FieldSize][FieldSize] = {};
    int kept_steel = 0;
    int kept_chains = 0;
    int kept_gems = 0;
    if (_from_level)
    {
        if (m_LevelInfo)
        {
            for (const StartCell& start : m_LevelInfo->GetStartCells())
            {
                const int x = start.Position.X;
                const int y = start.Position.Y;
                if (x < 0 || x >= FieldSize || y < 0 || y >= FieldSize)
                {
                    oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                                   L"CGameField: start cell (%d, %d) lies outside the field; skipped",
                                                   x, y);
                    continue;
                }
                // If the level names a cell twice, the later entry wins.
                templates[x][y] = &start.Cap;
            }
        }
    }
    else
    {
        for (int x = 0; x < FieldSize; ++x)
        {
            for (int y = 0; y < FieldSize; ++y)
            {
                if (!kept[x][y])
                    continue;
                const CFieldCap& cap = *m_Cells[x][y].GetCap();
                kept_steel += cap.IsSteel() ? 1 : 0;
                kept_chains += cap.IsChain() ? 1 : 0;
                kept_gems += cap.IsGem() ? 1 : 0;
            }
        }
    }

    for (int attempt = 0; attempt < GenerationTries; ++attempt)
    {
        // Each try starts from the kept caps alone. With a steel limit of 5 and 2 kept, every try
        // may add 3; without the reset, discarded caps would use up the limit and later tries
        // would get no steel.
        m_SteelCount = kept_steel;
        m_ChainCount = kept_chains;
        m_GemsOnField = kept_gems;
        for (int x = 0; x < FieldSize; ++x)
        {
            for (int y = 0; y < FieldSize; ++y)
            {
                if (_from_level)
                    m_Cells[x][y].SetCap(CreateCap(templates[x][y], false));
                else if (!kept[x][y])
                    m_Cells[x][y].SetCap(CreateCap(nullptr, false));
            }
        }
        if (CheckMatches(false) == 0)
            break;
    }
    // Left until the tries are over, so no effects are made for caps that the next try would
    // delete.
    if (_make_cap_effects)
        CreateAllCapEffects();
}

// Loads the whole snapshot, totals included, then copies its caps into the cells and counts them
// from zero. Without profile data it returns early and leaves cells and counters as they were.
void CGameField::RestoreFromSnapshot()
{
    if (!OXEL_ASSERT(m_ProfileData))
        return;
    m_ProfileData->ReturnToGameSnapShot(m_SnapShot, 0);
    ZeroCounters();
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            CFieldCell& cell = m_Cells[x][y];
            const CFieldCap& record = m_SnapShot.Caps[x][y];
            if (record.GetType() == CFieldCap::CapTypeEmpty)
            {
                cell.SetCap(nullptr);
                continue;
            }
            if (!cell.GetCap())
                cell.SetCap(new CFieldCap());
            CFieldCap& cap = *cell.GetCap();
            // The record is copied, so later changes to the cap do not reach m_SnapShot until
            // CreateSnapshot runs.
            cap = record;
            // A damaged save: a cap without a colour gets one.
            if (cap.GetType() < CFieldCap::CapTypeGreen || cap.GetType() > CFieldCap::CapTypeSteel)
            {
                oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                               L"CGameField: saved cap (%d, %d) has type %d; a random colour is used",
                                               x, y, cap.GetType());
                cap.SetType(GetRandomColor());
            }
            // Counted after the colour is settled, so the steel count matches the cap that is
            // really on the field.
            CountCap(cap);
        }
    }
}

namespace {

// The force a bonus cap effect shows: the cap's own, else the level of the bonus's item.
int CapEffectForce(const CFieldCap& _cap, const GameplaySettings* _settings)
{
    if (_cap.GetBonusForce() >= 1)
        return _cap.GetBonusForce();
    // A bonus without an item has a negative index and shows force 1, as does a cap when there are
    // no settings. A cap of force 0 whose item is at level 3 shows 3.
    const int item = GameplaySettings::GetBonusItemIndex(_cap.GetBonus());
    return _settings && item >= 0 ? _settings->ItemLevels[item] : 1;
}

// The clip of the cap's bonus; null for no bonus or while the effects' settings are not
// loaded (a field without them shows its caps plain).
effects::cap::CBaseCapEffect* MakeBonusEffect(CFieldCap& _cap, const GameplaySettings* _settings)
{
    using namespace effects::cap;
    switch (_cap.GetBonus())
    {
    case bonus::TypeLightning: {
        const int force = CapEffectForce(_cap, _settings);
        // The clamp serves only the look-up: force 6 checks prototype 4, while the effect itself
        // is given 6.
        return CBonusLightning::GetPrototype(std::clamp(force, 1, 4)) ? new CBonusLightning(force) : nullptr;
    }
    case bonus::TypeDynamite:
        return CBonusDynamite::GetPrototype(0) ? new CBonusDynamite(&_cap) : nullptr;
    case bonus::TypeScoreMul: {
        const int force = CapEffectForce(_cap, _settings);
        return CBonusScoreMul::GetPrototype(std::clamp(force, 1, 4)) ? new CBonusScoreMul(force) : nullptr;
    }
    case bonus::TypeSolidarity:
        return CBonusSolidarity::GetPrototype() ? new CBonusSolidarity() : nullptr;
    case bonus::TypeTime:
        return CBonusTime::GetPrototype() ? new CBonusTime() : nullptr;
    case bonus::TypeHint:
        return CBonusHint::GetPrototype() ? new CBonusHint() : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace

// The kinds are independent, so a chained gem with a bonus gets three effects. Each is skipped if
// the cap already has one of its kind or its prototype is not loaded.
void CGameField::CreateCapEffects(CFieldCap* _cap)
{
    if (!OXEL_ASSERT(_cap))
        return;
    // A cap never gets two of a kind.
    if (_cap->HasBonus())
        CreateBonusEffect(_cap);
    if (_cap->IsGem() && OXEL_ASSERT(!_cap->GetEffect("gem_effect")) && effects::cap::CGemGlow::GetPrototype())
        _cap->AddEffect(new effects::cap::CGemGlow());
    if (_cap->IsChain() && OXEL_ASSERT(!_cap->GetEffect("chain_effect")) && effects::cap::CChain::GetPrototype())
        _cap->AddEffect(new effects::cap::CChain());
}

void CGameField::CreateBonusEffect(CFieldCap* _cap)
{
    if (OXEL_ASSERT(!_cap->GetEffect("bonus_effect")))
        if (effects::cap::CBaseCapEffect* effect = MakeBonusEffect(*_cap, m_GameplaySettings.get()))
            _cap->AddEffect(effect);
}

void CGameField::CreateAllCapEffects()
{
    for (auto& column : m_Cells)
        for (CFieldCell& cell : column)
            if (cell.GetCap())
                CreateCapEffects(cell.GetCap());
}

// Unlike GenerateField, this allows gems and does not test for matches, so new caps may form some
// at once. Cells are filled column by column from the top, and each cap raises the counts that the
// next one is tested against.
void CGameField::FillEmptyCells()
{
    if (!m_DropNewCaps)
        return;
    for (auto& column : m_Cells)
    {
        for (CFieldCell& cell : column)
        {
            if (cell.GetCap())
                continue;
            cell.SetCap(CreateCap(nullptr, true));
            // CreateCap returns null only for an empty template, and none is passed here, so there
            // is a cap to dress.
            CreateCapEffects(cell.GetCap());
        }
    }
}

void CGameField::AddEffect(effects::CBaseFieldEffect* _effect)
{
    m_EffectLists.AddEffect(_effect);
}

void CGameField::AddVisualEffect(effects::visual::CBaseVisualFieldEffect* _effect)
{
    m_EffectLists.AddVisualEffect(_effect);
}

// Each cell takes 4 bytes and each column 32, so cell (2, 3) starts at byte 76. An empty cell
// leaves its four bytes zero. Changing the layout changes the hash of every field.
void CGameField::GetHashBytes(uint8_t (&_bytes)[256]) const
{
    std::fill(std::begin(_bytes), std::end(_bytes), uint8_t(0));
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y)
        {
            const CFieldCap* cap = m_Cells[x][y].GetCap();
            if (!cap)
                continue;
            uint8_t* cell = _bytes + 32 * x + 4 * y;
            cell[0] = static_cast<uint8_t>(cap->GetType());
            // The conversion wraps: a value of 0 becomes 255 and 1 becomes 0.
            cell[1] = static_cast<uint8_t>(cap->GetBonus() - 1);
            // A saved field's force may be any int: taken off in unsigned, the byte is the same.
            cell[2] = static_cast<uint8_t>(static_cast<uint32_t>(cap->GetBonusForce()) - 1u);
            // Each property has its own bit: a chained, fixed cap without a gem gives 1 + 4 = 5.
            cell[3] = static_cast<uint8_t>((cap->IsChain() ? 1 : 0) + (cap->IsGem() ? 2 : 0) + (cap->IsFixed() ? 4 : 0));
        }
}

std::string CGameField::GetHash() const
{
    uint8_t bytes[256];
    GetHashBytes(bytes);
    return misc::CMD5().GetHashString(bytes, sizeof(bytes));
}

// Copies the caps into m_SnapShot, whose totals are already current, and hands it to the profile.
// False also covers the cases where nothing was attempted.
bool CGameField::CreateSnapshot(int _kind)
{
    // A steered game (a tutorial, the benchmark) is never saved, nor a field whose opening
    // still holds back chains.
    if (m_Strategy || m_StartHelper)
        return false;
    if (!OXEL_ASSERT(m_ProfileData))
        return false;
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            // For an empty cell only the type is written and the record's other values stay from
            // before; RestoreFromSnapshot therefore tests the type first.
            const CFieldCap* cap = m_Cells[x][y].GetCap();
            if (cap)
                m_SnapShot.Caps[x][y] = *cap;
            else
                m_SnapShot.Caps[x][y].SetType(CFieldCap::CapTypeEmpty);
        }
    }
    return m_ProfileData->CreateGameSnapShot(m_SnapShot, _kind);
}

// Picks the first prize whose time is still ahead; a time of 0 means no limit. With times 60, 120
// and 0, a game time of 90 gives the second and 300 the third. Exactly 60 has already missed the
// first. If none fits, the index stays PrizeTimeUnknown.
void CGameField::UpdatePrizeIndex()
{
    m_PrizeIndex = CMatchLevelInfo::PrizeTimeUnknown;
    for (int i = CMatchLevelInfo::PrizeTimeGold; i < CMatchLevelInfo::PrizeTimesCount; ++i)
    {
        const float time = m_GameplaySettings->GetPrizeTimeInfo(i).Time;
        if (time > m_SnapShot.Time || time == 0.0f)
        {
            m_PrizeIndex = i;
            return;
        }
    }
}

int CGameField::GetPrizeIndex() const
{
    OXEL_ASSERT(m_PrizeIndex != -1);
    return m_PrizeIndex;
}

int CGameField::GetMoneyPrize() const
{
    return m_GameplaySettings->GetPrizeTimeInfo(m_PrizeIndex).Money;
}

// The prize index is stored, not worked out on reading, so changing the time without
// UpdatePrizeIndex would leave an outdated prize.
void CGameField::SetGameTime(float _time)
{
    m_SnapShot.Time = _time;
    UpdatePrizeIndex();
}

}  // namespace brim
