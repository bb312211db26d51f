// The least renderer the application needs until the real one exists: it follows the window's
// mode, fits the virtual screen into it and shows black frames. Its operations carry the
// renderer's names, so the application's code stays as it will be.
#pragma once

#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <vector>

namespace oxel::core {
class CApplication;
}

namespace oxel::graphics {

class CMinimalRenderer
{
public:
    struct Resolution
    {
        uint32_t Width = 0;
        uint32_t Height = 0;
        bool Bpp32 = true;
    };

    explicit CMinimalRenderer(core::CApplication* _application);
    ~CMinimalRenderer();
    CMinimalRenderer(const CMinimalRenderer&) = delete;
    CMinimalRenderer& operator=(const CMinimalRenderer&) = delete;

    // True and nothing done when the mode is the current one.
    bool InitWindow(bool _fullscreen, bool _bpp32, unsigned _width, unsigned _height);
    void ReleaseDDraw(bool _reset);
    void GetAvailableResolutions(std::vector<Resolution>& _resolutions) const;
    bool IsFullscreen() const { return m_Fullscreen; }
    bool Is32BPP() const { return m_Bpp32; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }

    void SetSourceResolution(int _width, int _height);
    misc::Vector<int> GetSourceResolution() const { return misc::Vector<int>(m_SourceWidth, m_SourceHeight); }
    const misc::Vector<float>& GetScale() const { return m_Scale; }
    misc::Vector<float> GetActiveRectOffset() const { return m_Offset; }
    misc::Rect<float> GetActiveRect() const;

    // Always true: the frame is cleared to black, and EndScene shows it.
    bool BeginScene();
    bool EndScene();
    // An untextured rectangle of the virtual screen; only black exists in these frames.
    void RenderRect(const misc::Rect<float>& _rect, uint32_t _color);

    // Test counters.
    uint32_t GetPresentedFrames() const { return m_PresentedFrames; }

private:
    void CalcAspectFit();

    core::CApplication* m_Application;          // not owned
    bool m_Fullscreen = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    bool m_Bpp32 = false;
    std::vector<Resolution> m_Resolutions;      // the display's modes, read at construction
    int m_SourceWidth = 0;
    int m_SourceHeight = 0;
    misc::Vector<float> m_Scale{1.0f, 1.0f};
    misc::Vector<float> m_Offset{0.0f, 0.0f};
    uint32_t m_PresentedFrames = 0;
};

}  // namespace oxel::graphics
