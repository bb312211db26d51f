// The software rasteriser: edge functions in 1/256 pixel per triangle, stepped row by row without
// division, and one span loop per combination of texture, colour and blending chosen per span.
// Bilinear spans are filtered a few pixels at a time with SSE2 and then blended as runs.
#include "platform/ddraw7/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::ddraw7 {

namespace {

constexpr int64_t SubPixels = 256;              // positions are snapped to 1/256 pixel
constexpr double MaxCoordinate = 1 << 20;       // beyond this a vertex is clamped: products stay in 64 bits
constexpr double FixedOne = 65536.0;            // texture coordinates and colours step in 16.16
// Texture coordinates are kept in 64 bits and clamped to 2^30 texels either way: a span of up to
// 2^16 pixels then steps them to at most 2^62, and wrapped ones stay exact far outside 0..1.
constexpr double MaxFixedCoordinate = 70368744177664.0;        // 2^46

// round(_x / 255) for 0 <= _x <= 65025.
inline uint32_t Div255(uint32_t _x)
{
    _x += 128;
    return (_x + (_x >> 8)) >> 8;
}

// Div255 of the two 16-bit lanes 0x00XX00YY.
inline uint32_t Div255Lanes(uint32_t _x)
{
    _x += 0x00800080;
    _x += (_x >> 8) & 0x00FF00FF;
    return (_x >> 8) & 0x00FF00FF;
}

inline uint32_t Channel(uint32_t _color, int _shift)
{
    return (_color >> _shift) & 0xFF;
}

inline uint32_t Pack(uint32_t _a, uint32_t _r, uint32_t _g, uint32_t _b)
{
    return (_a << 24) | (_r << 16) | (_g << 8) | _b;
}

// Channel by channel Div255(x · y), two channels a lane.
inline uint32_t Modulate(uint32_t _x, uint32_t _y)
{
    const uint32_t rb = Div255Lanes((Channel(_x, 16) * Channel(_y, 16)) << 16 | Channel(_x, 0) * Channel(_y, 0));
    const uint32_t ag = Div255Lanes((Channel(_x, 24) * Channel(_y, 24)) << 16 | Channel(_x, 8) * Channel(_y, 8));
    return rb | (ag << 8);
}

// Nearest integer, halves up, without a library call; _v is well inside the 64-bit range.
inline int64_t RoundToInt(double _v)
{
    const double shifted = _v + 0.5;
    int64_t t = int64_t(shifted);
    if (double(t) > shifted)
        --t;
    return t;
}

int64_t FloorDiv(int64_t _n, int64_t _d)          // _d > 0
{
    int64_t q = _n / _d;
    if ((_n % _d) != 0 && _n < 0)
        --q;
    return q;
}

double Clamped(float _v)
{
    if (!(std::fabs(_v) <= MaxCoordinate))      // also NaN
        return _v > 0 ? MaxCoordinate : -MaxCoordinate;
    return _v;
}

int64_t Snap(float _v)
{
    return RoundToInt(Clamped(_v) * SubPixels);
}

enum BlendKinds
{
    BlendKindCopy,
    BlendKindNormal,                            // source α, inverse source α
    BlendKindAdd,                               // source α, one
    BlendKindOther,
};

// What one draw needs per pixel, worked out once per primitive.
struct Context
{
    const uint32_t* Texels = nullptr;
    int TexWidth = 0;
    int TexHeight = 0;
    int TexPitch = 0;
    bool ClampU = true;
    bool ClampV = true;
    bool PlainModulate = true;                  // colour and alpha are both texture × diffuse
    StageSources ColorSource = SourceModulate;
    StageSources AlphaSource = SourceModulate;
    BlendKinds Blend = BlendKindCopy;
    uint32_t SrcBlend = BlendOne;
    uint32_t DestBlend = BlendZero;
};

Context MakeContext(const RasterState& _state)
{
    Context c;
    if (_state.Texture && _state.Texture->Pixels && _state.Texture->Width > 0 && _state.Texture->Height > 0)
    {
        c.Texels = _state.Texture->Pixels;
        c.TexWidth = _state.Texture->Width;
        c.TexHeight = _state.Texture->Height;
        c.TexPitch = _state.Texture->Pitch;
    }
    c.ClampU = _state.ClampU;
    c.ClampV = _state.ClampV;
    c.ColorSource = _state.ColorSource;
    c.AlphaSource = _state.AlphaSource;
    c.PlainModulate = c.ColorSource == SourceModulate && c.AlphaSource == SourceModulate;
    if (!_state.Blend)
        c.Blend = BlendKindCopy;
    else if (_state.SrcBlend == BlendSrcAlpha && _state.DestBlend == BlendInvSrcAlpha)
        c.Blend = BlendKindNormal;
    else if (_state.SrcBlend == BlendSrcAlpha && _state.DestBlend == BlendOne)
        c.Blend = BlendKindAdd;
    else if (_state.SrcBlend == BlendOne && _state.DestBlend == BlendZero)
        c.Blend = BlendKindCopy;
    else
        c.Blend = BlendKindOther;
    c.SrcBlend = _state.SrcBlend;
    c.DestBlend = _state.DestBlend;
    return c;
}

inline int Address(int64_t _i, int _size, bool _clamp)
{
    if (_clamp)
        return _i < 0 ? 0 : (_i >= _size ? _size - 1 : int(_i));
    _i %= _size;
    return int(_i < 0 ? _i + _size : _i);
}

// A texture coordinate in 16.16 texels, clamped as the spans need it.
inline int64_t FixedCoordinate(double _value)
{
    return RoundToInt(std::clamp(_value * FixedOne, -MaxFixedCoordinate, MaxFixedCoordinate));
}

inline uint32_t Texel(const Context& _c, int64_t _x, int64_t _y)
{
    return _c.Texels[size_t(Address(_y, _c.TexHeight, _c.ClampV)) * size_t(_c.TexPitch) +
                     size_t(Address(_x, _c.TexWidth, _c.ClampU))];
}

// Coordinates in 16.16 texels with texel centres on whole numbers.
inline uint32_t SamplePoint(const Context& _c, int64_t _u, int64_t _v)
{
    return Texel(_c, (_u + 0x8000) >> 16, (_v + 0x8000) >> 16);
}

inline uint32_t Lerp(uint32_t _x, uint32_t _y, uint32_t _f)   // _f in 0..256
{
    const uint32_t rb = ((_x & 0x00FF00FF) * (256 - _f) + (_y & 0x00FF00FF) * _f + 0x00800080) >> 8;
    const uint32_t ag = (((_x >> 8) & 0x00FF00FF) * (256 - _f) + ((_y >> 8) & 0x00FF00FF) * _f + 0x00800080) >> 8;
    return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

inline uint32_t SampleLinear(const Context& _c, int64_t _u, int64_t _v)
{
    const int64_t x = _u >> 16;
    const int64_t y = _v >> 16;
    const uint32_t fx = (uint32_t(_u) >> 8) & 0xFF;
    const uint32_t fy = (uint32_t(_v) >> 8) & 0xFF;
    // Inside the texture the four texels lie where they are, whatever the addressing.
    if (uint64_t(x) < uint64_t(_c.TexWidth - 1) && uint64_t(y) < uint64_t(_c.TexHeight - 1))
    {
        const uint32_t* texel = _c.Texels + size_t(y) * size_t(_c.TexPitch) + size_t(x);
        const uint32_t* below = texel + _c.TexPitch;
        return Lerp(Lerp(texel[0], texel[1], fx), Lerp(below[0], below[1], fx), fy);
    }
    const uint32_t top = Lerp(Texel(_c, x, y), Texel(_c, x + 1, y), fx);
    const uint32_t bottom = Lerp(Texel(_c, x, y + 1), Texel(_c, x + 1, y + 1), fx);
    return Lerp(top, bottom, fy);
}

inline uint32_t Combine(const Context& _c, uint32_t _texel, uint32_t _diffuse)
{
    if (_c.PlainModulate)
        return Modulate(_texel, _diffuse);
    const uint32_t modulated = Modulate(_texel, _diffuse);
    auto pick = [&](StageSources _source) {
        return _source == SourceTexture ? _texel : (_source == SourceDiffuse ? _diffuse : modulated);
    };
    return (pick(_c.ColorSource) & 0x00FFFFFF) | (pick(_c.AlphaSource) & 0xFF000000);
}

uint32_t Factor(uint32_t _factor, uint32_t _src, uint32_t _dst, uint32_t _channel_src, uint32_t _channel_dst)
{
    switch (_factor)
    {
    case BlendZero: return 0;
    case BlendOne: return 255;
    case BlendSrcColor: return _channel_src;
    case BlendInvSrcColor: return 255 - _channel_src;
    case BlendSrcAlpha: return _src >> 24;
    case BlendInvSrcAlpha: return 255 - (_src >> 24);
    case BlendDestAlpha: return _dst >> 24;
    case BlendInvDestAlpha: return 255 - (_dst >> 24);
    case BlendDestColor: return _channel_dst;
    case BlendInvDestColor: return 255 - _channel_dst;
    default: return 0;
    }
}

uint32_t BlendOther(const Context& _c, uint32_t _src, uint32_t _dst)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t s = Channel(_src, shift);
        const uint32_t d = Channel(_dst, shift);
        const uint32_t sum = s * Factor(_c.SrcBlend, _src, _dst, s, d) + d * Factor(_c.DestBlend, _src, _dst, s, d);
        out |= std::min<uint32_t>(255, Div255(std::min<uint32_t>(sum, 65025))) << shift;
    }
    return out;
}

