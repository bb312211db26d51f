// Text forms of floats, vectors, booleans, ints and colours, as saved XML files hold them.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/Vector.h"

#include <cstdint>

namespace oxel::misc {

// Each pointer result points into a buffer of the calling thread that the next call of the same
// function on that thread overwrites.

// Three decimals when the value has a fractional part (its fraction times 1000, as a float, is
// not zero), none for a whole number: "2", "0.500", "-1.250".
const char* FormatFloat(float _value);
// X and Y as by FormatFloat, separated by one blank.
const char* FormatFloatPair(const Vector<float>& _value);
const char* FormatBool(bool _value);            // "true" or "false"
// The packed value 0xAARRGGBB as a signed decimal: opaque colours come out negative.
const char* FormatColor(const graphics::Color& _value);

namespace anim {

const char* IntToText(int32_t _value);

}  // namespace anim

}  // namespace oxel::misc
