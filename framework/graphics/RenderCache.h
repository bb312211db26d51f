// The render cache: device states recorded and applied, and the one vertex batch between the
// draws and the drawing device.
#pragma once

#include "framework/graphics/RenderVertex.h"
#include "framework/graphics/dx/DX.h"

#include <cstdint>
#include <vector>

namespace oxel::graphics {

class CRenderCache
{
public:
    static constexpr uint32_t StageCount = 2;
    static constexpr uint32_t BatchBytes = 0x1FFFE0;    // 65535 vertices of 32 bytes
    static constexpr uint32_t NoPrimitive = 0x7FFFFFFF;

    CRenderCache();

    // After every successful device set-up: the device's fixed render states and default stage
    // states, sent in full.
    void SetDefaults();
    // At the start of a frame: no textures, every state sent again, an empty batch.
    void Reset();
    // At the end of a frame: the batch is drawn and the textures forgotten (recorded only).
    void EndFrame();

    // The setters only record; the device hears of a change when the next vertices need it.
    void SetTexture(uint32_t _stage, DXTexture* _texture);
    void SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value);
    void SetAlphaBlend(bool _additive);
    void SetPixelShader(DXPixelShader _shader);
    void SetRenderTarget(DXTexture* _target);

    void AddTriangles(uint32_t _type, const RenderVertex* _vertices, uint32_t _count);
    void AddPrimitives(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,
                       uint32_t _stride);
    void Flush();
    void ApplyStates(bool _all);
    bool StatesDiffer() const;
    DXTexture* GetTexture(uint32_t _stage) const { return m_Wanted[_stage].Texture; }

    // The pixels a render target was drawn on: while a target is watched, the vertices appended
    // for it widen a box of their positions. Watching another target (or none) starts anew.
    struct Bounds
    {
        float Left = 0.0f, Top = 0.0f, Right = 0.0f, Bottom = 0.0f;
        bool Any = false;                               // no vertex yet: the box means nothing
    };
    void WatchTarget(DXTexture* _target);
    const Bounds& GetWatchedBounds() const { return m_Watched; }
    uint32_t GetBatchCount() const { return m_BatchCount; }

    // 3 (linear between levels) for a texture with mip levels on a device that filters so,
    // else 1.
    static uint32_t GetMipFilter(DXTexture* _texture);

private:
    void Widen(const void* _vertices, uint32_t _count, uint32_t _stride);

    struct Stage
    {
        DXTexture* Texture;                             // null: no texture
        uint32_t States[StageStateCount];               // indexed by stage-state id
        bool operator==(const Stage& _other) const;
    };

    uint32_t m_PrimitiveSize[7];                        // vertices per primitive, by type
    uint32_t m_MinimalVertices[7];                      // fewest vertices that draw, by type
    bool m_Dirty = false;                               // a recorded state changed since the last append
    Stage m_Wanted[StageCount];
    Stage m_Applied[StageCount];
    bool m_AdditiveWanted = false;
    bool m_AdditiveApplied = false;
    DXPixelShader m_PixelShaderWanted{};
    DXPixelShader m_PixelShaderApplied{};
    DXTexture* m_RenderTargetWanted = nullptr;          // null: the back buffer
    DXTexture* m_RenderTargetApplied = nullptr;
    uint32_t m_BatchType = NoPrimitive;
    uint32_t m_BatchFormat = VertexFormat;
    uint32_t m_BatchStride = sizeof(RenderVertex);
    uint32_t m_BatchCount = 0;                          // vertices in the batch
    std::vector<uint8_t> m_Batch;                       // BatchBytes, allocated once
    DXTexture* m_WatchedTarget = nullptr;               // null: none watched
    Bounds m_Watched;
};

}  // namespace oxel::graphics
