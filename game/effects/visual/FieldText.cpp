// A line of text on the field.
#include "game/effects/visual/FieldText.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Color.h"

namespace brim::effects::visual {

// Draws the text at its position in the "main" font, or nothing when the text is empty or the
// renderer, application or resource manager is absent.
void FieldText::Draw(oxel::graphics::CRenderer* _renderer) const
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    if (!_renderer || Text.empty() || !application || !application->GetResourceManager())
        return;
    // Looked up at each draw, so the struct keeps no pointer into the resource manager.
    const oxel::graphics::CFont* font = application->GetResourceManager()->GetFont(L"main");
    _renderer->RenderString(font, Text, Position.X, Position.Y, 0, 0, 0, oxel::graphics::Color(),
                            oxel::graphics::Color(0, 0, 0, 0));
}

}  // namespace brim::effects::visual
