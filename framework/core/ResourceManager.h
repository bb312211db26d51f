// The resource manager: every image and surface of the program, known by id or by file path;
// the descriptions that make them, surface loading (at once or on demand), restoring after a
// device loss, and collection of unused surfaces.
#pragma once

#include "framework/core/HeldSurface.h"
#include "framework/core/ImageCache.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/SurfaceLoader.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/StringPoolRef.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::graphics {
class CRenderer;
class CSurface;
}
namespace oxel::misc::imagelib {
struct CImageData;
}

namespace oxel::core {

class CSettingsGroup;

// Threads: the loading thread adds descriptions while the main thread draws and loads surfaces
// on demand. The maps and the pool are guarded by one lock, taken only for short stretches:
// images are decoded outside it, and it is never held while the renderer's lock is waited for
// (the renderer's lock may be taken first, never after it).
class CResourceManager : public graphics::CSurfaceLoader
{
public:
    // Opens the pack file "out_img_files\images.pak" and reads "surfaces.dat" of the current folder.
    CResourceManager();
    ~CResourceManager() override;
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // Descriptions: "image", "font" and "sound" elements.
    void AddResource(const CSettingsGroup& _node);
    // Every description below the root, children before their parents.
    void LoadResources(const CSettingsGroup& _root);
    uint32_t GetLoadedResourceCount() const { return m_LoadedCount; }
    void ResetLoadedResourceCount() { m_LoadedCount = 0; }

    // Lookups; ids and paths compare case-sensitively. A texture stays where it is while it
    // has a name or a user that holds it (graphics::HoldResource).
    graphics::CAnimatedTexture* GetTexture(const std::wstring& _id);
    // By full path: the current folder, a backslash and the relative path.
    graphics::CSurface* GetSurface(const std::wstring& _path);
    // The path of a named surface, or an empty text; never loads a surface.
    std::wstring GetSurfacePath(const graphics::CSurface* _surface);
    std::wstring GetTextureId(const graphics::CAnimatedTexture* _texture);
    // A font stays where it is while it has a name or a user that holds it.
    graphics::CFont* GetFont(const std::wstring& _id);

    // Removal of names. A font or texture that a widget, cursor or image still holds goes when
    // the last of them lets go; surfaces stay in the pool while a texture uses them and until
    // collected.
    void RemoveTexture(const std::wstring& _id);
    void RemoveTexture(const graphics::CAnimatedTexture* _texture);
    void RemoveFont(const std::wstring& _id);
    void RemoveFont(const graphics::CFont* _font);
    void RemoveSurface(const std::wstring& _path);
    void RemoveSurface(const graphics::CSurface* _surface);

    // Surfaces without a file; null when the renderer cannot make them (the record then
    // waits in the pool for the next collection).
    graphics::CSurface* CreateSurface(uint32_t _width, uint32_t _height);
    // Render targets an owner keeps for itself (a pass's surfaces, a background's copy), made with
    // the holder's use; the holder is empty, and nothing is left in the pool, when the renderer
    // cannot make them.
    CHeldSurface CreateHeldSurface(uint32_t _width, uint32_t _height);
    // The same for an image surface (a movie's picture).
    CHeldSurface CreateHeldImageSurface(uint32_t _width, uint32_t _height, bool _mipmaps);
    graphics::CSurface* CreateImageSurface(uint32_t _width, uint32_t _height, bool _mipmaps);
    graphics::CSurface* CreateSurfaceCopy(graphics::CSurface* _source);
    graphics::CSurface* CreateSurfaceCopy(graphics::CSurface* _source, int32_t _width, int32_t _height);
    // The destination becomes a copy of the source drawn from fresh copies of its surfaces; a
    // surface that cannot be copied stays shared with the source.
    bool CreateTextureCopy(graphics::CAnimatedTexture* _destination, const graphics::CAnimatedTexture* _source);