// Source over target with source α. Clear and opaque sources give the same as the sum.
inline uint32_t BlendNormal(uint32_t _src, uint32_t _dst)
{
    const uint32_t a = _src >> 24;
    const uint32_t ia = 255 - a;
    const uint32_t rb = Div255Lanes((_src & 0x00FF00FF) * a + (_dst & 0x00FF00FF) * ia);
    const uint32_t ag = Div255Lanes(((_src >> 8) & 0x00FF00FF) * a + ((_dst >> 8) & 0x00FF00FF) * ia);
    return rb | (ag << 8);
}

// Source α times the source added to the target, each channel saturated.
inline uint32_t BlendAdd(uint32_t _src, uint32_t _dst)
{
    const uint32_t a = _src >> 24;
    const uint32_t rb = Div255Lanes((_src & 0x00FF00FF) * a);
    const uint32_t ag = Div255Lanes(((_src >> 8) & 0x00FF00FF) * a);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t added = Channel(shift & 8 ? ag << 8 : rb, shift) + Channel(_dst, shift);
        out |= std::min<uint32_t>(added, 255) << shift;
    }
    return out;
}

template <int Blend>
inline uint32_t BlendPixel(const Context& _c, uint32_t _src, uint32_t _dst)
{
    if (Blend == BlendKindCopy)
        return _src;
    const uint32_t a = _src >> 24;
    if (Blend == BlendKindNormal)
        return a == 0 ? _dst : (a == 255 ? _src : BlendNormal(_src, _dst));
    if (Blend == BlendKindAdd)
        return a == 0 ? _dst : BlendAdd(_src, _dst);
    return BlendOther(_c, _src, _dst);
}

