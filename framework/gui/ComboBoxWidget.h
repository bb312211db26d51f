// The combo box: a closed box showing the selected line's text that drops down a list when the
// player presses the box or its button; choosing a line closes the list and shows the choice.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace oxel::gui {

class CButtonWidget;
class CImageWidget;
class CLabelWidget;
class CListWidget;

// Main thread only. Its label, button and background come from Load; before that the box
// draws nothing, takes no press, and what needs them does nothing.
class CComboBoxWidget : public CWidget
{
public:
    CComboBoxWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CComboBoxWidget() override;

    // The height is the button's, plus the list's while it is open.
    void SetSize(float _width, float _height) override;
    misc::Vector<float> GetPreferredSize() const override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    // Sends "line_selected" to the parent.
    virtual void OnLineSelected();

    uint32_t EnumLines() const;
    void AddLine(const std::wstring& _text);
    std::wstring GetLine(uint32_t _index) const;
    uint32_t FindLine(const std::wstring& _text) const;
    // The label keeps its text, even for the selected line.
    void SetLine(uint32_t _index, const std::wstring& _text);
    void RemoveLine(uint32_t _index);
    // Empties the label, which sends "line_selected"; the list keeps its selected index.
    void ClearLines();
    // Without notification the list closes and the label shows the selection, silently.
    void SelectLine(int32_t _index, bool _notify);
    int32_t GetSelectedLine() const;
    void ShowList(bool _show);
    // Open unless the list is both hidden and disabled.
    bool IsListShown() const;

    CListWidget* GetList() const { return m_List.get(); }
    CLabelWidget* GetLabel() const { return m_Label.get(); }
    CButtonWidget* GetButton() const { return m_Button.get(); }
    CImageWidget* GetBackground() const { return m_Background.get(); }

private:
    bool IsLoaded() const { return m_Label && m_Button && m_Background; }
    // Shows the text and sends "line_selected".
    void SetLabelText(const std::wstring& _text);
    float ButtonHeight() const;

    boost::intrusive_ptr<CLabelWidget> m_Label;         // a child after Load
    boost::intrusive_ptr<CButtonWidget> m_Button;       // a child after Load
    boost::intrusive_ptr<CImageWidget> m_Background;    // a child after Load
    boost::intrusive_ptr<CListWidget> m_List;           // a child after Load, below the box
    std::wstring m_OpenSound;
    std::wstring m_SelectSound;
};

}  // namespace oxel::gui
