// A field that takes the player's input: the selector's clip and settings, and the selection
// sounds.
#pragma once

#include "tests/game/support/FieldFixture.h"

#include <string>

namespace brim::effects {
class CCapsMove;
}

namespace brim::test {

class CMoveFixture : public CFieldFixture
{
protected:
    CMoveFixture();
    ~CMoveFixture() override;              // the field fixture releases the selector's clip

    // The cap's effects named "selector", finished ones included.
    static int Selectors(const CFieldCell& _cell);
    // The move on the field, null when there is none.
    effects::CCapsMove* Move();
    // Presses, moves and releases as the field widget hands them on, in field pixels.
    void Press(int _x, int _y);
    void Drag(int _x, int _y);
    // A press on the centre of cell (x, y).
    void Click(int _x, int _y);
};

}  // namespace brim::test
