// The tab widget: loading the tabs and panels, their sizes and the selection.
#include "framework/gui/TabWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetLoad.h"

#include <algorithm>
#include <vector>

namespace oxel::gui {

namespace {

// Builds tab buttons and content panels from settings and keeps at most one panel selected. Load
// makes a button and a content per tab element, gives the contents a common size, fits the widget
// and its back image around them, hides the new contents and then selects one. Later a tab's
// "pressed" action arrives in OnChildAction and goes to SelectPanel, which swaps visibility and
// layers and reports to the parent. The back image has the lowest layer, then come the contents,
// the unselected tabs and the selected tab.
constexpr int ButtonAnchors = CWidget::AnchorLeft | CWidget::AnchorTop;
constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr uint32_t BackImageLayer = 1;
constexpr uint32_t ContentLayer = 2;

}  // namespace

CTabWidget::CTabWidget(const std::wstring& _id, int32_t _layer, int32_t _broadcast_mask)
    : CWidget(_id, static_cast<uint32_t>(_layer), _broadcast_mask)
{
}

CTabWidget::~CTabWidget() = default;

// Three panels give their tabs the layers 5, 4 and 3, so even the last stays above ContentLayer.
uint32_t CTabWidget::UnselectedLayer(size_t _index) const
{
    // The first tab lies in front of the later ones.
    return static_cast<uint32_t>(m_Panels.size() + 2 - _index);
}

// Null for an index out of range, including the -1 of a failed FindPanel, so the lookup by name
// passes its result straight in.
CWidget* CTabWidget::GetPanelContent(int32_t _index) const
{
    if (_index < 0 || _index >= static_cast<int32_t>(m_Panels.size()))
        return nullptr;
    return m_Panels[static_cast<size_t>(_index)].Content.get();
}

CWidget* CTabWidget::GetPanelContent(const std::wstring& _name) const
{
    return GetPanelContent(FindPanel(_name));
}

CButtonWidget* CTabWidget::GetPanelButton(int32_t _index) const
{
    if (_index < 0 || _index >= static_cast<int32_t>(m_Panels.size()))
        return nullptr;
    return m_Panels[static_cast<size_t>(_index)].Button.get();
}

// Compares the ids of the contents, not the captions; among duplicates the first wins.
int32_t CTabWidget::FindPanel(const std::wstring& _name) const
{
    for (size_t i = 0; i < m_Panels.size(); ++i)
    {
        if (m_Panels[i].Content->GetId() == _name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void CTabWidget::SelectPanel(int32_t _index)
{
    if (_index < 0 || _index >= static_cast<int32_t>(m_Panels.size()) || _index == m_SelectedPanel)
        return;
    const Panel& shown = m_Panels[static_cast<size_t>(_index)];
    shown.Content->RemFlags(FlagHidden | FlagDisabled);
    shown.Button->DisableButton(true);
    shown.Button->SetLayer(LayerAlwaysOnTop);
    // m_SelectedPanel still names the old panel here and is replaced only after that one is
    // hidden. Before the first selection it is -1 and there is nothing to hide.
    if (m_SelectedPanel >= 0)
    {
        const Panel& hidden = m_Panels[static_cast<size_t>(m_SelectedPanel)];
        hidden.Content->AddFlags(FlagHidden | FlagDisabled);
        hidden.Button->DisableButton(false);
        hidden.Button->SetLayer(UnselectedLayer(static_cast<size_t>(m_SelectedPanel)));
    }
    m_SelectedPanel = _index;
    // Comes last, so a handler that asks for the selection gets the new index.
    OnPanelSelected();
}

void CTabWidget::OnPanelSelected()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"panel_selected", this);
}

// The last panel stands for all, since UpdatePanelSizes gives the contents one size. A 300 x 200
// content under a tab 24 high makes 300 x 224.
misc::Vector<float> CTabWidget::GetPreferredSize() const
{
    if (m_Panels.empty())
        return misc::Vector<float>();
    const Panel& last = m_Panels.back();
    misc::Vector<float> size = last.Content->GetSize();
    if (m_AlignmentLeft)
        size.X += last.Button->GetSize().X;
    else
        size.Y += last.Button->GetSize().Y;
    return size;
}

void CTabWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    // Held: the parent's handler may drop this widget.
    const boost::intrusive_ptr<CTabWidget> self(this);
    CWidget::OnChildAction(_action, _child);
    if (_action != L"pressed" || _child == nullptr)
        return;
    // The sender is matched by pointer, so a "pressed" from a button that is not a tab selects
    // nothing.
    for (size_t i = 0; i < m_Panels.size(); ++i)
    {
        if (m_Panels[i].Button.get() == _child)
        {
            SelectPanel(static_cast<int32_t>(i));
            return;
        }
    }
}

// Starts from the back image and the end of the last tab, then grows to the largest content. With
// tabs on top, a 300 x 210 back image, a bottom offset of 10, a last tab ending at 240 and a right
// offset of 20 give a width of max(300, 260) = 300 and a height of 200.
void CTabWidget::UpdatePanelSizes()
{
    if (m_Panels.empty())
        return;
    const CButtonWidget& last = *m_Panels.back().Button;
    const misc::Vector<float> back = m_BackImage ? m_BackImage->GetSize() : misc::Vector<float>();
    float width = 0.0f;
    float height = 0.0f;
    if (m_AlignmentLeft)
    {
        width = back.X - m_TabOffsetBottom;
        height = std::max(back.Y, last.GetOffset().Y + last.GetSize().Y + m_TabOffsetRight);
    }
    else
    {
        width = std::max(back.X, last.GetOffset().X + last.GetSize().X + m_TabOffsetRight);
        height = back.Y - m_TabOffsetBottom;
    }
    for (const Panel& panel : m_Panels)
    {
        // Laid out before it is measured; resizing waits for a second pass, as the maximum is not
        // known until each content has been seen.
        panel.Content->UpdateLayout();
        width = std::max(width, panel.Content->GetSize().X);
        height = std::max(height, panel.Content->GetSize().Y);
    }
    for (const Panel& panel : m_Panels)
    {
        panel.Content->SetSize(width, height);
        panel.Content->UpdateLayoutOffsets();
    }
}

void CTabWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup& tab_template =
        CWidgetLoad::Template(_element, _templates, L"tab_template");
    const core::CSettingsGroup& insets = tab_template.GetNamedChild(L"tab_insets");
    const Insets<float> panel_insets(insets.GetFloatValue(L"left"), insets.GetFloatValue(L"top"),
                                     insets.GetFloatValue(L"right"), insets.GetFloatValue(L"bottom"));
    tab_template.ReadOptionalFloat(L"tab_offset_left", m_TabOffsetLeft);
    tab_template.ReadOptionalFloat(L"tab_offset_right", m_TabOffsetRight);
    tab_template.ReadOptionalFloat(L"tab_offset_bottom", m_TabOffsetBottom);
    const float tab_space = tab_template.GetFloatValue(L"tab_space");
    tab_template.ReadValue(L"alignment_left", m_AlignmentLeft);

