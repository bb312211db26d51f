// What the renderer and the surfaces ask of the application: its shell window, whether it is
// shutting down, its debug level and its renderer.
#include "framework/graphics/Renderer.h"

#include "framework/core/Application.h"
#include "framework/core/SystemIntegration.h"
#include "framework/graphics/Surface.h"
#include "platform/win32/Window.h"

namespace oxel::graphics {

CRenderer* CRenderer::GetApplicationRenderer()
{
    return core::g_Application != nullptr ? core::g_Application->GetRenderer() : nullptr;
}

bool CRenderer::IsShutDown() const
{
    // Without an application nobody would ever restore the device: waiting is pointless. An
    // aborting loader ends the wait too, so the application can always join it.
    return m_Application == nullptr || m_Application->IsShutDown() ||
           m_Application->GetLoadingState() == core::CApplication::LoadingAbort;
}

int CRenderer::GetDebugLevel() const
{
    return m_Application != nullptr ? static_cast<int>(m_Application->GetDebugLevel()) : 0;
}

HWND CRenderer::ShellWindow() const
{
    if (m_Application == nullptr || m_Application->GetSystemIntegration() == nullptr)
        return nullptr;
    return m_Application->GetSystemIntegration()->GetWindow();
}

void CRenderer::UpdateWindowInfo()
{
    HWND window = ShellWindow();
    if (window == nullptr)
        return;
    RECT client{};
    if (!GetClientRect(window, &client))
        return;
    m_Width = static_cast<uint32_t>(client.right - client.left);
    m_Height = static_cast<uint32_t>(client.bottom - client.top);
}

bool CSurface::AreSurfacesAlive()
{
    return core::g_Application != nullptr;
}

}  // namespace oxel::graphics
