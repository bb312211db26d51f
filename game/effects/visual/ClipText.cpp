// The text object of a text clip or a flying score.
#include "game/effects/visual/ClipText.h"

#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/TextObject.h"

namespace brim::effects::visual {

// Finds a clip's text object and reads or rewrites the four-point contours in its key states.
// GetContours takes a snapshot and ScaleContours writes that snapshot back times a factor, so one
// object can be rescaled again and again.
oxel::misc::anim::CTextObject* FindTextObject(const oxel::misc::anim::CClip& _clip)
{
    return dynamic_cast<oxel::misc::anim::CTextObject*>(_clip.FindObject("text"));
}

std::vector<oxel::misc::Poly<4>> GetContours(const oxel::misc::anim::CTextObject& _text)
{
    std::vector<oxel::misc::Poly<4>> contours;
    for (auto key = _text.GetKeyStates(); !key.IsEnd(); key.Next())
        contours.push_back(key.Get().State.Poly);
    return contours;
}

void ScaleContours(oxel::misc::anim::CTextObject& _text, const std::vector<oxel::misc::Poly<4>>& _contours,
                   float _scale)
{
    size_t index = 0;
    for (auto key = _text.GetKeyStates(); !key.IsEnd() && index < _contours.size(); key.Next(), ++index)
    {
        // Scales a copy, so the stored contour stays unscaled: a call with 2, then one with 3,
        // leaves 3 times, not 6.
        oxel::misc::Poly<4> contour = _contours[index];
        for (auto& point : contour.Points)
            point *= _scale;
        key.Get().State.Poly = contour;
    }
}

}  // namespace brim::effects::visual
