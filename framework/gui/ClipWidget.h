// The clip widget: an animation clip of the clip library placed in the widget tree.
#pragma once

#include "framework/gui/Widget.h"
#include "framework/misc/animation/Clip.h"

#include <string>

namespace oxel::gui {

class CClipWidget : public CWidget
{
public:
    CClipWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CClipWidget() override;

    misc::anim::CClip& GetClip() { return m_Clip; }
    const misc::anim::CClip& GetClip() const { return m_Clip; }

    // The clip follows the widget's size.
    void SetSize(float _width, float _height) override;
    // The clip's design size.
    misc::Vector<float> GetPreferredSize() const override;
    // "clip" names the clip; the widget takes its design size before the base reads the element.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    // The clip centred in the widget; the children are not drawn.
    void DoDraw(graphics::CRenderer* _renderer) const override;
    void DoUpdate() override;
    // The clip starts again whenever the widget gets a parent.
    void SetParent(CBaseWidget* _parent) override;

private:
    misc::anim::CClip m_Clip;
};

}  // namespace oxel::gui
