// Drawings for scripts: the renderer's no-clip switch, a sector of a texture and an image with a
// border around it.
#pragma once

#include "framework/misc/Vector.h"

namespace oxel::graphics {
class CAnimatedTexture;
class CRenderer;
class CTexture;
struct Color;
}

namespace brim::misc {

// The application renderer's no-clip switch: while on, polygons are not clipped against the
// renderer's clip polygon. Does nothing without an application or a renderer.
void SetRendererSwitch(bool _on);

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
