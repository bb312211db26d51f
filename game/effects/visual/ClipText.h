// The text object of a text clip or a flying score, and the contours its key states keep.
#pragma once

#include "framework/misc/Poly.h"

#include <vector>

namespace oxel::misc::anim {
class CClip;
class CTextObject;
}

namespace brim::effects::visual {

// The clip's object "text", or none. Looked up at each use: reloading the clips (a script may ask
// for it) remakes the objects of every loaded clip, the prototypes' too.
oxel::misc::anim::CTextObject* FindTextObject(const oxel::misc::anim::CClip& _clip);

// The contour of each key state of the text object, in order, as it stands.
std::vector<oxel::misc::Poly<4>> GetContours(const oxel::misc::anim::CTextObject& _text);

// Each key state takes its contour of _contours times the scale; key states past the end of
// _contours keep theirs.
void ScaleContours(oxel::misc::anim::CTextObject& _text, const std::vector<oxel::misc::Poly<4>>& _contours,
                   float _scale);

}  // namespace brim::effects::visual
