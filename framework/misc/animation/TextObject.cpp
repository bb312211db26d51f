// The text object: its layout, growth with the text, anchored resizing and drawing.
#include "framework/misc/animation/TextObject.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/RendererText.h"
#include "framework/graphics/TextRender.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/ValueFormatters.h"
#include "framework/misc/XmlWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oxel::misc::anim {

namespace {

// Keeps a text's bound rectangle, the space it is laid out in, in step with the contour that space
// is stretched onto. Setting a text resolves its string references, measures the result with the
// current font and, through SetBoundRect, scales the contour and the key states by the ratio of
// new to old size. Drawing maps the rectangle back onto the contour and paints the background
// first, then the text. Since measuring depends on the font, the flags and the old rectangle,
// these have to be set before the text, which is the order Load follows.
constexpr float MinBoundExtent = 0.001f;        // a smaller bound rectangle cannot be rescaled

// Null while no application exists; the callers test for that, so fonts and images then simply
// stay unresolved.
core::CResourceManager* Resources()
{
    return core::g_Application ? core::g_Application->GetResourceManager() : nullptr;
}

// Four floats "%f %f %f %f"; zeros when missing.
void ReadFour(const core::CSettingsGroup& _element, const wchar_t* _name, float (&_values)[4])
{
    // Cleared first because sscanf stops at the first value it cannot read and leaves the rest
    // untouched: "10 20" gives 10, 20, 0, 0.
    _values[0] = _values[1] = _values[2] = _values[3] = 0.0f;
    const std::string text = misc::ToNarrow(_element.GetValue(_name));
    std::sscanf(text.c_str(), "%f %f %f %f", &_values[0], &_values[1], &_values[2], &_values[3]);
}

int RoundHalfAway(float _value)
{
    // Rounding comes before the conversion, which would otherwise drop the fraction: 2.5 gives 3
    // and -2.5 gives -3.
    return TruncateToInteger<int>(std::round(_value));
}

}  // namespace

void CTextObject::Scale(misc::Location& _location, const misc::Vector<float>& _factors, uint32_t _flags)
{
    _location.Scale(_factors.X, _factors.Y, _flags);
}

// Translates bit by bit, because the two sets of flags use different values. Anchor bits have no
// pair and drop out; they matter only to scaling. DefaultTextFlags, 5266, holds both centred
// justifications, both centred anchors and word break, and becomes 64 + 512 + 8 = 584.
uint32_t CTextObject::ToRendererFlags(uint32_t _flags)
{
    struct Pair { uint32_t Flag; uint32_t Renderer; };
    static const Pair pairs[] = {
        {TextFlagJustificationLeft, 32},  {TextFlagJustificationHCenter, 64}, {TextFlagJustificationRight, 128},
        {TextFlagJustificationTop, 256},  {TextFlagJustificationVCenter, 512}, {TextFlagJustificationBottom, 1024},
        {TextFlagWordBreak, 8},
    };
    uint32_t flags = 0;
    for (const Pair& pair : pairs)
        if (_flags & pair.Flag)
            flags |= pair.Renderer;
    return flags;
}

void CTextObject::SetText(const std::wstring& _text)
{
    // Both forms are kept: measuring and drawing use the resolved text, while SaveAttributes
    // writes the raw one, so the references survive a save.
    m_Text = _text;
    m_ShownText = misc::CStringTable::Instance().FormatByStringsID(_text);
    UpdateSize();
}

// Does not measure the text again; after a change of font, UpdateSize or SetText has to run for
// the bound rectangle to follow.
void CTextObject::SetFont(const std::wstring& _font_id)
{
    core::CResourceManager* resources = Resources();
    if (graphics::CFont* font = resources ? resources->GetFont(_font_id) : nullptr)
        m_Font = font;
}

std::wstring CTextObject::GetFontId() const
{
    return m_Font ? m_Font->Name : std::wstring();
}

// An empty id, or a missing resource manager, clears the image, whereas SetFont keeps the font it
// had.
void CTextObject::SetBackImage(const std::string& _image_id)
{
    core::CResourceManager* resources = Resources();
    m_BackImage = resources && !_image_id.empty()
                      ? resources->GetTexture(misc::ToWide(_image_id, misc::CodePageSystem))
                      : nullptr;
    // Stored even when no texture was obtained, so that saving the object does not lose the id.
    m_BackImageId = _image_id;
}

