// The widget load running on this thread.
#include "framework/gui/WidgetLoad.h"

#include "framework/core/Settings.h"
#include "framework/gui/BaseWidget.h"
#include "framework/misc/Assert.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace oxel::gui {

namespace {

// A copy of a templates group, shared by all who ask for it while the Until load runs.
struct SharedCopy
{
    // Only compared by address, never read through.
    const core::CSettingsGroup* Source;
    boost::shared_ptr<const core::CSettingsGroup> Copy;
    const CWidgetLoad* Until;                   // the Load whose end drops it
};

// One per thread, started afresh by each outermost load. Nested loads share it and form a chain
// from Top through m_Outer.
struct LoadState
{
    CWidgetLoad* Top = nullptr;                 // the innermost running Load
    int Level = 0;                              // of the widget or box being filled
    // Never goes down during a load, unlike Level, so it bounds the total and not the nesting.
    int Made = 0;                               // widgets and boxes made or refused by this load
    bool DepthReported = false;
    bool BoundReported = false;
    std::vector<SharedCopy> Copies;
    // The groups kept by KeptCopy, held until the load ends so that no other group takes the
    // place of one.
    std::unordered_map<const core::CSettingsGroup*, boost::shared_ptr<const core::CSettingsGroup>> Kept;
};

thread_local LoadState t_Load;

}  // namespace

CWidgetLoad::CWidgetLoad(const CBaseWidget& _widget, const core::CSettingsGroup& _element,
                         const core::CSettingsGroup& _templates)
    : m_Widget(&_widget), m_Templates(&_templates), m_Outer(t_Load.Top), m_OuterLevel(t_Load.Level)
{
    // The outermost load clears the counts and report flags of the one before. Its level starts at
    // the widget's real depth, as the widget may already sit inside a tree.
    if (!m_Outer)
    {
        t_Load = LoadState();
        t_Load.Level = _widget.TreeDepth();
    }
    else if (m_Outer->m_Widget != &_widget)
    {
        // A widget's own Load entered again through its base keeps its level.
        ++t_Load.Level;
        // With the outermost widget at level 3, its first child loads at level 4 with Made 1; the
        // second is again at level 4, but with Made 2.
        ++t_Load.Made;
    }
    // Has to come before the Hold calls, which store into the load at Top.
    t_Load.Top = this;
    Hold(_element);
    Hold(_templates);
}

// Loads must end in the reverse order of their start, as local objects do, because this puts the
// outer load back on top.
CWidgetLoad::~CWidgetLoad()
{
    std::vector<SharedCopy>& copies = t_Load.Copies;
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [this](const SharedCopy& _copy) { return _copy.Until == this; }),
                 copies.end());
    t_Load.Top = m_Outer;
    t_Load.Level = m_OuterLevel;
    if (!m_Outer)
        t_Load.Kept.clear();
}

const core::CSettingsGroup& CWidgetLoad::Hold(const core::CSettingsGroup& _group)
{
    if (t_Load.Top)
    {
        // A group that no shared_ptr owns gives an empty lock and is not held; its owner must keep
        // it alive.
        if (boost::shared_ptr<const core::CSettingsGroup> owner = _group.weak_from_this().lock())
            t_Load.Top->m_Held.push_back(std::move(owner));
    }
    return _group;
}

// The element's value under the key is the id to look for among the templates. During a load the
// group found is held until the innermost load ends.
const core::CSettingsGroup* CWidgetLoad::FindTemplate(const core::CSettingsGroup& _element,
                                                      const core::CSettingsGroup& _templates,
                                                      const std::wstring& _key)
{
    const core::CSettingsGroup* found = _templates.GetChildByAttributeRef(_key, L"id", _element.GetValue(_key));
    return found ? &Hold(*found) : nullptr;
}

// Never fails: a missing template reads as the empty group.
const core::CSettingsGroup& CWidgetLoad::Template(const core::CSettingsGroup& _element,
                                                  const core::CSettingsGroup& _templates, const std::wstring& _key)
{
    const core::CSettingsGroup* found = FindTemplate(_element, _templates, _key);
    return found ? *found : core::CSettingsGroup::GetEmptyGroup();
}

