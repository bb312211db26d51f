// The resource manager's surfaces: the on-demand list, loading at once or on demand, group
// loads and unloads, restoring after a device loss, and collection.
#include "framework/core/ResourceManager.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/misc/Assert.h"
#include "framework/misc/imagelib/ImageDecoder.h"
#include "platform/win32/File.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace oxel::core {

using graphics::CSurface;
using misc::imagelib::CImageData;

namespace {

// Larger than any texture a device makes: a list naming more is damaged, and its surface's
// memory copy would not fit in memory.
constexpr uint32_t MaxListedSize = 16384;

// The decimal number at the start of a line, 0 when there is none; never negative.
uint32_t LineNumber(const std::u16string& _line)
{
    // Leading blanks are skipped, then digits are read until the first other character, so "512
    // px" gives 512 and "-5" gives 0.
    size_t at = 0;
    while (at < _line.size() && (_line[at] == u' ' || _line[at] == u'\t'))
        ++at;
    // The sum is built in 64 bits and clamped after each digit, so a long run of digits cannot
    // wrap round to a small, plausible size. "99999999999" stops at 2147483647, which the caller
    // then rejects as above MaxListedSize.
    uint64_t value = 0;
    for (; at < _line.size() && _line[at] >= u'0' && _line[at] <= u'9'; ++at)
        value = std::min<uint64_t>(value * 10 + (_line[at] - u'0'), INT32_MAX);
    return static_cast<uint32_t>(value);
}

}  // namespace

// Registers each surface the list names without opening its image. The file is UTF-16, low byte
// first, with three lines to a record: path, width, height. A list that is missing or cannot be
// mapped is not an error, and no surfaces are registered.
void CResourceManager::ReadSurfaceList()
{
    HANDLE file = CreateFileW(L"surfaces.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const DWORD file_size = GetFileSize(file, nullptr);
    // Windows refuses to map an empty file, so an empty list takes the same early return as a
    // failed mapping.
    HANDLE mapping = file_size != INVALID_FILE_SIZE ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                                                    : nullptr;
    const uint8_t* bytes =
        mapping != nullptr ? static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (bytes == nullptr)
    {
        if (mapping != nullptr)
            CloseHandle(mapping);
        CloseHandle(file);
        return;
    }

    // The surface is named by the current folder plus the listed path, so a later load finds it
    // only when it asks for that full path.
    const std::wstring prefix = platform::GetCurrentFolder() + L"\\";
    // Counted in whole 16-bit units: the last byte of an odd-sized file is never read.
    const size_t units = file_size / 2;
    auto unit = [&](size_t _index) { return char16_t(bytes[2 * _index] | (bytes[2 * _index + 1] << 8)); };
    // A line up to the next line feed (or the end); the position stops on that line feed.
    auto read_line = [&](size_t& _pos) {
        std::u16string line;
        while (_pos < units && unit(_pos) != u'\n')
            line.push_back(unit(_pos++));
        return line;
    };

    size_t pos = 0;
    // Held for the whole list, so other threads see none of it or all of it. AllocateSurface takes
    // the same lock again, which works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    while (pos < units)
    {
        // For "a.png", "64", "32", each ended by a line feed, the path stops at unit 5, the width
        // starts at 6 and stops at 8, the height starts at 9 and stops at 11, and the next record
        // starts at 12.
        const std::u16string path = read_line(pos);
        if (pos >= units)
            break;                              // a path without its sizes is no record
        ++pos;
        const uint32_t width = LineNumber(read_line(pos));
        if (pos < units)
            ++pos;
        const uint32_t height = LineNumber(read_line(pos));
        // A record with an oversized number is dropped only after its three lines have been
        // consumed, so the records after it still line up.
        if (width <= MaxListedSize && height <= MaxListedSize)
        {
            CSurface* surface = AllocateSurface(width, height, graphics::PF_A8R8G8B8,
                                                CSurface::FlagLoadOnDemand | CSurface::FlagNotLoaded);
            // A path listed twice keeps its first surface; the second waits, unnamed, for collection.
            m_Surfaces.emplace(misc::CStringPoolRef(prefix + platform::FromUtf16(path)), surface);
        }
        if (pos < units)
            ++pos;
    }
    // The loop ends only once pos has reached units, so this differs from the file size only when
    // that size is odd.
    const size_t size = pos * 2;
    OXEL_ASSERT(size == file_size);

    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
    CloseHandle(file);
}

// The address goes into m_Surfaces and to callers, so the pool must not move its elements when it
// grows. No use is added here: a caller that needs the surface kept adds one before it lets go of
// m_Lock.
CSurface* CResourceManager::AllocateSurface(uint32_t _width, uint32_t _height, int32_t _format, uint32_t _flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return &m_SurfacePool->emplace_back(_width, _height, _format, _flags);
}

// Destroys the surfaces nobody uses. Any name still pointing at one must be gone from m_Surfaces
// first, as CollectUnusedResources sees to, or the map would keep a dangling pointer. The renderer
// lock is taken before m_Lock, the order used throughout these methods; reversing it in one place
// could deadlock.
void CResourceManager::CompactSurfacePool()
{
    graphics::CRendererLock renderer_lock(GetRenderer());
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_SurfacePool->remove_if([](const CSurface& _surface) { return _surface.GetUseCount() == 0; });
}

CResourceManager::PoolFigures CResourceManager::GetPoolFigures() const
{
    PoolFigures figures;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (const CSurface& surface : *m_SurfacePool)
    {
        ++figures.Records;
        if ((surface.GetFlags() & CSurface::FlagRenderTarget) == 0 || !surface.IsValid())
            continue;
        ++figures.RenderTargets;
        // Four bytes a pixel, widened before multiplying so that it cannot overflow 32 bits: a
        // 1920 by 1080 target adds 8294400. A target without a valid device texture counts as a
        // record only.
        figures.RenderTargetBytes += uint64_t(surface.GetWidth()) * surface.GetHeight() * 4;
    }
    return figures;
}

// Gives back the use that LoadSurfaceHeld added, so the returned pointer keeps nothing alive. A
// caller that stores it must add its own use before the next collection, or call LoadSurfaceHeld
// instead.
CSurface* CResourceManager::LoadSurface(const std::wstring& _path, bool _mipmaps, bool _on_demand)
{
    CSurface* surface = LoadSurfaceHeld(_path, _mipmaps, _on_demand);
    if (surface != nullptr)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        surface->ReleaseUse();
    }
    return surface;
}

