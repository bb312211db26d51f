// What the renderer and the surfaces ask of the application: its shell window, whether it is
// shutting down, its debug level and its renderer.
#include "framework/graphics/Renderer.h"

#include "framework/graphics/Surface.h"

namespace oxel::graphics {

CRenderer* CRenderer::GetApplicationRenderer()
{
    return nullptr;
}

bool CRenderer::IsShutDown() const
{
    return m_Application == nullptr;
}

int CRenderer::GetDebugLevel() const
{
    return 0;
}

HWND CRenderer::ShellWindow() const
{
    return nullptr;
}

void CRenderer::UpdateWindowInfo()
{
}

bool CSurface::AreSurfacesAlive()
{
    return true;
}

}  // namespace oxel::graphics
