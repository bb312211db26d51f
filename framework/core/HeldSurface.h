// A surface of the resource manager's pool that one owner keeps for itself: a pass's render
// targets, a background's copy, a movie's picture.
#pragma once

#include "framework/misc/LifeToken.h"

namespace oxel::graphics {
class CSurface;
}

namespace oxel::core {

class CResourceManager;

// Holds one use of its record, so that no collection takes it while the owner draws it. The
// release (or the holder's end) is the only way such a record leaves the pool: at once, device
// texture and all, when no one else holds it. Left to a collection the program may never run,
// the record would get a texture again at every device reset. A holder that outlives the
// manager lets go of nothing: the pool took the record with it. Move-only; main thread.
class CHeldSurface
{
public:
    CHeldSurface() = default;
    CHeldSurface(CHeldSurface&& _other) noexcept;
    CHeldSurface& operator=(CHeldSurface&& _other) noexcept;
    CHeldSurface(const CHeldSurface&) = delete;
    CHeldSurface& operator=(const CHeldSurface&) = delete;
    ~CHeldSurface();

    // Null while nothing is held.
    graphics::CSurface* Get() const { return m_Surface; }
    // Gives the use back; the holder is empty afterwards.
    void Release();

private:
    friend class CResourceManager;
    CHeldSurface(CResourceManager* _manager, graphics::CSurface* _surface);

    misc::CWatchedLink<CResourceManager> m_Manager;
    graphics::CSurface* m_Surface = nullptr;
};

}  // namespace oxel::core
