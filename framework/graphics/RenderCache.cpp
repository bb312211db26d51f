// The render cache: device states recorded and applied, and the vertex batch.
#include "framework/graphics/RenderCache.h"

#include "framework/graphics/dx/DXResult.h"

#include <algorithm>
#include <cstring>

namespace oxel::graphics {

namespace {

constexpr uint32_t OpDisable = 1;
constexpr uint32_t FilterCapsMipLinear = 0x20;
constexpr uint32_t MipFilterPoint = 1;
constexpr uint32_t MipFilterLinear = 3;

}  // namespace

bool CRenderCache::Stage::operator==(const Stage& _other) const
{
    // The states are plain 32-bit numbers without padding, so comparing bytes compares values.
    // Textures are compared by address, not by content.
    return Texture == _other.Texture && std::memcmp(States, _other.States, sizeof(States)) == 0;
}

// Both tables are indexed by primitive type. Type 4 takes 3 vertices for each primitive and needs
// 3 to draw; type 5 gains a primitive with each further vertex but also needs 3 to start. The zero
// in slot 0 makes AddPrimitives refuse that type. The batch gets its full size here, so appending
// never reallocates.
CRenderCache::CRenderCache()
    : m_PrimitiveSize{0, 1, 2, 1, 3, 1, 1},
      m_MinimalVertices{0, 1, 2, 2, 3, 3, 3},
      m_Batch(BatchBytes)
{
    // Stage has no initial values of its own, so without this the first comparisons would read
    // indeterminate memory.
    std::memset(m_Wanted, 0, sizeof(m_Wanted));
    std::memset(m_Applied, 0, sizeof(m_Applied));
}

void CRenderCache::SetDefaults()
{
    // Wanted and applied are set alike here, but what the device holds is not taken from them: the
    // full ApplyStates at the end sends each supported state whatever the applied copy says.
    m_Dirty = false;
    m_AdditiveWanted = m_AdditiveApplied = false;
    m_PixelShaderWanted = m_PixelShaderApplied = DXPixelShader{};
    m_RenderTargetWanted = m_RenderTargetApplied = nullptr;
    g_DX->SetDefaultRenderStates();

    Stage defaults;
    std::memset(&defaults, 0, sizeof(defaults));
    g_DX->GetDefaultStageStates(defaults.States);
    m_Wanted[0] = defaults;
    for (uint32_t stage = 1; stage < StageCount; ++stage)
    {
        m_Wanted[stage] = defaults;
        // Only stage 0 starts out drawing; the later stages have their colour and alpha operations
        // off until a caller sets them.
        m_Wanted[stage].States[StageColorOp] = OpDisable;
        m_Wanted[stage].States[StageAlphaOp] = OpDisable;
    }
    ApplyStates(true);
}

// Vertices still in the batch are dropped, not drawn, so EndFrame or Flush must come before. The
// recorded blending, pixel shader and render target carry over and are sent again.
void CRenderCache::Reset()
{
    for (uint32_t stage = 0; stage < StageCount; ++stage)
        SetTexture(stage, nullptr);
    ApplyStates(true);
    m_BatchCount = 0;
    // No real type equals this, so the first append of the frame always takes the path that
    // applies the states.
    m_BatchType = NoPrimitive;
}

void CRenderCache::EndFrame()
{
    Flush();
    // The device keeps its textures bound until the next ApplyStates, because the setter touches
    // only the wanted side.
    for (uint32_t stage = 0; stage < StageCount; ++stage)
        SetTexture(stage, nullptr);
}

void CRenderCache::SetTexture(uint32_t _stage, DXTexture* _texture)
{
    // The stage is not checked and must be below StageCount.
    Stage& stage = m_Wanted[_stage];
    if (_texture == stage.Texture)
        return;
    // The mip filter follows the texture: a value set through SetTextureStageState lasts only
    // until a different texture is set on the stage.
    if (g_DX->IsStageStateSupported(StageMipFilter))
        stage.States[StageMipFilter] = GetMipFilter(_texture);
    stage.Texture = _texture;
    m_Dirty = true;
}

void CRenderCache::SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value)
{
    uint32_t& state = m_Wanted[_stage].States[_id];
    if (state == _value)
        return;
    state = _value;
    m_Dirty = true;
}

