// The tutorial of the first move: after a delay it points at the moves of one colour; once the
// player has made a match it frames a move that takes a gem along, lets only that move be made
// and ends when it is.
#pragma once

#include "game/strategy/BaseFieldStrategy.h"

namespace oxel::lua {
class CLua;
}

namespace brim {
class CGameField;
}

namespace brim::strategy {

class CFirstMoveTutorialStrategy : public CBaseFieldStrategy
{
public:
    // The field lists the cells each move would line up from here on. Made for that field alone.
    CFirstMoveTutorialStrategy(CGameField& _field, int _hint_cap_type, float _delay);
    // Gives back the locks still held, so a tutorial dropped while it frames its move leaves the
    // field playable.
    ~CFirstMoveTutorialStrategy() override;

    void OnPlayerMatch(const std::vector<CFieldCell*>& _cells) override;
    void OnPossibleMoves(CMovesSearcher::MovesT& _moves) override;
    bool CanSelectCell(int _x, int _y) const override;
    void Update(float _dt) override;

    // 0 waiting for the delay, 1 hinting the colour, 2 looking for a move with a gem, 3 that move
    // framed, 4 done.
    int GetState() const { return m_State; }

private:
    static constexpr int GridSize = 8;
    static constexpr int MaxAllowedCells = GridSize * GridSize;

    // Frames the move: locks every cell outside it and tells the scripts where it stands.
    void FrameMove(const MoveInfo& _move, const CFieldCell& _gem_cell);
    void AllowCell(const CFieldCell* _cell);
    void ReleaseLocks();

    oxel::lua::CLua* m_Lua;                     // the host "main"; null without one
    float m_Time = 0.0f;                        // milliseconds waited in state 0
    int m_HintCapType;
    CFieldCell* m_TargetCell = nullptr;         // the framed move
    CFieldCell* m_SourceCell = nullptr;
    int m_CapType = -1;
    int m_State = 0;
    float m_Delay;
    struct AllowedCell
    {
        int X;
        int Y;
    };
    AllowedCell m_AllowedCells[MaxAllowedCells] = {};
    int m_AllowedCount = 0;
    bool m_Locked[GridSize][GridSize] = {};     // [x][y]: cells holding one lock of ours
};

}  // namespace brim::strategy
