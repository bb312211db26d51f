// A field that takes the player's input.
#include "tests/game/support/MoveFixture.h"

#include "framework/misc/animation/Clip.h"
#include "game/effects/CapsMove.h"
#include "game/effects/cap/Selector.h"
#include "game/gameplay/FieldCap.h"

namespace brim::test {

CMoveFixture::CMoveFixture()
{
    LoadSelector(Folder);

    EnableSounds({L"cap_click", L"cap_steel_select"});
}

CMoveFixture::~CMoveFixture() = default;

int CMoveFixture::Selectors(const CFieldCell& _cell)
{
    const CFieldCap* cap = _cell.GetCap();
    int count = 0;
    // A cell without a cap fails the loop's condition at once and counts 0.
    for (int i = 0; cap && i < cap->GetEffectsCount(); ++i)
        if (cap->GetEffectAt(i)->GetName() == "selector")
            ++count;
    return count;
}

effects::CCapsMove* CMoveFixture::Move()
{
    // The move is found by its class, in list order, so with several on the field the first is
    // returned.
    for (effects::CBaseFieldEffect* effect : Field().GetEffectLists().GetEffects())
        if (auto* move = dynamic_cast<effects::CCapsMove*>(effect))
            return move;
    return nullptr;
}

void CMoveFixture::Press(int _x, int _y)
{
    Field().OnMouseDown(oxel::misc::Vector<int>(_x, _y), 0);
}

void CMoveFixture::Drag(int _x, int _y)
{
    Field().OnMouseMove(oxel::misc::Vector<int>(_x, _y));
}

void CMoveFixture::Click(int _x, int _y)
{
    // Cells are 83 pixels square and 41 is the middle, so cell (2, 1) is pressed at (207, 124);
    // the release follows at once, with no mouse move between.
    Press(_x * 83 + 41, _y * 83 + 41);
    Field().OnMouseUp();
}

}  // namespace brim::test