// Source over target with source α for a run of texels read one by one: the sprite case.
void BlendNormalRun(const uint32_t* _src, uint32_t* _dst, int _count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i ones = _mm_set1_epi32(-1);
    auto blend_half = [&](__m128i _s, __m128i _d) {
        __m128i a = _mm_shufflelo_epi16(_s, 0xFF);
        a = _mm_shufflehi_epi16(a, 0xFF);
        const __m128i ia = _mm_sub_epi16(full, a);
        // s·a + d·(255 − a) <= 65025 fits 16 bits; (x + 128)·257 >> 16 is round(x / 255).
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_s, a), _mm_mullo_epi16(_d, ia)), half);
        return _mm_mulhi_epu16(sum, by257);
    };
    for (; i + 4 <= _count; i += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_src + i));
        // Four opaque texels replace the target; four clear ones leave it.
        const int alpha = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(s, rgb), ones));
        if (alpha == 0xFFFF)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(_dst + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_andnot_si128(rgb, s), zero)) == 0xFFFF)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_dst + i));
        const __m128i low = blend_half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = blend_half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(_dst + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < _count; ++i)
        _dst[i] = BlendNormal(_src[i], _dst[i]);
}

// Source α times the source, added to the target with saturation, for a run of texels.
void BlendAddRun(const uint32_t* _src, uint32_t* _dst, int _count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    auto scale_half = [&](__m128i _s) {
        __m128i a = _mm_shufflelo_epi16(_s, 0xFF);
        a = _mm_shufflehi_epi16(a, 0xFF);
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_s, a), half), by257);
    };
    for (; i + 4 <= _count; i += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_src + i));
        const __m128i scaled = _mm_packus_epi16(scale_half(_mm_unpacklo_epi8(s, zero)),
                                                scale_half(_mm_unpackhi_epi8(s, zero)));
        __m128i* dst = reinterpret_cast<__m128i*>(_dst + i);
        _mm_storeu_si128(dst, _mm_adds_epu8(_mm_loadu_si128(dst), scaled));
    }
#endif
    for (; i < _count; ++i)
        _dst[i] = BlendAdd(_src[i], _dst[i]);
}

// Interpolated values at the current pixel of a span, in 16.16.
struct SpanValues
{
    int64_t U, V, DU, DV;                       // within MaxFixedCoordinate at the span's start
    // a, r, g, b, each within 32 bits at the span's start and stepped in 64: across a sliver the
    // step may be as large as the start, and a span of up to 2^16 pixels stays far inside.
    int64_t Color[4], DColor[4];
};

