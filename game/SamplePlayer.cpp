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
    CProfile& player = *profiles.CreateProfile(L"Player", true);
    for (const wchar_t* bonus : SampleBonuses)
        player.GetClassicData().SetItemLevel(bonus, 1);
    return player;
}

}  // namespace brim
