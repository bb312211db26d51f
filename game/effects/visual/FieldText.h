// A line of text the field shows for a while at a point, in the font "main": what flying scores
// and text clips show until their clips are drawn.
#pragma once

#include "framework/misc/Vector.h"

#include <string>

namespace oxel::graphics {
class CRenderer;
}

namespace brim::effects::visual {

struct FieldText
{
    static constexpr float ShowMs = 900.0f;

    // Centred on the position; nothing without the font or a renderer.
    void Draw(oxel::graphics::CRenderer* _renderer) const;

    std::wstring Text;
    oxel::misc::Vector<float> Position;
    float Scale = 1.0f;
};

}  // namespace brim::effects::visual