inline uint32_t ColorAt(const SpanValues& _s)
{
    uint32_t channel[4];
    for (int i = 0; i < 4; ++i)
    {
        const int64_t value = (_s.Color[i] + 0x8000) >> 16;
        channel[i] = uint32_t(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
    return Pack(channel[0], channel[1], channel[2], channel[3]);
}

enum TextureKinds
{
    TextureNone,
    TexturePoint,
    TextureLinear,
};

// Bilinear samples of _count pixels stepped from _s (left at the pixel after them), times the
// diffuse colour unless it is white. Pixels are filtered two at a time with the integer steps of
// SampleLinear and Modulate, so they come out the same.
void SampleLinearRun(const Context& _c, SpanValues& _s, uint32_t _diffuse, bool _white, uint32_t* _out, int _count)
{
    int i = 0;
    auto one = [&] {
        const uint32_t texel = SampleLinear(_c, _s.U, _s.V);
        _out[i++] = _white ? texel : Modulate(texel, _diffuse);
        _s.U += _s.DU;
        _s.V += _s.DV;
    };
#if defined(__SSE2__)
    const uint64_t inner_x = uint64_t(_c.TexWidth - 1), inner_y = uint64_t(_c.TexHeight - 1);
    const size_t pitch = size_t(_c.TexPitch);
    const __m128i zero = _mm_setzero_si128();
    const __m128i whole = _mm_set1_epi16(256);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    const __m128i diffuse = _mm_unpacklo_epi8(_mm_set1_epi32(int(_diffuse)), zero);
    auto inside = [&](int64_t _u, int64_t _v) { return uint64_t(_u >> 16) < inner_x && uint64_t(_v >> 16) < inner_y; };
    auto weight = [](int64_t _t) { return _mm_set1_epi16(short((uint32_t(_t) >> 8) & 0xFF)); };
    // (a·wa + b·wb + 128) >> 8 a channel, as Lerp; the weights add up to 256.
    auto mix = [&](__m128i _a, __m128i _b, __m128i _wa, __m128i _wb) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_a, _wa), _mm_mullo_epi16(_b, _wb)), half), 8);
    };
    // Div255(texel · diffuse) a channel, as Modulate.
    auto modulate = [&](__m128i _texels) {
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_texels, diffuse), half), by257);
    };
    // One pixel's texel pairs mixed along u: its top and bottom rows, 16 bits a channel.
    auto across = [&](__m128i _pairs, int64_t _u) {   // top left, bottom left, top right, bottom right
        const __m128i fx = weight(_u);
        return mix(_mm_unpacklo_epi8(_pairs, zero), _mm_unpackhi_epi8(_pairs, zero), _mm_sub_epi16(whole, fx), fx);
    };
    auto pairs_inside = [&](int64_t _u, int64_t _v) {
        const uint32_t* texel = _c.Texels + size_t(_v >> 16) * pitch + size_t(_u >> 16);
        return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texel)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texel + pitch)));
    };
    // At the texture's border the four texels are addressed one by one.
    auto pairs_anywhere = [&](int64_t _u, int64_t _v) {
        if (inside(_u, _v))
            return pairs_inside(_u, _v);
        const int64_t x = _u >> 16, y = _v >> 16;
        return _mm_setr_epi32(int(Texel(_c, x, y)), int(Texel(_c, x, y + 1)), int(Texel(_c, x + 1, y)),
                              int(Texel(_c, x + 1, y + 1)));
    };
    // One texel a pixel along a texel row: the weights stay, and four pixels read their texels at once.
    const int64_t x = _s.U >> 16;
    if (_s.DU == 0x10000 && _s.DV == 0 && x >= 0 && x + _count < _c.TexWidth && inside(_s.U, _s.V))
    {
        const uint32_t* top = _c.Texels + size_t(_s.V >> 16) * pitch + size_t(x);
        const uint32_t* bottom = top + pitch;
        const __m128i fx = weight(_s.U), fy = weight(_s.V);
        const __m128i ix = _mm_sub_epi16(whole, fx), iy = _mm_sub_epi16(whole, fy);
        const bool vertical = (_s.V & 0xFF00) != 0;     // else the lower row weighs nothing
        auto load = [](const uint32_t* _texels) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(_texels)); };
        for (; i + 4 <= _count; i += 4)
        {
            const __m128i left = load(top + i), right = load(top + i + 1);
            __m128i low = mix(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero), ix, fx);
            __m128i high = mix(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero), ix, fx);
            if (vertical)
            {
                const __m128i below_left = load(bottom + i), below_right = load(bottom + i + 1);
                low = mix(low, mix(_mm_unpacklo_epi8(below_left, zero), _mm_unpacklo_epi8(below_right, zero), ix, fx),
                          iy, fy);
                high = mix(high,
                           mix(_mm_unpackhi_epi8(below_left, zero), _mm_unpackhi_epi8(below_right, zero), ix, fx),
                           iy, fy);
            }
            if (!_white)
            {
                low = modulate(low);
                high = modulate(high);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(_out + i), _mm_packus_epi16(low, high));
        }
        _s.U += int64_t(i) * 0x10000;
    }
    // _down(v0, v1): the two pixels' weights of their lower texel rows.
    auto filter_pairs = [&](auto _pairs, auto _down) {
        for (; i + 2 <= _count; i += 2)
        {
            const int64_t u = _s.U + _s.DU, v = _s.V + _s.DV;
            const __m128i first = across(_pairs(_s.U, _s.V), _s.U);
            const __m128i second = across(_pairs(u, v), u);
            const __m128i fy = _down(_s.V, v);
            __m128i texels = mix(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second),
                                 _mm_sub_epi16(whole, fy), fy);
            if (!_white)
                texels = modulate(texels);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(_out + i), _mm_packus_epi16(texels, texels));
            _s.U = u + _s.DU;
            _s.V = v + _s.DV;
        }
    };
    // The texels of a straight run lie between those of its ends.
    const int64_t steps = std::max(_count - i - 1, 0);
    auto down = [&](int64_t _v0, int64_t _v1) { return _mm_unpacklo_epi64(weight(_v0), weight(_v1)); };
    if (!inside(_s.U, _s.V) || !inside(_s.U + _s.DU * steps, _s.V + _s.DV * steps))
        filter_pairs(pairs_anywhere, down);
    else if (_s.DV != 0)
        filter_pairs(pairs_inside, down);
    else
    {
        // Along one texel row (rectangles, and triangles with a level side): its rows and the
        // weight between them stay.
        const uint32_t* row = _c.Texels + size_t(_s.V >> 16) * pitch;
        const __m128i row_weight = weight(_s.V);
        auto pairs_in_row = [&](int64_t _u, int64_t) {
            const uint32_t* texel = row + size_t(_u >> 16);
            return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texel)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texel + pitch)));
        };
        filter_pairs(pairs_in_row, [&](int64_t, int64_t) { return row_weight; });
    }
