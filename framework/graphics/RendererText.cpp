// The text renderer that widgets measure with.
#include "framework/graphics/RendererText.h"

#include "framework/graphics/Renderer.h"
#include "framework/graphics/TextRender.h"

namespace oxel::graphics {

CTextRender& GetTextRender()
{
    if (CRenderer* renderer = CRenderer::GetApplicationRenderer())
        return *renderer->GetTextRender();
    // Without an application only the main thread lays text out.
    thread_local CTextRender text_render;
    return text_render;
}

}  // namespace oxel::graphics
