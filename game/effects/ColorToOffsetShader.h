// The colour-to-offset pass: the drawing of effects that displace the picture goes to an offset
// surface of its own while a pass is open. One process-wide object.
#pragma once

namespace oxel::graphics {
class CRenderer;
}

namespace brim::effects {

class CColorToOffsetShader
{
public:
    // While a pass is open: binds the offset surface (true) or the scene surface (false).
    // Outside an open pass nothing changes, and drawing goes to the screen.
    void Apply(oxel::graphics::CRenderer* _renderer, bool _offset);
    bool IsRunning() const { return m_Running; }

private:
    bool m_Running = false;                     // a pass is open
};

// Main thread only.
extern CColorToOffsetShader g_ColorToOffsetShader;

}  // namespace brim::effects
