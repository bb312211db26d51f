// The software Direct3D 7 device: states as the drawing device sets them, primitives handed to
// the rasteriser.
#include "platform/ddraw7/Objects7.h"

#include <algorithm>
#include <cstring>

namespace platform::ddraw7 {

namespace {

// Keeps the render, stage and texture settings of a Direct3D 7 device and turns draw calls into
// calls of the software rasteriser. The setters only store values; MakeState translates them into
// a RasterState at the start of a DrawPrimitive, which then reads the caller's vertices and draws
// points, lines, triangles or, where FormRectangle finds a pair that fits, whole rectangles. Of
// the stages, only stage 0 reaches the rasteriser. The device holds a reference to its target and
// to each bound texture.
constexpr DWORD VertexFormat = 0x1C4;           // position with rhw, diffuse, specular, one uv pair

// State ids and values, numbered as Direct3D 7 numbers them.
constexpr DWORD StateSrcBlend = 19;
constexpr DWORD StateDestBlend = 20;
constexpr DWORD StateAlphaBlendEnable = 27;
constexpr DWORD StageColorOp = 1;
constexpr DWORD StageColorArg1 = 2;
constexpr DWORD StageColorArg2 = 3;
constexpr DWORD StageAlphaOp = 4;
constexpr DWORD StageAlphaArg1 = 5;
constexpr DWORD StageAlphaArg2 = 6;
constexpr DWORD StageTexCoordIndex = 11;
constexpr DWORD StageAddressU = 13;
constexpr DWORD StageAddressV = 14;
constexpr DWORD StageMagFilter = 16;
constexpr DWORD StageMinFilter = 17;
constexpr DWORD StageMipFilter = 18;
constexpr DWORD OpDisable = 1;
constexpr DWORD OpSelectArg1 = 2;
constexpr DWORD OpSelectArg2 = 3;
constexpr DWORD OpModulate = 4;
constexpr DWORD ArgDiffuse = 0;
constexpr DWORD ArgCurrent = 1;
constexpr DWORD ArgTexture = 2;
constexpr DWORD AddressWrap = 1;
constexpr DWORD AddressClamp = 3;

// Where one operation of stage 0 takes its value from; other operations are treated as modulate.
StageSources SourceOf(DWORD _op, DWORD _arg1, DWORD _arg2)
{
    // Only the low four bits name the argument. Anything but the texture counts as diffuse,
    // because at stage 0 the current colour is the diffuse one.
    const bool texture1 = (_arg1 & 0xF) == ArgTexture;
    const bool texture2 = (_arg2 & 0xF) == ArgTexture;
    switch (_op)
    {
    case OpSelectArg1: return texture1 ? SourceTexture : SourceDiffuse;
    case OpSelectArg2: return texture2 ? SourceTexture : SourceDiffuse;
    // With the constructor's defaults the colour op is modulate over texture (2) and current (1),
    // so one argument is the texture and the result is SourceModulate. If both arguments name the
    // same source, that source is used alone.
    default:
        if (texture1 && texture2)
            return SourceTexture;
        if (!texture1 && !texture2)
            return SourceDiffuse;
        return SourceModulate;
    }
}

// Whether two triangles cover an axis-aligned rectangle exactly once: every vertex on one of its
// corners, each triangle on three of them and the two leaving out opposite corners, so they
// share the diagonal. One colour, u the same along each column and v along each row. The
// rectangle's first and opposite corners go to _first and _last.
bool FormRectangle(const Vertex* _v, Vertex& _first, Vertex& _last)
{
    float min_x = _v[0].X, max_x = _v[0].X, min_y = _v[0].Y, max_y = _v[0].Y;
    for (int i = 1; i < 6; ++i)
    {
        min_x = std::min(min_x, _v[i].X);
        max_x = std::max(max_x, _v[i].X);
        min_y = std::min(min_y, _v[i].Y);
        max_y = std::max(max_y, _v[i].Y);
    }
    if (!(min_x < max_x) || !(min_y < max_y))
        return false;
    const Vertex* corner[4] = {};
    // 0 + 1 + 2 + 3 is 6, so taking off the indices of a triangle's three corners leaves the index
    // of the one it doesn't touch.
    int missing[2] = {6, 6};
    for (int i = 0; i < 6; ++i)
    {
        const Vertex& v = _v[i];
        // The comparisons are exact: a vertex even slightly off the bounds, as in a rotated
        // sprite, sends the pair back to be drawn as triangles.
        if ((v.X != min_x && v.X != max_x) || (v.Y != min_y && v.Y != max_y) || v.Diffuse != _v[0].Diffuse)
            return false;
        // Bit 0 is set for the column of largest x and bit 1 for the row of largest y, so corners
        // 0 and 3 lie opposite each other.
        const int index = (v.X == max_x ? 1 : 0) + (v.Y == max_y ? 2 : 0);
        if (corner[index] && (corner[index]->U != v.U || corner[index]->V != v.V))
            return false;
        corner[index] = &v;
        missing[i / 3] -= index;
    }
    // Three different corners per triangle are needed for the sums in missing to mean anything:
    // corners 1, 1, 1 would also leave 3, just as 0, 1, 2 does.
    for (int t = 0; t < 2; ++t)
    {
        const int a = (_v[3 * t].X == max_x ? 1 : 0) + (_v[3 * t].Y == max_y ? 2 : 0);
        const int b = (_v[3 * t + 1].X == max_x ? 1 : 0) + (_v[3 * t + 1].Y == max_y ? 2 : 0);
        const int c = (_v[3 * t + 2].X == max_x ? 1 : 0) + (_v[3 * t + 2].Y == max_y ? 2 : 0);
        if (a == b || b == c || a == c)
            return false;
    }
    // Opposite corners, 0 with 3 or 1 with 2, give 3 when XORed. Triangles 0, 1, 2 and 1, 3, 2
    // leave out 3 and 0 and pass; 0, 1, 2 and 0, 1, 3 leave out 3 and 2, which gives 1 and fails.
    if ((missing[0] ^ missing[1]) != 3 || !corner[0] || !corner[1] || !corner[2] || !corner[3])
        return false;
    // Corners 0 and 2 form one column, 1 and 3 the other. With u fixed per column and v per row,
    // two opposite corners are enough to describe the texture mapping.
    if (corner[0]->U != corner[2]->U || corner[1]->U != corner[3]->U || corner[0]->V != corner[1]->V ||
        corner[2]->V != corner[3]->V)
        return false;
    _first = *corner[0];
    _last = *corner[3];
    return true;
}

}  // namespace

// Starts from opaque drawing: source factor one, destination zero, and blending off because the
// state array is zeroed. Stage 0 multiplies texture and diffuse colour and takes alpha from the
// texture; the later stages start disabled.
CDevice7::CDevice7(CSurface7* _target)
    : m_Target(_target)
{
    m_Target->AddRef();
    m_RenderStates[StateSrcBlend] = BlendOne;
    m_RenderStates[StateDestBlend] = BlendZero;
    for (DWORD stage = 0; stage < StageCount; ++stage)
    {
        DWORD* states = m_StageStates[stage];
        states[StageColorOp] = stage == 0 ? OpModulate : OpDisable;
        states[StageColorArg1] = ArgTexture;
        states[StageColorArg2] = ArgCurrent;
        states[StageAlphaOp] = stage == 0 ? OpSelectArg1 : OpDisable;
        states[StageAlphaArg1] = ArgTexture;
        states[StageAlphaArg2] = ArgCurrent;
        states[StageTexCoordIndex] = stage;
        states[StageAddressU] = AddressWrap;
        states[StageAddressV] = AddressWrap;
        states[StageMagFilter] = 1;
        states[StageMinFilter] = 1;
        states[StageMipFilter] = 1;
    }
}

CDevice7::~CDevice7()
{
    for (CSurface7*& texture : m_Textures)
        if (texture)
            texture->Release();
    m_Target->Release();
}

HRESULT CDevice7::QueryInterface(REFIID _iid, void** _object)
{
    return IUnknown::QueryInterface(_iid, _object);
}

ULONG CDevice7::AddRef()
{
    return ++m_References;
}

ULONG CDevice7::Release()
{
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDevice7::GetCaps(D3DDEVICEDESC7* _desc)
{
    if (!_desc)
        return DDERR_INVALIDPARAMS;
    std::memset(_desc, 0, sizeof(*_desc));
    // Point and bilinear filters on the top level; no filtering between mip levels, so callers
    // keep the mip filter at none.
    const DWORD filters = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
    _desc->dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
    _desc->dpcLineCaps.dwTextureFilterCaps = filters;
    _desc->dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
    _desc->dpcTriCaps.dwTextureFilterCaps = filters;
    _desc->dwMaxTextureWidth = 16384;
    _desc->dwMaxTextureHeight = 16384;
    return DD_OK;
}

HRESULT CDevice7::SetRenderTarget(IDirectDrawSurface7* _surface, DWORD)
{
    if (!_surface)
        return DDERR_INVALIDPARAMS;
    CSurface7* surface = static_cast<CSurface7*>(_surface);
    if ((surface->Caps() & DDSCAPS_3DDEVICE) == 0 || !surface->Pixels().Pixels)
        return DDERR_INVALIDPARAMS;
    // The new reference is taken before the old one is dropped. If the same surface is set again
    // while the device holds its last reference, the other order would delete it.
    surface->AddRef();
    m_Target->Release();
    m_Target = surface;
    return DD_OK;
}

HRESULT CDevice7::BeginScene()
{
    if (m_InScene)
        return D3DERR_SCENE_IN_SCENE;
    m_InScene = true;
    return DD_OK;
}

HRESULT CDevice7::EndScene()
{
    if (!m_InScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    m_InScene = false;
    return DD_OK;
}

HRESULT CDevice7::Clear(DWORD _count, const void* _rects, DWORD _flags, DWORD _color, float, DWORD)
{
    // Only colour is cleared: the depth and stencil values are ignored, and a call without the
    // target flag succeeds and does nothing.
    if ((_flags & D3DCLEAR_TARGET) == 0)
        return DD_OK;
    const Image target = m_Target->Pixels();
    if (_count == 0 || !_rects)
    {
        FillRect(target, 0, 0, target.Width, target.Height, _color);
        return DD_OK;
    }
    // Rectangles as x1, y1, x2, y2.
    const LONG* rects = static_cast<const LONG*>(_rects);
    for (DWORD i = 0; i < _count; ++i)
        FillRect(target, rects[4 * i], rects[4 * i + 1], rects[4 * i + 2], rects[4 * i + 3], _color);
    return DD_OK;
}

HRESULT CDevice7::SetRenderState(DWORD _state, DWORD _value)
{
    if (_state >= RenderStateCount)
        return DDERR_INVALIDPARAMS;
    m_RenderStates[_state] = _value;
    return DD_OK;
}

HRESULT CDevice7::SetTextureStageState(DWORD _stage, DWORD _type, DWORD _value)
{
    if (_stage >= StageCount || _type >= StageStateCount)
        return DDERR_INVALIDPARAMS;
    m_StageStates[_stage][_type] = _value;
    return DD_OK;
}

HRESULT CDevice7::SetTexture(DWORD _stage, IDirectDrawSurface7* _texture)
{
    if (_stage >= StageCount)
        return DDERR_INVALIDPARAMS;
    CSurface7* texture = static_cast<CSurface7*>(_texture);
    // Same order as in SetRenderTarget, so binding the bound texture again keeps it alive. A null
    // texture just unbinds the stage.
    if (texture)
        texture->AddRef();
    if (m_Textures[_stage])
        m_Textures[_stage]->Release();
    m_Textures[_stage] = texture;
    return DD_OK;
}

// The returned state may point at _texture_image, so the caller must keep that image alive and in
// place for as long as it uses the state.
RasterState CDevice7::MakeState(Image& _texture_image)
{
    RasterState state;
    const DWORD* stage = m_StageStates[0];
    if (m_Textures[0])
    {
        // The top level is sampled; the levels below exist for callers that fill them.
        _texture_image = m_Textures[0]->Pixels();
        if (_texture_image.Pixels)
            state.Texture = &_texture_image;
    }
    // Disabling the colour op of stage 0 switches off the whole stage, so its alpha op isn't
    // consulted; disabling only the alpha op leaves the colour source as set.
    if (stage[StageColorOp] == OpDisable)
    {
        state.ColorSource = SourceDiffuse;
        state.AlphaSource = SourceDiffuse;
    }
    else
    {
        state.ColorSource = SourceOf(stage[StageColorOp], stage[StageColorArg1], stage[StageColorArg2]);
        state.AlphaSource = stage[StageAlphaOp] == OpDisable
                                ? SourceDiffuse
                                : SourceOf(stage[StageAlphaOp], stage[StageAlphaArg1], stage[StageAlphaArg2]);
    }
    state.MagLinear = stage[StageMagFilter] >= 2;
    state.MinLinear = stage[StageMinFilter] >= 2;
    state.ClampU = stage[StageAddressU] != AddressWrap;
    state.ClampV = stage[StageAddressV] != AddressWrap;
    state.Blend = m_RenderStates[StateAlphaBlendEnable] != 0;
    state.SrcBlend = m_RenderStates[StateSrcBlend];
    state.DestBlend = m_RenderStates[StateDestBlend];
    return state;
}

HRESULT CDevice7::DrawPrimitive(DWORD _type, DWORD _format, const void* _vertices, DWORD _count, DWORD)
{
    if (_format != VertexFormat)
        return D3DERR_INVALIDVERTEXFORMAT;
    if (!_vertices && _count > 0)
        return DDERR_INVALIDPARAMS;
    if (_type < 1 || _type > 6)
        return D3DERR_INVALIDPRIMITIVETYPE;
    const Image target = m_Target->Pixels();
    Image texture;
    const RasterState state = MakeState(texture);
    const unsigned char* bytes = static_cast<const unsigned char*>(_vertices);
    // Copies each vertex out, because the caller's buffer need not be aligned for Vertex.
    auto vertex = [bytes](DWORD _i) {
        Vertex v;
        std::memcpy(&v, bytes + size_t(_i) * sizeof(Vertex), sizeof(Vertex));
        return v;
    };
    switch (_type)
    {
    case 1:                                     // point list
        for (DWORD i = 0; i < _count; ++i)
            DrawPoint(target, state, vertex(i));
        break;
    case 2:                                     // line list
        // The bounds add to i rather than subtract from _count, which is unsigned: with no
        // vertices, _count - 1 would wrap round to a huge number. Vertices left over at the end
        // are ignored, so five make two lines.
        for (DWORD i = 0; i + 1 < _count; i += 2)
            DrawLine(target, state, vertex(i), vertex(i + 1));
        break;
    case 3:                                     // line strip
        for (DWORD i = 0; i + 1 < _count; ++i)
            DrawLine(target, state, vertex(i), vertex(i + 1));
        break;
    case 4:                                     // triangle list
        for (DWORD i = 0; i + 2 < _count; i += 3)
        {
            // Two triangles that make an axis-aligned rectangle (sprites) are drawn as one.
            if (i + 5 < _count)
            {
                const Vertex six[6] = {vertex(i), vertex(i + 1), vertex(i + 2), vertex(i + 3), vertex(i + 4), vertex(i + 5)};
                Vertex first, last;
                if (FormRectangle(six, first, last))
                {
                    DrawRectangle(target, state, first, last);
                    // Together with the loop's own step this moves on six vertices. Of nine, the
                    // first six may become a rectangle and the last three are then drawn as a
                    // triangle.
                    i += 3;
                    continue;
                }
            }
            DrawTriangle(target, state, vertex(i), vertex(i + 1), vertex(i + 2));
        }
        break;
    case 5:                                     // triangle strip
        for (DWORD i = 0; i + 2 < _count; ++i)
            DrawTriangle(target, state, vertex(i), vertex(i + 1), vertex(i + 2));
        break;
    case 6:                                     // triangle fan
        // The triangles share vertex 0: five vertices give 0, 1, 2, then 0, 2, 3, then 0, 3, 4.
        for (DWORD i = 1; i + 1 < _count; ++i)
            DrawTriangle(target, state, vertex(0), vertex(i), vertex(i + 1));
        break;
    }
    return DD_OK;
}

}  // namespace platform::ddraw7
