// Textures and surfaces of the OpenGL device.
#include "platform/d3d9/module/Resources9.h"

#include <algorithm>
#include <cstring>

namespace platform::d3d9 {

// ---- surfaces -----------------------------------------------------------------------------

CSurface9::CSurface9(CTexture9* _texture, UINT _level, UINT _width, UINT _height)
    : m_Texture(_texture)
    , m_Level(_level)
    , m_Width(_width)
    , m_Height(_height)
    , m_Pixels(size_t(_width) * _height, 0)
{
}

// The back buffer gets no pixel memory here; LockRect makes it on demand. m_Texture stays null,
// and the other methods tell the back buffer from a texture level by that.
CSurface9::CSurface9(std::shared_ptr<DeviceCore> _core, UINT _width, UINT _height)
    : m_Core(std::move(_core))
    , m_Width(_width)
    , m_Height(_height)
{
}

ULONG CSurface9::AddRef()
{
    // A level has no lifetime of its own, so holding one keeps the whole texture and its other
    // levels alive.
    if (m_Texture)
        return m_Texture->AddRef();
    return ++m_References;
}

ULONG CSurface9::Release()
{
    // Dropping the last reference deletes the texture and this level with it, so no member may be
    // touched after the call.
    if (m_Texture)
        return m_Texture->Release();
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// Leaves m_Pixels alone; the next LockRect sizes it to the new width and height.
void CSurface9::SetSize(UINT _width, UINT _height)
{
    m_Width = _width;
    m_Height = _height;
}

HRESULT CSurface9::GetDesc(D3DSURFACE_DESC* _desc)
{
    if (!_desc)
        return D3DERR_INVALIDCALL;
    _desc->Format = m_Texture ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    _desc->Type = D3DRTYPE_SURFACE;
    _desc->Usage = (!m_Texture || m_Texture->IsRenderTarget()) ? D3DUSAGE_RENDERTARGET : 0;
    _desc->Pool = (!m_Texture || m_Texture->IsRenderTarget()) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    _desc->Width = m_Width;
    _desc->Height = m_Height;
    return D3D_OK;
}

HRESULT CSurface9::LockRect(D3DLOCKED_RECT* _locked, const RECT* _rect, DWORD)
{
    if (!_locked || _rect)                      // only whole surfaces are locked here
        return D3DERR_INVALIDCALL;
    if (m_Texture)
        return m_Texture->LockLevel(m_Level, _locked);

    // The back buffer: its own framebuffer keeps the rows top to bottom, as they are read; the
    // window's keeps them bottom to top.
    if (m_Locked || !m_Core->OnRenderThread() || !m_Core->HasBackBuffer)
        return D3DERR_INVALIDCALL;
    // Sized anew at each lock, because SetSize may have changed the dimensions since the last one.
    m_Pixels.assign(size_t(m_Width) * m_Height, 0);
    // The caller's read framebuffer is saved here and bound again after the read, so a lock does
    // not disturb drawing code that relies on it.
    GLint read_binding = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Core->BackFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(m_Width), GLsizei(m_Height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, m_Pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_binding));
    // Rows are swapped in pairs from both ends. With 5 rows, 0 swaps with 4 and 1 with 3; then top
    // is 2 and bottom is 3, the test fails and the middle row stays.
    if (m_Core->BackInWindow)
        for (UINT top = 0, bottom = m_Height; top + 1 < bottom; ++top, --bottom)
            std::swap_ranges(m_Pixels.begin() + ptrdiff_t(top) * m_Width, m_Pixels.begin() + ptrdiff_t(top + 1) * m_Width,
                             m_Pixels.begin() + ptrdiff_t(bottom - 1) * m_Width);
    m_Locked = true;
    _locked->pBits = m_Pixels.data();
    _locked->Pitch = int32_t(m_Width * 4);
    return D3D_OK;
}

HRESULT CSurface9::UnlockRect()
{
    if (m_Texture)
        return m_Texture->UnlockLevel(m_Level);
    if (!m_Locked)
        return D3DERR_INVALIDCALL;
    // Nothing is written back to the framebuffer, so changes made to the locked pixels stay in
    // memory.
    m_Locked = false;
    return D3D_OK;
}

// No GDI exists here.
HRESULT CSurface9::GetDC(HDC* _dc)
{
    if (_dc)
        *_dc = nullptr;
    return E_FAIL;
}

HRESULT CSurface9::ReleaseDC(HDC)
{
    return E_FAIL;
}

// ---- textures -----------------------------------------------------------------------------

CTexture9::CTexture9(std::shared_ptr<DeviceCore> _core, UINT _width, UINT _height, UINT _levels,
                     bool _render_target)
    : m_Core(std::move(_core))
    , m_RenderTarget(_render_target)
{
    UINT width = _width;
    UINT height = _height;
    for (UINT level = 0; level < _levels; ++level)
    {
        // The texture owns its levels, and each level points back without counting a reference; a
        // counted one would form a cycle and keep the texture from ever being deleted.
        m_Levels.push_back(std::make_unique<CSurface9>(this, level, width, height));
        // Each side halves but stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    if (m_RenderTarget)
    {
        // The count is shared by all textures of the device, and the destructor takes this one off
        // again under the same lock.
        std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
        ++m_Core->DefaultPoolCount;
    }
}

CTexture9::~CTexture9()
{
    // The mutex is recursive, so a thread that already holds it may release the last reference.
    // The guard ends before m_Core is destroyed, which keeps the mutex alive long enough.
    std::lock_guard<std::recursive_mutex> lock(m_Core->Lock);
    if (m_RenderTarget)
        --m_Core->DefaultPoolCount;
    // The device stops pointing at this texture; its OpenGL names die on the render thread.
    std::replace(m_Core->Bound.begin(), m_Core->Bound.end(), this, static_cast<CTexture9*>(nullptr));
    // The last Release may come from any thread, while OpenGL calls need the device's context, so
    // names are only queued here. Once the device is gone its context is too, and there is nothing
    // to queue.
    if (m_Core->Alive)
    {
        if (m_Name)
            m_Core->DeadTextures.push_back(m_Name);
        if (m_Framebuffer)
            m_Core->DeadFramebuffers.push_back(m_Framebuffer);
    }
}

ULONG CTexture9::AddRef()
{
    return ++m_References;
}

ULONG CTexture9::Release()
{
    // The count is kept in a local because m_References no longer exists after the delete.
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

DWORD CTexture9::GetLevelCount()
{
    return DWORD(m_Levels.size());
}

HRESULT CTexture9::GetLevelDesc(UINT _level, D3DSURFACE_DESC* _desc)
{
    if (_level >= m_Levels.size())
        return D3DERR_INVALIDCALL;
    return m_Levels[_level]->GetDesc(_desc);
}

HRESULT CTexture9::GetSurfaceLevel(UINT _level, IDirect3DSurface9** _surface)
{
    if (!_surface)
        return D3DERR_INVALIDCALL;
    *_surface = nullptr;
    if (_level >= m_Levels.size())
        return D3DERR_INVALIDCALL;
    // This reference belongs to the caller, who gives it back through the surface's Release, which
    // forwards to the texture.
    AddRef();
    *_surface = m_Levels[_level].get();
    return D3D_OK;
}

HRESULT CTexture9::LockRect(UINT _level, D3DLOCKED_RECT* _locked, const RECT* _rect, DWORD)
{
    if (!_locked || _rect || _level >= m_Levels.size())
        return D3DERR_INVALIDCALL;
    return LockLevel(_level, _locked);
}

HRESULT CTexture9::UnlockRect(UINT _level)
{
    if (_level >= m_Levels.size())
        return D3DERR_INVALIDCALL;
    return UnlockLevel(_level);
}

// Callers check _level first; it is used as an index without a test. A level can be locked once at
// a time, but different levels may be locked together.
HRESULT CTexture9::LockLevel(UINT _level, D3DLOCKED_RECT* _locked)
{
    CSurface9& surface = *m_Levels[_level];
    {
        std::lock_guard<std::mutex> lock(m_PixelsLock);
        if (surface.m_Locked)
            return D3DERR_INVALIDCALL;
        if (m_Drawn)
        {
            // What was drawn into a render target is read back on the render thread only.
            if (!m_Core->OnRenderThread())
                return D3DERR_INVALIDCALL;
            glBindTexture(GL_TEXTURE_2D, m_Name);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            // Only level 0 is read, the one that Framebuffer attaches for drawing.
            glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, m_Levels[0]->Pixels());
            m_Drawn = false;
        }
        surface.m_Locked = true;
        ++m_LockCount;
    }
    _locked->pBits = surface.Pixels();
    _locked->Pitch = int32_t(surface.Width() * 4);
    return D3D_OK;
}

HRESULT CTexture9::UnlockLevel(UINT _level)
{
    CSurface9& surface = *m_Levels[_level];
    std::lock_guard<std::mutex> lock(m_PixelsLock);
    if (!surface.m_Locked)
        return D3DERR_INVALIDCALL;
    surface.m_Locked = false;
    --m_LockCount;
    // Set after every lock, even one that only read, since the lock flags are ignored. The next
    // Realize then uploads the whole chain.
    m_Dirty = true;
    return D3D_OK;
}

// Leaves the texture bound to the active texture unit. If two levels are locked and one is
// unlocked, m_LockCount is still 1, so the upload waits for the second unlock and m_Dirty stays
// set until then.
GLuint CTexture9::Realize()
{
    std::lock_guard<std::mutex> lock(m_PixelsLock);
    if (!m_Name)
    {
        glGenTextures(1, &m_Name);
        glBindTexture(GL_TEXTURE_2D, m_Name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // An incomplete chain samples black, so the chain ends at the last level made.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(m_Levels.size()) - 1);
        // A new OpenGL texture starts with default parameters, so the values remembered here must
        // not pass for applied ones.
        std::fill(std::begin(AppliedSampler), std::end(AppliedSampler), 0xFFFFFFFFu);
        m_Dirty = true;
    }
    else
    {
        glBindTexture(GL_TEXTURE_2D, m_Name);
    }
    // Memory that a thread is still filling is uploaded at a later bind.
    if (m_Dirty && m_LockCount == 0)
    {
        // Rows are packed without gaps in memory; a row length left over from another upload would
        // skew the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (size_t level = 0; level < m_Levels.size(); ++level)
        {
            CSurface9& surface = *m_Levels[level];
            glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, GLsizei(surface.Width()), GLsizei(surface.Height()),
                         0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, surface.Pixels());
        }
        m_Dirty = false;
    }
    return m_Name;
}

// Realize runs first because the attachment needs an existing texture. The framebuffer is bound
// only in the call that creates it, so callers must bind the returned name themselves.
GLuint CTexture9::Framebuffer()
{
    const GLuint name = Realize();
    if (!m_Framebuffer)
    {
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    }
    return m_Framebuffer;
}

}  // namespace platform::d3d9
