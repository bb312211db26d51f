// Surfaces: their device textures, memory copies and the transfer between the two.
#include "framework/graphics/Surface.h"

#include "framework/graphics/Renderer.h"
#include "framework/graphics/SurfaceLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace oxel::graphics {

namespace {

// Moves pixels between a surface's memory copy and its device texture. A surface that loads on
// demand gets its texture through the renderer's surface loader when something first asks for it,
// and MarkLost puts a surface back into that state. CommitBits uploads the memory copy together
// with the smaller levels that BuildMipLevels averages from it into one process-wide scratch area;
// LoadBuffer reads the texture back. Both take the renderer's lock and copy nothing until a memory
// copy exists.
constexpr uint32_t MipScratchPitchPixels = 512;         // 2048-byte rows
constexpr uint32_t MipScratchRows = 1024;
constexpr uint32_t MaxSurfaceLevels = 16;

// One scratch area for building mip levels, kept for the process; wider surfaces grow it
// rather than write past its rows.
std::mutex g_MipScratchLock;                            // guards g_MipScratch
std::vector<uint32_t> g_MipScratch;

// Averages four packed pixels one 8-bit channel at a time. A channel's sum is at most 1020, so
// after the division by four it fits its byte again and cannot spill into the next one: 255, 255,
// 0 and 1 give 511 >> 2 = 127.
uint32_t Average(uint32_t _a, uint32_t _b, uint32_t _c, uint32_t _d)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t sum = ((_a >> shift) & 0xFF) + ((_b >> shift) & 0xFF) + ((_c >> shift) & 0xFF) +
                             ((_d >> shift) & 0xFF);
        result |= (sum >> 2) << shift;
    }
    return result;
}

// Copies rows of pixels between memory of different row pitches (in bytes).
void CopyRows(uint8_t* _target, int32_t _target_pitch, const uint8_t* _source, int32_t _source_pitch,
              uint32_t _row_bytes, uint32_t _rows)
{
    if (_target_pitch == _source_pitch && _source_pitch == static_cast<int32_t>(_row_bytes))
    {
        std::memcpy(_target, _source, size_t(_row_bytes) * _rows);
        return;
    }
    for (uint32_t y = 0; y < _rows; ++y)
        std::memcpy(_target + ptrdiff_t(y) * _target_pitch, _source + ptrdiff_t(y) * _source_pitch, _row_bytes);
}

// Halves the size once per level and cuts the fraction off: 100 at level 3 is 12.5 and becomes 12.
uint32_t LevelSize(uint32_t _size, uint32_t _level)
{
    return static_cast<uint32_t>(_size / std::pow(2.0, static_cast<double>(_level)));
}

}  // namespace

CSurface::CSurface(uint32_t _width, uint32_t _height, int32_t _format, uint32_t _flags)
    : m_Format(_format), m_Width(_width), m_Height(_height), m_Flags(_flags)
{
}

CSurface::~CSurface()
{
    ReleaseDeviceTexture();
}

DXTexture* CSurface::GetDeviceTexture()
{
    // The test looks at the texture and not at FlagNotLoaded, so while the texture stays null a
    // later call asks the loader again.
    if ((m_Flags & FlagLoadOnDemand) != 0 && m_DeviceTexture == nullptr)
    {
        CRenderer* renderer = CRenderer::GetApplicationRenderer();
        if (renderer != nullptr && renderer->GetSurfaceLoader() != nullptr)
            renderer->GetSurfaceLoader()->LoadSurfaceData(this);
        m_Flags &= ~uint32_t(FlagNotLoaded);
    }
    return m_DeviceTexture;
}

void CSurface::ReleaseDeviceTexture()
{
    if (m_DeviceTexture == nullptr)
        return;
    if (g_DX != nullptr)
        g_DX->ReleaseTexture(m_DeviceTexture);
    m_DeviceTexture = nullptr;
}

void CSurface::ReleaseAll()
{
    ReleaseDeviceTexture();
    m_Buffer.reset();
}

void CSurface::MarkLost()
{
    ReleaseDeviceTexture();
    // Both flags are set because a surface made without FlagLoadOnDemand would otherwise keep a
    // null texture: GetDeviceTexture calls the loader just for surfaces that have it.
    m_Flags |= FlagNotLoaded | FlagLoadOnDemand;
}

void CSurface::CreateBuffer()
{
    m_Buffer.reset();
    if (m_DeviceTexture == nullptr && (m_Flags & FlagLoadOnDemand) != 0)
        GetDeviceTexture();
    // The trailing parentheses zero the pixels, which LoadBuffer relies on for the formats it does
    // not read. size_t keeps the product from wrapping at 32 bits.
    m_Buffer.reset(new uint32_t[size_t(m_Width) * m_Height]());
}

