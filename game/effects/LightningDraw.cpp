// The lightning between two points.
#include "game/effects/LightningDraw.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/misc/Constants.h"

#include <cmath>

namespace brim::effects {

namespace {

// Builds strips of randomly stretched, animated pieces between two points and draws them
// additively, whole or cut to a stretch. The image, its frame size and the scale range sit in one
// static record that the instances share. It has to be filled before an instance is constructed,
// because the constructor generates the pieces from it at once; later changes reach existing
// pieces only through another Generate. Each piece keeps its place as fractions of the strip's
// length, which Draw hands to CutPiece, while a timer moves the animation on.
struct Settings
{
    oxel::graphics::CAnimatedTexture* Texture = nullptr;   // the resource manager's
    float Width = 0.0f;
    float Height = 0.0f;
    float TotalTime = 0.0f;
    float MinScale = 1.0f;
    float MaxScale = 1.0f;
};

// Main thread only: loaded once after the resources.
Settings& ClassSettings()
{
    static Settings settings;
    return settings;
}

float RandomFraction()
{
    // Both operands are cast before dividing, since an integer division would lose the fraction.
    return static_cast<float>(oxel::misc::RuntimeRand()) / static_cast<float>(oxel::misc::RuntimeRandMax);
}

}  // namespace

CLightningDraw::CLightningDraw(const oxel::misc::Vector<float>& _from, const oxel::misc::Vector<float>& _to,
                               oxel::core::CTimer* _parent)
    : m_From(_from), m_To(_to), m_Rotation(oxel::misc::MatrixIdentity())
{
    // The parent's timer manager comes first, then the application's; with neither there is no
    // timer and Draw uses time 0, so the frames stand still.
    if (_parent)
        m_Timer.Reset(_parent->AttachTimer(std::wstring()));
    else if (oxel::core::g_Application)
        m_Timer.Reset(oxel::core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr));
    Generate();
}

// Fills the strip from its start until the length is covered. The length must be above zero, as
// the parts are divided by it. With width 100, scales 0.5 to 1.5 and length 400, a drawn scale of
// 1.0 gives a first piece with Part 0.25 and Start 0, and the next one starts at 0.25.
void CLightningDraw::GenerateStrip(std::vector<LightningPiece>& _strip, float _length)
{
    const Settings& settings = ClassSettings();
    const float width = settings.Width;
    // A strip of a frame without width would never advance.
    if (!(width > 0.0f))
        return;
    // Position runs in length units up to _length, start in fractions of it up to about 1.
    float position = 0.0f;
    float start = 0.0f;
    while (position < _length)
    {
        if (_strip.size() >= MaxPieces)
        {
            // The length is not covered; a longer strip could not be drawn in time anyway.
            OXEL_ASSERT(false);
            return;
        }
        const float remaining = _length - position;
        // Starts out as the closing piece, stretched to fill what is left; only an accepted draw
        // below turns it into an inner piece.
        float scale = remaining / width;
        bool last = true;
        if (width * settings.MaxScale <= remaining)
        {
            // When no drawn scale leaves room for one more piece, the remainder is the last one.
            for (int draw = 0; draw < MaxScaleDraws; ++draw)
            {
                const float drawn = settings.MinScale + (settings.MaxScale - settings.MinScale) * RandomFraction();
                // An inner piece must leave more than the smallest piece behind it, so the closing
                // one is not squeezed below MinScale. With width 100, MinScale 0.5 and 160 left, a
                // scale of 1.2 would leave 40 and is refused, while 1.0 leaves 60 and is taken.
                if (_length - position - drawn * width > width * settings.MinScale)
                {
                    scale = drawn;
                    last = false;
                    break;
                }
            }
        }
        // The remainder closes the strip exactly, whatever the rounding of scale * width.
        position = last ? _length : position + scale * width;
        const float part = scale * width / _length;
        // A random moment of the animation, so that neighbouring pieces do not show the same frame
        // in step.
        const float frame_time = RandomFraction() * settings.TotalTime;
        _strip.push_back({frame_time, scale, part, start});
        start += part;
    }
}

void CLightningDraw::Generate()
{
    const float dx = m_To.X - m_From.X;
    const float dy = m_To.Y - m_From.Y;
    const float length = std::hypot(dx, dy);
    for (std::vector<LightningPiece>& strip : m_Strips)
    {
        // Emptied even for a zero length, so that coinciding points leave nothing of an earlier
        // shape.
        strip.clear();
        if (length > 0.0f)
            GenerateStrip(strip, length);
    }
    // The direction divided by its length already gives cosine and sine, so no angle is computed:
    // an offset of (3, 4) yields 0.6 and 0.8. A zero length would divide by zero and takes the
    // identity instead.
    if (length > 0.0f)
        m_Rotation = oxel::misc::Matrix<float>(dx / length, dy / length, 0.0f, -dy / length, dx / length, 0.0f, 0.0f,
                                               0.0f, 1.0f);
    else
        m_Rotation = oxel::misc::MatrixIdentity();
}