// Returns the surface with one use added for the caller, or null on failure. The name is looked up
// under the lock, the file is read without it, and the name is then tried again under the lock,
// since another thread may have loaded the same file in between.
CSurface* CResourceManager::LoadSurfaceHeld(const std::wstring& _path, bool _mipmaps, bool _on_demand)
{
    // Without a device no texture can be made now: the surface is known by its size and loads
    // when a device first draws it.
    if (GetRenderer() == nullptr)
        _on_demand = true;
    const misc::CStringPoolRef key(_path);
    CSurface* existing = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        const auto found = m_Surfaces.find(key);
        if (found != m_Surfaces.end())
        {
            existing = found->second;
            // Added while the lock is still held, so a collection cannot destroy the surface
            // between finding it and using it below.
            existing->AddUse();
        }
    }
    if (existing != nullptr)
    {
        // These mismatches are only logged: the surface found is returned as it was first made,
        // without mipmaps being added.
        if (_mipmaps && existing->HasMipmaps() == 0)
            GetLog().LogFormat(CLogClient::Warning,
                               L"Surface '%s' was load without mipmaps first, asked to load with them next", _path.c_str());
        else if (_on_demand && (existing->GetFlags() & CSurface::FlagLoadOnDemand) == 0)
            GetLog().LogFormat(CLogClient::Warning,
                               L"Surface '%s' was load without 'load_on_demand' first, asked to load with it next",
                               _path.c_str());
        if ((existing->GetFlags() & CSurface::FlagLoadOnDemand) != 0 && !_on_demand)
        {
            // Asked for at once: it loads now and stays loaded from now on.
            existing->GetDeviceTexture();
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            // With both flags cleared, the group and global unloads pass this surface by, and
            // RestoreLostSurfaces includes it after a device loss.
            existing->SetFlags(existing->GetFlags() & ~uint32_t(CSurface::FlagLoadOnDemand | CSurface::FlagNotLoaded));
        }
        return existing;
    }

    uint32_t flags = _mipmaps ? uint32_t(CSurface::FlagMipmaps) : 0u;
    if (_on_demand)
        flags |= CSurface::FlagLoadOnDemand | CSurface::FlagNotLoaded;
    // Only the file access goes through the image cache. The surface is named by the path as
    // given, and ReloadSurface later makes the same translation from that name.
    const std::wstring file = m_ImageCache.GetPath(_path);
    CSurface* surface = nullptr;
    bool loaded = false;
    if (!_on_demand)
    {
        // Decoded before any lock is taken: a large image must not stall the drawing thread.
        CImageData image;
        if (!misc::imagelib::DecodeImageFile(file, image))
            return nullptr;
        {
            // Allocating and adding the use happen under one hold of the lock; a collection
            // running between them would find a surface with no use and destroy it.
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            surface = AllocateSurface(image.Width, image.Height, graphics::PF_A8R8G8B8, flags);
            surface->AddUse();
        }
        graphics::CRenderer* renderer = GetRenderer();
        if (renderer != nullptr && renderer->CreateSurface(surface, true) && surface->IsValid())
            loaded = CopyImageToSurface(image, surface);
    }
    else
    {
        uint32_t width = 0;
        uint32_t height = 0;
        // Only the size is read here. The pixels come when LoadSurfaceData finds the path by the
        // surface's entry in m_Surfaces, so an image without a usable size is refused now.
        if (!misc::imagelib::ReadImageSize(file, width, height) || width == 0 || height == 0)
            return nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            surface = AllocateSurface(width, height, graphics::PF_A8R8G8B8, flags);
            surface->AddUse();
        }
        GetLog().LogFormat(CLogClient::Trace, L"Load surface '%s' on demand, size %ix%i.", _path.c_str(), int(width),
                           int(height));
        loaded = true;
    }

    if (!loaded)
    {
        GetLog().LogFormat(CLogClient::Error, L"Cannot load surface '%s'", _path.c_str());
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // The failed surface never got a name. Without this use it stays in the pool only until
        // the next CompactSurfacePool.
        surface->ReleaseUse();
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // emplace leaves an existing entry alone, and its second value tells whether ours went in.
    // Either way the caller ends up with exactly one use on the surface returned.
    const auto slot = m_Surfaces.emplace(key, surface);
    if (!slot.second)
    {
        // Another thread named the file meanwhile: keep its surface, leave ours to collection.
        surface->ReleaseUse();
        surface = slot.first->second;
        surface->AddUse();
    }
    return surface;
}