#endif
    while (i < _count)
        one();
}

constexpr int SpanChunk = 128;                  // texels filtered ahead of their blending

template <int Tex, bool Varying, int Blend>
void Span(const Context& _c, uint32_t* _dst, int _count, SpanValues _s, uint32_t _diffuse)
{
    const bool white = !Varying && _diffuse == 0xFFFFFFFF && _c.PlainModulate;
    if (Tex == TexturePoint && !Varying && white && _s.DU == 0x10000 && _s.DV == 0 &&
        (Blend == BlendKindNormal || Blend == BlendKindCopy))
    {
        // One texel per pixel along one texel row: the texels as they lie, where they lie inside.
        const int64_t x = (_s.U + 0x8000) >> 16;
        const int y = Address((_s.V + 0x8000) >> 16, _c.TexHeight, _c.ClampV);
        if (x >= 0 && x + _count <= _c.TexWidth)
        {
            const uint32_t* texels = _c.Texels + size_t(y) * size_t(_c.TexPitch) + size_t(x);
            if (Blend == BlendKindNormal)
                BlendNormalRun(texels, _dst, _count);
            else
                std::memcpy(_dst, texels, size_t(_count) * 4);
            return;
        }
    }
    if (Tex == TextureLinear && !Varying && _c.PlainModulate && Blend != BlendKindOther)
    {
        uint32_t texels[SpanChunk];
        for (int done = 0; done < _count; done += SpanChunk)
        {
            const int count = std::min(SpanChunk, _count - done);
            SampleLinearRun(_c, _s, _diffuse, white, texels, count);
            if (Blend == BlendKindNormal)
                BlendNormalRun(texels, _dst + done, count);
            else if (Blend == BlendKindAdd)
                BlendAddRun(texels, _dst + done, count);
            else
                std::memcpy(_dst + done, texels, size_t(count) * 4);
        }
        return;
    }
    for (int i = 0; i < _count; ++i)
    {
        const uint32_t diffuse = Varying ? ColorAt(_s) : _diffuse;
        uint32_t src = diffuse;
        if (Tex != TextureNone)
        {
            const uint32_t texel = Tex == TexturePoint ? SamplePoint(_c, _s.U, _s.V) : SampleLinear(_c, _s.U, _s.V);
            src = white ? texel : Combine(_c, texel, diffuse);
            _s.U += _s.DU;
            _s.V += _s.DV;
        }
        _dst[i] = BlendPixel<Blend>(_c, src, _dst[i]);
        if (Varying)
            for (int k = 0; k < 4; ++k)
                _s.Color[k] += _s.DColor[k];
    }
}

using SpanFunction = void (*)(const Context&, uint32_t*, int, SpanValues, uint32_t);

template <int Tex, bool Varying>
SpanFunction PickBlend(BlendKinds _blend)
{
    switch (_blend)
    {
    case BlendKindCopy: return &Span<Tex, Varying, BlendKindCopy>;
    case BlendKindNormal: return &Span<Tex, Varying, BlendKindNormal>;
    case BlendKindAdd: return &Span<Tex, Varying, BlendKindAdd>;
    default: return &Span<Tex, Varying, BlendKindOther>;
    }
}

SpanFunction PickSpan(TextureKinds _texture, bool _varying, BlendKinds _blend)
{
    switch (_texture)
    {
    case TextureNone: return _varying ? PickBlend<TextureNone, true>(_blend) : PickBlend<TextureNone, false>(_blend);
    case TexturePoint:
        return _varying ? PickBlend<TexturePoint, true>(_blend) : PickBlend<TexturePoint, false>(_blend);
    default: return _varying ? PickBlend<TextureLinear, true>(_blend) : PickBlend<TextureLinear, false>(_blend);
    }
}

// One edge's bound on the pixel columns of each row, stepped from row to row without division:
// the bound is floor or ceil of N / M, where N grows by a fixed step per row.
struct EdgeBound
{
    bool Horizontal = false;
    bool Lower = false;                         // a left edge: columns from the bound on
    int64_t M = 1;
    int64_t Q = 0, R = 0;                       // N = Q·M + R, 0 <= R < M
    int64_t StepQ = 0, StepR = 0;
    int64_t K = 0, StepK = 0;                   // horizontal edges: the row is inside when K >= 0

    void Start(int64_t _n, int64_t _step)
    {
        Q = FloorDiv(_n, M);
        R = _n - Q * M;
        StepQ = FloorDiv(_step, M);
        StepR = _step - StepQ * M;
    }
    void Next()
    {
        if (Horizontal)
        {
            K += StepK;
            return;
        }
        Q += StepQ;
        R += StepR;
        if (R >= M)
        {
            R -= M;
            ++Q;
        }
    }
    int64_t Value() const { return Lower ? Q + (R > 0 ? 1 : 0) : Q; }
};

struct Gradients
{
    double X0, Y0;
    double Value[6];                            // u, v (texels), a, r, g, b (0..255)
    double DX[6], DY[6];
};

}  // namespace

