// The drawing device: what the renderer and its helpers need of Direct3D, behind one interface
// with a Direct3D 9 and a DirectDraw 7 implementation; one device per process, in g_DX.
#pragma once

#include "framework/graphics/Resolution.h"
#include "framework/misc/Vector.h"
#include "platform/win32/Result.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <string>

class ID3DXBuffer;
class ID3DXConstantTable;
struct HDC__;

namespace oxel::graphics {

// Handles of the implementation's objects, opaque to callers: the Direct3D 9 device hands out
// its IDirect3DDevice9, IDirect3DTexture9, IDirect3DSurface9 and IDirect3DPixelShader9.
struct DXDevice;
struct DXTexture;
struct DXSurface;
struct DXPixelShaderObject;
using DXPixelShader = DXPixelShaderObject*;

// Numbers shared by both implementations.
enum PrimitiveTypes : uint32_t
{
    PrimitivePointList = 1,
    PrimitiveLineList = 2,
    PrimitiveLineStrip = 3,
    PrimitiveTriangleList = 4,
    PrimitiveTriangleStrip = 5,
    PrimitiveTriangleFan = 6,
};

enum RenderStates : uint32_t
{
    RenderStateTexturePerspective = 4,
    RenderStateZEnable = 7,
    RenderStateZWriteEnable = 14,
    RenderStateSrcBlend = 19,
    RenderStateDestBlend = 20,
    RenderStateCullMode = 22,
    RenderStateDitherEnable = 26,
    RenderStateAlphaBlendEnable = 27,
    RenderStateSpecularEnable = 29,
    RenderStateClipping = 136,
    RenderStateLighting = 137,
};

enum BlendFactors : uint32_t
{
    BlendFactorZero = 1,
    BlendFactorOne = 2,
    BlendFactorSrcAlpha = 5,
    BlendFactorInvSrcAlpha = 6,
};

// Texture-stage state ids, numbered as Direct3D 7 numbers them.
enum StageStates : uint32_t
{
    StageColorOp = 1,
    StageColorArg1 = 2,
    StageColorArg2 = 3,
    StageAlphaOp = 4,
    StageAlphaArg1 = 5,
    StageAlphaArg2 = 6,
    StageTexCoordIndex = 11,
    StageAddressU = 13,
    StageAddressV = 14,
    StageMagFilter = 16,
    StageMinFilter = 17,
    StageMipFilter = 18,
    StageStateCount = 25,                       // ids 0..24
};

constexpr uint32_t VertexFormat = 0x1C4;        // pre-transformed position, diffuse, specular, one uv

class CDX
{
public:
    virtual ~CDX() = default;

    virtual bool IsInitialized() = 0;
    virtual int GetVersion() = 0;                                       // 9 or 7
    virtual misc::Vector<int> GetPixelShaderVersion() = 0;              // (-1, -1) without shaders
    // Creates the device for the window (reset false) or re-creates what a reset released.
    virtual bool Init(HWND _window, uint32_t _width, uint32_t _height, bool _fullscreen, bool _reset) = 0;
    virtual void Release(bool _reset) = 0;
    virtual DXDevice* GetDevice() = 0;                                  // null before Init
    virtual uint32_t GetTextureFilterCaps() = 0;
    virtual void EnumResolutions(ResolutionsT& _resolutions) = 0;      // appends through AddResolution
    virtual HRESULT TestCooperativeLevel() = 0;
    // A 32-bit ARGB texture; a render target has one level in device memory.
    virtual HRESULT CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,
                                  DXTexture** _texture) = 0;
    virtual HRESULT SetRenderTarget(DXTexture* _texture) = 0;          // null: the back buffer
    virtual DXSurface* GetBackBuffer() = 0;                             // one reference for the caller
    virtual bool BeginScene() = 0;                                      // also clears to 0xFF000000
    virtual bool EndScene() = 0;                                        // also shows the back buffer
    virtual void SetDefaultRenderStates() = 0;
    // The texture-stage defaults both devices report (StageStateCount values by id), and the
    // ids both apply.
    virtual void GetDefaultStageStates(uint32_t* _states);
    virtual bool IsStageStateSupported(uint32_t _id);
    virtual void SetRenderState(uint32_t _state, uint32_t _value) = 0;
    virtual HRESULT SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value) = 0;
    virtual void SetTexture(uint32_t _stage, DXTexture* _texture) = 0;
    virtual void Clear(uint32_t _color) = 0;
    // The count is in vertices.
    virtual HRESULT DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,
                                    uint32_t _stride) = 0;
    // -1 where shaders are not available.
    virtual HRESULT CompileShaderFromFile(const std::wstring& _file, const char* _entry, const char* _profile,
                                          ID3DXBuffer** _code, ID3DXBuffer** _errors,
                                          ID3DXConstantTable** _constants) = 0;
    virtual void SetPixelShader(DXPixelShader _shader) = 0;
    virtual void ReleaseTexture(DXTexture* _texture) = 0;
    virtual uint32_t GetLevelCount(DXTexture* _texture) = 0;
    // The surfaces of the levels below the top one, each with a reference.
    virtual void GetSurfaceLevels(DXTexture* _texture, DXSurface** _surfaces, uint32_t* _count) = 0;
    // Locks the top level; on failure the bits are null and the sizes 0.
    virtual void LockTexture(DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height,
                             int32_t* _pitch) = 0;
    virtual void UnlockTexture(DXTexture* _texture) = 0;
    virtual void ReleaseSurface(DXSurface* _surface) = 0;
    virtual void LockSurface(DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height,
                             int32_t* _pitch) = 0;
    virtual void UnlockSurface(DXSurface* _surface) = 0;
    virtual HRESULT GetDC(DXSurface* _surface, HDC__** _dc) = 0;
    virtual HRESULT ReleaseDC(DXSurface* _surface, HDC__* _dc) = 0;
    // The surface of one level, with a reference the caller releases with ReleaseSurface.
    // Devices whose texture is its own top surface have no separate levels: E_NOTIMPL.
    virtual HRESULT GetSurfaceLevel(DXTexture* _texture, uint32_t _level, DXSurface** _surface)
    {
        (void)_texture;
        (void)_level;
        if (_surface)
            *_surface = nullptr;
        return E_NOTIMPL;
    }

    // Copies the rectangle (left, top, right, bottom; pixels) of the back buffer into the same
    // place of a render-target texture. Devices that cannot: E_NOTIMPL.
    virtual HRESULT CopyBackBufferRect(DXTexture* _target, const RECT& _rect)
    {
        (void)_target;
        (void)_rect;
        return E_NOTIMPL;
    }

