// A field that takes the player's input: the selector's clip and settings, and an audio
// manager with the selection sounds, whose plays the test counts.
#pragma once

#include "tests/game/support/FieldFixture.h"

#include <string>

namespace oxel::sound {
class CAudioManager;
}
namespace brim::effects {
class CCapsMove;
}

namespace brim::test {

class CMoveFixture : public CFieldFixture
{
protected:
    CMoveFixture();
    ~CMoveFixture() override;

    // Plays of that sound type still sounding (no output is pumped, so none ends).
    int Plays(const std::wstring& _type) const;
    // The cap's effects named "selector", finished ones included.
    static int Selectors(const CFieldCell& _cell);
    // The move on the field, null when there is none.
    effects::CCapsMove* Move();
    // Presses, moves and releases as the field widget hands them on, in field pixels.
    void Press(int _x, int _y);
    void Drag(int _x, int _y);
    // A press on the centre of cell (x, y).
    void Click(int _x, int _y);

    oxel::sound::CAudioManager* Audio = nullptr;    // the application's
};

}  // namespace brim::test