void CRenderCache::SetAlphaBlend(bool _additive)
{
    if (m_AdditiveWanted == _additive)
        return;
    m_AdditiveWanted = _additive;
    m_Dirty = true;
}

void CRenderCache::SetPixelShader(DXPixelShader _shader)
{
    if (m_PixelShaderWanted == _shader)
        return;
    m_PixelShaderWanted = _shader;
    m_Dirty = true;
}

void CRenderCache::SetRenderTarget(DXTexture* _target)
{
    if (m_RenderTargetWanted == _target)
        return;
    m_RenderTargetWanted = _target;
    m_Dirty = true;
}

void CRenderCache::AddTriangles(uint32_t _type, const RenderVertex* _vertices, uint32_t _count)
{
    AddPrimitives(_type, _vertices, _count, VertexFormat, sizeof(RenderVertex));
}

void CRenderCache::AddPrimitives(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,
                                 uint32_t _stride)
{
    // An unknown type, or a stride too large for one primitive, can never be batched.
    if (_type >= 7 || m_PrimitiveSize[_type] == 0 || _stride == 0 ||
        BatchBytes / _stride < m_MinimalVertices[_type])
        return;
    const bool batch_differs = _type != m_BatchType || _format != m_BatchFormat || _stride != m_BatchStride;
    // The dirty flag only says that a setter changed something. If a texture goes from A to B and
    // back to A before the next vertices, StatesDiffer finds no difference and the batch grows on
    // without a draw.
    if (batch_differs || (m_Dirty && StatesDiffer()))
    {
        // The order matters. The waiting vertices belong to the states now on the device and to
        // the old type, format and stride, so they must be drawn before any of these change.
        Flush();
        ApplyStates(false);
        m_BatchType = _type;
        m_BatchFormat = _format;
        m_BatchStride = _stride;
    }

    // The box takes in the whole append before it is split, so it covers vertices that the loop
    // below draws at once.
    if (m_WatchedTarget != nullptr && m_RenderTargetWanted == m_WatchedTarget)
        Widen(_vertices, _count, _stride);

    const uint8_t* source = static_cast<const uint8_t*>(_vertices);
    uint32_t remaining = _count;
    // Any change of stride has emptied the batch above, so the count and the capacity are in the
    // same units and this cannot go below zero.
    uint32_t room = BatchBytes / _stride - m_BatchCount;
    while (remaining > room)
    {
        // A split falls between whole primitives. With type 4 and room for 100 vertices, 99 are
        // copied and one place stays unused; with room for 2, none are copied and the batch is
        // just flushed.
        uint32_t chunk = room - room % m_PrimitiveSize[_type];
        if (chunk < m_MinimalVertices[_type])
            chunk = 0;
        std::memcpy(m_Batch.data() + m_BatchCount * _stride, source, size_t(chunk) * _stride);
        m_BatchCount += chunk;
        source += size_t(chunk) * _stride;
        remaining -= chunk;
        // After this the full capacity is free, and the check at the top made sure that it holds
        // at least one primitive. The next round therefore copies something and the loop ends.
        Flush();
        room = BatchBytes / _stride - m_BatchCount;
    }
    std::memcpy(m_Batch.data() + m_BatchCount * _stride, source, size_t(remaining) * _stride);
    m_BatchCount += remaining;
    // Wanted and applied agree by now: either ApplyStates ran above or there was nothing to send.
    m_Dirty = false;
}

void CRenderCache::WatchTarget(DXTexture* _target)
{
    // Watching the same target again also clears the box. Vertices appended earlier are not
    // counted, even when they are still in the batch.
    m_WatchedTarget = _target;
    m_Watched = Bounds();
}

