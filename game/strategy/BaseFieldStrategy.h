// The base of the objects that steer a game from inside the field: told of the player's matches,
// the possible moves and destroyed gems, asked which cells may be selected, updated every frame
// and the source of the field's random numbers while installed.
#pragma once

#include "framework/misc/LifeToken.h"
#include "game/gameplay/MovesSearcher.h"

#include <vector>

namespace brim {
class CFieldCell;
}

namespace brim::strategy {

// Installed with CGameField::SetStrategy, which takes it over; the field deletes it when it
// reports finished, on DropStrategy, when another one is installed, and with the field.
class CBaseFieldStrategy
{
public:
    CBaseFieldStrategy() = default;
    CBaseFieldStrategy(const CBaseFieldStrategy&) = delete;
    CBaseFieldStrategy& operator=(const CBaseFieldStrategy&) = delete;
    virtual ~CBaseFieldStrategy() = default;

    // The cells of one match group made by the player's move.
    virtual void OnPlayerMatch(const std::vector<CFieldCell*>& /*_cells*/) {}
    // The field's possible moves of this frame; the strategy may rewrite them.
    virtual void OnPossibleMoves(CMovesSearcher::MovesT& /*_moves*/) {}
    virtual bool CanSelectCell(int /*_x*/, int /*_y*/) const { return true; }
    // Milliseconds, as the field's frame gives them.
    virtual void Update(float /*_dt*/) {}
    // After the field has counted a destroyed gem.
    virtual void OnGemDestroyed() {}
    // 0..n-1: the game's random function.
    virtual int RandomInt(int _n);
    // 0..1: the game's random function.
    virtual float RandomFloat();

    bool IsFinished() const { return m_Finished; }
    void SetFinished(bool _finished) { m_Finished = _finished; }
    // Once a field took the strategy over it is that field's to delete: no other field takes it.
    bool IsInstalled() const { return m_Installed; }
    void SetInstalled() { m_Installed = true; }

private:
    bool m_Finished = false;
    bool m_Installed = false;
    oxel::misc::CLifeToken m_Life;              // script records of the strategy watch it

    // The field deletes the strategy it took over: a script's record of it reads nil from then on.
    friend std::weak_ptr<const void> TetherLiveness(const CBaseFieldStrategy* _strategy)
    {
        return _strategy->m_Life.Watch();
    }
};

}  // namespace brim::strategy