    const core::CSettingsGroup& tabs = _element.GetNamedChild(L"tabs");
    const size_t first_new = m_Panels.size();
    // Counted ahead because m_Panels is still growing in the loop, where the layers follow
    // UnselectedLayer's formula with this number instead of the current size.
    const size_t count = first_new + tabs.EnumChildren(L"tab");
    // A copy, which holds the tabs: a tab's Load hook may change the element.
    const std::vector<boost::shared_ptr<core::CSettingsGroup>> tab_elements = tabs.GetChildren();
    for (const boost::shared_ptr<core::CSettingsGroup>& tab : tab_elements)
    {
        if (tab->GetName() != L"tab")
            continue;
        // A refusal ends the loop but keeps the tabs built so far.
        if (!CWidgetLoad::AdmitChild())
            break;
        const size_t index = m_Panels.size();
        Panel panel;
        panel.Button.reset(new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0));
        panel.Button->Load(tab_template, _templates);
        panel.Button->SetAnchors(ButtonAnchors);
        panel.Button->SetText(tab->GetValue(L"caption"));
        const misc::Vector<float> button_size = panel.Button->GetPreferredSize();
        panel.Button->SetSize(button_size.X, button_size.Y);

        float along = m_TabOffsetLeft;
        if (index > 0)
        {
            const CButtonWidget& previous = *m_Panels.back().Button;
            // tab_space is an overlap: after a tab at 100 that is 80 long, a space of 10 starts
            // the next at 170.
            along = m_AlignmentLeft ? previous.GetOffset().Y + previous.GetSize().Y - tab_space
                                    : previous.GetOffset().X + previous.GetSize().X - tab_space;
        }
        if (m_AlignmentLeft)
            panel.Button->SetOffset(0.0f, along);
        else
            panel.Button->SetOffset(along, 0.0f);