// Copies through the surface's memory buffer and commits that to the device texture, which must
// already exist.
bool CResourceManager::CopyImageToSurface(const CImageData& _image, CSurface* _surface)
{
    if (_surface == nullptr || !_surface->IsValid())
        return false;
    // A buffer made only for this copy is dropped again afterwards. One that was there before is
    // kept, since RecreateDeviceTexture refills the texture from it.
    const bool own_buffer = _surface->GetBuffer() == nullptr;
    if (own_buffer)
        _surface->CreateBuffer();
    // An image of 300x200 going into a surface of 256x256 copies 200 rows of 256 pixels. Source
    // rows are stepped by 300 and target rows by 256, so each side must use its own width.
    const uint32_t width = std::min(_image.Width, _surface->GetWidth());
    const uint32_t height = std::min(_image.Height, _surface->GetHeight());
    // A file that changed after its size was listed is copied only where the two overlap.
    if (_image.Width != _surface->GetWidth() || _image.Height != _surface->GetHeight())
        GetLog().LogFormat(CLogClient::Warning, L"Image of %ix%i copied into a surface of %ix%i", int(_image.Width),
                           int(_image.Height), int(_surface->GetWidth()), int(_surface->GetHeight()));
    uint32_t* target = _surface->GetBuffer();
    if (_image.Pixels != nullptr && target != nullptr)
    {
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(target + size_t(y) * _surface->GetWidth(), _image.Pixels.get() + size_t(y) * _image.Width,
                        size_t(width) * 4);
    }
    // The commit has to come before the buffer is dropped, because the buffer holds the pixels
    // being sent.
    _surface->CommitBits();
    if (own_buffer)
        _surface->DropBuffer();
    return true;
}

// Makes the device texture when it is missing and refills it from the memory buffer, if there is
// one. A surface without a buffer gets its texture but not its picture; the callers that need it
// read the file afterwards.
void CResourceManager::RecreateDeviceTexture(CSurface* _surface)
{
    if (!_surface->IsValid())
    {
        graphics::CRenderer* renderer = GetRenderer();
        if (renderer != nullptr)
            renderer->CreateSurface(_surface, false);
    }
    // Without a device texture a commit would ask for one again, and again.
    if (_surface->IsValid() && _surface->GetBuffer() != nullptr)
        _surface->CommitBits();
}

