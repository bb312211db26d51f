// The label: a localised text drawn with a bitmap font inside the widget less its insets,
// justified, on one line or broken into lines, optionally underlined, scaled by a font scale.
#pragma once

#include "framework/graphics/ResourceHold.h"
#include "framework/gui/Widget.h"
#include "framework/graphics/TextRender.h"
#include "framework/misc/Color.h"
#include "framework/misc/Rect.h"
#include "framework/misc/StringTable.h"

#include <cstdint>
#include <string>

namespace oxel::graphics { struct CFont; }

namespace oxel::gui {

class CLabelWidget : public CWidget
{
public:
    enum JustificationH : int32_t
    {
        JustifyLeft = -1,
        JustifyCenterH = 0,
        JustifyRight = 1,
    };
    enum JustificationV : int32_t
    {
        JustifyTop = -1,
        JustifyCenterV = 0,
        JustifyBottom = 1,
    };

    static constexpr float MinFontScale = 0.1f;
    static constexpr float MaxFontScale = 100.0f;

    CLabelWidget();
    // The font is not owned and must outlive the label.
    CLabelWidget(graphics::CFont* _font, const std::wstring& _text, const std::wstring& _id, unsigned int _layer,
                 int _broadcast_mask);
    ~CLabelWidget() override;

    // A reference to a numbered string ("$12") is resolved through the string table.
    void SetText(const std::wstring& _text);
    std::wstring GetText() const;
    // Other values than -1, 0 and 1 set no bit on their axis.
    void SetJustifications(JustificationH _horizontal, JustificationV _vertical);
    uint32_t GetJustification() const { return m_Justification; }
    // Clamped into MinFontScale .. MaxFontScale.
    void SetFontScale(float _scale);
    float GetFontScale() const { return m_FontScale; }
    void SetWordBreak(bool _word_break) { m_WordBreak = _word_break; }
    bool IsWordBreak() const { return m_WordBreak; }
    void SetDrawBorder(bool _border) { m_DrawBorder = _border; }
    void SetBackgroundColor(const graphics::Color& _color) { m_BackgroundColor = _color; }
    graphics::CFont* GetFont() const { return m_Font; }
    // The preferred size becomes the size (exact) or each coordinate grows to it.
    void ResizeToFitText(bool _exact);

    // The text's size at scale 1, plus the insets; (0, 0) without a font.
    misc::Vector<float> GetPreferredSize() const override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    // Sets the rotation to the font scale every frame.
    void DoUpdate() override;

    // The widget less its insets, truncated to whole pixels.
    misc::Rect<int> GetTextRect() const;

private:
    misc::CLocalString m_Text;
    graphics::CResourceHold<graphics::CFont> m_Font;   // without one nothing is drawn
    graphics::Color m_BackgroundColor{0, 0, 0, 0};
    uint32_t m_Justification = 0;               // text renderer alignment flags
    float m_FontScale = 1.0f;
    bool m_WordBreak = false;
    bool m_DrawBorder = false;
    bool m_Underline = false;
    mutable graphics::CTextLayout m_Layout;     // the text as last drawn, kept while it still fits
    mutable uint64_t m_LayoutTextStamp = 0;     // m_Text's stamp when m_Layout was last checked
};

}  // namespace oxel::gui
