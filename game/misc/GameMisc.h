// Small helpers of the game: its random numbers over the runtime's generator, an angle distance,
// the "Constants" settings group, the renderer's no-clip switch, GUID texts for profiles, the
// length of a clip and two drawings for scripts: a sector of a texture and an image with a
// border around it.
#pragma once

#include "framework/misc/Vector.h"

#include <cstdint>
#include <string>

struct GUID;

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::graphics {
class CAnimatedTexture;
class CRenderer;
class CTexture;
struct Color;
}
namespace oxel::misc::anim {
class CClip;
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

// A new GUID as text: Data1, Data2, Data3 and the eight bytes of Data4 in lower-case hex, each
// at its full width, without separators: always 32 digits, so that two GUIDs never share a
// text (and the profile files it names). Readers take whatever digits a file holds.
std::wstring CreateGUIDString();
// The text CreateGUIDString makes of a GUID.
std::wstring GUIDToString(const GUID& _guid);

// The value within the int range: counts and scores that scripts set are combined wide.
int ClampToInt(int64_t _value);
// A script's call refused by the game: reported through the host "main" as its script errors
// are, or as a failed check without that host.
void ReportToScripts(const std::string& _text);
// The longest period (milliseconds) of the clip's play-once objects; -1 when it has none.
float GetClipsMaxTime(const oxel::misc::anim::CClip& _clip);

float Tan(float _angle);

// Draws the part of the texture between the rays from its centre at the two angles (radians
// from straight up, clockwise on the screen), at (0, 0) of the current transformation; the edge
// texture, when given, stands on the centre along both rays, outside the sector.
void RenderTextureSector(oxel::graphics::CRenderer* _renderer, const oxel::graphics::CTexture* _texture,
                         const oxel::graphics::CTexture* _edge, float _start, float _end);
// Draws the image at (_x, _y) (stretched to the size when given), tinted by the colour, and
// fills the rest of the virtual screen with that colour.
void RenderBorderedImage(oxel::graphics::CRenderer* _renderer, const oxel::graphics::CAnimatedTexture* _image,
                         float _x, float _y, const oxel::graphics::Color& _color,
                         const oxel::misc::Vector<float>* _size);

}  // namespace brim::misc
