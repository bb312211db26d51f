// The benchmark strategy.
#include "game/strategy/BenchmarkStrategy.h"

#include "framework/core/Settings.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"

#include <cmath>
#include <ctime>

namespace brim::strategy {

namespace {

// Plays the field without a player: each Update advances three timers that announce totem matches
// to the scripts, place bonuses and set off dynamite. All random choices, the field's own
// included, come from one table filled in the constructor. Each consumer reads it through its own
// cursor, so extra draws by one do not shift the numbers of another. Load may replace the delays
// before the first update. The run ends once the total time is exceeded, which finishes the
// strategy and tells the scripts.
constexpr int TotemColors = 7;
constexpr int BlueTotem = 3;                    // always used twice
constexpr int BonusTypes = 6;                   // 1..6
constexpr int Forces = 4;                       // 1..4

}  // namespace

// Without gameplay settings the gem target is 0, which any count of destroyed gems reaches.
CBenchmarkStrategy::CBenchmarkStrategy(CGameField& _field)
    : CBaseFieldStrategy(&_field), m_Lua(nullptr),
      m_GemTarget(_field.GetGameplaySettings() ? _field.GetGameplaySettings()->GetGemTarget() : 0)
{
    _field.DropField();
    oxel::misc::RuntimeSrand(TableSeed);
    for (int& number : m_Table)
        number = oxel::misc::RuntimeRand();
    m_Lua = oxel::lua::GetLua(L"main");
}

CBenchmarkStrategy::~CBenchmarkStrategy()
{
    oxel::misc::RuntimeSrand(static_cast<uint32_t>(std::time(nullptr)));
}

void CBenchmarkStrategy::Load(const oxel::core::CSettingsGroup* _benchmark_info)
{
    if (!OXEL_ASSERT(_benchmark_info))
        return;
    _benchmark_info->ReadOptionalFloat(L"totem_time", m_TotemTime);
    _benchmark_info->ReadOptionalFloat(L"blow_delay", m_BlowDelay);
    _benchmark_info->ReadOptionalFloat(L"bonus_delay", m_BonusDelay);
    _benchmark_info->ReadOptionalFloat(L"total_delay", m_TotalDelay);
    _benchmark_info->ReadOptionalFloat(L"pre_start_delay", m_PreStartDelay);
    _benchmark_info->ReadOptionalFloat(L"triple_totem_probability", m_TripleTotemProbability);
    _benchmark_info->ReadValue(L"id", m_Id);
}

int CBenchmarkStrategy::NextNumber(Cursors _cursor)
{
    int& cursor = m_Cursors[_cursor];
    const int number = m_Table[cursor];
    // After entry 9999 the cursor returns to 0.
    cursor = cursor + 1 < TableSize ? cursor + 1 : 0;
    return number;
}

float CBenchmarkStrategy::NextFloat(Cursors _cursor)
{
    // Both ends can occur: 0 gives 0.0 and 32767 gives exactly 1.0.
    return static_cast<float>(NextNumber(_cursor)) / 32767.0f;
}

int CBenchmarkStrategy::NextInt(Cursors _cursor, int _n)
{
    // Taken before _n is checked, so a call with _n of 0 or less still moves the cursor.
    const int number = NextNumber(_cursor);
    // In double: 32767.001 is 32767 as a float, which would give n for the largest number.
    if (_n <= 0)
        return 0;
    // For _n = 7 the largest number, 32767, gives about 6.9999998 and so 6; 16384 gives about 3.5
    // and so 3.
    return static_cast<int>(std::floor(number / 32767.001 * _n));
}

int CBenchmarkStrategy::RandomInt(int _n)
{
    return NextInt(CursorField, _n);
}

float CBenchmarkStrategy::RandomFloat()
{
    return NextFloat(CursorField);
}

bool CBenchmarkStrategy::CanSelectCell(int /*_x*/, int /*_y*/) const
{
    return false;
}

void CBenchmarkStrategy::OnGemDestroyed()
{
    CGameField* field = GetField();
    if (!field || field->GetDestroyedGems() < m_GemTarget)
        return;
    field->DropCollectedGems();
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnBenchmarkUpdateGemBar");
}

void CBenchmarkStrategy::Update(float _dt)
{
    if (IsFinished() || !GetField())
        return;
    m_TotalTime += _dt;
    // The total includes the delay before the start. The update that exceeds it only finishes the
    // run.
    if (m_TotalTime > m_TotalDelay)
    {
        SetFinished(true);
        if (m_Lua)
            m_Lua->CallLuaFunction("game.OnFinishBenchmark");
        return;
    }
    if (m_TotalTime < m_PreStartDelay)
        return;
    UpdateTotems(_dt);
    UpdateBonuses(_dt);
    UpdateBlows(_dt);
}

void CBenchmarkStrategy::UpdateTotems(float _dt)
{
    // The timer must pass the delay first; the next update then acts without adding its own time.
    // With a delay of 400 and frames of 150 it reads 150, 300, 450; the fourth update acts and
    // leaves 50, so the excess is kept.
    if (m_TotemTimer <= m_TotemTime)
    {
        m_TotemTimer += _dt;
        return;
    }
    if (m_TotemColor == -2)
    {
        // With a probability of 0.5, numbers above 0.5 give three uses and the others two. This
        // draw comes before the colour and is made even for the blue totem, which overrides it.
        m_TotemUsesTarget = NextFloat(CursorTotems) > 1.0f - m_TripleTotemProbability ? 3 : 2;
        // A colour equal to the previous totem's is drawn again, so a totem can take more than one
        // number for it.
        do
            m_TotemColor = NextInt(CursorTotems, TotemColors);
        while (m_TotemColor == m_PrevTotemColor);
        m_TotemUses = 0;
        if (m_TotemColor == BlueTotem)
            m_TotemUsesTarget = 2;
    }
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnPlayerDestroyMatch", m_TotemColor);
    m_TotemTimer -= m_TotemTime;
    if (++m_TotemUses >= m_TotemUsesTarget)
    {
        m_PrevTotemColor = m_TotemColor;
        m_TotemColor = -2;
    }
}

void CBenchmarkStrategy::UpdateBonuses(float _dt)
{
    CGameField* field = GetField();
    if (!field)
        return;
    if (m_BonusTimer <= m_BonusDelay)
    {
        m_BonusTimer += _dt;
        return;
    }
    if (!m_BonusCell)
    {
        // y is drawn before x; swapping them would change which cells the sequence picks.
        const int y = NextInt(CursorBonuses, CGameField::FieldSize);
        const int x = NextInt(CursorBonuses, CGameField::FieldSize);
        m_BonusCell = field->GetCell(x, y);
        if (!OXEL_ASSERT(m_BonusCell))
            return;
    }
    // The cell and the timer are kept, so waiting uses up no numbers.
    if (!m_BonusCell->IsFree())
        return;                                 // tried again at the next update
    CFieldCap* cap = m_BonusCell->GetCap();
    if (cap && !cap->HasBonus())
    {
        const int type = 1 + NextInt(CursorBonuses, BonusTypes);
        const int force = 1 + NextInt(CursorBonuses, Forces);
        field->AddBonusToCell(m_BonusCell, type, false, force);
        m_BonusTimer -= m_BonusDelay;
        ++m_MovesMade;
    }
    // Also reached when the cell had no cap or already a bonus. The timer is not reduced then, so
    // the next update draws another cell at once.
    m_BonusCell = nullptr;
}

void CBenchmarkStrategy::UpdateBlows(float _dt)
{
    CGameField* field = GetField();
    if (!field)
        return;
    if (m_BlowTimer <= m_BlowDelay)
    {
        m_BlowTimer += _dt;
        return;
    }
    if (!m_BlowCell)
    {
        const int y = NextInt(CursorBlows, CGameField::FieldSize);
        const int x = NextInt(CursorBlows, CGameField::FieldSize);
        m_BlowCell = field->GetCell(x, y);
        if (!OXEL_ASSERT(m_BlowCell))
            return;
    }
    if (!m_BlowCell->IsFree())
        return;
    CFieldCell* cell = m_BlowCell;
    // The pending cell, timer and count are settled before the blow, so anything it sets off finds
    // this state complete.
    m_BlowCell = nullptr;
    m_BlowTimer -= m_BlowDelay;
    ++m_MovesMade;
    field->BlowDynamite(cell, 1 + NextInt(CursorBlows, Forces));
}

}  // namespace brim::strategy
