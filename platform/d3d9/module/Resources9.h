// Textures and surfaces of the OpenGL device. Their pixels live in memory, so any thread may
// create, lock and fill them; only the device's own thread makes and updates the OpenGL objects.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <GL/glcorearb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::d3d9 {

class CTexture9;

// What a device shares with the resources it made; outlives the device while resources live.
struct DeviceCore
{
    std::recursive_mutex Lock;                  // guards everything below and the device's bindings
    std::atomic<bool> Alive{true};              // false once the device and its context are gone
    std::thread::id RenderThread;               // the thread whose OpenGL context is the device's
    std::vector<GLuint> DeadTextures;           // OpenGL names to delete on the render thread
    std::vector<GLuint> DeadFramebuffers;
    std::vector<GLuint> DeadPrograms;
    std::vector<CTexture9*> Bound;              // textures the device points at (stages, target)
    int DefaultPoolCount = 0;                   // live render-target textures; they block Reset
    bool HasBackBuffer = false;                 // false before set-up
    GLuint BackFramebuffer = 0;                 // the back buffer's: its own, or the window's (0)
    bool BackInWindow = false;                  // the window's framebuffer, rows bottom to top

    bool OnRenderThread() const { return Alive && std::this_thread::get_id() == RenderThread; }
};

// One level of a texture, or the back buffer. A level counts its references on its texture.
class CSurface9 final : public IDirect3DSurface9
{
public:
    CSurface9(CTexture9* _texture, UINT _level, UINT _width, UINT _height);
    // The back buffer: its pixels are those of the device's back-buffer framebuffer.
    CSurface9(std::shared_ptr<DeviceCore> _core, UINT _width, UINT _height);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* _desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* _locked, const RECT* _rect, DWORD _flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* _dc) override;
    HRESULT ReleaseDC(HDC _dc) override;

    CTexture9* Texture() const { return m_Texture; }
    UINT Level() const { return m_Level; }
    UINT Width() const { return m_Width; }
    UINT Height() const { return m_Height; }
    uint32_t* Pixels() { return m_Pixels.data(); }
    bool IsBackBuffer() const { return m_Texture == nullptr; }
    void SetSize(UINT _width, UINT _height);    // the back buffer after a reset

    ~CSurface9() override = default;

private:
    friend class CTexture9;

    CTexture9* m_Texture = nullptr;             // container; null for the back buffer
    std::shared_ptr<DeviceCore> m_Core;         // the back buffer's device
    std::atomic<ULONG> m_References{1};         // the back buffer's own count
    UINT m_Level = 0;
    UINT m_Width;
    UINT m_Height;
    std::vector<uint32_t> m_Pixels;             // 0xAARRGGBB, rows top to bottom; never reallocated
    bool m_Locked = false;
};

class CTexture9 final : public IDirect3DTexture9
{
public:
    CTexture9(std::shared_ptr<DeviceCore> _core, UINT _width, UINT _height, UINT _levels, bool _render_target);

    ULONG AddRef() override;
    ULONG Release() override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT _level, D3DSURFACE_DESC* _desc) override;
    HRESULT GetSurfaceLevel(UINT _level, IDirect3DSurface9** _surface) override;
    HRESULT LockRect(UINT _level, D3DLOCKED_RECT* _locked, const RECT* _rect, DWORD _flags) override;
    HRESULT UnlockRect(UINT _level) override;

    bool IsRenderTarget() const { return m_RenderTarget; }
    CSurface9* Level(UINT _level) { return m_Levels[_level].get(); }

    // Render thread only: the OpenGL texture with the memory's latest pixels.
    GLuint Realize();
    // Render thread only: a framebuffer drawing into level 0.
    GLuint Framebuffer();
    // Render thread only: drawing went into the texture, so memory must be read back before use.
    void MarkDrawn() { m_Drawn = true; }

    // Sampler state last applied to the OpenGL texture, so unchanged states cost nothing.
    DWORD AppliedSampler[8] = {};

private:
    ~CTexture9() override;
    friend class CSurface9;
    HRESULT LockLevel(UINT _level, D3DLOCKED_RECT* _locked);
    HRESULT UnlockLevel(UINT _level);

    std::shared_ptr<DeviceCore> m_Core;
    std::atomic<ULONG> m_References{1};
    bool m_RenderTarget;
    std::vector<std::unique_ptr<CSurface9>> m_Levels;
    std::mutex m_PixelsLock;                    // guards the flags below against the loading thread
    bool m_Dirty = true;                        // memory is newer than the OpenGL texture
    std::atomic<bool> m_Drawn{false};           // the OpenGL texture is newer than memory
    int m_LockCount = 0;
    GLuint m_Name = 0;                          // render thread only
    GLuint m_Framebuffer = 0;
};

}  // namespace platform::d3d9