    // Surface loading. The named surface of a file, loaded or listed for loading on demand.
    graphics::CSurface* LoadSurface(const std::wstring& _path, bool _mipmaps, bool _on_demand);
    // Walks over the images described below a group.
    void MarkImagesOnDemand(const CSettingsGroup& _group);
    void LoadImagesOfGroup(const CSettingsGroup& _group);
    void UnloadImagesOfGroup(const CSettingsGroup& _group);
    // The walks above for the "group" of that id in the settings' "Resources".
    void LoadOnDemandSurfaces(const std::wstring& _group_id);
    void UnloadOnDemandSurfaces(const std::wstring& _group_id);
    void UnloadAllOnDemandSurfaces();
    bool CopyImageToSurface(const misc::imagelib::CImageData& _image, graphics::CSurface* _surface);
    void CollectUnusedResources();
    graphics::CSurface* AllocateSurface(uint32_t _width, uint32_t _height, int32_t _format, uint32_t _flags);
    void CompactSurfacePool();

    // What the pool holds: its records, and the render targets among them with a device
    // texture and the bytes of those textures.
    struct PoolFigures
    {
        uint32_t Records = 0;
        uint32_t RenderTargets = 0;
        uint64_t RenderTargetBytes = 0;
    };
    PoolFigures GetPoolFigures() const;

    // Expires when the manager goes, and the pool with it: holders then have nothing to give back.
    std::weak_ptr<const void> WatchLife() const { return m_Life.Watch(); }

    // What the renderer asks of the surfaces' owner.
    void LoadSurfaceData(graphics::CSurface* _surface) override;
    void InvalidateSurfaces() override;
    void ReleaseRenderTargets() override;
    void RestoreRenderTargets() override;
    void RestoreLostSurfaces() override;

private:
    friend class CHeldSurface;
    using SurfaceMap = std::map<misc::CStringPoolRef, graphics::CSurface*>;

    void ReadSurfaceList();
    bool LoadImageDescription(const CSettingsGroup& _node, graphics::CAnimatedTexture& _texture);
    bool LoadFontDescription(const CSettingsGroup& _node, graphics::CFont& _font);
    void LoadSoundDescription(const CSettingsGroup& _node);
    // A held record with these flags made by the renderer; an empty holder, and no record,
    // when the renderer refuses it (an owner retries at its next use: a record left per try
    // would pile up while the device is away).
    CHeldSurface CreateHeld(uint32_t _width, uint32_t _height, uint32_t _flags);
    // Gives back a holder's use; when no one else holds the record, it goes at once with its
    // device texture. Held records are never named (names go only to the records made for
    // files). False, and nothing changes, for a record not in the pool or that no one holds.
    bool ReleaseHeldSurface(graphics::CSurface* _surface);
    static void BuildAnimation(graphics::CAnimatedTexture& _animation, const graphics::CTexture& _source,
                               const CSettingsGroup& _node);
    // The surface with one use held for the caller, so that no collection takes it before
    // the caller's texture counts its own; the caller gives the use back under the lock.
    graphics::CSurface* LoadSurfaceHeld(const std::wstring& _path, bool _mipmaps, bool _on_demand);
    // Creates the device texture when missing and commits the memory copy when there is one.
    void RecreateDeviceTexture(graphics::CSurface* _surface);
    // Decodes the file of a path into the surface; false when it does not decode or copy.
    bool ReloadSurface(const std::wstring& _path, graphics::CSurface* _surface);
    // Every surface of the images described below the group, in order.
    std::vector<graphics::CSurface*> SurfacesOfGroup(const CSettingsGroup& _group);
    static graphics::CRenderer* GetRenderer();

    mutable std::recursive_mutex m_Lock;        // guards the maps, the pool and the use counts
    SurfaceMap m_Surfaces;                      // full path → a record of the pool
    std::map<misc::CStringPoolRef, std::shared_ptr<graphics::CAnimatedTexture>> m_Textures;  // by id
    std::map<misc::CStringPoolRef, std::shared_ptr<graphics::CFont>> m_Fonts;                // by id
    // Every texture made here, named or not: those that users still hold when the manager goes
    // let go of the pool's surfaces.
    std::vector<std::weak_ptr<graphics::CAnimatedTexture>> m_MadeTextures;
    std::atomic<uint32_t> m_LoadedCount{0};     // descriptions handed in since the last reset
    CImageCache m_ImageCache;
    std::unique_ptr<std::list<graphics::CSurface>> m_SurfacePool;  // every surface; nodes never move
    misc::CLifeToken m_Life;                    // see WatchLife
};

}  // namespace oxel::core
