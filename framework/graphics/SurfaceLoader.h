// What the renderer and the surfaces ask of whoever owns the surfaces (the resource manager).
#pragma once

namespace oxel::graphics {

class CSurface;

class CSurfaceLoader
{
public:
    virtual ~CSurfaceLoader() = default;

    // Loads the pixels of an on-demand surface and creates its device texture.
    virtual void LoadSurfaceData(CSurface* _surface) = 0;
    // Before a full device release: every surface gives up its device texture.
    virtual void InvalidateSurfaces() = 0;
    // Before a device reset: the render-target surfaces give up their device textures.
    virtual void ReleaseRenderTargets() = 0;
    // After a device reset: the render-target surfaces get device textures again.
    virtual void RestoreRenderTargets() = 0;
    // After a full device set-up: every lost surface is made again.
    virtual void RestoreLostSurfaces() = 0;
};

}  // namespace oxel::graphics
