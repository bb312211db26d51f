// A rectangle of pixels the drawing device holds as one texture, with an optional copy of its
// pixels in memory.
#pragma once

#include "framework/graphics/dx/DX.h"
#include "framework/misc/LifeToken.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace oxel::graphics {

class CRenderer;

enum PixelFormats : int32_t
{
    PF_R5G6B5 = 0,
    PF_A1R5G5B5 = 1,
    PF_A4R4G4B4 = 2,
    PF_A8R8G8B8 = 3,
    PF_X8R8G8B8 = 4,
};

class CSurface
{
public:
    enum Flags : uint32_t
    {
        FlagMipmaps = 1,                                // mip levels asked for
        FlagLoadOnDemand = 2,                           // pixels load when first drawn
        FlagNotLoaded = 4,                              // pixels must be loaded again
        FlagRenderTarget = 8,                           // drawn into
    };

    CSurface(uint32_t _width, uint32_t _height, int32_t _format, uint32_t _flags);
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t _flags) { m_Flags = _flags; }
    int32_t GetUseCount() const { return m_UseCount; }
    bool IsValid() const { return m_DeviceTexture != nullptr; }
    uint32_t HasMipmaps() const { return m_MipmapLevels; }
    void AddUse() { ++m_UseCount; }
    void ReleaseUse() { --m_UseCount; }

    // The device texture, loaded first when the surface loads on demand; null when there is none.
    DXTexture* GetDeviceTexture();
    void ReleaseDeviceTexture();
    void ReleaseAll();
    // The device texture went with the device: the pixels load again on the next use.
    void MarkLost();

    // The memory copy: width × height pixels 0xAARRGGBB, rows top to bottom; null when absent.
    uint32_t* GetBuffer() const { return m_Buffer.get(); }
    void CreateBuffer();
    void DropBuffer() { m_Buffer.reset(); }
    // Uploads the memory copy, with mip levels, into the device texture.
    void CommitBits();
    // Reads the device texture back into the memory copy.
    void LoadBuffer();

    // Whether texture pieces may still count uses: false once the application is gone.
    static bool AreSurfacesAlive();

private:
    friend class CRenderer;                             // creates device textures and copies

    void BuildMipLevels(uint32_t _levels, uint32_t*& _scratch, uint32_t& _pitch);

    DXTexture* m_DeviceTexture = nullptr;               // owned reference; null when absent or lost
    std::unique_ptr<uint32_t[]> m_Buffer;               // the memory copy
    int32_t m_Format;
    uint32_t m_Width;
    uint32_t m_Height;
    std::atomic<int32_t> m_UseCount{0};                 // texture pieces that hold the surface; the main and
                                                        // the loading thread both take and drop uses
    uint32_t m_MipmapLevels = 0;                        // set when the device texture is made
    uint32_t m_Flags;
    misc::CLifeToken m_Life;                            // script records watch it: the manager's pool
                                                        // frees unused surfaces under them

    friend std::weak_ptr<const void> TetherLiveness(const CSurface* _surface) { return _surface->m_Life.Watch(); }
};

}  // namespace oxel::graphics
