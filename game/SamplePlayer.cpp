// The sample game's player.
#include "game/SamplePlayer.h"

#include "game/profiles/Profile.h"
#include "game/profiles/ProfileManager.h"

namespace brim {

namespace {

const wchar_t* const SampleBonuses[] = {L"lightning_bonus", L"dynamite_bonus", L"score_mul_bonus",
                                        L"solidarity_bonus", L"time_bonus",    L"hint_bonus"};

}  // namespace

CProfile& EnsureSamplePlayer()
{
    CProfileManager& profiles = CProfileManager::Instance();
    if (CProfile* current = profiles.GetCurrentProfile())
        return *current;
    CProfile* made = profiles.CreateProfile(L"Player", true);
    if (!made)
    {
        // A full list: its first profile plays. With none the saves could take, one plays unsaved.
        profiles.SetCurrentProfile(0u);
        static CProfile unsaved(L"Player");
        return profiles.GetCurrentProfile() ? *profiles.GetCurrentProfile() : unsaved;
    }
    CProfile& player = *made;
    for (const wchar_t* bonus : SampleBonuses)
        player.GetClassicData().SetItemLevel(bonus, 1);
    return player;
}

}  // namespace brim
