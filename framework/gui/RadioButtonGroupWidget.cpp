// The radio button group.
#include "framework/gui/RadioButtonGroupWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetLoad.h"

#include <algorithm>
#include <vector>

namespace oxel::gui {

namespace {

// Builds check boxes from a settings list, lays them out in columns and moves the check between
// them. Load creates, unchecks and arranges the buttons; afterwards OnMouseDown and Check clear
// them all before checking one, then send change_checked to the parent. Each button is held both
// in m_Buttons and as a child widget, so the two must change together.
constexpr float ColumnGap = 10.0f;              // pixels between columns
constexpr float ButtonCheckTime = 5.0f;         // every button's fade, whatever its template says

}  // namespace

CRadioButtonGroupWidget::CRadioButtonGroupWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask)
{
}

CRadioButtonGroupWidget::CRadioButtonGroupWidget(const std::wstring&, const std::wstring&, graphics::CFont*,
                                                 const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CRadioButtonGroupWidget(_id, _layer, _broadcast_mask)
{
}

CRadioButtonGroupWidget::~CRadioButtonGroupWidget() = default;

int CRadioButtonGroupWidget::GetChecked() const
{
    for (size_t index = 0; index < m_Buttons.size(); ++index)
    {
        if (m_Buttons[index]->IsChecked())
            return static_cast<int>(index);
    }
    return -1;
}

void CRadioButtonGroupWidget::Check(int _index)
{
    UncheckAll();
    if (_index < 0 || static_cast<size_t>(_index) >= m_Buttons.size())
        return;
    m_Buttons[static_cast<size_t>(_index)]->Check(true, true);
    OnChangeChecked();
}

void CRadioButtonGroupWidget::UncheckAll()
{
    for (const boost::intrusive_ptr<CCheckboxWidget>& button : m_Buttons)
        button->Check(false, true);
}

void CRadioButtonGroupWidget::OnChangeChecked()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"change_checked", this);
}

void CRadioButtonGroupWidget::OnChildAction(const std::wstring&, CWidget*)
{
}

void CRadioButtonGroupWidget::ArrangeButtons()
{
    // Four buttons in 3 columns give 4 / 3 = 1, plus 1 for the remainder: 2 rows, which fill just
    // 2 columns. The division relies on the column count being at least 1.
    const size_t count = m_Buttons.size();
    // Rounded up without adding to the count: a very large column count must not wrap.
    const size_t rows = count / m_ColumnsCount + (count % m_ColumnsCount != 0 ? 1 : 0);
    float x = 0.0f;
    float y = 0.0f;
    float column_width = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    size_t in_column = 0;
    for (const boost::intrusive_ptr<CCheckboxWidget>& button : m_Buttons)
    {
        // The next column starts past the widest button of the full one: with buttons 80 and 120
        // wide from x 0, it starts at 0 + 120 + 10 = 130.
        if (in_column >= rows)
        {
            x = x + column_width + ColumnGap;
            y = 0.0f;
            column_width = 0.0f;
            in_column = 0;
        }
        button->SetOffset(x, y);
        const misc::Vector<float>& size = button->GetSize();
        column_width = std::max(column_width, size.X);
        right = std::max(right, x + size.X);
        bottom = std::max(bottom, y + size.Y);
        y += size.Y;
        ++in_column;
    }
    // The extents were taken over all columns, since the last one may be shorter or narrower than
    // those before it.
    SetSize(right, bottom);
}

misc::Vector<float> CRadioButtonGroupWidget::GetPreferredSize() const
{
    // Measures from the offsets ArrangeButtons gave, so the answer is current only once the
    // buttons are arranged.
    misc::Vector<float> size;
    for (const boost::intrusive_ptr<CCheckboxWidget>& button : m_Buttons)
    {
        size.X = std::max(size.X, button->GetOffset().X + button->GetSize().X);
        size.Y = std::max(size.Y, button->GetOffset().Y + button->GetSize().Y);
    }
    return size;
}

bool CRadioButtonGroupWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons, int, bool)
{
    for (const boost::intrusive_ptr<CCheckboxWidget>& button : m_Buttons)
    {
        // The checked button is passed over, so pressing it again neither unchecks it nor tells
        // the parent.
        if (!button->GetPoly().IsPointInside(_point.X, _point.Y) || button->IsChecked())
            continue;
        // The copy keeps the button alive through the calls below even if m_Buttons lets it go.
        // Returning straight after them means the loop never resumes on a list that may have
        // changed.
        const boost::intrusive_ptr<CCheckboxWidget> held = button;
        UncheckAll();
        held->Check(true, true);
        OnChangeChecked();
        return true;
    }
    return false;
}

void CRadioButtonGroupWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup* buttons = _element.GetChildRef(L"buttons");
    // A negative count reads as a very large unsigned one: one row.
    m_ColumnsCount = static_cast<uint32_t>(_element.GetIntValue(L"columns_count"));
    // Zero would make ArrangeButtons divide by zero.
    if (m_ColumnsCount == 0)
        m_ColumnsCount = 1;

    // A repeated Load replaces the buttons; left in place, the old ones would stay children beside
    // the new. m_Buttons goes on holding them until the removal is over.
    for (const boost::intrusive_ptr<CCheckboxWidget>& button : m_Buttons)
        RemoveWidget(button.get());
    DropDeadChildren();
    m_Buttons.clear();

    if (buttons != nullptr)
    {
        // A copy, which holds the items: a button's Load hook may change the element.
        const std::vector<boost::shared_ptr<core::CSettingsGroup>> items = buttons->GetChildren();
        for (const boost::shared_ptr<core::CSettingsGroup>& item : items)
        {
            // A refusal ends the list but keeps the buttons built so far.
            if (!CWidgetLoad::AdmitChild())
                break;
            boost::intrusive_ptr<CCheckboxWidget> button(new CCheckboxWidget(
                graphics::CImage(), graphics::CImage(), nullptr, std::wstring(), std::wstring(), 0, 0));
            button->Load(_element, _templates);
            // Set after the button's Load, so that what it reads from the group's element cannot
            // replace the item's caption or the common fade time.
            button->SetText(item->GetValue(L"caption"));
            button->SetCheckTime(ButtonCheckTime);
            AddWidget(button);
            m_Buttons.push_back(button);
        }
    }
    // The buttons all load from the same element, so a checked state given there would reach each
    // of them; the group starts with none checked.
    UncheckAll();
    ArrangeButtons();
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
