// A field that takes the player's input.
#include "tests/game/support/MoveFixture.h"

#include "framework/core/Settings.h"
#include "framework/misc/animation/Clip.h"
#include "framework/sound/AudioManager.h"
#include "game/effects/CapsMove.h"
#include "game/effects/cap/Selector.h"
#include "game/gameplay/FieldCap.h"
#include "tests/support/SoundFiles.h"

#include <boost/shared_ptr.hpp>

namespace brim::test {

namespace {

// A frame that swells and shrinks around the cap, looping every 600 ms.
const char* const SelectorClip = R"(<Clip id="test_selector" x="-45" y="-45" w="90" h="90">
  <image id="frame" vis="true" i_id="selector_frame" p="0 0" py="-45 -45 45 -45 45 45 -45 45" c="-1" at="1">
    <kp t="0" itpl="true" p="0 0" py="-45 -45 45 -45 45 45 -45 45" c="-1"/>
    <kp t="600" py="-40 -40 40 -40 40 40 -40 40"/>
  </image>
</Clip>)";

const wchar_t* const SoundTypes[] = {L"cap_click", L"cap_steel_select"};

// The application keeps its audio manager to itself; a derived class may name the member.
struct AudioAccess : oxel::core::CApplication
{
    static std::unique_ptr<oxel::sound::CAudioManager> oxel::core::CApplication::*Member()
    {
        return &AudioAccess::m_AudioManager;
    }
};

}  // namespace

CMoveFixture::CMoveFixture()
{
    WriteFile("clips/test_selector.xml", SelectorClip);
    // The library is the process's: read this test's folder.
    oxel::misc::anim::g_ClipLibrary.Load();
    oxel::core::CSettingsGroup* constants = Application.GetSettings().GetChildRef(L"Constants");
    EXPECT_NE(nullptr, constants);
    if (constants)
    {
        boost::shared_ptr<oxel::core::CSettingsGroup> caps(new oxel::core::CSettingsGroup(L"effects_on_caps"));
        boost::shared_ptr<oxel::core::CSettingsGroup> selector(new oxel::core::CSettingsGroup(L"selector"));
        selector->AddValue(L"clip_id", L"test_selector");
        caps->AddChild(selector);
        constants->AddChild(caps);
    }
    effects::cap::CSelector::LoadSettings();

    if (!Application.GetAudioManager())
        Application.*AudioAccess::Member() = std::make_unique<oxel::sound::CAudioManager>(
            Application.GetTimeManager().AttachTimer(L"AudioManager", nullptr));
    Audio = Application.GetAudioManager();
    // One second of tone: no play ends while a test runs, as no output is pumped.
    const std::string tone = (Folder.Path() / "select.wav").string();
    EXPECT_TRUE(oxel::test::WriteTone(tone, oxel::test::SoundWav, 22050, 1, 22050));
    for (const wchar_t* type : SoundTypes)
    {
        EXPECT_TRUE(Audio->AddSoundType(type, L"sound", (Folder.Path() / "select.wav").wstring(), -1, false));
        Audio->SetVolume(type, 100.0f, 0.0f, 0.0f);
        Audio->SetRepeatCount(type, 1);
        Audio->SetSpeed(type, 1.0f);
    }
}

CMoveFixture::~CMoveFixture()
{
    effects::cap::CSelector::ReleaseSettings();
}

int CMoveFixture::Plays(const std::wstring& _type) const
{
    const oxel::sound::CAudioManager::CSoundType* type = Audio->FindType(_type);
    return type ? type->GetPlaying() : -1;
}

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
