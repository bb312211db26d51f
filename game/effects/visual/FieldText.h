// What a flying score or a text clip was asked to show: its text, where and at which scale.
#pragma once

#include "framework/misc/Vector.h"

#include <string>

namespace brim::effects::visual {

struct FieldText
{
    std::wstring Text;
    oxel::misc::Vector<float> Position;
    float Scale = 1.0f;
};

}  // namespace brim::effects::visual
