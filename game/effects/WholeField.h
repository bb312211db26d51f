// What the effects that take the whole field do to every cell: lock it, slide its cap down,
// free it again.
#pragma once

namespace brim {
class CGameField;
}

namespace brim::effects {

// One lock on each of the 64 cells, then the selection is checked.
void LockWholeField(CGameField& _field);
// One lock off each cell; with _rest, every cap offset back to (x, 0).
void UnlockWholeField(CGameField& _field, bool _rest);
// Every cap drawn _y pixels below its cell, its x offset kept.
void SlideWholeField(CGameField& _field, float _y);

}  // namespace brim::effects