// Going from 100 x 20 to 150 x 20 scales by 1.5 and 1. If either old side is 0.001 or less, the
// division would give useless factors, so the rectangle is replaced and the contour and key states
// stay as they are.
void CTextObject::SetBoundRect(const misc::Rect<float>& _rect, bool _rescale)
{
    if (_rescale && m_BoundRect.Width > MinBoundExtent && m_BoundRect.Height > MinBoundExtent)
    {
        const misc::Vector<float> factors(_rect.Width / m_BoundRect.Width, _rect.Height / m_BoundRect.Height);
        Scale(m_Location, factors, m_TextFlags);
        // Key states hold their own contours; without the same scaling an animated text would jump
        // back to its old size at the next key.
        for (KeyStateIteratorT keys = GetKeyStates(); !keys.IsEnd(); keys.Next())
        {
            KeyState& key = keys.Get();
            // Scale works on a location, so the key's values pass through a temporary one. Only
            // position and contour are written back; the key keeps its angle.
            misc::Location location(key.State.Pos, key.State.Poly, key.State.Angle);
            Scale(location, factors, m_TextFlags);
            key.State.Pos = location.Pos;
            key.State.Poly = location.Contour;
        }
    }
    // Replaced last, since the factors above need the old size.
    m_BoundRect = _rect;
}

// Measures the contour by its diagonal from corner 0 to corner 2: a 200 x 50 diagonal over a 100 x
// 50 bound gives factors 0.5 and 1. Only the object's own location changes, not its key states.
void CTextObject::ResetPoly()
{
    const misc::Vector<float> d = m_Location.Contour.Points[2] - m_Location.Contour.Points[0];
    // An axis without extent cannot be scaled to any size.
    const float sx = d.X != 0.0f ? m_BoundRect.Width / d.X : 1.0f;
    const float sy = d.Y != 0.0f ? m_BoundRect.Height / d.Y : 1.0f;
    if (d.X == 0.0f && d.Y == 0.0f)
        return;
    Scale(m_Location, misc::Vector<float>(sx, sy), m_TextFlags);
}

// Takes the larger of the measured and the current size on each axis: a 100 x 20 box with a text
// of 130 x 18 becomes 130 x 20. The new rectangle has whole sizes and starts at 0, 0.
void CTextObject::UpdateSize()
{
    if (!m_Font)
        return;
    const misc::Rect<int> box(RoundHalfAway(m_BoundRect.X), RoundHalfAway(m_BoundRect.Y),
                              RoundHalfAway(m_BoundRect.Width), RoundHalfAway(m_BoundRect.Height));
    const uint32_t flags = ToRendererFlags(m_TextFlags);
    graphics::CTextRender& text_render = graphics::GetTextRender();
    int measured_width = 0;
    int measured_height = 0;
    if (m_TextFlags & TextFlagWordBreak)
    {
        // With word break the width is fixed by the box and only the height can grow, so the lower
        // edge of the last character gives the needed height.
        misc::Rect<int> last;
        // An empty text asks for index 0; subtracting one from its length would give -1.
        const int32_t index = m_ShownText.empty() ? 0 : static_cast<int32_t>(m_ShownText.size()) - 1;
        text_render.GetCharPos(m_Font, m_ShownText.c_str(), box, flags, 0, index, last);
        measured_width = box.Width;
        measured_height = last.Y + last.Height;
    }
    else
    {
        misc::Vector<int> size;
        text_render.CalcTextSize(m_Font, m_ShownText.c_str(), box, flags, 0, size);
        measured_width = size.X;
        measured_height = size.Y;
    }
    const float width = static_cast<float>(std::max(measured_width, box.Width));
    const float height = static_cast<float>(std::max(measured_height, box.Height));
    // Rescaling lets the contour grow by the same ratio, so the letters keep their drawn size
    // instead of being squeezed into the old contour.
    SetBoundRect(misc::Rect<float>(0.0f, 0.0f, width, height), true);
}

