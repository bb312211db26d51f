// The radio button group: check boxes built from a list in its element, laid out in columns,
// of which a press checks exactly one.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::graphics { struct CFont; }

namespace oxel::gui {

class CCheckboxWidget;

// Main thread only. Reports "change_checked" to its parent; its buttons' actions stop here.
class CRadioButtonGroupWidget : public CWidget
{
public:
    CRadioButtonGroupWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    // The scripts' form: the two texts and the font are taken and not used.
    CRadioButtonGroupWidget(const std::wstring& _first_text, const std::wstring& _second_text, graphics::CFont* _font,
                            const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CRadioButtonGroupWidget() override;

    // Reaches round every button.
    misc::Vector<float> GetPreferredSize() const override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    // Checks the unchecked button under the press; the buttons never see it.
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    // Every button is loaded from the group's own element, then takes its "caption".
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;

    // The index of the first checked button, -1 when none is.
    int GetChecked() const;
    // An index outside the buttons leaves them all unchecked and tells nobody.
    void Check(int _index);
    void UncheckAll();
    void OnChangeChecked();
    // Column by column, top to bottom, columns 10 pixels apart; sizes the group round them.
    void ArrangeButtons();

    const std::vector<boost::intrusive_ptr<CCheckboxWidget>>& GetButtons() const { return m_Buttons; }

private:
    std::vector<boost::intrusive_ptr<CCheckboxWidget>> m_Buttons;   // also children
    uint32_t m_ColumnsCount = 1;                // at least 1
};

}  // namespace oxel::gui
