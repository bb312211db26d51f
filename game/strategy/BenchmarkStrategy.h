// The benchmark: the field plays by itself from a repeatable sequence of random numbers, with
// totems, bonuses and dynamite blows on timers, so that every run plays the same game.
#pragma once

#include "game/strategy/BaseFieldStrategy.h"

#include <string>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::lua {
class CLua;
}

namespace brim {
class CGameField;
}

namespace brim::strategy {

class CBenchmarkStrategy : public CBaseFieldStrategy
{
public:
    static constexpr int TableSize = 10000;
    static constexpr int TableSeed = 42;

    // Starts a field drop and seeds the runtime's generator with 42 for the table: the runtime's
    // sequence is then the same on every run too. Made for that field alone.
    explicit CBenchmarkStrategy(CGameField& _field);
    // Seeds the runtime's generator again with the time.
    ~CBenchmarkStrategy() override;

    // The settings of the group; a missing group is reported and the values stay.
    void Load(const oxel::core::CSettingsGroup* _benchmark_info);
    const std::wstring& GetId() const { return m_Id; }

    // The player selects nothing.
    bool CanSelectCell(int _x, int _y) const override;
    void Update(float _dt) override;
    void OnGemDestroyed() override;
    int RandomInt(int _n) override;
    float RandomFloat() override;

    // The table and the cursors, for the checks of repeatability.
    int GetTableEntry(int _index) const { return m_Table[_index]; }
    enum Cursors
    {
        CursorBlows,
        CursorBonuses,
        CursorField,
        CursorTotems,
        CursorsCount
    };
    int GetCursor(Cursors _cursor) const { return m_Cursors[_cursor]; }
    // The next number of the cursor, 0..32767; the cursor moves on, from the last entry to the first.
    int NextNumber(Cursors _cursor);
    // number / 32767.
    float NextFloat(Cursors _cursor);
    // floor(number / 32767.001 * n): 0..n-1.
    int NextInt(Cursors _cursor, int _n);

    // The blows it has set off and the bonuses it has placed: none, and the field has not been
    // played.
    int GetMovesMade() const { return m_MovesMade; }

    float GetTotalDelay() const { return m_TotalDelay; }
    float GetPreStartDelay() const { return m_PreStartDelay; }
    float GetTotemTime() const { return m_TotemTime; }
    float GetBlowDelay() const { return m_BlowDelay; }
    float GetBonusDelay() const { return m_BonusDelay; }
    float GetTripleTotemProbability() const { return m_TripleTotemProbability; }

private:
    void UpdateTotems(float _dt);
    void UpdateBonuses(float _dt);
    void UpdateBlows(float _dt);

    oxel::lua::CLua* m_Lua;                     // the host "main"; null without one
    CFieldCell* m_BlowCell = nullptr;
    CFieldCell* m_BonusCell = nullptr;
    std::wstring m_Id;
    float m_BlowTimer = 0.0f;                   // milliseconds
    float m_BonusTimer = 0.0f;
    float m_TotalTime = 0.0f;
    float m_TotemTimer = 0.0f;
    int m_Table[TableSize];
    int m_Cursors[CursorsCount] = {0, 5000, 0, 300};
    int m_GemTarget;
    int m_TotemColor = -2;                      // -2: none
    int m_PrevTotemColor = -2;
    int m_TotemUses = 0;
    int m_TotemUsesTarget = 0;
    int m_MovesMade = 0;
    float m_TripleTotemProbability = 0.5f;
    float m_TotemTime = 400.0f;
    float m_BlowDelay = 250.0f;
    float m_BonusDelay = 150.0f;
    float m_TotalDelay = 60000.0f;
    float m_PreStartDelay = 2000.0f;
};

}  // namespace brim::strategy