void CTextObject::Draw(graphics::CRenderer* _renderer) const
{
    // A zero bound size cannot be stretched onto the contour.
    if (!IsVisible() || m_BoundRect.Width == 0.0f || m_BoundRect.Height == 0.0f)
        return;
    graphics::CRenderStateGuard guard(_renderer);
    if (m_AdditiveBlend)
        _renderer->SetBlendMode(graphics::BlendAdditive);

    const misc::Poly<4>& contour = m_Location.Contour;
    const misc::Vector<float> d = contour.Points[2] - contour.Points[0];
    // The factors apply from left to right: bound units are scaled to contour units first. A flip
    // then mirrors about 0 and shifts by the contour's extent to bring the text back into place.
    // With a bound width of 100 on a contour of 200, x = 30 goes to 60, then -60, then 140.
    misc::Matrix<float> matrix = misc::MatrixScale(d.X / m_BoundRect.Width, d.Y / m_BoundRect.Height);
    if (m_FlipFlags & CClipObjectState::FlipHorizontal)
        matrix = matrix * misc::MatrixScale(-1.0f, 1.0f) * misc::MatrixTranslation(d.X, 0.0f);
    if (m_FlipFlags & CClipObjectState::FlipVertical)
        matrix = matrix * misc::MatrixScale(1.0f, -1.0f) * misc::MatrixTranslation(0.0f, d.Y);
    // Contour corners are relative to the position, so the corner offset comes before the rotation
    // and the position after it; the text thus turns about its position.
    matrix = matrix * misc::MatrixTranslation(contour.Points[0].X, contour.Points[0].Y) *
             misc::MatrixRotation(m_Location.Angle) * misc::MatrixTranslation(m_Location.Pos.X, m_Location.Pos.Y);
    _renderer->ApplyMatrix(matrix);

    if (m_BackImage)
    {
        graphics::CRenderStateGuard back(_renderer);
        // Multiplies the renderer's current colour instead of replacing it, so a tint already in
        // force also reaches the background.
        _renderer->SetColor(_renderer->GetColor() * m_BackColor);
        // The margins are in bound units and stretch with the text: margins of 5 turn a 100 x 20
        // bound into a 110 x 30 area.
        const misc::Rect<float> area(m_BoundRect.X - m_Insets.Left, m_BoundRect.Y - m_Insets.Top,
                                     m_BoundRect.Width + m_Insets.Left + m_Insets.Right,
                                     m_BoundRect.Height + m_Insets.Top + m_Insets.Bottom);
        _renderer->RenderTextureBox(m_BackImage->GetTexture(0.0f), area,
                                    misc::Rect<int>(0, 0, m_BackImage->GetWidth(), m_BackImage->GetHeight()),
                                    graphics::Color());
    }
    if (m_Font)
    {
        const misc::Rect<int> box(m_BoundRect);
        _renderer->RenderText(m_Font, m_ShownText.c_str(), box, ToRendererFlags(m_TextFlags), 0, m_Color,
                              graphics::Color(0u), graphics::Color(0u), graphics::Color(0u), -1, -1);
    }
}

void CTextObject::Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths)
{
    // The font comes before the text, which is measured with it.
    SetFont(_element.GetValue(L"ft"));
    // Read before the bound rectangle and the text, because scaling uses the anchor bits and
    // measuring uses the justification and word-break bits.
    m_TextFlags = static_cast<uint32_t>(_element.GetIntValue(L"tx_fl"));
    float bound[4];
    ReadFour(_element, L"bnd", bound);
    SetBoundRect(misc::Rect<float>(bound[0], bound[1], bound[2], bound[3]), true);
    SetBackImage(_element.GetStringValue(std::string("bk")));
    m_BackColor = _element.GetColorValue(L"bk_c");
    float insets[4];
    // A missing attribute gives margins of 0 here, not the 5 a new object starts with.
    ReadFour(_element, L"ins", insets);
    m_Insets = Insets{insets[0], insets[1], insets[2], insets[3]};
    CClipObject::Load(_element, _paths);
    // Last, because SetText may enlarge the bound rectangle and rescale the location and key
    // states, which must be in place by then.
    SetText(_element.GetValue(L"tx"));
}

void CTextObject::SaveAttributes(misc::CXmlElement& _element) const
{
    CClipObject::SaveAttributes(_element);
    _element.Attr("tx", m_Text);
    _element.WriteIntAttribute("tx_fl", static_cast<int32_t>(m_TextFlags));
    _element.Attr("ft", GetFontId());
    _element.Attr("bk", m_BackImageId);
    _element.Attr("bk_c", m_BackColor);
    _element.Attr("bnd", misc::FormatRect(m_BoundRect));
    // The rectangle only carries four numbers: the right and bottom margins travel as its width
    // and height, in the order Load reads them.
    _element.Attr("ins", misc::FormatRect(misc::Rect<float>(m_Insets.Left, m_Insets.Top, m_Insets.Right,
                                                            m_Insets.Bottom)));
}

}  // namespace oxel::misc::anim
