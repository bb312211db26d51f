// The red-totem tutorial: only the moves of its colour can be played, and each match of that
// colour counts down, pointing the scripts at the match until the last one ends the tutorial.
#pragma once

#include "game/strategy/BaseFieldStrategy.h"

#include <cstdint>

namespace oxel::lua {
class CLua;
}

namespace brim::strategy {

class CTotemTutorialStrategy : public CBaseFieldStrategy
{
public:
    // A count of 0 or less ends the tutorial at the first match of the colour.
    CTotemTutorialStrategy(int _cap_type, int _count);

    void OnPlayerMatch(const std::vector<CFieldCell*>& _cells) override;
    void OnPossibleMoves(CMovesSearcher::MovesT& _moves) override;
    bool CanSelectCell(int _x, int _y) const override;

    bool IsActive() const { return m_Active; }

private:
    static constexpr int GridSize = 8;

    uint8_t m_Allowed[GridSize][GridSize] = {}; // [x][y]: a cell of a move of the colour
    int32_t m_AllowedCount = 0;
    oxel::lua::CLua* m_Lua;                     // the host "main"; null without one
    int m_CapType;
    int m_Remaining;
    bool m_Active = true;
};

}  // namespace brim::strategy
