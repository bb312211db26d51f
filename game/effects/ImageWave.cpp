// The green totem's wave.
#include "game/effects/ImageWave.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/Assert.h"
#include "framework/misc/MathUtils.h"
#include "game/misc/Constants.h"

#include <cmath>
#include <string>

namespace brim::effects {

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr float MinDistance = 0.001f;           // closer points make no wave
constexpr double SearchStep = 0.001;            // of the last part's search, in periods
constexpr int SearchWalk = 10000;               // steps walked before the search bisects
constexpr int SearchHalvings = 64;

struct WaveImage
{
    const oxel::graphics::CTexture* Texture = nullptr;
    float Width = 0.0f;
    float Height = 0.0f;
};

WaveImage& Image()
{
    static WaveImage image;
    return image;
}

float Distance(const oxel::misc::Vector<float>& _a, const oxel::misc::Vector<float>& _b)
{
    return std::sqrt((_a - _b).ModSqr());
}

}  // namespace

CImageWave::CImageWave(const oxel::misc::Vector<float>& _a, const oxel::misc::Vector<float>& _b,
                       const oxel::misc::Vector<float>& _scale, float _phase)
    : m_Step(Image().Width * _scale.X, Image().Height * _scale.Y),
      m_A(_a),
      m_B(_b),
      m_Scale(_scale),
      m_Phase(_phase),
      m_Origin(WavePoint(_phase)),
      m_MaxPart(_phase)
{
    const float d = Distance(m_B, m_A);
    // Without an image width or a chord there is no wave: it would have an endless last part.
    if (!(Image().Width > 0.0f) || !(m_Step.X > 0.0f) || !(d >= MinDistance))
        return;

    // The wave's chord from the phase to the last part is as long as A to B.
    float last = 0.0f;
    if (!FindLastPart(d, last))
    {
        // Points this close have no part past the phase within the chord: no wave.
        m_MaxPart = m_Phase + 0.0005f;
        return;
    }
    m_MaxPart = last + 0.0005f;

    const oxel::misc::Vector<float> end = WavePoint(m_MaxPart);
    const float chord = Distance(end, m_Origin);
    const float tilt = chord > 0.0f ? std::asin(std::fmax(-1.0f, std::fmin(1.0f, (m_Origin.Y - end.Y) / chord))) : 0.0f;
    const oxel::misc::Vector<float> direction = m_B - m_A;
    float heading = std::acos(std::fmax(-1.0f, std::fmin(1.0f, direction.X / d)));
    if (direction.Y < 0.0f)
        heading = static_cast<float>(TwoPi) - heading;
    m_Angle = heading + tilt;
    m_Sin = std::sin(m_Angle);
    m_Cos = std::cos(m_Angle);
    m_Rotation = oxel::misc::MatrixRotation(m_Angle, m_Origin.X, m_Origin.Y);
    m_ScaleMatrix = oxel::misc::MatrixScale(m_Scale.X, m_Scale.Y);
    m_TileStep = oxel::misc::MatrixTranslation(Image().Width, 0.0f);
    m_Drawable = Image().Texture != nullptr;
}

bool CImageWave::FindLastPart(float _chord, float& _last)
{
    // Parts are counted in whole search steps down from the top, so that a step always moves
    // the part even where the float would no longer change, and the walk stops at the phase.
    const double top = static_cast<double>(_chord) / m_Step.X + m_Phase;
    const double steps = (top - m_Phase) / SearchStep - 0.5;      // those a step past the phase
    auto within = [&](double _part) {
        ++m_SearchSteps;
        return Distance(WavePoint(static_cast<float>(_part)), m_Origin) <= _chord;
    };
    for (int k = 0; k <= SearchWalk && k <= steps; ++k)
    {
        const double part = top - k * SearchStep;
        if (within(part))
        {
            _last = static_cast<float>(part);
            return true;
        }
    }
    if (!(steps > SearchWalk))
        return false;
    // A chord this much longer than the wave's height: the rest is all but straight, bisect it.
    double low = m_Phase + SearchStep;
    double high = top - SearchWalk * SearchStep;
    if (!within(low))
        return false;
    for (int i = 0; i < SearchHalvings && high - low > SearchStep / 2; ++i)
    {
        const double middle = (low + high) / 2;
        (within(middle) ? low : high) = middle;
    }
    _last = static_cast<float>(low);
    return true;
}

