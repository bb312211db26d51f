// The colour-to-offset pass: the drawing of effects that displace the picture goes to an offset
// surface of its own while a pass is open, the rest of the frame to the screen, and where offsets
// were drawn a pixel shader composes the two from a copy of the screen (the scene surface). One
// process-wide object.
#pragma once

#include "framework/core/HeldSurface.h"
#include "framework/graphics/RenderVertex.h"
#include "platform/win32/Types.h"

#include <array>
#include <cstdint>
#include <memory>

namespace oxel::graphics {
class CPixelShader;
class CRenderer;
class CSurface;
}  // namespace oxel::graphics

namespace brim::effects {

class CColorToOffsetShader
{
public:
    static constexpr uint32_t QuadVertexCount = 6;

    CColorToOffsetShader();
    ~CColorToOffsetShader();
    CColorToOffsetShader(const CColorToOffsetShader&) = delete;
    CColorToOffsetShader& operator=(const CColorToOffsetShader&) = delete;

    // Whether the drawing device runs pixel shaders of version 2 or later.
    static bool IsSupported();
    // Once, after the screen mode is set: the surfaces at the display size and the shader. The
    // pass is on only when the device supports it, the shader loaded and both surfaces were
    // made; the outcome is logged.
    void Init();
    // Drops the surfaces and the shader (before the drawing device goes); the pass is off.
    void Release();
    // Does the device work of a pass once on nothing: a copy of one pixel of the screen into the
    // scene surface (which every pass copies again before it reads it), and draws of no area with
    // the pass's states: into the offset surface in each of the renderer's blend modes, and the
    // composite onto the screen. A device that builds its programs when a combination of program,
    // blending, target and sampling is first drawn (llvmpipe) builds them here, not in the first
    // frame that draws offsets. Nothing while the pass is off or open.
    void WarmUp();

    // Opens the pass: the screen and the offset surface cleared to opaque black, the screen bound.
    void StartSurface(oxel::graphics::CRenderer* _renderer);
    // While a pass is open: binds the offset surface (true) or the screen (false).
    // Outside an open pass nothing changes, and drawing goes to the screen.
    void Apply(oxel::graphics::CRenderer* _renderer, bool _offset);
    // Closes the pass: the pixels where offsets were drawn show the scene through the shader,
    // displaced by the offset surface; a pass that drew none leaves the screen as it is. The
    // blending is left as the renderer's blend mode wants it.
    void FlushSurface(oxel::graphics::CRenderer* _renderer);

    // The debug switch. Switching on without support, shader or surfaces is refused and
    // reported; switched off, every call above does nothing.
    void SetEnabled(bool _enabled);
    bool IsEnabled() const { return m_Enabled; }
    bool IsRunning() const { return m_Running; }

    // The surfaces' size in window pixels, and the quad that composes them.
    int32_t GetSurfaceWidth() const { return m_Width; }
    int32_t GetSurfaceHeight() const { return m_Height; }
    const std::array<oxel::graphics::RenderVertex, QuadVertexCount>& GetQuad() const { return m_Quad; }
    oxel::graphics::CSurface* GetSceneSurface() const { return m_SceneSurface.Get(); }
    oxel::graphics::CSurface* GetOffsetSurface() const { return m_OffsetSurface.Get(); }
    // The pixels the last pass composed (left, top, right, bottom): empty when it drew no offset.
    const RECT& GetComposedRect() const { return m_Composed; }

private:
    // Everything the pass needs is there: the shader's device code and both device textures.
    bool IsReady() const;
    // Copies the scene's pixels within _read and draws the composite quad over the screen, with
    // the states every composite draws with; false when the copy failed and nothing was drawn.
    bool Compose(oxel::graphics::CRenderer* _renderer, const RECT& _read,
                 const std::array<oxel::graphics::RenderVertex, QuadVertexCount>& _quad);
    void CreateSurfaces(int32_t _width, int32_t _height);
    void ReleaseSurfaces();

    oxel::core::CHeldSurface m_SceneSurface;
    oxel::core::CHeldSurface m_OffsetSurface;
    std::unique_ptr<oxel::graphics::CPixelShader> m_Shader;
    std::array<oxel::graphics::RenderVertex, QuadVertexCount> m_Quad;  // two triangles over the surfaces
    bool m_Running = false;                                 // a pass is open
    bool m_Enabled = false;
    bool m_OffsetsDirty = true;                             // the offset surface is not all black
    RECT m_Composed{0, 0, 0, 0};
    int32_t m_Width = 0;                                    // the surfaces' size, window pixels
    int32_t m_Height = 0;
};

// Main thread only.
extern CColorToOffsetShader g_ColorToOffsetShader;

// The scripts' hold on the pass, around a screen's drawing: each forwards to g_ColorToOffsetShader.
void StartShaderSurface(oxel::graphics::CRenderer* _renderer);
void SetShaderSurface(oxel::graphics::CRenderer* _renderer, bool _offset);
void FlushShaderSurface(oxel::graphics::CRenderer* _renderer);

}  // namespace brim::effects