        panel.Content.reset(new CWidget(std::wstring(), 0, 0));
        panel.Content->Load(*tab, _templates);
        // Set after Load, so the template's insets replace any that the tab's own load left.
        panel.Content->SetInsets(panel_insets);
        if (m_AlignmentLeft)
            panel.Content->SetOffset(panel.Button->GetSize().X, 0.0f);
        else
            panel.Content->SetOffset(0.0f, panel.Button->GetSize().Y);
        panel.Content->SetLayer(ContentLayer);
        panel.Button->SetLayer(static_cast<uint32_t>(count + 2 - index));
        m_Panels.push_back(panel);
    }

    // A column needs one width: tabs 60 and 90 wide both become 90, and the contents move to X 90.
    // This precedes the sizing below, which adds the last tab's width.
    if (m_AlignmentLeft)
    {
        float widest = 0.0f;
        for (const Panel& panel : m_Panels)
            widest = std::max(widest, panel.Button->GetSize().X);
        for (const Panel& panel : m_Panels)
        {
            panel.Button->SetSize(widest, panel.Button->GetSize().Y);
            panel.Content->SetOffset(widest, 0.0f);
        }
    }

    // Without tabs the element is a plain widget: only the base keys are read.
    if (m_Panels.size() == first_new)
    {
        CWidget::Load(_element, _templates);
        return;
    }

    // Made before UpdatePanelSizes, which reads this image's initial size; its final size is set
    // further down.
    m_BackImage.reset(new CImageWidget(tab_template.GetValue(L"back_image"), std::wstring(), 0, 0));
    for (size_t i = first_new; i < m_Panels.size(); ++i)
    {
        m_Panels[i].Content->SetAnchors(AllAnchors);
        AddWidget(m_Panels[i].Button);
    }
    // The contents need their common size before GetPreferredSize reads the last one. The new
    // contents are added only after SetSize, so this resize finds them not yet children.
    UpdatePanelSizes();
    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);

    m_BackImage->SetLayer(BackImageLayer);
    graphics::CImage& image = m_BackImage->GetImage();
    image.SetFlags(image.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_BackImage->SetAnchors(AllAnchors);
    const misc::Vector<float> last = m_Panels.back().Content->GetOffset();
    if (m_AlignmentLeft)
    {
        m_BackImage->SetOffset(last.X - m_TabOffsetBottom, 0.0f);
        m_BackImage->SetSize(m_Size.X - last.X + m_TabOffsetBottom, m_Size.Y);
    }
    else
    {
        // Ends flush with the widget: at a size of 300 x 224, with tabs 24 high and a bottom
        // offset of 10, it starts at Y 14 and is 210 high.
        m_BackImage->SetOffset(0.0f, last.Y - m_TabOffsetBottom);
        m_BackImage->SetSize(m_Size.X, m_Size.Y - last.Y + m_TabOffsetBottom);
    }
    AddWidget(m_BackImage);

    for (size_t i = first_new; i < m_Panels.size(); ++i)
    {
        m_Panels[i].Content->AddFlags(FlagHidden | FlagDisabled);
        AddWidget(m_Panels[i].Content);
    }
    // The new contents are all hidden by now, so an index out of range leaves them that way.
    SelectPanel(_element.GetIntValue(L"selected"));
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
