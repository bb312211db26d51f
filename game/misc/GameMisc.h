// Small helpers of the game: its random numbers over the runtime's generator, an angle distance,
// the "Constants" settings group, the renderer's no-clip switch and GUID texts for profiles.
#pragma once

#include "framework/misc/Vector.h"

#include <string>

struct GUID;

namespace oxel::core {
class CSettingsGroup;
}

namespace brim::misc {

// rand() / 32767: 0 to 1, both included. All of these draw from the runtime's generator
// (oxel::misc::RuntimeRand), whose state is per thread.
float Random();
// floor(rand() / 32767.001 * n): 0 to n - 1; 0 for n of 1 or less.
int Random(int _n);
// _lo + Random(_hi - _lo + 1): _lo to _hi.
int RandomRange(int _lo, int _hi);
// Two draws of Random(), X first.
oxel::misc::Vector<float> RandomVector();
// The distance between two angles in radians, folded into 0..pi for angles within one turn.
float AngleDistance(float _a, float _b);

// The application settings' direct child "Constants", or the shared empty group when it or
// the application is missing.
const oxel::core::CSettingsGroup& GetConstants();

// The application renderer's no-clip switch: while on, polygons are not clipped against the
// renderer's clip polygon. Does nothing without an application or a renderer.
void SetRendererSwitch(bool _on);

// A new GUID as text: Data1, Data2, Data3 and the eight bytes of Data4 in lower-case hex,
// each without leading zeros and without separators (11 to 32 digits). Names profile files.
std::wstring CreateGUIDString();
// The text CreateGUIDString makes of a GUID.
std::wstring GUIDToString(const GUID& _guid);

}  // namespace brim::misc
