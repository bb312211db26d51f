// The push button: four state images cut from one image and cross-faded, an optional label whose
// colour follows the state, sounds, the hand cursor, and "pressed" when released over itself.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/gui/Widget.h"
#include "framework/misc/Color.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace oxel::graphics { class CImage; }

namespace oxel::gui {

class CImageWidget;
class CLabelWidget;

// Main thread only. Reports "overed", "lost_over" and "pressed" to its parent.
class CButtonWidget : public CWidget
{
public:
    enum States : int32_t
    {
        StateNormal = 0,
        StateOver = 1,
        StatePressed = 2,
        StateDisabled = 3,
    };

    // The button hears every move and release (its mask gains both bits). Until the first
    // broadcast move finds the pointer outside, it shows its over image.
    CButtonWidget(const graphics::CImage& _image, const boost::intrusive_ptr<CLabelWidget>& _label,
                  const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CButtonWidget() override;

    // With a tile step, snaps to whole tiles of the normal image's middle part.
    void SetSize(float _width, float _height) override;
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    // The element gives "button_template", "text" and "disabled"; the template all the rest.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    // Runs the cross-fade.
    void DoUpdate() override;
    // Plays the press sound and tells the parent "pressed"; scripts call it to click.
    virtual void OnButtonPressed();

    // Cuts the image into four states side by side; false when it has no texture.
    bool SetStateImages(const graphics::CImage& _image);
    // Shows the two state images faded between; the fade runs towards the second.
    void SetState(int _first, int _second);
    void DisableButton(bool _disable);
    void SetText(const std::wstring& _text);
    std::wstring GetText() const;
    // Shows at the next state change or update.
    void SetLabelColor(States _state, const graphics::Color& _color);
    States GetButtonState() const { return static_cast<States>(m_State); }
    int GetButtonStateInt() const { return m_State; }

    // The state image of a state, or null.
    CImageWidget* GetStateImage(int _state) const;
    CLabelWidget* GetLabel() const { return m_Label.get(); }
    float GetImageFadeTime() const { return m_ImageFadeTime; }

private:
    static constexpr int StateCount = 4;

    bool IsInside(const misc::Vector<int>& _point) const;
    void SetFadeSpeed(float _speed);
    void TellParent(const wchar_t* _action);

    int32_t m_State = StateNormal;
    boost::intrusive_ptr<CImageWidget> m_StateImages[StateCount];   // children; null until an image is given
    boost::intrusive_ptr<CLabelWidget> m_Label;                     // a child when present
    graphics::Color m_LabelColors[StateCount];
    float m_ImageFadeTime = 0.0f;               // milliseconds; 0 switches at once
    core::CTimerWrapper m_FadeTimer;            // its speed runs the fade forwards or backwards
    int32_t m_FadeFirst = StateNormal;
    int32_t m_FadeSecond = StateNormal;
    std::wstring m_PressSound;
    std::wstring m_OverSound;
    std::wstring m_DisabledPressSound;
    misc::Vector<int> m_TileStep;
};

}  // namespace oxel::gui