// Fills the scratch with levels 1 to _levels - 1, stacked one below the other; level 0 is the
// memory copy itself. The caller must hold g_MipScratchLock for as long as it uses _scratch,
// because another call may resize the vector and move it.
void CSurface::BuildMipLevels(uint32_t _levels, uint32_t*& _scratch, uint32_t& _pitch)
{
    _pitch = std::max(MipScratchPitchPixels, m_Width / 2);
    const size_t rows = std::max<size_t>(MipScratchRows, m_Height);
    if (g_MipScratch.size() < _pitch * rows)
        g_MipScratch.resize(_pitch * rows);
    _scratch = g_MipScratch.data();

    const uint32_t* source = m_Buffer.get();
    uint32_t source_pitch = m_Width;
    uint32_t row = 0;
    for (uint32_t level = 1; level < _levels; ++level)
    {
        const uint32_t size = LevelSize(m_Height, level);
        uint32_t* target = _scratch + size_t(row) * _pitch;
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
            {
                const uint32_t* above = source + size_t(2 * y) * source_pitch + 2 * x;
                target[size_t(y) * _pitch + x] =
                    Average(above[0], above[1], above[source_pitch], above[source_pitch + 1]);
            }
        // The next level is averaged from this one. With a height of 256 the levels start at rows
        // 0, 128 and 192, and CommitBits repeats the same sums to find them.
        source = target;
        source_pitch = _pitch;
        row += size;
    }
}

void CSurface::CommitBits()
{
    CRendererLock lock(CRenderer::GetApplicationRenderer());
    if ((m_Flags & FlagLoadOnDemand) != 0 && m_DeviceTexture == nullptr)
        GetDeviceTexture();
    if (m_DeviceTexture == nullptr || m_Buffer == nullptr || g_DX == nullptr)
        return;

    std::unique_lock<std::mutex> scratch_lock(g_MipScratchLock, std::defer_lock);
    uint32_t* scratch = nullptr;
    uint32_t scratch_pitch = 0;
    if (m_MipmapLevels != 0)
    {
        // Held until the method returns, since the levels are copied out of the scratch further
        // down. It is taken after the renderer's lock; taking the two in the other order elsewhere
        // could deadlock.
        scratch_lock.lock();
        BuildMipLevels(m_MipmapLevels, scratch, scratch_pitch);
    }

    void* bits = nullptr;
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    g_DX->LockTexture(m_DeviceTexture, &bits, &width, &height, &pitch);
    if (bits != nullptr)
        CopyRows(static_cast<uint8_t*>(bits), pitch, reinterpret_cast<const uint8_t*>(m_Buffer.get()),
                 static_cast<int32_t>(m_Width * 4), std::min(m_Width, width) * 4, std::min(m_Height, height));
    g_DX->UnlockTexture(m_DeviceTexture);

    if (m_MipmapLevels == 0)
        return;
    DXSurface* levels[MaxSurfaceLevels] = {};
    uint32_t count = 0;
    g_DX->GetSurfaceLevels(m_DeviceTexture, levels, &count);
    count = std::min(count, MaxSurfaceLevels);
    uint32_t row = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t level = i + 1;
        const uint32_t size = LevelSize(m_Height, level);
        // Only the levels built above have pixels to give.
        if (level < m_MipmapLevels)
        {
            void* level_bits = nullptr;
            uint32_t level_width = 0, level_height = 0;
            int32_t level_pitch = 0;
            g_DX->LockSurface(levels[i], &level_bits, &level_width, &level_height, &level_pitch);
            if (level_bits != nullptr)
                CopyRows(static_cast<uint8_t*>(level_bits), level_pitch,
                         reinterpret_cast<const uint8_t*>(scratch + size_t(row) * scratch_pitch),
                         static_cast<int32_t>(scratch_pitch * 4), std::min(size, level_width) * 4,
                         std::min(size, level_height));
            g_DX->UnlockSurface(levels[i]);
        }
        row += size;
    }
    for (uint32_t i = count; i > 0; --i)
        g_DX->ReleaseSurface(levels[i - 1]);
}

// Reads back the top level only, into a memory copy that must exist already. Where texture and
// surface differ in size just the common part is copied, and the remaining pixels keep what they
// held.
void CSurface::LoadBuffer()
{
    CRendererLock lock(CRenderer::GetApplicationRenderer());
    if ((m_Flags & FlagLoadOnDemand) != 0 && m_DeviceTexture == nullptr)
        GetDeviceTexture();
    if (m_DeviceTexture == nullptr || m_Buffer == nullptr || g_DX == nullptr)
        return;

    void* bits = nullptr;
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    g_DX->LockTexture(m_DeviceTexture, &bits, &width, &height, &pitch);
    // Every surface of the program is 32-bit; the 16-bit formats have no reader and keep zeros.
    if (bits != nullptr && (m_Format == PF_A8R8G8B8 || m_Format == PF_X8R8G8B8))
        CopyRows(reinterpret_cast<uint8_t*>(m_Buffer.get()), static_cast<int32_t>(m_Width * 4),
                 static_cast<const uint8_t*>(bits), pitch, std::min(m_Width, width) * 4,
                 std::min(m_Height, height));
    g_DX->UnlockTexture(m_DeviceTexture);
}

}  // namespace oxel::graphics