void FillRect(const Image& _target, int _left, int _top, int _right, int _bottom, uint32_t _color)
{
    _left = std::max(_left, 0);
    _top = std::max(_top, 0);
    _right = std::min(_right, _target.Width);
    _bottom = std::min(_bottom, _target.Height);
    for (int y = _top; y < _bottom; ++y)
    {
        uint32_t* row = _target.Pixels + size_t(y) * size_t(_target.Pitch);
        int x = _left;
#if defined(__SSE2__)
        const __m128i color = _mm_set1_epi32(int(_color));
        for (; x + 4 <= _right; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), color);
#endif
        std::fill(row + x, row + std::max(x, _right), _color);
    }
}

void DrawTriangle(const Image& _target, const RasterState& _state, const Vertex& _a, const Vertex& _b,
                  const Vertex& _c)
{
    if (!_target.Pixels || _target.Width <= 0 || _target.Height <= 0)
        return;
    const Vertex* v[3] = {&_a, &_b, &_c};
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i)
    {
        x[i] = Snap(v[i]->X);
        y[i] = Snap(v[i]->Y);
    }
    const int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (area == 0)
        return;
    if (area < 0)
    {
        std::swap(v[1], v[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }

    const int64_t min_y = std::min({y[0], y[1], y[2]});
    const int64_t max_y = std::max({y[0], y[1], y[2]});
    const int64_t first_row = std::max<int64_t>(FloorDiv(min_y + SubPixels - 1, SubPixels), 0);
    const int64_t last_row = std::min<int64_t>(FloorDiv(max_y, SubPixels), _target.Height - 1);
    if (first_row > last_row)
        return;

    // Edge a→b holds the pixel centres p with dx·(py − ay) − dy·(px − ax) >= 0; a centre on the
    // edge counts only for a top edge (dy = 0, dx > 0) or a left edge (dy < 0).
    EdgeBound edges[3];
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3;
        const int64_t dx = x[j] - x[i];
        const int64_t dy = y[j] - y[i];
        const bool top_left = dy < 0 || (dy == 0 && dx > 0);
        // K(row) = dx·(row·256 − ay) + dy·ax − (top_left ? 0 : 1); inside: K − dy·256·px >= 0.
        const int64_t k = dx * (first_row * SubPixels - y[i]) + dy * x[i] - (top_left ? 0 : 1);
        const int64_t step = dx * SubPixels;
        EdgeBound& edge = edges[i];
        if (dy == 0)
        {
            edge.Horizontal = true;
            edge.K = k;
            edge.StepK = step;
        }
        else if (dy < 0)
        {
            edge.Lower = true;                  // px >= ceil(−K / m)
            edge.M = -dy * SubPixels;
            edge.Start(-k, -step);
        }
        else
        {
            edge.M = dy * SubPixels;            // px <= floor(K / m)
            edge.Start(k, step);
        }
    }

    const Context c = MakeContext(_state);

    // Plane equations of the attributes over the snapped positions.
    Gradients g;
    const double fx[3] = {x[0] / double(SubPixels), x[1] / double(SubPixels), x[2] / double(SubPixels)};
    const double fy[3] = {y[0] / double(SubPixels), y[1] / double(SubPixels), y[2] / double(SubPixels)};
    g.X0 = fx[0];
    g.Y0 = fy[0];
    const double e1x = fx[1] - fx[0], e1y = fy[1] - fy[0];
    const double e2x = fx[2] - fx[0], e2y = fy[2] - fy[0];
    const double inverse_area = 1.0 / (e1x * e2y - e2x * e1y);
    double values[3][6];
    for (int i = 0; i < 3; ++i)
    {
        values[i][0] = double(v[i]->U) * c.TexWidth - 0.5;
        values[i][1] = double(v[i]->V) * c.TexHeight - 0.5;
        values[i][2] = Channel(v[i]->Diffuse, 24);
        values[i][3] = Channel(v[i]->Diffuse, 16);
        values[i][4] = Channel(v[i]->Diffuse, 8);
        values[i][5] = Channel(v[i]->Diffuse, 0);
    }
    for (int k = 0; k < 6; ++k)
    {
        const double d1 = values[1][k] - values[0][k];
        const double d2 = values[2][k] - values[0][k];
        g.Value[k] = values[0][k];
        g.DX[k] = (d1 * e2y - d2 * e1y) * inverse_area;
        g.DY[k] = (d2 * e1x - d1 * e2x) * inverse_area;
    }

    const bool varying = _a.Diffuse != _b.Diffuse || _a.Diffuse != _c.Diffuse;
    TextureKinds texture = TextureNone;
    bool linear = false;
    if (c.Texels && !(c.ColorSource == SourceDiffuse && c.AlphaSource == SourceDiffuse))
    {
        // Texels per pixel decide between the magnification and the minification filter.
        const double scale = std::fabs(g.DX[0] * g.DY[1] - g.DY[0] * g.DX[1]);
        linear = scale > 1.0 ? _state.MinLinear : _state.MagLinear;
        texture = linear ? TextureLinear : TexturePoint;
    }
    const SpanFunction span = PickSpan(texture, varying, c.Blend);
    const SpanFunction point_span = PickSpan(TexturePoint, varying, c.Blend);
    const uint32_t diffuse = _a.Diffuse;

    SpanValues s{};
    for (int64_t row = first_row; row <= last_row; ++row)
    {
        int64_t left = 0;
        int64_t right = _target.Width - 1;
        bool empty = false;
        for (EdgeBound& edge : edges)
        {
            if (edge.Horizontal)
                empty = empty || edge.K < 0;
            else if (edge.Lower)
                left = std::max(left, edge.Value());
            else
                right = std::min(right, edge.Value());
            edge.Next();
        }
        if (empty || left > right)
            continue;

        const double px = double(left) - g.X0;
        const double py = double(row) - g.Y0;
        auto at = [&](int _k) { return g.Value[_k] + g.DX[_k] * px + g.DY[_k] * py; };
        auto fixed = [](double _value) {
            return RoundToInt(std::clamp(_value * FixedOne, -2147483648.0, 2147483647.0));
        };
        SpanFunction run = span;
        if (texture != TextureNone)
        {
            s.U = FixedCoordinate(at(0));
            s.V = FixedCoordinate(at(1));
            s.DU = FixedCoordinate(g.DX[0]);
            s.DV = FixedCoordinate(g.DX[1]);
            // Whole texel steps from a texel centre sample exactly like the point filter.
            if (linear && ((s.U | s.V | s.DU | s.DV) & 0xFFFF) == 0)
                run = point_span;
        }
        if (varying)
            for (int k = 0; k < 4; ++k)
            {
                s.Color[k] = fixed(at(2 + k));
                s.DColor[k] = fixed(g.DX[2 + k]);
            }
        run(c, _target.Pixels + size_t(row) * size_t(_target.Pitch) + size_t(left), int(right - left + 1), s,
            diffuse);
    }
}

