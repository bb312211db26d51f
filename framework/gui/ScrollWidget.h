// The scroll bar: a track, a thumb dragged along it and two arrow buttons, vertical or
// horizontal; its value runs from 0 to the maximum less the page size.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::graphics { class CImage; }

namespace oxel::gui {

class CButtonWidget;
class CImageWidget;

// Main thread only. Reports "value_changed" to its parent at every value set; its buttons'
// "overed", "lost_over" and "pressed" pass through it.
class CScrollWidget : public CWidget
{
public:
    // The bar hears every move and release, so a drag goes on outside it.
    CScrollWidget(const graphics::CImage& _track, const graphics::CImage& _thumb, const graphics::CImage& _less,
                  const graphics::CImage& _more, bool _vertical, const std::wstring& _id, unsigned int _layer,
                  int _broadcast_mask);
    ~CScrollWidget() override;

    // The width of a vertical bar (the height of a horizontal one) stays once it is not 0.
    void SetSize(float _width, float _height) override;
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    virtual void OnValueChanged();

    // Clamped into 0 .. max value - page size; tells the parent even when nothing changed.
    void SetValue(float _value);
    float GetValue() const { return m_Value; }
    // At least 1; the value is rescaled silently.
    void SetMaxValue(float _max);
    float GetMaxValue() const { return m_MaxValue; }
    // At least 1 and at most the max value.
    void SetPageSize(float _page);
    float GetPageSize() const { return m_PageSize; }
    void SetButtonValue(float _step) { m_ButtonValue = _step; }
    void SetMouseWheelK(float _k) { m_MouseWheelK = _k; }
    bool IsVertical() const { return m_Vertical; }
    void UpdateThumbSize();
    void UpdateThumbPosition();

    CButtonWidget* GetThumb() const { return m_Thumb.get(); }
    CButtonWidget* GetMoreButton() const { return m_More.get(); }
    CImageWidget* GetTrack() const { return m_Track.get(); }

private:
    float Along(const misc::Vector<float>& _vector) const { return m_Vertical ? _vector.Y : _vector.X; }
    float Along(const misc::Vector<int>& _point) const { return static_cast<float>(m_Vertical ? _point.Y : _point.X); }
    // Places the four children for a bar of the size with a track of that length along.
    void PlaceChildren(const misc::Vector<float>& _size, float _track_length);

    boost::intrusive_ptr<CButtonWidget> m_Thumb;
    boost::intrusive_ptr<CButtonWidget> m_Less;     // top or left; steps down
    boost::intrusive_ptr<CButtonWidget> m_More;     // bottom or right; steps up
    boost::intrusive_ptr<CImageWidget> m_Track;
    float m_GrabOffset = 0.0f;                  // along, from the thumb's start to where it was pressed
    float m_Value = 0.0f;
    float m_MaxValue = 1.0f;
    float m_PageSize = 1.0f;
    float m_ButtonValue = 1.0f;
    float m_MouseWheelK = 1.0f;
    bool m_Vertical;
    std::wstring m_SoundOnDragAndDrop;
    std::wstring m_SoundOnButtonPress;
    std::wstring m_SoundOnSetValue;
};

}  // namespace oxel::gui
