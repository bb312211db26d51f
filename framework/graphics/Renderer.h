// The renderer: device set-up for the window, the virtual screen with its black bars, scenes
// under the renderer's lock, device loss, device textures of surfaces, and every draw.
#pragma once

#include "framework/misc/Color.h"
#include "framework/graphics/RenderVertex.h"
#include "framework/graphics/Resolution.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::core { class CApplication; }

namespace oxel::graphics {

class CFont;
class CPixelShader;
class CRenderCache;
class CRenderState;
class CSurface;
class CSurfaceLoader;
class CTextRender;
class CTexture;

enum BlendModes : uint32_t
{
    BlendNormal = 0,
    BlendAdditive = 1,
};

class CRenderer
{
public:
    using Resolution = graphics::Resolution;           // a display mode the device offers

    // Creates the drawing device object (no window yet); the application is not owned and may
    // be null in tests.
    explicit CRenderer(core::CApplication* _application);
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Sets the device up for the window; does nothing when nothing changed.
    bool InitWindow(bool _fullscreen, bool _bpp32, uint32_t _width, uint32_t _height);
    bool InitDDraw(bool _reset);
    void ReleaseDDraw(bool _reset);
    void UpdateWindowInfo();
    void GetAvailableResolutions(std::vector<Resolution>& _resolutions) const;
    bool IsFullscreen() const { return m_FullScreen; }
    bool Is32BPP() const { return m_Bpp32; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    void SetNoClip(bool _no_clip) { m_NoClip = _no_clip; }
    bool GetNoClip() const { return m_NoClip; }
    CRenderCache* GetBatch() { return m_Cache.get(); }
    CRenderState* GetState() { return m_State.get(); }
    // The text renderer that lays out and draws this renderer's text; main thread only.
    CTextRender* GetTextRender() { return m_TextRender.get(); }

    // Who owns the surfaces and restores them after a device loss; not owned, may be null.
    void SetSurfaceLoader(CSurfaceLoader* _loader) { m_SurfaceLoader = _loader; }
    CSurfaceLoader* GetSurfaceLoader() const { return m_SurfaceLoader; }

    // The virtual screen, fitted into the window with black bars.
    void SetSourceResolution(int32_t _width, int32_t _height);
    misc::Vector<int> GetSourceResolution() const;
    const misc::Vector<float>& GetScale() const { return m_Scale; }
    misc::Vector<float> GetActiveRectOffset() const { return m_Offset; }
    misc::Rect<float> GetActiveRect() const;
    static void CalcAspectFit(misc::Vector<float>& _scale, misc::Vector<float>& _offset, int32_t _source_width,
                              int32_t _source_height, int32_t _target_width, int32_t _target_height);

    // True: draw, then call EndScene (the lock is held until then). False: draw nothing.
    bool BeginScene();
    bool EndScene();
    // Frames ended so far (tests count them).
    uint32_t GetPresentedFrames() const { return m_PresentedFrames; }

    // The renderer's lock: re-entrant; held for a whole scene and for device set-up.
    void Lock() { m_Lock.lock(); }
    void Unlock() { m_Lock.unlock(); }

    // Device textures of surfaces. With _wait, a device that cannot create textures yet is
    // waited for (lock released between tries) until it is back or the program shuts down.
    bool CreateSurface(CSurface* _surface, bool _wait);
    // A copy the device refuses a texture for returns false and leaves the target as it was.
    bool CreateSurfaceCopy(CSurface* _source, CSurface* _target);
    bool CreateSurfaceCopy(CSurface* _source, CSurface* _target, int32_t _width, int32_t _height);

    // Draws, in virtual-screen coordinates, between BeginScene and EndScene.
    void RenderLine(const misc::Vector<float>& _from, const misc::Vector<float>& _to, const Color& _color);
    void RenderFilledPoly4(const misc::Poly<4>& _poly, const Color& _color);
    void RenderTexture(const CTexture* _texture, float _x, float _y, const Color& _color);
    void RenderTexture(const CTexture* _texture, const misc::Rect<float>& _destination,
                       const misc::Rect<int>& _source, const Color& _color);
    void RenderTexturePoly4(const CTexture* _texture, const misc::Poly<4>& _poly, const Color& _color);
    void RenderTexturedTriangle(const CTexture* _texture, const misc::Vector<float>& _p0,
                                const misc::Vector<float>& _p1, const misc::Vector<float>& _p2,
                                const misc::Vector<float>& _uv0, const misc::Vector<float>& _uv1,
                                const misc::Vector<float>& _uv2, const Color& _color);
    void RenderTextureBox(const CTexture* _texture, const misc::Rect<float>& _destination,
                          const misc::Rect<int>& _source, const Color& _color);
    // The text laid out in the box by the text renderer, with this renderer's drawing state.
    bool RenderText(const CFont* _font, const wchar_t* _text, const misc::Rect<int>& _box, uint32_t _flags,
                    uint32_t _length, const Color& _text_color, const Color& _line_background_color,
                    const Color& _selected_text_color, const Color& _selection_color, int32_t _selection_first,
                    int32_t _selection_last);
    // One string anchored at (x, y): horizontally 0 centred, 1 right-aligned, otherwise starting
    // at x; vertically 0 centred, 1 bottom-aligned, otherwise starting at y. The integer after the
    // alignments is not used. Nothing is drawn for an empty text or without a font.
    void RenderString(const CFont* _font, const std::wstring& _text, float _x, float _y, int32_t _horizontal,
                      int32_t _vertical, int32_t _unused, const Color& _text_color,
                      const Color& _line_background_color);

    // The drawing state.
    void SetBlendMode(BlendModes _mode);
    BlendModes GetBlendMode() const;
    void ApplyMatrix(const misc::Matrix<float>& _matrix);
    const misc::Matrix<float>& GetMatrix() const;
    void SetColor(const Color& _color);
    const Color& GetColor() const;
    void SetClipPoly(const misc::Poly<4>& _poly);
    void PushState();
    void PopState();
    // Null: draws go to the back buffer; a render-target surface: into its device texture.
    void SetRenderTarget(CSurface* _surface);
    // The pixels draws go to: the render target's, or the window's.
    misc::Vector<int> GetTargetSize() const;

    // The application's renderer, null without an application (surfaces take its lock).
    static CRenderer* GetApplicationRenderer();

private:
    // Gives the target the source's format, flags and mip levels at the new size with a new device
    // texture; false, with the target untouched, when the device refuses the texture.
    bool CreateCopyTexture(const CSurface& _source, CSurface& _target, uint32_t _width, uint32_t _height);
    bool TestCooperativeLevel();
    // The presented frame, for the screenshot switch.
    void WriteScreenshot();
    // The application has shut down or is aborting its loading: waiting is over.
    bool IsShutDown() const;
    int GetDebugLevel() const;
    HWND ShellWindow() const;
    // The draw's colour times the state's, packed; 0 alpha means the draw is skipped.
    uint32_t DrawColor(const Color& _color) const;
    // Transforms and clips m_Vertices and appends what is left, untextured.
    void Submit(uint32_t _type);
    void BeginTextured();
    void SubmitPiece(CSurface* _surface, std::vector<RenderVertex>& _vertices);
    static void PushQuad(std::vector<RenderVertex>& _vertices, float _left, float _top, float _right,
                         float _bottom, float _u0, float _v0, float _u1, float _v1, uint32_t _color);

    core::CApplication* m_Application;                  // not owned
    bool m_FullScreen = false;
    uint32_t m_Width = 0;                               // client area or full-screen mode, pixels
    uint32_t m_Height = 0;
    misc::Vector<int> m_TargetSize;                     // the render target's; (0, 0) for the back buffer
    bool m_Bpp32 = false;
    std::vector<Resolution> m_Resolutions;              // filled once at construction
    std::unique_ptr<CTextRender> m_TextRender;
    std::unique_ptr<CRenderState> m_State;
    std::unique_ptr<CRenderCache> m_Cache;
    bool m_DeviceInvalid = false;                       // the next scene sets the device up again
    bool m_NoClip = false;                              // draws are transformed but not clipped
    int32_t m_SourceWidth = 0;                          // the virtual screen
    int32_t m_SourceHeight = 0;
    misc::Vector<float> m_Scale;                        // window pixels per virtual pixel
    misc::Vector<float> m_Offset;                       // black bar left (X) and top (Y), window pixels
    std::recursive_mutex m_Lock;                        // the renderer's lock
    CSurfaceLoader* m_SurfaceLoader = nullptr;          // not owned
    uint32_t m_PresentedFrames = 0;

    // One band of a nine-tile box: its source start and size, and the size it is drawn at.
    struct BoxBand
    {
        int Start;
        int Size;
        float Drawn;
    };

    // Scratch lists kept between draws, so steady frames allocate nothing.
    std::vector<RenderVertex> m_Vertices;
    std::vector<std::vector<RenderVertex>> m_PieceVertices;   // one list per texture piece
    std::vector<BoxBand> m_BoxColumns;
    std::vector<BoxBand> m_BoxRows;
};

// Locks a renderer for its lifetime; a null renderer is not locked.
class CRendererLock
{
public:
    explicit CRendererLock(CRenderer* _renderer) : m_Renderer(_renderer)
    {
        if (m_Renderer != nullptr)
            m_Renderer->Lock();
    }
    ~CRendererLock()
    {
        if (m_Renderer != nullptr)
            m_Renderer->Unlock();
    }
    CRendererLock(const CRendererLock&) = delete;
    CRendererLock& operator=(const CRendererLock&) = delete;

private:
    CRenderer* m_Renderer;
};

// Pushes the drawing state for its lifetime.
class CRenderStateGuard
{
public:
    explicit CRenderStateGuard(CRenderer* _renderer) : m_Renderer(_renderer) { m_Renderer->PushState(); }
    ~CRenderStateGuard() { m_Renderer->PopState(); }
    CRenderStateGuard(const CRenderStateGuard&) = delete;
    CRenderStateGuard& operator=(const CRenderStateGuard&) = delete;

private:
    CRenderer* m_Renderer;
};

// The rectangle's outline as four lines.
void RenderRect(CRenderer* _renderer, const misc::Rect<float>& _rect, const Color& _color);

}  // namespace oxel::graphics
