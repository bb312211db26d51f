// The tab widget: a row (or column) of tab buttons over a stack of panels, one panel shown.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::gui {

class CButtonWidget;
class CImageWidget;

// Main thread only. Reports "panel_selected" to its parent and passes every child action on.
class CTabWidget : public CWidget
{
public:
    struct Panel
    {
        boost::intrusive_ptr<CButtonWidget> Button;     // the tab; a child once loaded
        boost::intrusive_ptr<CWidget> Content;          // the panel; a child once loaded
    };

    CTabWidget(const std::wstring& _id, int32_t _layer, int32_t _broadcast_mask);
    ~CTabWidget() override;

    misc::Vector<float> GetPreferredSize() const override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    // Builds the panels once: a second load appends to them.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    // Sends "panel_selected" to the parent.
    virtual void OnPanelSelected();

    uint32_t EnumPanels() const { return static_cast<uint32_t>(m_Panels.size()); }
    // An index outside the panels, or the selected one, changes nothing.
    void SelectPanel(int32_t _index);
    int32_t GetSelectedPanel() const { return m_SelectedPanel; }
    CWidget* GetPanelContent(int32_t _index) const;
    CWidget* GetPanelContent(const std::wstring& _name) const;
    CButtonWidget* GetPanelButton(int32_t _index) const;
    // -1 when no panel's content has that id.
    int32_t FindPanel(const std::wstring& _name) const;
    CImageWidget* GetBackImage() const { return m_BackImage.get(); }

private:
    uint32_t UnselectedLayer(size_t _index) const;
    void UpdatePanelSizes();

    boost::intrusive_ptr<CImageWidget> m_BackImage;     // a child; empty until loaded with tabs
    std::vector<Panel> m_Panels;
    int32_t m_SelectedPanel = -1;
    float m_TabOffsetLeft = 0.0f;               // before the first tab
    float m_TabOffsetRight = 0.0f;              // room the panels keep after the last tab
    float m_TabOffsetBottom = 0.0f;             // how far the back image reaches under the tabs
    bool m_AlignmentLeft = false;               // tabs down the left edge instead of along the top
};

}  // namespace oxel::gui
