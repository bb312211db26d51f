// A drawing device that hands every call to the process's device and counts the draw calls,
// for benchmarks that report draw calls per frame.
#pragma once

#include "framework/graphics/dx/DX.h"

#include <cstdint>

namespace oxel::bench {

class CCountingDX : public graphics::CDX
{
public:
    // Wraps _inner, which stays owned by whoever made it.
    explicit CCountingDX(graphics::CDX* _inner) : m_Inner(_inner) {}

    graphics::CDX* Inner() const { return m_Inner; }

    uint64_t DrawCalls = 0;

    OXEL_DX_DEVICE_OPERATIONS;
    void GetDefaultStageStates(uint32_t* _states) override { m_Inner->GetDefaultStageStates(_states); }
    bool IsStageStateSupported(uint32_t _id) override { return m_Inner->IsStageStateSupported(_id); }
    HRESULT GetSurfaceLevel(graphics::DXTexture* _texture, uint32_t _level, graphics::DXSurface** _surface) override
    {
        return m_Inner->GetSurfaceLevel(_texture, _level, _surface);
    }

private:
    graphics::CDX* m_Inner;
};

}  // namespace oxel::bench
