// How long a clip plays.
#include "game/misc/ClipTimes.h"

#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipObject.h"

#include <algorithm>

namespace brim::misc {

// Takes the maximum over the play-once objects, starting from -1 so that a clip without them
// differs from one whose period is 0; null entries are skipped.
float GetClipsMaxTime(const oxel::misc::anim::CClip& _clip)
{
    float longest = -1.0f;
    for (const oxel::misc::anim::CClipObject* object : _clip.GetObjects())
        if (object && object->GetAnimationType() == oxel::misc::anim::CClipObject::AnimationTypeOnce)
            longest = std::max(longest, static_cast<float>(object->GetPeriodTime()));
    return longest;
}

}  // namespace brim::misc
