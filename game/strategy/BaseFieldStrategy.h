// The base of the objects that steer a game from inside the field: told of the player's matches,
// the possible moves and destroyed gems, asked which cells may be selected, updated every frame
// and the source of the field's random numbers while installed.
#pragma once

#include "framework/misc/LifeToken.h"
#include "framework/misc/RefCountedObj.h"
#include "game/gameplay/MovesSearcher.h"

#include <vector>

namespace brim {
class CFieldCell;
class CGameField;
}

namespace brim::strategy {

// Counted: a script's record holds the strategy it made until the record goes, and a field holds
// the one it took over (CGameField::SetStrategy) until it reports finished, is dropped or
// replaced, or the field goes. A strategy that a field lets go of is its record's again while
// that record lives, and goes otherwise.
class CBaseFieldStrategy : public oxel::misc::CRefCountedObj
{
public:
    // _field: the field the strategy is made for, the only one that may take it; null for any.
    explicit CBaseFieldStrategy(CGameField* _field = nullptr);
    CBaseFieldStrategy(const CBaseFieldStrategy&) = delete;
    CBaseFieldStrategy& operator=(const CBaseFieldStrategy&) = delete;
    ~CBaseFieldStrategy() override = default;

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
    // While a field holds the strategy no other field takes it.
    bool IsInstalled() const { return m_Installed; }
    void SetInstalled(bool _installed = true) { m_Installed = _installed; }
    // Made without a field, or made for this one while it lives.
    bool IsMadeFor(const CGameField& _field) const;

protected:
    // The field the strategy was made for; null once that field went, which the first such
    // call reports. A strategy steers nothing from then on.
    CGameField* GetField() const;
    // The same without a report, for a strategy that goes.
    CGameField* GetFieldQuietly() const { return m_Field.get(); }

private:
    oxel::misc::CWatchedLink<CGameField> m_Field;
    bool m_MadeForField;
    mutable bool m_FieldGoneReported = false;
    bool m_Finished = false;
    bool m_Installed = false;
    oxel::misc::CLifeToken m_Life;              // script records of the strategy watch it

    friend std::weak_ptr<const void> TetherLiveness(const CBaseFieldStrategy* _strategy)
    {
        return _strategy->m_Life.Watch();
    }
};

}  // namespace brim::strategy
