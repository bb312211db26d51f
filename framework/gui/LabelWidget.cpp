// The label widget: justification, measuring, drawing and loading.
#include "framework/gui/LabelWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/RendererText.h"
#include "framework/graphics/TextRender.h"
#include "framework/gui/FontLookup.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>

namespace oxel::gui {

namespace {
// Keeps a text, a font and alignment flags, measures the text for the widget's size and draws it
// through the text renderer. Load and the setters only store values; DoDraw compares them with the
// layout kept from earlier draws and lays the text out again when they differ. The font scale
// works in two halves that must agree: DoDraw shrinks the layout box by it and DoUpdate sets the
// matrix that enlarges the result.
constexpr float LoadedFontScaleMin = 0.001f;    // "label_font_scale" at or below it is ignored
}

CLabelWidget::CLabelWidget()
    : CWidget(std::wstring(), 0, 0)
{
}

CLabelWidget::CLabelWidget(graphics::CFont* _font, const std::wstring& _text, const std::wstring& _id,
                           unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask), m_Text(_text), m_Font(_font)
{
}

CLabelWidget::~CLabelWidget() = default;

void CLabelWidget::SetText(const std::wstring& _text)
{
    m_Text = _text;
}

std::wstring CLabelWidget::GetText() const
{
    return m_Text.c_str();
}

void CLabelWidget::SetJustifications(JustificationH _horizontal, JustificationV _vertical)
{
    // Both axes are rebuilt from zero, otherwise the bits of the previous alignment would stay set
    // beside the new ones.
    m_Justification = 0;
    switch (_horizontal)
    {
    case JustifyLeft: m_Justification |= graphics::TextLeft; break;
    case JustifyCenterH: m_Justification |= graphics::TextCenterH; break;
    case JustifyRight: m_Justification |= graphics::TextRight; break;
    }
    switch (_vertical)
    {
    case JustifyTop: m_Justification |= graphics::TextTop; break;
    case JustifyCenterV: m_Justification |= graphics::TextCenterV; break;
    case JustifyBottom: m_Justification |= graphics::TextBottom; break;
    }
}

void CLabelWidget::SetFontScale(float _scale)
{
    // The lower bound keeps DoDraw's division away from zero: 0 becomes 0.1. DoDraw divides by the
    // new scale at once, but the matrix follows only at the next DoUpdate.
    m_FontScale = std::clamp(_scale, MinFontScale, MaxFontScale);
}

misc::Rect<int> CLabelWidget::GetTextRect() const
{
    return misc::Rect<int>(m_Insets.Left, m_Insets.Top, m_Size.X - m_Insets.Right - m_Insets.Left,
                           m_Size.Y - m_Insets.Bottom - m_Insets.Top);
}

void CLabelWidget::ResizeToFitText(bool _exact)
{
    const misc::Vector<float> preferred = GetPreferredSize();
    // Exact may also shrink the label, and asks for 0 by 0 when there is no font. Otherwise each
    // axis only grows: 120 by 20 with a preferred 100 by 30 becomes 120 by 30.
    if (_exact)
        SetSize(preferred.X, preferred.Y);
    else
        SetSize(std::max(m_Size.X, preferred.X), std::max(m_Size.Y, preferred.Y));
}

misc::Vector<float> CLabelWidget::GetPreferredSize() const
{
    if (m_Font == nullptr)
        return misc::Vector<float>(0.0f, 0.0f);
    const misc::Rect<int> rect = GetTextRect();
    const std::wstring text = m_Text.c_str();
    misc::Vector<int> text_size(0, 0);
    if (m_WordBreak)
    {
        misc::Rect<int> last;
        graphics::GetTextRender().GetCharPos(m_Font, text.c_str(), rect, m_Justification | graphics::TextWordWrap, 0,
                                             static_cast<int32_t>(text.size()) - 1, last);
        // Broken text keeps the width it was wrapped to, so only the height follows the text: it
        // ends at the bottom of the last character.
        text_size = misc::Vector<int>(rect.Width, last.Y + last.Height);
    }
    else
        graphics::GetTextRender().CalcTextSize(m_Font, text.c_str(), rect, m_Justification, 0, text_size);
    return misc::Vector<float>(static_cast<float>(text_size.X) + m_Insets.Left + m_Insets.Right,
                               static_cast<float>(text_size.Y) + m_Insets.Top + m_Insets.Bottom);
}

void CLabelWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    CWidget::DoDraw(_renderer);
    if (m_Font == nullptr || _renderer == nullptr)
        return;
    // The rotation scales the text up again, so the scaled text fills the rectangle.
    misc::Rect<int> rect = GetTextRect();
    // At scale 2 a box of 180 by 30 is laid out as 90 by 15.
    rect.Width = misc::TruncateToInteger<int>(static_cast<float>(rect.Width) / m_FontScale);
    rect.Height = misc::TruncateToInteger<int>(static_cast<float>(rect.Height) / m_FontScale);
    // Wrapping and underline are joined in here and not kept in m_Justification, which
    // SetJustifications and Load reset to 0.
    const uint32_t flags = m_Justification | (m_WordBreak ? graphics::TextWordWrap : 0) |
                           (m_Underline ? graphics::TextUnderline : 0);
    // Laid out again only when the font, the text, the box's size or the flags changed. The
    // text is compared only when it was set or resolved since: a long one costs its length.
    graphics::CTextRender& text_render = *_renderer->GetTextRender();
    const bool same_text = m_LayoutTextStamp == m_Text.GetStamp() || m_Layout.HoldsText(m_Text.c_str());
    // Recorded even after a full comparison, so setting an equal text again costs one comparison
    // and not one at every draw.
    m_LayoutTextStamp = m_Text.GetStamp();
    // Matches is not given the text, so it counts only once same_text holds. When Lay fails the
    // text is skipped, but the border below is still drawn.
    const bool laid_out = (same_text && m_Layout.Matches(m_Font, rect, flags)) ||
                          text_render.Lay(m_Font, m_Text.c_str(), rect, flags, 0, m_Layout);
    if (laid_out)
    {
        const graphics::Color none(0, 0, 0, 0);
        text_render.RenderLayout(_renderer, _renderer->GetState(), m_Layout, rect, graphics::Color(),
                                 m_BackgroundColor, none, none, -1, -1);
    }
    if (m_DrawBorder)
        graphics::RenderRect(_renderer, misc::Rect<float>(rect), m_Color);
}

