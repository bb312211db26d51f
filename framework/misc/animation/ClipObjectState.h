// The animated state of a clip object: what one key state holds and what is interpolated.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Vector.h"

#include <cstdint>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::misc {
class CXmlElement;
}

namespace oxel::misc::anim {

struct CClipObjectState
{
    enum Flips : int32_t
    {
        FlipHorizontal = 1,
        FlipVertical = 2,
    };

    misc::Vector<float> Pos;                    // position in the clip's coordinates
    float Coef = 0.0f;                          // place along the attached path, 0..1
    misc::Poly<4> Poly;                         // contour, relative to Pos
    float Angle = 0.0f;                         // radians
    graphics::Color Color;                      // opaque white
    int32_t FlipFlags = 0;                      // Flips bits
    int32_t CustomFlags = 0;                    // meaning given by the object kind

    // Reads the attributes of a "kp" element; each missing one keeps its field.
    void Load(const core::CSettingsGroup& _element);
    // Writes "p", "k", "py", "a", "c", "fl" and "cf", in that order.
    void Save(misc::CXmlElement& _element) const;
};

}  // namespace oxel::misc::anim