// The image is decoded before the surface is touched, so a file that is missing or damaged leaves
// the surface as it was.
bool CResourceManager::ReloadSurface(const std::wstring& _path, CSurface* _surface)
{
    CImageData image;
    return misc::imagelib::DecodeImageFile(m_ImageCache.GetPath(_path), image) && CopyImageToSurface(image, _surface);
}

// Brings back one surface: first its device texture, then its pixels, from the memory buffer when
// it has one and otherwise from the file it is named by.
void CResourceManager::LoadSurfaceData(CSurface* _surface)
{
    if (_surface == nullptr)
        return;
    RecreateDeviceTexture(_surface);
    // RecreateDeviceTexture has already dealt with the buffer, and reading the file would
    // overwrite what it holds.
    if (_surface->GetBuffer() != nullptr)
        return;
    std::wstring path;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // The map is keyed by path, so finding a surface's name means walking all of it. The path
        // is copied out so that decoding runs without the lock.
        for (const auto& [name, surface] : m_Surfaces)
        {
            if (surface == _surface)
            {
                path = name.GetString();
                break;
            }
        }
    }
    // A surface without a name, such as the second one of a path listed twice, has no file to
    // read.
    if (path.empty())
        return;
    ReloadSurface(path, _surface);
    GetLog().LogFormat(CLogClient::Trace, L"Restoring surface \"%s\"", path.c_str());
}

// Gathers the surfaces behind each "image" entry below the group, through every frame and every
// piece of a frame. A surface shared by several frames appears once for each, and no uses are
// added to the surfaces returned.
std::vector<CSurface*> CResourceManager::SurfacesOfGroup(const CSettingsGroup& _group)
{
    std::vector<CSurface*> surfaces;
    _group.VisitBelow([&](const CSettingsGroup& _child) {
        if (_child.GetName() != L"image")
            return true;
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        const graphics::CAnimatedTexture* texture = GetTexture(_child.GetValue(L"id"));
        // An id with no texture behind it is skipped, and the rest of the group is still gathered.
        if (texture == nullptr)
            return true;
        for (const graphics::CAnimatedTexture::Frame& frame : texture->m_Frames)
            for (uint32_t p = 0; p < frame.Texture.GetPieceCount(); ++p)
                if (CSurface* surface = frame.Texture.GetSurface(p))
                    surfaces.push_back(surface);
        return true;
    });
    return surfaces;
}

// Sets FlagLoadOnDemand but not FlagNotLoaded: images already loaded stay loaded and are still
// restored after a device loss, but from now on the unloads may drop them.
void CResourceManager::MarkImagesOnDemand(const CSettingsGroup& _group)
{
    const std::vector<CSurface*> surfaces = SurfacesOfGroup(_group);
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (CSurface* surface : surfaces)
        surface->SetFlags(surface->GetFlags() | CSurface::FlagLoadOnDemand);
}

void CResourceManager::LoadImagesOfGroup(const CSettingsGroup& _group)
{
    // GetDeviceTexture is called for its loading, not its result. SurfacesOfGroup has released
    // m_Lock by now, so files are not read under it.
    for (CSurface* surface : SurfacesOfGroup(_group))
        surface->GetDeviceTexture();
}

void CResourceManager::UnloadImagesOfGroup(const CSettingsGroup& _group)
{
    // Gathered before the renderer lock is taken. SurfacesOfGroup lets go of m_Lock before it
    // returns, so the order of renderer lock first, then m_Lock, still holds.
    const std::vector<CSurface*> surfaces = SurfacesOfGroup(_group);
    // Device textures go away only while no other thread is making one.
    graphics::CRendererLock renderer_lock(GetRenderer());
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // An image asked for at once has lost this flag and stays loaded, even when its group is
    // unloaded.
    for (CSurface* surface : surfaces)
        if ((surface->GetFlags() & CSurface::FlagLoadOnDemand) != 0)
            surface->MarkLost();
}

void CResourceManager::LoadOnDemandSurfaces(const std::wstring& _group_id)
{
    if (g_Application == nullptr)
        return;
    const CSettingsGroup& resources = g_Application->GetSettings().GetChild(L"Resources");
    // A group id that the settings do not hold does nothing.
    if (const CSettingsGroup* group = resources.GetChildByAttributeRef(L"group", L"id", _group_id, true))
        LoadImagesOfGroup(*group);
}