oxel::misc::Vector<float> CImageWave::WavePoint(float _part) const
{
    const double swing = std::sin(TwoPi * _part);
    return oxel::misc::Vector<float>(_part * m_Step.X, m_Step.Y * (0.5 - 0.4 * swing));
}

oxel::misc::Vector<float> CImageWave::GetPosByPart(float _part) const
{
    const oxel::misc::Vector<float> p = WavePoint(_part) - m_Origin;
    return m_A + oxel::misc::Vector<float>(m_Cos * p.X - m_Sin * p.Y, m_Sin * p.X + m_Cos * p.Y);
}

void CImageWave::Draw(oxel::graphics::CRenderer* _renderer, float _from, float _to) const
{
    if (!_renderer || !m_Drawable || _from >= _to)
        return;
    const WaveImage& image = Image();
    const oxel::graphics::Color white(0xFFFFFFFFu);
    oxel::graphics::CRenderStateGuard guard(_renderer);
    _renderer->SetBlendMode(oxel::graphics::BlendAdditive);
    // Each matrix acts on the point before those applied earlier: scale, turn about the
    // origin, then move the origin onto A.
    _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(m_A.X - m_Origin.X, m_A.Y - m_Origin.Y));
    _renderer->ApplyMatrix(m_Rotation);
    _renderer->ApplyMatrix(m_ScaleMatrix);

    float start = m_Phase;
    float to = _to;
    if (m_Phase < _from)
    {
        if (_from >= 1.0f)
        {
            float integer = 0.0f;
            start = std::modf(_from, &integer);
            const int skip = oxel::misc::TruncateToInteger<int>(integer);
            OXEL_ASSERT(skip >= integer);
            to -= integer;
            for (int i = 0; i < skip; ++i)
                _renderer->ApplyMatrix(m_TileStep);
        }
        else
        {
            start = _from;
        }
    }

    const int tiles = oxel::misc::TruncateToInteger<int>(std::ceil(to));
    for (int i = 0; i < tiles; ++i)
    {
        if (i == 0)
        {
            if (start < 0.001f && to > 1.0f)
            {
                _renderer->RenderTexture(image.Texture, 0.0f, 0.0f, white);
                continue;
            }
            // The first tile ends at the image's edge, or at the stretch's end within it.
            const float width = (std::fmin(to, 1.0f) - start) * image.Width;
            if (width <= 0.0f)
                continue;
            const oxel::misc::Rect<float> area(image.Width * start, 0.0f, width, image.Height);
            _renderer->RenderTexture(image.Texture, area, oxel::misc::Rect<int>(area), white);
        }
        else if (i < tiles - 1)
        {
            _renderer->ApplyMatrix(m_TileStep);
            _renderer->RenderTexture(image.Texture, 0.0f, 0.0f, white);
        }
        else
        {
            _renderer->ApplyMatrix(m_TileStep);
            const oxel::misc::Rect<float> area(0.0f, 0.0f, (to - static_cast<float>(i)) * image.Width, image.Height);
            _renderer->RenderTexture(image.Texture, area, oxel::misc::Rect<int>(area), white);
        }
    }
}

void CImageWave::LoadSettings()
{
    ReleaseSettings();
    const oxel::core::CSettingsGroup* options = misc::GetConstants().GetChildRef(L"totems_options");
    const oxel::core::CSettingsGroup* _info = options ? options->GetChildRef(L"green_totem") : nullptr;
    if (!OXEL_ASSERT(_info && "Green totems info not found"))
        return;
    const std::wstring wave_image_id = _info->GetStringValue(L"wave_image");
    if (!OXEL_ASSERT(wave_image_id != L"" && "Empty green totem wave image"))
        return;
    oxel::core::CResourceManager* resources =
        oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
    oxel::graphics::CAnimatedTexture* animated = resources ? resources->GetTexture(wave_image_id) : nullptr;
    const oxel::graphics::CTexture* texture = animated ? animated->GetTexture(0.0f) : nullptr;
    if (!texture)
        return;
    WaveImage& image = Image();
    image.Texture = texture;
    image.Width = static_cast<float>(texture->GetRect().Width);
    image.Height = static_cast<float>(texture->GetRect().Height);
}

void CImageWave::ReleaseSettings()
{
    Image() = WaveImage();
}

}  // namespace brim::effects