void CRenderCache::Widen(const void* _vertices, uint32_t _count, uint32_t _stride)
{
    // Every format drawn here starts with the pre-transformed x and y.
    if (_stride < 2 * sizeof(float))
        return;
    const uint8_t* vertex = static_cast<const uint8_t*>(_vertices);
    for (uint32_t i = 0; i < _count; ++i, vertex += _stride)
    {
        float position[2];
        // Copied out because the bytes may come from any vertex type and need not be aligned for
        // floats.
        std::memcpy(position, vertex, sizeof(position));
        if (!m_Watched.Any)
        {
            // The first vertex sets all four sides; widening from the zero box would always take
            // in the origin. With (10, 20) and then (4, 30) the box becomes left 4, top 20, right
            // 10, bottom 30.
            m_Watched = Bounds{position[0], position[1], position[0], position[1], true};
            continue;
        }
        m_Watched.Left = std::min(m_Watched.Left, position[0]);
        m_Watched.Top = std::min(m_Watched.Top, position[1]);
        m_Watched.Right = std::max(m_Watched.Right, position[0]);
        m_Watched.Bottom = std::max(m_Watched.Bottom, position[1]);
    }
}

void CRenderCache::Flush()
{
    if (m_BatchCount == 0)
        return;
    const HRESULT result =
        g_DX->DrawPrimitiveUP(m_BatchType, m_Batch.data(), m_BatchCount, m_BatchFormat, m_BatchStride);
    CheckDXResult(result, L"DrawPrimitiveUP", 30);
    // The vertices are given up even when the draw failed, so they are not tried again. Type,
    // format and stride stay, and like vertices can go on filling the batch.
    m_BatchCount = 0;
}

// With _all the applied copies are not trusted, as after a device set-up, when they say nothing
// about the device. This does not draw the batch, so a caller with waiting vertices must call
// Flush first, or they are drawn with the new states.
void CRenderCache::ApplyStates(bool _all)
{
    for (uint32_t s = 0; s < StageCount; ++s)
    {
        Stage& wanted = m_Wanted[s];
        Stage& applied = m_Applied[s];
        for (uint32_t id = 0; id < StageStateCount; ++id)
        {
            if (!g_DX->IsStageStateSupported(id))
                continue;
            if (_all || wanted.States[id] != applied.States[id])
            {
                g_DX->SetTextureStageState(s, id, wanted.States[id]);
                applied.States[id] = wanted.States[id];
            }
        }
        if (_all || wanted.Texture != applied.Texture)
        {
            g_DX->SetTexture(s, wanted.Texture);
            applied.Texture = wanted.Texture;
        }
    }
    if (_all || m_RenderTargetWanted != m_RenderTargetApplied)
    {
        g_DX->SetRenderTarget(m_RenderTargetWanted);
        m_RenderTargetApplied = m_RenderTargetWanted;
    }
    if (_all || m_PixelShaderWanted != m_PixelShaderApplied)
    {
        g_DX->SetPixelShader(m_PixelShaderWanted);
        m_PixelShaderApplied = m_PixelShaderWanted;
    }
    if (_all || m_AdditiveWanted != m_AdditiveApplied)
    {
        // Only the destination factor changes: one adds to the pixel already there, the inverse
        // source alpha covers it in proportion. The source factor is left alone.
        g_DX->SetRenderState(RenderStateDestBlend, m_AdditiveWanted ? BlendFactorOne : BlendFactorInvSrcAlpha);
        m_AdditiveApplied = m_AdditiveWanted;
    }
}

bool CRenderCache::StatesDiffer() const
{
    if (m_RenderTargetWanted != m_RenderTargetApplied || m_PixelShaderWanted != m_PixelShaderApplied ||
        m_AdditiveWanted != m_AdditiveApplied)
        return true;
    for (uint32_t s = 0; s < StageCount; ++s)
        if (!(m_Wanted[s] == m_Applied[s]))
            return true;
    return false;
}

uint32_t CRenderCache::GetMipFilter(DXTexture* _texture)
{
    // A null texture gets the point filter, and the device is not asked for its levels.
    if (_texture == nullptr || g_DX->GetLevelCount(_texture) == 0)
        return MipFilterPoint;
    return (g_DX->GetTextureFilterCaps() & FilterCapsMipLinear) != 0 ? MipFilterLinear : MipFilterPoint;
}

}  // namespace oxel::graphics
