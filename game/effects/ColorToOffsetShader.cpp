// The colour-to-offset pass.
#include "game/effects/ColorToOffsetShader.h"

namespace brim::effects {

CColorToOffsetShader g_ColorToOffsetShader;

void CColorToOffsetShader::Apply(oxel::graphics::CRenderer*, bool)
{
    // The pass has no surfaces to open yet, so it never runs: there is nothing to bind.
}

}  // namespace brim::effects