void DrawRectangle(const Image& _target, const RasterState& _state, const Vertex& _a, const Vertex& _b)
{
    if (!_target.Pixels || _target.Width <= 0 || _target.Height <= 0)
        return;
    int64_t x0 = Snap(_a.X), x1 = Snap(_b.X), y0 = Snap(_a.Y), y1 = Snap(_b.Y);
    double u0 = _a.U, u1 = _b.U, v0 = _a.V, v1 = _b.V;
    if (x0 == x1 || y0 == y1)
        return;
    if (x1 < x0)
    {
        std::swap(x0, x1);
        std::swap(u0, u1);
    }
    if (y1 < y0)
    {
        std::swap(y0, y1);
        std::swap(v0, v1);
    }
    // Left and top edges hold the centres on them, right and bottom ones do not.
    const int64_t left = std::max<int64_t>(FloorDiv(x0 + SubPixels - 1, SubPixels), 0);
    const int64_t right = std::min<int64_t>(FloorDiv(x1 + SubPixels - 1, SubPixels) - 1, _target.Width - 1);
    const int64_t top = std::max<int64_t>(FloorDiv(y0 + SubPixels - 1, SubPixels), 0);
    const int64_t bottom = std::min<int64_t>(FloorDiv(y1 + SubPixels - 1, SubPixels) - 1, _target.Height - 1);
    if (left > right || top > bottom)
        return;

    const Context c = MakeContext(_state);
    const double fx0 = x0 / double(SubPixels), fy0 = y0 / double(SubPixels);
    const double dudx = (u1 - u0) * c.TexWidth / ((x1 - x0) / double(SubPixels));
    const double dvdy = (v1 - v0) * c.TexHeight / ((y1 - y0) / double(SubPixels));
    const double u_left = u0 * c.TexWidth - 0.5 + dudx * (double(left) - fx0);
    TextureKinds texture = TextureNone;
    bool linear = false;
    if (c.Texels && !(c.ColorSource == SourceDiffuse && c.AlphaSource == SourceDiffuse))
    {
        linear = std::fabs(dudx * dvdy) > 1.0 ? _state.MinLinear : _state.MagLinear;
        texture = linear ? TextureLinear : TexturePoint;
    }
    SpanValues s{};
    s.U = FixedCoordinate(u_left);
    s.DU = FixedCoordinate(dudx);
    s.DV = 0;
    const SpanFunction span = PickSpan(texture, false, c.Blend);
    const SpanFunction point_span = PickSpan(TexturePoint, false, c.Blend);
    const int count = int(right - left + 1);
    // Sprites: one texel per pixel, white, copied or blended over. Each row is a run of the
    // texels as they lie, which the span would also find, without its set-up per row.
    const int64_t first_texel = (s.U + 0x8000) >> 16;
    const bool texel_runs = texture != TextureNone && _a.Diffuse == 0xFFFFFFFF && c.PlainModulate &&
                            s.DU == 0x10000 && (c.Blend == BlendKindNormal || c.Blend == BlendKindCopy) &&
                            first_texel >= 0 && first_texel + count <= c.TexWidth && (!linear || (s.U & 0xFFFF) == 0);
    uint32_t* target_row = _target.Pixels + size_t(top) * size_t(_target.Pitch) + size_t(left);
    for (int64_t row = top; row <= bottom; ++row, target_row += _target.Pitch)
    {
        SpanFunction run = span;
        if (texture != TextureNone)
        {
            s.V = FixedCoordinate(v0 * c.TexHeight - 0.5 + dvdy * (double(row) - fy0));
            if (texel_runs && (!linear || (s.V & 0xFFFF) == 0))
            {
                const int texel_row = Address((s.V + 0x8000) >> 16, c.TexHeight, c.ClampV);
                const uint32_t* texels = c.Texels + size_t(texel_row) * size_t(c.TexPitch) + size_t(first_texel);
                if (c.Blend == BlendKindNormal)
                    BlendNormalRun(texels, target_row, count);
                else
                    std::memcpy(target_row, texels, size_t(count) * 4);
                continue;
            }
            if (linear && ((s.U | s.V | s.DU) & 0xFFFF) == 0)
                run = point_span;
        }
        run(c, target_row, count, s, _a.Diffuse);
    }
}

