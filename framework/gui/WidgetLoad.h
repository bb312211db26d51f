// The widget load running on this thread: what it holds, how deep it stands and how much it made.
#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace oxel::core { class CSettingsGroup; }

namespace oxel::gui {

class CBaseWidget;

// Entered by every widget's Load for as long as it runs; the outermost one begins a load and
// its end ends it. A load hook may drop any settings group a Load reads, so each Load holds
// its element, its templates and the templates it finds until it returns.
//
// One measure of depth bounds loading, layout and the widget tree: a level for each widget and
// for each "vbox", "hbox" or "spacer" box, counted from the root the loaded widget stands in.
// An element whose level would pass CBaseWidget::MaxDepth is not made; neither is anything past
// MaxMade widgets and boxes in one load. Each of the two is reported once a load.
class CWidgetLoad
{
public:
    // Far above any real window (the game's largest has under 200 elements), and low enough
    // that a load that reaches it (shared groups unfold: a group met twice at each of 20 levels
    // stands in a million places) ends well inside a second, buttons and labels included.
    static constexpr int MaxMade = 5000;

    CWidgetLoad(const CBaseWidget& _widget, const core::CSettingsGroup& _element,
                const core::CSettingsGroup& _templates);
    ~CWidgetLoad();
    CWidgetLoad(const CWidgetLoad&) = delete;
    CWidgetLoad& operator=(const CWidgetLoad&) = delete;

    // Holds _group until the innermost running Load returns, and gives it back. A group no
    // shared pointer owns (the empty group, one on the stack) is its owner's to keep.
    static const core::CSettingsGroup& Hold(const core::CSettingsGroup& _group);
    // The child of _templates named _key whose "id" is the element's _key value, held; null
    // when there is none.
    static const core::CSettingsGroup* FindTemplate(const core::CSettingsGroup& _element,
                                                    const core::CSettingsGroup& _templates, const std::wstring& _key);
    // The same, the shared empty group when there is none.
    static const core::CSettingsGroup& Template(const core::CSettingsGroup& _element,
                                                const core::CSettingsGroup& _templates, const std::wstring& _key);

    // A copy of _templates that a widget keeps past its load (a table reloads its rows with
    // it), of a running Load's templates. One copy serves while the outermost running Load
    // given this same group runs (the group cannot go before it ends): the tables of one load
    // do not copy the templates each.
    static boost::shared_ptr<const core::CSettingsGroup> TemplatesCopy(const core::CSettingsGroup& _templates);

    // The copy of _group that a widget keeps past its load (a table's rows), made at most once
    // a load: a group inside one such copy is a copy of this load already and is kept itself,
    // so that tables nested in tables copy nothing more than the outermost one did. Loading
    // from what is returned lets the nested ones find their rows inside it.
    static boost::shared_ptr<const core::CSettingsGroup> KeptCopy(const boost::shared_ptr<core::CSettingsGroup>& _group);

    // Asked before making the box or widget of one child element: false, with the load's one
    // report, past the depth limit or the load's bound; a refused element counts as made.
    static bool AdmitChild();
    // Called when AddWidget refuses a child for the depth limit: true, with the load's one
    // report, while a load runs; false when the caller reports.
    static bool TakeDepthRefusal();
    // Counts a box made without a widget; its children stand a level below it.
    class CBoxLevel
    {
    public:
        CBoxLevel();
        ~CBoxLevel();
        CBoxLevel(const CBoxLevel&) = delete;
        CBoxLevel& operator=(const CBoxLevel&) = delete;
    };

    // The level of _widget when it is the one being loaded on this thread (where its box has
    // got to), otherwise its depth in the tree.
    static int LevelOf(const CBaseWidget& _widget);

private:
    const CBaseWidget* m_Widget;
    const core::CSettingsGroup* m_Templates;    // as given
    CWidgetLoad* m_Outer;                       // the Load this one runs in; null for a load's first
    int m_OuterLevel;
    std::vector<boost::shared_ptr<const core::CSettingsGroup>> m_Held;
};

}  // namespace oxel::gui
