// The least renderer: mode, virtual screen fit and black frames.
#include "framework/graphics/MinimalRenderer.h"

#include "framework/core/Application.h"
#include "framework/core/SystemIntegration.h"
#include "platform/win32/Automation.h"
#include "platform/win32/BlankPresenter.h"
#include "platform/win32/Window.h"

#include <algorithm>

namespace oxel::graphics {

// Windows lists a mode once for each colour depth and refresh rate, so the same size comes up
// repeatedly; only its first appearance is kept. The list is gathered once, here, and
// GetAvailableResolutions copies it.
CMinimalRenderer::CMinimalRenderer(core::CApplication* _application)
    : m_Application(_application)
{
    DEVMODEW mode{};
    for (DWORD index = 0; EnumDisplaySettingsW(nullptr, index, &mode); ++index)
    {
        const bool known = std::any_of(m_Resolutions.begin(), m_Resolutions.end(), [&](const Resolution& _r) {
            return _r.Width == mode.dmPelsWidth && _r.Height == mode.dmPelsHeight;
        });
        if (!known)
            m_Resolutions.push_back(Resolution{mode.dmPelsWidth, mode.dmPelsHeight, true});
    }
}

CMinimalRenderer::~CMinimalRenderer()
{
    ReleaseDDraw(false);
}

// Only records the mode and refits the picture; the window itself is not touched. A call that
// changes nothing skips the refit.
bool CMinimalRenderer::InitWindow(bool _fullscreen, bool _bpp32, unsigned _width, unsigned _height)
{
    if (_fullscreen == m_Fullscreen && _bpp32 == m_Bpp32 && _width == m_Width && _height == m_Height)
        return true;
    m_Fullscreen = _fullscreen;
    m_Bpp32 = _bpp32;
    m_Width = _width;
    m_Height = _height;
    CalcAspectFit();
    return true;
}

void CMinimalRenderer::ReleaseDDraw(bool)
{
    platform::ReleaseBlankPresenter();
}

void CMinimalRenderer::GetAvailableResolutions(std::vector<Resolution>& _resolutions) const
{
    _resolutions = m_Resolutions;
}

void CMinimalRenderer::SetSourceResolution(int _width, int _height)
{
    m_SourceWidth = _width;
    m_SourceHeight = _height;
    CalcAspectFit();
}

// The offset is the bar on one side, so it is taken off twice. A target of 1920 × 1080 with an X
// offset of 240 leaves 1440 × 1080.
misc::Rect<float> CMinimalRenderer::GetActiveRect() const
{
    return misc::Rect<float>(m_Offset.X, m_Offset.Y, static_cast<float>(m_Width) - 2.0f * m_Offset.X,
                             static_cast<float>(m_Height) - 2.0f * m_Offset.Y);
}

// Fits the source into the target with its proportions kept and centres it. A 1024 × 768 source on
// 1920 × 1080 uses 1440 of the width, so the X offset is 240 and both scales are 1.40625.
void CMinimalRenderer::CalcAspectFit()
{
    m_Offset = misc::Vector<float>(0.0f, 0.0f);
    m_Scale = misc::Vector<float>(1.0f, 1.0f);
    // Without a source height or a target height there is no aspect to compute; offset 0 and scale
    // 1 stay in force.
    if ((m_SourceWidth == 0 && m_SourceHeight == 0) || m_SourceHeight == 0 || m_Height == 0)
        return;
    auto target_width = static_cast<int>(m_Width);
    auto target_height = static_cast<int>(m_Height);
    if (target_width == m_SourceWidth && target_height == m_SourceHeight)
        return;
    const float source_aspect = static_cast<float>(static_cast<double>(m_SourceWidth) / m_SourceHeight);
    const float target_aspect = static_cast<float>(static_cast<double>(target_width) / target_height);
    // Aspects within 0.001 of each other count as equal and get no bars: 1920 × 1080 on 1366 × 768
    // fills the target, with scales of about 0.7115 and 0.7111.
    if (target_aspect - source_aspect > 0.001f)
    {
        const int used = static_cast<int>(static_cast<double>(target_height) * source_aspect);
        // Dividing by 2.0 keeps half pixels: a remainder of 193 gives 96.5.
        m_Offset.X = static_cast<float>((target_width - used) / 2.0);
        target_width = used;
    }
    else if (source_aspect - target_aspect > 0.001f)
    {
        const int used = static_cast<int>(static_cast<double>(target_width) / source_aspect);
        m_Offset.Y = static_cast<float>((target_height - used) / 2.0);
        target_height = used;
    }
    m_Scale.X = static_cast<float>(target_width) / static_cast<float>(m_SourceWidth);
    m_Scale.Y = static_cast<float>(target_height) / static_cast<float>(m_SourceHeight);
}

bool CMinimalRenderer::BeginScene()
{
    return true;
}

// A frame is counted and reported even without a window to show it in. The count already includes
// the frame when OnFramePresented runs.
bool CMinimalRenderer::EndScene()
{
    HWND window = m_Application && m_Application->GetSystemIntegration()
                      ? m_Application->GetSystemIntegration()->GetWindow()
                      : nullptr;
    if (window)
        platform::PresentBlankFrame(window);
    ++m_PresentedFrames;
    platform::OnFramePresented();
    return true;
}

// Draws nothing, since every frame is presented blank.
void CMinimalRenderer::RenderRect(const misc::Rect<float>&, uint32_t)
{
}

}  // namespace oxel::graphics
