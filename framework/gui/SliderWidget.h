// The slider: a thumb moved along a horizontal track, for a value from 0 to 1.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::graphics { class CImage; }

namespace oxel::gui {

class CImageWidget;

// Main thread only. The left and right insets bound the thumb's travel. Reports
// "value_changed" to its parent.
class CSliderWidget : public CWidget
{
public:
    // The slider hears every move and release, so a drag goes on outside it.
    CSliderWidget(const graphics::CImage& _track, const graphics::CImage& _thumb, const std::wstring& _id,
                  unsigned int _layer, int _broadcast_mask);
    ~CSliderWidget() override;

    // The height is always the preferred one.
    void SetSize(float _width, float _height) override;
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    virtual void OnValueChanged();

    // Clamped into 0 .. 1.
    void SetValue(float _value, bool _notify);
    float GetValue() const { return m_Value; }
    void UpdateThumbPosition();
    // The value under a point of the track, the pointer holding the thumb by its middle.
    void SetValueFromPosition(float _x);

    CImageWidget* GetThumb() const { return m_Thumb.get(); }
    CImageWidget* GetTrack() const { return m_Track.get(); }
    bool IsDragging() const { return m_Dragging; }

private:
    // Places the thumb and the track across the slider and adds them.
    void AddParts();

    float m_Value = 0.0f;
    boost::intrusive_ptr<CImageWidget> m_Thumb;
    boost::intrusive_ptr<CImageWidget> m_Track;
    bool m_Dragging = false;                    // from a press on the thumb to the next release
    std::wstring m_Sound;                       // thumb press, track click, release after a drag
};

}  // namespace oxel::gui
