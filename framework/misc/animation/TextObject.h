// The clip object that shows a text, localised through the string table, drawn with a bitmap
// font into a bound rectangle stretched onto its contour, over an optional background image.
#pragma once

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/ResourceHold.h"
#include "framework/misc/Location.h"
#include "framework/misc/Rect.h"
#include "framework/misc/animation/ClipObject.h"

#include <cstdint>
#include <string>

namespace oxel::misc::anim {

class CTextObject : public CClipObject
{
public:
    enum TextFlags : uint32_t
    {
        TextFlagJustificationLeft = 0x1,
        TextFlagJustificationHCenter = 0x2,
        TextFlagJustificationRight = 0x4,
        TextFlagJustificationTop = 0x8,
        TextFlagJustificationVCenter = 0x10,
        TextFlagJustificationBottom = 0x20,
        TextFlagAnchorLeft = 0x40,
        TextFlagAnchorHCenter = 0x80,
        TextFlagAnchorRight = 0x100,
        TextFlagAnchorTop = 0x200,
        TextFlagAnchorVCenter = 0x400,
        TextFlagAnchorBottom = 0x800,
        TextFlagWordBreak = 0x1000,
    };
    static constexpr uint32_t DefaultTextFlags = 5266;

    // The background's margin around the bound rectangle.
    struct Insets
    {
        float Left = 5.0f;
        float Top = 5.0f;
        float Right = 5.0f;
        float Bottom = 5.0f;
    };

    CTextObject() = default;
    // Shares the font and the background image.
    CTextObject(const CTextObject& _other) = default;

    static const char* GetClassType() { return "text"; }
    // Resizes the contour keeping the side its anchor flags name; the position keeps its
    // relative place inside it.
    static void Scale(misc::Location& _location, const misc::Vector<float>& _factors, uint32_t _flags);
    // The text renderer's flags for the justification and word-break bits.
    static uint32_t ToRendererFlags(uint32_t _flags);

    // Replaces the string references, then grows the object when the text needs more room.
    void SetText(const std::wstring& _text);
    const std::wstring& GetText() const { return m_ShownText; }
    const std::wstring& GetInitialText() const { return m_Text; }
    void SetFont(graphics::CFont* _font) { m_Font = _font; }
    // An id without a font leaves the font as it is.
    void SetFont(const std::wstring& _font_id);
    graphics::CFont* GetFont() const { return m_Font; }
    std::wstring GetFontId() const;
    void SetBackImage(graphics::CAnimatedTexture* _image) { m_BackImage = _image; }
    void SetBackImage(const std::string& _image_id);
    graphics::CAnimatedTexture* GetBackImage() const { return m_BackImage; }
    const std::string& GetBackImageId() const { return m_BackImageId; }
    void SetBackColor(const graphics::Color& _color) { m_BackColor = _color; }
    const graphics::Color& GetBackColor() const { return m_BackColor; }
    // With _rescale, the contour and every key state's take the new size's proportions.
    void SetBoundRect(const misc::Rect<float>& _rect, bool _rescale);
    const misc::Rect<float>& GetBoundRect() const { return m_BoundRect; }
    void SetInsets(const Insets& _insets) { m_Insets = _insets; }
    const Insets& GetInsets() const { return m_Insets; }
    void SetTextFlags(uint32_t _flags) { m_TextFlags = _flags; }
    uint32_t GetTextFlags() const { return m_TextFlags; }
    void AddTextFlags(uint32_t _bits) { m_TextFlags |= _bits; }
    void RemTextFlags(uint32_t _bits) { m_TextFlags &= ~_bits; }
    // Grows the bound rectangle to the measured text; never shrinks it. Needs a font.
    void UpdateSize();

    void Draw(graphics::CRenderer* _renderer) const override;
    misc::Vector<float> GetPos() const override { return m_Location.Pos; }
    void SetPoly(const misc::Poly<4>& _poly) override { m_Location.Contour = _poly; }
    misc::Poly<4> GetPoly() const override { return m_Location.Contour; }
    // The contour takes the bound rectangle's size.
    void ResetPoly() override;
    void SetAngle(float _angle) override { m_Location.Angle = _angle; }
    float GetAngle() const override { return m_Location.Angle; }
    void SetColor(const graphics::Color& _color) override { m_Color = _color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool _additive) override { m_AdditiveBlend = _additive; }
    bool IsAdditiveBlend() const override { return m_AdditiveBlend; }
    int32_t GetFlipFlags() const override { return m_FlipFlags; }
    void SetFlipFlags(int32_t _flags) override { m_FlipFlags = _flags; }
    int32_t GetCustomFlags() const override { return 0; }
    void SetCustomFlags(int32_t) override {}
    misc::Location GetLocation() const override { return m_Location; }
    void Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CTextObject(*this); }
    void SaveAttributes(misc::CXmlElement& _element) const override;

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override { m_Location.Pos = _pos; }

private:
    misc::Location m_Location;
    graphics::Color m_Color;                            // opaque white
    bool m_AdditiveBlend = false;
    int32_t m_FlipFlags = 0;
    graphics::CResourceHold<graphics::CFont> m_Font;
    std::wstring m_Text;                                // as set, with its string references
    std::wstring m_ShownText;
    uint32_t m_TextFlags = DefaultTextFlags;
    misc::Rect<float> m_BoundRect;
    Insets m_Insets;
    graphics::CResourceHold<graphics::CAnimatedTexture> m_BackImage;
    std::string m_BackImageId;
    graphics::Color m_BackColor;                        // opaque white
};

}  // namespace oxel::misc::anim