protected:
    // The render states every scene starts from, in order; version 7 also switches texture
    // perspective off, before the dither.
    void ApplyDefaultRenderStates(bool _texture_perspective);
};

// Declares in a device class every operation of CDX that has no default.
#define OXEL_DX_DEVICE_OPERATIONS                                                                                  \
    bool IsInitialized() override;                                                                                 \
    int GetVersion() override;                                                                                     \
    ::oxel::misc::Vector<int> GetPixelShaderVersion() override;                                                    \
    bool Init(HWND _window, uint32_t _width, uint32_t _height, bool _fullscreen, bool _reset) override;           \
    void Release(bool _reset) override;                                                                            \
    ::oxel::graphics::DXDevice* GetDevice() override;                                                              \
    uint32_t GetTextureFilterCaps() override;                                                                      \
    void EnumResolutions(::oxel::graphics::ResolutionsT& _resolutions) override;                                   \
    HRESULT TestCooperativeLevel() override;                                                                       \
    HRESULT CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,                \
                          ::oxel::graphics::DXTexture** _texture) override;                                        \
    HRESULT SetRenderTarget(::oxel::graphics::DXTexture* _texture) override;                                       \
    ::oxel::graphics::DXSurface* GetBackBuffer() override;                                                         \
    bool BeginScene() override;                                                                                    \
    bool EndScene() override;                                                                                      \
    void SetDefaultRenderStates() override;                                                                        \
    void SetRenderState(uint32_t _state, uint32_t _value) override;                                                \
    HRESULT SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value) override;                        \
    void SetTexture(uint32_t _stage, ::oxel::graphics::DXTexture* _texture) override;                              \
    void Clear(uint32_t _color) override;                                                                          \
    HRESULT DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,              \
                            uint32_t _stride) override;                                                            \
    HRESULT CompileShaderFromFile(const std::wstring& _file, const char* _entry, const char* _profile,             \
                                  ID3DXBuffer** _code, ID3DXBuffer** _errors,                                      \
                                  ID3DXConstantTable** _constants) override;                                       \
    void SetPixelShader(::oxel::graphics::DXPixelShader _shader) override;                                         \
    void ReleaseTexture(::oxel::graphics::DXTexture* _texture) override;                                           \
    uint32_t GetLevelCount(::oxel::graphics::DXTexture* _texture) override;                                        \
    void GetSurfaceLevels(::oxel::graphics::DXTexture* _texture, ::oxel::graphics::DXSurface** _surfaces,          \
                          uint32_t* _count) override;                                                              \
    void LockTexture(::oxel::graphics::DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height,     \
                     int32_t* _pitch) override;                                                                    \
    void UnlockTexture(::oxel::graphics::DXTexture* _texture) override;                                            \
    void ReleaseSurface(::oxel::graphics::DXSurface* _surface) override;                                           \
    void LockSurface(::oxel::graphics::DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height,     \
                     int32_t* _pitch) override;                                                                    \
    void UnlockSurface(::oxel::graphics::DXSurface* _surface) override;                                            \
    HRESULT GetDC(::oxel::graphics::DXSurface* _surface, HDC__** _dc) override;                                    \
    HRESULT ReleaseDC(::oxel::graphics::DXSurface* _surface, HDC__* _dc) override

// The process's device; null until CreateDX and after DestroyDX.
extern CDX* g_DX;

// Creates g_DX once: the Direct3D 9 device when "d3d9.dll" loads, else the DirectDraw 7 one.
void CreateDX();
// Deletes g_DX (releasing the device) and clears it.
void DestroyDX();

// Appends {width, height, 32 bits} for a 32-bit mode at least as wide as it is high.
bool AddResolution(ResolutionsT& _resolutions, uint32_t _width, uint32_t _height, uint32_t _bits_per_pixel);

}  // namespace oxel::graphics
