// A field that takes the player's input.
#include "tests/game/support/MoveFixture.h"

#include "framework/misc/animation/Clip.h"
#include "game/effects/CapsMove.h"
#include "game/effects/cap/Selector.h"
#include "game/gameplay/FieldCap.h"

namespace brim::test {

namespace {

// A frame that swells and shrinks around the cap, looping every 600 ms.
const char* const SelectorClip = R"(<Clip id="cap_selector" x="-45" y="-45" w="90" h="90">
  <image id="frame" vis="true" i_id="selector_frame" p="0 0" py="-45 -45 45 -45 45 45 -45 45" c="-1" at="1">
    <kp t="0" itpl="true" p="0 0" py="-45 -45 45 -45 45 45 -45 45" c="-1"/>
    <kp t="600" py="-40 -40 40 -40 40 40 -40 40"/>
  </image>
</Clip>)";

}  // namespace

CMoveFixture::CMoveFixture()
{
    WriteFile("clips/cap_selector.xml", SelectorClip);
    // The library is the process's: read this test's folder.
    oxel::misc::anim::g_ClipLibrary.Load();
    // The field fixture's constants name this clip.
    effects::cap::CSelector::LoadSettings();

    EnableSounds({L"cap_click", L"cap_steel_select"});
}

CMoveFixture::~CMoveFixture() = default;

int CMoveFixture::Selectors(const CFieldCell& _cell)
{
    const CFieldCap* cap = _cell.GetCap();
    int count = 0;
    for (int i = 0; cap && i < cap->GetEffectsCount(); ++i)
        if (cap->GetEffectAt(i)->GetName() == "selector")
            ++count;
    return count;
}

effects::CCapsMove* CMoveFixture::Move()
{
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
    Press(_x * 83 + 41, _y * 83 + 41);
    Field().OnMouseUp();
}

}  // namespace brim::test
