// The Direct3D 9 device over an OpenGL 3.3 core context made on the program's window.
#pragma once

#include "platform/d3d9/module/Resources9.h"

#include <SDL2/SDL.h>

#include <vector>

namespace platform::d3d9 {

// A pixel shader: our own GLSL fragment shader linked with the device's vertex stage.
class CPixelShader9 final : public IDirect3DPixelShader9
{
public:
    CPixelShader9(std::shared_ptr<DeviceCore> _core, GLuint _program);
    ULONG AddRef() override;
    ULONG Release() override;
    GLuint Program() const { return m_Program; }
    GLint TargetUniform() const { return m_TargetUniform; }

private:
    ~CPixelShader9() override;
    std::shared_ptr<DeviceCore> m_Core;
    std::atomic<ULONG> m_References{1};
    GLuint m_Program;
    GLint m_TargetUniform;
};

class CDevice9 final : public IDirect3DDevice9
{
public:
    // Makes the context on the window and sets it up as the parameters say.
    static HRESULT Create(HWND _window, D3DPRESENT_PARAMETERS* _parameters, IDirect3DDevice9** _device);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* _parameters) override;
    HRESULT Present(const RECT* _source, const RECT* _dest, HWND _override, const RGNDATA* _dirty) override;
    HRESULT GetBackBuffer(UINT _swap_chain, UINT _index, D3DBACKBUFFER_TYPE _type,
                          IDirect3DSurface9** _surface) override;
    HRESULT CreateTexture(UINT _width, UINT _height, UINT _levels, DWORD _usage, D3DFORMAT _format,
                          D3DPOOL _pool, IDirect3DTexture9** _texture, HANDLE* _shared) override;
    HRESULT SetRenderTarget(DWORD _index, IDirect3DSurface9* _surface) override;
    HRESULT GetRenderTarget(DWORD _index, IDirect3DSurface9** _surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD _count, const void* _rects, DWORD _flags, DWORD _color, float _z,
                  DWORD _stencil) override;
    HRESULT StretchRect(IDirect3DSurface9* _source, const RECT* _source_rect, IDirect3DSurface9* _target,
                        const RECT* _target_rect, D3DTEXTUREFILTERTYPE _filter) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE _state, DWORD _value) override;
    HRESULT SetTexture(DWORD _stage, IDirect3DTexture9* _texture) override;
    HRESULT SetTextureStageState(DWORD _stage, D3DTEXTURESTAGESTATETYPE _type, DWORD _value) override;
    HRESULT SetSamplerState(DWORD _sampler, D3DSAMPLERSTATETYPE _type, DWORD _value) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE _type, UINT _primitive_count, const void* _data,
                            UINT _stride) override;
    HRESULT SetFVF(DWORD _fvf) override;
    HRESULT CreatePixelShader(const DWORD* _code, IDirect3DPixelShader9** _shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* _shader) override;
    HRESULT SetCursorProperties(UINT _hot_x, UINT _hot_y, IDirect3DSurface9* _image) override;
    void SetCursorPosition(int _x, int _y, DWORD _flags) override;
    BOOL ShowCursor(BOOL _show) override;

    static constexpr DWORD StageCount = 2;
    static constexpr size_t BoundTarget = StageCount;   // index of the target texture in DeviceCore::Bound

private:
    CDevice9(SDL_Window* _window, SDL_GLContext _context);
    ~CDevice9() override;

    bool SetUpObjects();
    HRESULT ApplyPresentParameters(const D3DPRESENT_PARAMETERS& _parameters);
    void SetDefaultStates();
    void BindTarget();
    // Places the back buffer at its size: in the window's own framebuffer where that holds it
    // pixel for pixel, else in a framebuffer of its own.
    bool MakeBackFramebuffer();
    bool WindowHoldsBackBuffer() const;
    bool WindowHasBackBufferSize() const;
    void SetClipOrigin(GLenum _origin);
    void DeleteDeadObjects();
    void ApplySampler(CTexture9& _texture, DWORD _stage);
    // A fragment program made for one texture-stage set-up, so drawing runs no branches.
    struct FixedVariant
    {
        uint32_t Key;
        GLuint Program;
        GLint TargetUniform;
        float Target[4];                        // u_Target as last set; NaN before the first draw
    };

    FixedVariant* FixedProgram(bool _has_texture);
    void UseFixedProgram(FixedVariant& _variant, const float* _target);
    void ApplyBlend();
    void ApplyVertexFormat(UINT _stride);

    std::atomic<ULONG> m_References{1};
    SDL_Window* m_Window;
    SDL_GLContext m_Context;
    std::shared_ptr<DeviceCore> m_Core;
    CSurface9* m_BackBuffer = nullptr;          // one reference, the device's
    bool m_TargetIsBackBuffer = true;           // else DeviceCore::Bound[BoundTarget] (null: released)
    bool m_InScene = false;
    DWORD m_FVF = 0;
    DWORD m_RenderStates[256] = {};
    DWORD m_StageStates[StageCount][33] = {};
    DWORD m_SamplerStates[StageCount][14] = {};
    CPixelShader9* m_PixelShader = nullptr;     // one reference while bound
    SDL_Cursor* m_Cursor = nullptr;

    // The back buffer is drawn like a render target, rows top to bottom, so both break ties of
    // edges through pixel centres alike; Present copies it upside down into the window. When
    // the window's framebuffer has its size and format, the back buffer is drawn there with the
    // clip origin at the top, which puts every pixel where the render-target drawing would, and
    // Present copies nothing.
    // SDL's offscreen driver gives the window a framebuffer of its first size that never follows
    // a resize: there the window holds the back buffer only at that size.
    bool m_FramebufferKeepsFirstSize = false;
    int m_FirstWidth = 0;
    int m_FirstHeight = 0;
    GLuint m_BackFramebuffer = 0;
    GLuint m_BackColor = 0;                     // its renderbuffer, without alpha as X8R8G8B8
    PFNGLCLIPCONTROLPROC m_ClipControl = nullptr;   // null: the context cannot move the origin
    GLenum m_ClipOrigin = GL_LOWER_LEFT;
    // The last presented frame's end: the next present waits for it, so that no more than one
    // frame is queued ahead of the rasteriser (a hidden window's swap never waits).
    GLsync m_FrameFence = nullptr;
    GLuint m_VertexArray = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_VertexShader = 0;
    std::vector<FixedVariant> m_FixedVariants;  // made when first needed, kept for the device's life

    // What the context holds, so unchanged state is not sent again. Resources bind their own
    // textures, so texture bindings are not remembered here.
    GLuint m_UsedProgram = 0;                   // 0: unknown
    int m_BlendEnabled = -1;                     // -1: unknown
    GLenum m_BlendSource = 0;
    GLenum m_BlendDest = 0;
    DWORD m_AppliedFVF = 0xFFFFFFFFu;
    UINT m_AppliedStride = 0;
};

}  // namespace platform::d3d9
