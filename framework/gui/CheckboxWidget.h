// The check box: a box, a check mark that may fade in and out, grey pictures for the
// unspecified state and a caption; a click toggles it.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace oxel::graphics {
class CImage;
struct CFont;
}  // namespace oxel::graphics

namespace oxel::gui {

class CImageWidget;
class CLabelWidget;

// Main thread only. Reports "overed", "lost_over" and "check_changed" to its parent.
class CCheckboxWidget : public CWidget
{
public:
    enum CheckStates : int32_t
    {
        CheckUnchecked = 0,
        CheckChecked = 1,
        CheckUnspecified = 2,
    };
    enum TextLocations : int32_t
    {
        TextLocationLeft = 0,
        TextLocationRight = 1,
    };

    // The font is not owned. The widget also hears moves outside itself.
    CCheckboxWidget(const graphics::CImage& _box, const graphics::CImage& _check, graphics::CFont* _font,
                    const std::wstring& _text, const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CCheckboxWidget() override;

    // The box's texture size widened by the caption; the indent does not count.
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    // Runs the check mark's fade.
    void DoUpdate() override;
    virtual void OnCheckChanged();

    // With notify, tells the parent "check_changed" even when nothing changed.
    void Check(bool _checked, bool _notify);
    // Only the checked state counts; unspecified is not checked.
    bool IsChecked() const { return m_CheckState == CheckChecked; }
    // Shows the grey pictures; tells nobody.
    void SetUnspecifiedState();
    void SetText(const std::wstring& _text);
    // 0 puts the caption left of the box, 1 right of it; other values are ignored.
    void SetTextLocation(int _location);
    int GetTextLocation() const { return m_TextLocation; }
    void SetIndent(float _indent);
    // Milliseconds the check mark takes to fade; 0 shows and hides it at once.
    void SetCheckTime(float _time) { m_CheckTime = _time; }
    float GetCheckTime() const { return m_CheckTime; }
    // Places the children and sizes the widget around them.
    void UpdateLayout();

    CImageWidget* GetBox() const { return m_Box.get(); }
    CImageWidget* GetCheckMark() const { return m_Check.get(); }
    CLabelWidget* GetLabel() const { return m_Label.get(); }

private:
    void TellParent(const wchar_t* _action);

    int32_t m_OverState = 0;                    // 1 while the pointer is over it
    int32_t m_CheckState = CheckUnchecked;
    boost::intrusive_ptr<CImageWidget> m_Box;
    boost::intrusive_ptr<CImageWidget> m_Check;         // centred on the box
    boost::intrusive_ptr<CImageWidget> m_GrayBox;       // may be null
    boost::intrusive_ptr<CImageWidget> m_GrayCheck;     // may be null
    boost::intrusive_ptr<CLabelWidget> m_Label;
    int32_t m_TextLocation = TextLocationRight;
    float m_Indent = 0.0f;                      // pixels between the caption and the box
    std::wstring m_SoundOnCheck;
    std::wstring m_SoundOnCheckTrue;
    std::wstring m_SoundOnCheckFalse;
    core::CTimerWrapper m_FadeTimer;            // paused until a check time is loaded
    float m_CheckTime = 0.0f;
};

}  // namespace oxel::gui