namespace {

// One pixel of a line or point, with its interpolated values.
void ShadeOne(const Image& _target, const Context& _c, bool _textured, bool _linear, int64_t _x, int64_t _y,
              double _u, double _v, const double* _color)
{
    if (_x < 0 || _y < 0 || _x >= _target.Width || _y >= _target.Height)
        return;
    SpanValues s{};
    s.U = FixedCoordinate(_u);
    s.V = FixedCoordinate(_v);
    for (int k = 0; k < 4; ++k)
        s.Color[k] = std::llround(_color[k] * FixedOne);
    const SpanFunction span =
        PickSpan(_textured ? (_linear ? TextureLinear : TexturePoint) : TextureNone, true, _c.Blend);
    span(_c, _target.Pixels + size_t(_y) * size_t(_target.Pitch) + size_t(_x), 1, s, 0);
}

// The pixel index whose centre is nearest; a value halfway between two centres goes to the
// lower index.
int64_t NearestBelow(double _value)
{
    return int64_t(std::ceil(_value - 0.5));
}

}  // namespace

void DrawLine(const Image& _target, const RasterState& _state, const Vertex& _a, const Vertex& _b)
{
    if (!_target.Pixels)
        return;
    const Context c = MakeContext(_state);
    const bool textured = c.Texels && !(c.ColorSource == SourceDiffuse && c.AlphaSource == SourceDiffuse);
    const bool linear = _state.MagLinear;
    const double x0 = Snap(_a.X) / double(SubPixels), y0 = Snap(_a.Y) / double(SubPixels);
    const double x1 = Snap(_b.X) / double(SubPixels), y1 = Snap(_b.Y) / double(SubPixels);
    const double dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return;
    const bool x_major = std::fabs(dx) >= std::fabs(dy);
    const double major0 = x_major ? x0 : y0, major1 = x_major ? x1 : y1;
    const double minor0 = x_major ? y0 : x0, delta_major = x_major ? dx : dy, delta_minor = x_major ? dy : dx;
    // Along the major axis the pixels from the start's up to, without, the end's.
    const int64_t first = int64_t(std::floor(major0 + 0.5));
    const int64_t end = int64_t(std::floor(major1 + 0.5));
    const int64_t step = end >= first ? 1 : -1;
    const double a_color[4] = {double(Channel(_a.Diffuse, 24)), double(Channel(_a.Diffuse, 16)),
                               double(Channel(_a.Diffuse, 8)), double(Channel(_a.Diffuse, 0))};
    const double b_color[4] = {double(Channel(_b.Diffuse, 24)), double(Channel(_b.Diffuse, 16)),
                               double(Channel(_b.Diffuse, 8)), double(Channel(_b.Diffuse, 0))};
    for (int64_t p = first; p != end; p += step)
    {
        const double t = (double(p) - major0) / delta_major;
        const int64_t q = NearestBelow(minor0 + t * delta_minor);
        const double tc = std::clamp(t, 0.0, 1.0);
        double color[4];
        for (int k = 0; k < 4; ++k)
            color[k] = a_color[k] + (b_color[k] - a_color[k]) * tc;
        const double u = (double(_a.U) + (double(_b.U) - _a.U) * tc) * c.TexWidth - 0.5;
        const double v = (double(_a.V) + (double(_b.V) - _a.V) * tc) * c.TexHeight - 0.5;
        ShadeOne(_target, c, textured, linear, x_major ? p : q, x_major ? q : p, u, v, color);
    }
}

void DrawPoint(const Image& _target, const RasterState& _state, const Vertex& _a)
{
    if (!_target.Pixels)
        return;
    const Context c = MakeContext(_state);
    const bool textured = c.Texels && !(c.ColorSource == SourceDiffuse && c.AlphaSource == SourceDiffuse);
    const double color[4] = {double(Channel(_a.Diffuse, 24)), double(Channel(_a.Diffuse, 16)),
                             double(Channel(_a.Diffuse, 8)), double(Channel(_a.Diffuse, 0))};
    ShadeOne(_target, c, textured, _state.MagLinear, int64_t(std::floor(Clamped(_a.X) + 0.5)),
             int64_t(std::floor(Clamped(_a.Y) + 0.5)), double(_a.U) * c.TexWidth - 0.5,
             double(_a.V) * c.TexHeight - 0.5, color);
}

}  // namespace platform::ddraw7