void CResourceManager::UnloadOnDemandSurfaces(const std::wstring& _group_id)
{
    if (g_Application == nullptr)
        return;
    const CSettingsGroup& resources = g_Application->GetSettings().GetChild(L"Resources");
    if (const CSettingsGroup* group = resources.GetChildByAttributeRef(L"group", L"id", _group_id, true))
        UnloadImagesOfGroup(*group);
}

// Walks the pool rather than m_Surfaces, so on-demand surfaces without a name are unloaded too.
void CResourceManager::UnloadAllOnDemandSurfaces()
{
    graphics::CRendererLock renderer_lock(GetRenderer());
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (CSurface& surface : *m_SurfacePool)
        if ((surface.GetFlags() & CSurface::FlagLoadOnDemand) != 0)
            surface.MarkLost();
}

// Releases every surface's device texture, render targets included. RestoreLostSurfaces is the
// counterpart that makes them again.
void CResourceManager::InvalidateSurfaces()
{
    graphics::CRendererLock renderer_lock(GetRenderer());
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (CSurface& surface : *m_SurfacePool)
        surface.ReleaseDeviceTexture();
}

void CResourceManager::ReleaseRenderTargets()
{
    graphics::CRendererLock renderer_lock(GetRenderer());
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (CSurface& surface : *m_SurfacePool)
        if ((surface.GetFlags() & CSurface::FlagRenderTarget) != 0)
            surface.ReleaseDeviceTexture();
}

// Makes again what ReleaseRenderTargets let go. A target without a memory buffer comes back
// without its former picture and has to be drawn again. No files are read, so both locks can be
// held throughout.
void CResourceManager::RestoreRenderTargets()
{
    graphics::CRendererLock renderer_lock(GetRenderer());
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (CSurface& surface : *m_SurfacePool)
        if ((surface.GetFlags() & CSurface::FlagRenderTarget) != 0)
            RecreateDeviceTexture(&surface);
}

// Works in two passes: the first makes the device textures and refills those with a memory buffer,
// the second reads files for named surfaces without one. The order matters, because
// CopyImageToSurface refuses a surface that has no valid texture.
void CResourceManager::RestoreLostSurfaces()
{
    std::vector<CSurface*> loaded;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // On-demand surfaces not loaded at the time are left out here and below, so a restore does
        // not load the whole list at once.
        for (CSurface& surface : *m_SurfacePool)
            if ((surface.GetFlags() & CSurface::FlagNotLoaded) == 0)
                loaded.push_back(&surface);
    }
    // Every surface is tried, whatever happened to the ones before it.
    for (CSurface* surface : loaded)
        RecreateDeviceTexture(surface);

    // Paths are copied out under the lock so that the slow decoding afterwards runs without it.
    std::vector<std::pair<std::wstring, CSurface*>> named;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        for (const auto& [path, surface] : m_Surfaces)
            if (surface->GetBuffer() == nullptr && (surface->GetFlags() & CSurface::FlagNotLoaded) == 0)
                named.emplace_back(path.GetString(), surface);
    }
    for (const auto& [path, surface] : named)
        ReloadSurface(path, surface);
}

void CResourceManager::CollectUnusedResources()
{
    std::vector<std::wstring> collected;
    {
        // Both locks stay held from the first name removed to the end of the compaction.
        // CompactSurfacePool takes them again, so both have to allow nesting.
        graphics::CRendererLock renderer_lock(GetRenderer());
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        for (auto entry = m_Surfaces.begin(); entry != m_Surfaces.end();)
        {
            if (entry->second->GetUseCount() == 0)
            {
                collected.push_back(entry->first.GetString());
                // erase returns the entry after the removed one, so only the other branch steps
                // forward.
                entry = m_Surfaces.erase(entry);
            }
            else
            {
                ++entry;
            }
        }
        // Comes after the names are erased and under the same hold of the lock, so no load can
        // find a path whose surface has been destroyed.
        CompactSurfacePool();
    }
    // Logged from the copied paths once both locks are released, so writing the log does not hold
    // up drawing or loading.
    for (const std::wstring& path : collected)
        GetLog().LogFormat(CLogClient::Trace, L"Collecting unused surface \"%s\"", path.c_str());
}

}  // namespace oxel::core