// Intersects a piece with the stretch between two fractions of the strip and returns the result in
// frame pixels, before the piece's scale. A negative start or an end of zero or less leaves that
// side uncut. For Start 0.25, Part 0.25, a cut from 0.3 to 0.4 and width 100, cs is 0.2 and ce is
// 0.4, giving SourceX 20 and Width 40.
CLightningDraw::PieceCut CLightningDraw::CutPiece(const LightningPiece& _piece, float _cut_start, float _cut_end,
                                                  float _width)
{
    PieceCut cut;
    const float end = _piece.Start + _piece.Part;
    // Below zero means that the side is not cut within this piece.
    float cs = -0.0001f;
    float ce = -0.0001f;
    if (_cut_start >= 0.0f)
    {
        if (end <= _cut_start)
            return cut;
        if (_piece.Start <= _cut_start)
            cs = (_cut_start - _piece.Start) / _piece.Part;
    }
    if (_cut_end > 0.0f)
    {
        if (_piece.Start >= _cut_end)
            return cut;
        // Measured from cs rather than from the piece's start, so ce is the visible share of the
        // frame and not its end position.
        if (end >= _cut_end)
            ce = (_cut_end - _piece.Start) / _piece.Part - cs;
    }
    cut.Drawn = true;
    if (cs <= 0.0f && ce <= 0.0f)
    {
        cut.Whole = true;
        cut.Width = _width;
        return cut;
    }
    cut.SourceX = _width * cs;
    // Cut at its start only, the piece shows up to its own end, not a frame's width past it.
    cut.Width = ce > 0.001f ? _width * ce : _width * (1.0f - cs);
    return cut;
}

void CLightningDraw::Draw(oxel::graphics::CRenderer* _renderer, float _cut_start, float _cut_end) const
{
    const Settings& settings = ClassSettings();
    if (!_renderer || !settings.Texture)
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    _renderer->SetBlendMode(oxel::graphics::BlendAdditive);
    // The last matrix applied acts on a point first: the strip is centred on its axis, turned
    // towards the end point, then moved to the start point.
    _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(m_From.X, m_From.Y));
    _renderer->ApplyMatrix(m_Rotation);
    _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(0.0f, -settings.Height / 2.0f));
    const float time = m_Timer.Get() ? m_Timer.Get()->GetTime() : 0.0f;
    const oxel::graphics::Color white(255, 255, 255, 255);
    for (const std::vector<LightningPiece>& strip : m_Strips)
    {
        // The steps along one strip must not carry over, as the next strip begins at the same
        // start point.
        oxel::graphics::CRenderStateGuard strip_guard(_renderer);
        for (const LightningPiece& piece : strip)
        {
            const PieceCut cut = CutPiece(piece, _cut_start, _cut_end, settings.Width);
            if (cut.Drawn)
            {
                // The piece's own offset is added to the shared time, so the pieces animate
                // together but from different frames.
                const oxel::graphics::CTexture* frame = settings.Texture->GetTexture(piece.FrameTime + time);
                // Keeps the horizontal stretch to this piece; otherwise it would multiply into the
                // step below and into the pieces after it.
                oxel::graphics::CRenderStateGuard piece_guard(_renderer);
                _renderer->ApplyMatrix(oxel::misc::MatrixScale(piece.Scale, 1.0f));
                if (cut.Whole)
                    _renderer->RenderTexture(frame, 0.0f, 0.0f, white);
                else
                    _renderer->RenderTexture(
                        frame, oxel::misc::Rect<float>(cut.SourceX, 0.0f, cut.Width, settings.Height),
                        oxel::misc::Rect<int>(oxel::misc::Rect<float>(cut.SourceX, 0.0f, cut.Width, settings.Height)),
                        white);
            }
            // Runs for pieces outside the cut too, so that the ones after them keep their places.
            _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(SegmentLength * piece.Scale, 0.0f));
        }
    }
}

void CLightningDraw::LoadSettings()
{
    Settings& settings = ClassSettings();
    const oxel::core::CSettingsGroup& group = misc::GetConstants().GetChild(L"solidarity_effect");
    // Reset before reading, so that scales from an earlier load or from SetStripSize do not linger
    // when the keys are absent.
    settings.MinScale = 1.0f;
    settings.MaxScale = 1.0f;
    group.ReadOptionalFloat(L"min_scale", settings.MinScale);
    group.ReadOptionalFloat(L"max_scale", settings.MaxScale);
    const std::wstring image = group.GetStringValue(L"lightning_image");
    oxel::core::CResourceManager* resources =
        oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
    SetStripTexture(resources && !image.empty() ? resources->GetTexture(image) : nullptr);
}

// Takes the frame size and duration from the texture. Null sets them to zero, and with a zero
// width GenerateStrip adds no pieces.
void CLightningDraw::SetStripTexture(oxel::graphics::CAnimatedTexture* _texture)
{
    Settings& settings = ClassSettings();
    settings.Texture = _texture;
    settings.Width = _texture ? static_cast<float>(_texture->GetWidth()) : 0.0f;
    settings.Height = _texture ? static_cast<float>(_texture->GetHeight()) : 0.0f;
    settings.TotalTime = _texture ? _texture->m_TotalTime : 0.0f;
}

void CLightningDraw::ReleaseSettings()
{
    // Only the texture is dropped, which is enough to make Draw return early; sizes and scales
    // keep their values.
    ClassSettings().Texture = nullptr;
}

// Sets the measures without touching the texture, so strips can be generated with no image loaded.
// A later SetStripTexture overwrites the width and height but not the scales.
void CLightningDraw::SetStripSize(float _width, float _height, float _min_scale, float _max_scale)
{
    Settings& settings = ClassSettings();
    settings.Width = _width;
    settings.Height = _height;
    settings.MinScale = _min_scale;
    settings.MaxScale = _max_scale;
}

oxel::graphics::CAnimatedTexture* CLightningDraw::GetTexture()
{
    return ClassSettings().Texture;
}

float CLightningDraw::GetStripWidth()
{
    return ClassSettings().Width;
}

float CLightningDraw::GetStripHeight()
{
    return ClassSettings().Height;
}

}  // namespace brim::effects
