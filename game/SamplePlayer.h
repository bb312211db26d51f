// The player the sample game plays as until profiles are read from disk: one fresh profile with
// each of the six bonuses at level 1, so that matches can fire them.
#pragma once

namespace brim {

class CProfile;

// The current profile; made, named "Player", and made current when there is none.
CProfile& EnsureSamplePlayer();

}  // namespace brim
