// What the whole-field effects do to every cell.
#include "game/effects/WholeField.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

namespace brim::effects {

namespace {

// Calls the action on each cell, column by column. A null cell is reported and skipped, and the
// rest are still visited.
template <typename Action>
void ForEveryCell(CGameField& _field, Action _action)
{
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            CFieldCell* cell = _field.GetCell(x, y);
            if (OXEL_ASSERT(cell))
                _action(*cell);
        }
    }
}

}  // namespace

void LockWholeField(CGameField& _field)
{
    ForEveryCell(_field, [](CFieldCell& _cell) { _cell.AddLock(); });
    // Only after all the locks are on, so the check sees the whole field locked.
    _field.ValidateSelection();
}

void UnlockWholeField(CGameField& _field, bool _rest)
{
    ForEveryCell(_field, [_rest](CFieldCell& _cell) {
        _cell.DecLock();
        if (_rest)
            _cell.SetCapOffset(_cell.GetCapOffset().X, 0.0f);
    });
}

// Sets the y offset rather than adding to it: two calls with 10 leave the caps at 10, not 20.
void SlideWholeField(CGameField& _field, float _y)
{
    ForEveryCell(_field, [_y](CFieldCell& _cell) { _cell.SetCapOffset(_cell.GetCapOffset().X, _y); });
}

}  // namespace brim::effects