void CLabelWidget::DoUpdate()
{
    // Replaces the whole rotation, so one set on a label from elsewhere lasts only until the next
    // update.
    SetRotation(misc::MatrixScale(m_FontScale, m_FontScale));
}

void CLabelWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    // Only the font and the underline come from the template.
    if (_element.IsValue(L"label_template"))
    {
        const core::CSettingsGroup* label_template =
            CWidgetLoad::FindTemplate(_element, _templates, L"label_template");
        // A template that is not found leaves the font and the underline as they were.
        if (label_template != nullptr)
        {
            m_Font = FindFont(label_template->GetValue(L"font"));
            label_template->ReadValue(L"label_underline", m_Underline);
        }
    }

    SetText(_element.GetValue(L"text"));
    _element.ReadValue(L"multi_string_flag", m_WordBreak);
    m_Justification = 0;
    const std::wstring& justification = _element.GetValue(L"justification");
    // The words are searched for anywhere in the value, and "center" serves each axis that has no
    // word of its own: "center" alone centres both, "top center" gives top and horizontal centre,
    // "top" sets no horizontal bit.
    if (justification.find(L"left") != std::wstring::npos)
        m_Justification |= graphics::TextLeft;
    else if (justification.find(L"right") != std::wstring::npos)
        m_Justification |= graphics::TextRight;
    else if (justification.find(L"center") != std::wstring::npos)
        m_Justification |= graphics::TextCenterH;
    if (justification.find(L"top") != std::wstring::npos)
        m_Justification |= graphics::TextTop;
    else if (justification.find(L"bottom") != std::wstring::npos)
        m_Justification |= graphics::TextBottom;
    else if (justification.find(L"center") != std::wstring::npos)
        m_Justification |= graphics::TextCenterV;

    CWidget::Load(_element, _templates);
    // Needs the font, text, word break and justification read above, and the size from the base
    // load, which it can only enlarge.
    ResizeToFitText(false);

    float scale = 0.0f;
    _element.ReadOptionalFloat(L"label_font_scale", scale);
    // The starting 0 fails this test, so the present scale stays when no value is read. A value of
    // 0.05 passes and is then clamped to 0.1.
    if (scale > LoadedFontScaleMin)
        SetFontScale(scale);
}

}  // namespace oxel::gui
