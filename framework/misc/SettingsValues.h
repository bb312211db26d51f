// The text forms of colours and vectors in settings values, behind the settings group's readers.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Vector.h"

#include <string>

namespace oxel::misc {

// "#a r g b" (alpha first; each number decimal, hex after "0x" or octal after a leading 0;
// channels that cannot be read stay 255, others are clamped to 0..255), or the packed 0xAARRGGBB as a signed
// decimal int (saturating at the int32 range). An empty text is transparent black.
graphics::Color ParseColor(const std::wstring& _text);
// "x y"; a number that cannot be read leaves its component 0.
Vector<float> ParseVector(const std::wstring& _text);
// "x0 y0 x1 y1 x2 y2 x3 y3"; numbers that cannot be read leave their coordinates 0.
Poly<4> ParsePoly(const std::wstring& _text);

}  // namespace oxel::misc
