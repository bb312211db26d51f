// How long a clip plays.
#pragma once

namespace oxel::misc::anim {
class CClip;
}

namespace brim::misc {

// The longest period (milliseconds) of the clip's play-once objects; -1 when it has none.
float GetClipsMaxTime(const oxel::misc::anim::CClip& _clip);

}  // namespace brim::misc
