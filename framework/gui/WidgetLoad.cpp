// The widget load running on this thread.
#include "framework/gui/WidgetLoad.h"

#include "framework/core/Settings.h"
#include "framework/gui/BaseWidget.h"
#include "framework/misc/Assert.h"

#include <utility>

namespace oxel::gui {

namespace {

struct LoadState
{
    CWidgetLoad* Top = nullptr;                 // the innermost running Load
    int Level = 0;                              // of the widget or box being filled
    int Made = 0;                               // widgets and boxes made or refused by this load
    bool DepthReported = false;
    bool BoundReported = false;
};

thread_local LoadState t_Load;

}  // namespace

CWidgetLoad::CWidgetLoad(const CBaseWidget& _widget, const core::CSettingsGroup& _element,
                         const core::CSettingsGroup& _templates)
    : m_Widget(&_widget), m_Outer(t_Load.Top), m_OuterLevel(t_Load.Level)
{
    if (!m_Outer)
    {
        t_Load = LoadState();
        t_Load.Level = _widget.TreeDepth();
    }
    else if (m_Outer->m_Widget != &_widget)
    {
        // A widget's own Load entered again through its base keeps its level.
        ++t_Load.Level;
        ++t_Load.Made;
    }
    t_Load.Top = this;
    Hold(_element);
    Hold(_templates);
}

CWidgetLoad::~CWidgetLoad()
{
    t_Load.Top = m_Outer;
    t_Load.Level = m_OuterLevel;
}

const core::CSettingsGroup& CWidgetLoad::Hold(const core::CSettingsGroup& _group)
{
    if (t_Load.Top)
    {
        if (boost::shared_ptr<const core::CSettingsGroup> owner = _group.weak_from_this().lock())
            t_Load.Top->m_Held.push_back(std::move(owner));
    }
    return _group;
}

const core::CSettingsGroup* CWidgetLoad::FindTemplate(const core::CSettingsGroup& _element,
                                                      const core::CSettingsGroup& _templates,
                                                      const std::wstring& _key)
{
    const core::CSettingsGroup* found = _templates.GetChildByAttributeRef(_key, L"id", _element.GetValue(_key));
    return found ? &Hold(*found) : nullptr;
}

const core::CSettingsGroup& CWidgetLoad::Template(const core::CSettingsGroup& _element,
                                                  const core::CSettingsGroup& _templates, const std::wstring& _key)
{
    const core::CSettingsGroup* found = FindTemplate(_element, _templates, _key);
    return found ? *found : core::CSettingsGroup::GetEmptyGroup();
}

bool CWidgetLoad::AdmitChild()
{
    if (!t_Load.Top)
        return true;                            // the caller loads one part of a widget
    if (t_Load.Made >= MaxMade)
    {
        if (!std::exchange(t_Load.BoundReported, true))
        {
            const bool within_load_bound = false;
            OXEL_ASSERT(within_load_bound);
        }
        return false;
    }
    if (t_Load.Level >= CBaseWidget::MaxDepth)
    {
        ++t_Load.Made;
        TakeDepthRefusal();
        return false;
    }
    return true;
}

bool CWidgetLoad::TakeDepthRefusal()
{
    if (!t_Load.Top)
        return false;
    if (!std::exchange(t_Load.DepthReported, true))
    {
        const bool within_depth_limit = false;
        OXEL_ASSERT(within_depth_limit);
    }
    return true;
}

CWidgetLoad::CBoxLevel::CBoxLevel()
{
    ++t_Load.Level;
    ++t_Load.Made;
}

CWidgetLoad::CBoxLevel::~CBoxLevel()
{
    --t_Load.Level;
}

int CWidgetLoad::LevelOf(const CBaseWidget& _widget)
{
    if (t_Load.Top && t_Load.Top->m_Widget == &_widget)
        return t_Load.Level;
    return _widget.TreeDepth();
}

}  // namespace oxel::gui
