// Text forms of floats, vectors, rectangles, insets, contours, booleans, ints and colours, as
// saved XML files hold them.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/Insets.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <cstdint>

namespace oxel::misc {

// Each pointer result points into a buffer of the calling thread that the next call of the same
// function on that thread overwrites. The buffers hold the longest text of their values (every
// float at +-3.4e38), so nothing is ever cut.

// 3 when the value written with three decimals keeps a fraction, else 0: a value that rounds
// to a whole number is written as one, so that every text reads back and writes again the same.
int GetFloatDecimals(float _value);
// With GetFloatDecimals decimals: "2", "0.500", "-1.250".
const char* FormatFloat(float _value);
// X and Y as by FormatFloat, separated by one blank.
const char* FormatFloatPair(const Vector<float>& _value);
// X, Y, Width, Height as by FormatFloat, separated by blanks.
const char* FormatRect(const Rect<float>& _value);
// Left, Top, Right, Bottom (not the stored order) as by FormatFloat, separated by blanks.
const char* FormatInsets(const gui::Insets<float>& _value);
// The four points' X and Y in point order as by FormatFloat, separated by blanks.
const char* FormatPoly(const Poly<4>& _value);
const char* FormatBool(bool _value);            // "true" or "false"
// The packed value 0xAARRGGBB as a signed decimal: opaque colours come out negative.
const char* FormatColor(const graphics::Color& _value);

namespace anim {

const char* IntToText(int32_t _value);
// The int of the same bits: 4294967295 is written as "-1".
const char* UIntToText(uint32_t _value);

}  // namespace anim

}  // namespace oxel::misc