boost::shared_ptr<const core::CSettingsGroup> CWidgetLoad::TemplatesCopy(const core::CSettingsGroup& _templates)
{
    for (const SharedCopy& copy : t_Load.Copies)
    {
        if (copy.Source == &_templates)
            return copy.Copy;
    }
    const boost::shared_ptr<core::CSettingsGroup> copy(new core::CSettingsGroup());
    _templates.CopyTo(*copy);
    // The walk goes outwards and keeps the last match. If loads A and B use these templates and C,
    // inside B, uses others, the copy lasts until A ends.
    const CWidgetLoad* until = nullptr;
    for (const CWidgetLoad* load = t_Load.Top; load != nullptr; load = load->m_Outer)
    {
        if (load->m_Templates == &_templates)
            until = load;
    }
    // If no running load uses these templates, nothing limits the copy's life here, so it is not
    // shared and belongs to the caller alone.
    if (until != nullptr)
        t_Load.Copies.push_back(SharedCopy{&_templates, copy, until});
    return copy;
}

// Returns the group itself when it is, or lies inside, a copy already kept by this load; otherwise
// copies it. The pointer must not be null.
boost::shared_ptr<const core::CSettingsGroup> CWidgetLoad::KeptCopy(const boost::shared_ptr<core::CSettingsGroup>& _group)
{
    if (!t_Load.Top)
    {
        const boost::shared_ptr<core::CSettingsGroup> copy(new core::CSettingsGroup());
        _group->CopyTo(*copy);
        return copy;
    }
    auto& kept = t_Load.Kept;
    for (const core::CSettingsGroup* above = _group.get(); above != nullptr; above = above->GetParent())
    {
        if (kept.count(above) != 0)
        {
            kept.emplace(_group.get(), _group);
            return _group;
        }
    }
    const boost::shared_ptr<core::CSettingsGroup> copy(new core::CSettingsGroup());
    _group->CopyTo(*copy);
    // Keyed by the copy, not the source: passing the copy or one of its child groups later needs
    // no new copy, while passing the source again makes another.
    kept.emplace(copy.get(), copy);
    return copy;
}

// To be asked before a child widget or box is made; false means it must be left out.
bool CWidgetLoad::AdmitChild()
{
    if (!t_Load.Top)
        return true;                            // the caller loads one part of a widget
    if (t_Load.Made >= MaxMade)
    {
        // exchange returns the old flag, so only the first refusal in a load is reported.
        if (!std::exchange(t_Load.BoundReported, true))
        {
            const bool within_load_bound = false;
            OXEL_ASSERT(within_load_bound);
        }
        return false;
    }
    // A parent at MaxDepth - 1 may still get a child, which lands on MaxDepth and can have none
    // itself.
    if (t_Load.Level >= CBaseWidget::MaxDepth)
    {
        // Refused children count too, so a long row of them ends at the MaxMade bound.
        ++t_Load.Made;
        TakeDepthRefusal();
        return false;
    }
    return true;
}

// True means that a load is running and has dealt with the report, even if it was made earlier;
// false leaves it to the caller.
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

// Scope guard for filling a box: widgets loaded meanwhile count one level deeper. Its end takes
// back the level but not the count in Made.
CWidgetLoad::CBoxLevel::CBoxLevel()
{
    ++t_Load.Level;
    ++t_Load.Made;
}

CWidgetLoad::CBoxLevel::~CBoxLevel()
{
    --t_Load.Level;
}

// For the widget now loading, the running level also counts the boxes open around the current
// place; other widgets answer by their place in the tree.
int CWidgetLoad::LevelOf(const CBaseWidget& _widget)
{
    if (t_Load.Top && t_Load.Top->m_Widget == &_widget)
        return t_Load.Level;
    return _widget.TreeDepth();
}

}  // namespace oxel::gui
