// Building widget trees: 50,000 children added one by one to one parent, and one Load of a tree
// as deep as the widgets' depth limit, of a wide tree as large as a load's bound, and of a web
// of shared groups that unfolds far past it. Each figure is the median of a few runs, in
// milliseconds; a load's goal is to end well inside a second.
#include "bench/support/Interleaved.h"
#include "framework/core/Settings.h"
#include "framework/gui/BaseWidget.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Widget.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/gui/WidgetLoad.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace oxel;
using GroupPtr = boost::shared_ptr<core::CSettingsGroup>;
using WidgetPtr = boost::intrusive_ptr<gui::CWidget>;

class CPlainWidget : public gui::CWidget
{
public:
    CPlainWidget() : CWidget(std::wstring(), 0, 0) {}
};

const gui::WidgetRegistrar<CPlainWidget> PlainRegistrar(L"bench_widget");

constexpr int Runs = 5;

GroupPtr Element()
{
    return GroupPtr(new core::CSettingsGroup(L"bench_widget"));
}

// Times _run Runs times; prints the median and range in milliseconds.
void Measure(const std::string& _name, const std::string& _goal, const std::function<void()>& _run)
{
    std::vector<double> samples;
    for (int i = 0; i < Runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        _run();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    bench::Figure figure;
    figure.Name = _name;
    figure.Goal = _goal;
    figure.Pairs = Runs;
    figure.HasCpu = false;
    figure.Wall = bench::SpreadOf(samples);
    bench::PrintFigure(figure);
}

void Load(const core::CSettingsGroup& _window)
{
    const WidgetPtr root(new gui::CWidget(L"root", 0, 0));
    root->Load(_window, core::CSettingsGroup::GetEmptyGroup());
}

}  // namespace

int main()
{
    Measure("gui: 50,000 children added one by one, ms", "<=100", [] {
        const WidgetPtr parent(new gui::CWidget(L"parent", 0, 0));
        for (int i = 0; i < 50000; ++i)
            parent->AddWidget(WidgetPtr(new gui::CWidget(L"c", 0, 0)));
    });

    // Every level but the root's.
    GroupPtr deep(new core::CSettingsGroup(L"window"));
    {
        GroupPtr top;
        for (int i = 1; i < gui::CBaseWidget::MaxDepth; ++i)
        {
            GroupPtr element = Element();
            if (top)
                element->AddChild(top);
            top = element;
        }
        deep->AddChild(top);
    }
    Measure("gui: Load of a tree at the depth limit, ms", "<=100", [&] { Load(*deep); });
    {
        // An open window counts widgets beside its children: each widget the load adds is then
        // checked against it as well.
        const boost::intrusive_ptr<gui::CBaseWindow> open(new gui::CBaseWindow(L"open"));
        Measure("gui: Load of a tree at the depth limit with a window open, ms", "<=100", [&] { Load(*deep); });
    }

    // 100 rows of leaves under 100 boxes: the bound, less the boxes.
    GroupPtr wide(new core::CSettingsGroup(L"window"));
    for (int row = 0; row < 100; ++row)
    {
        GroupPtr box(new core::CSettingsGroup(L"hbox"));
        for (int i = 0; i < gui::CWidgetLoad::MaxMade / 100 - 1; ++i)
            box->AddChild(Element());
        wide->AddChild(box);
    }
    Measure("gui: Load of a tree as large as a load's bound, ms", "<=500", [&] { Load(*wide); });

    // Each group twice in the one above, 40 levels: the load stops at its bound, with a report.
    GroupPtr web(new core::CSettingsGroup(L"window"));
    {
        GroupPtr top = Element();
        for (int i = 0; i < 40; ++i)
        {
            GroupPtr level = Element();
            level->AddChild(top);
            level->AddChild(top);
            top = level;
        }
        web->AddChild(top);
    }
    std::fprintf(stderr, "(the web's loads each report their bound once)\n");
    Measure("gui: Load of a web of 40 shared levels, ms", "<=500", [&] { Load(*web); });
    return 0;
}
