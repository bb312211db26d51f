// Loading and laying out a window of deeply nested widgets: a chain of image widgets and a nest
// of tables, each a table in the one cell of the table around it. The ratios compare a deep tree
// with four trees a quarter as deep, so that work growing faster than the depth shows as a ratio
// above 1; the times of the deepest trees follow, with the passes' counts.
#include "bench/support/Interleaved.h"
#include "framework/core/Settings.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/LayoutBox.h"
#include "framework/gui/WidgetFactory.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace oxel;
using bench::Single;

using Group = boost::shared_ptr<core::CSettingsGroup>;

Group Element(const wchar_t* _name)
{
    return Group(new core::CSettingsGroup(_name));
}

// Built as a script builds them: an XML file nests no deeper than its scanner reads.
Group Window()
{
    const Group window = Element(L"window");
    window->AddValue(L"width", L"300");
    window->AddValue(L"height", L"100");
    return window;
}

Group ImageChain(int _levels)
{
    const Group window = Window();
    Group parent = window;
    for (int i = 0; i < _levels; ++i)
    {
        const Group image = Element(L"image_widget");
        image->AddValue(L"width", L"16");
        image->AddValue(L"height", L"16");
        parent->AddChild(image);
        parent = image;
    }
    return window;
}

Group NestedTables(int _levels)
{
    const Group window = Window();
    Group parent = window;
    for (int i = 0; i < _levels; ++i)
    {
        const Group table = Element(L"table_widget");
        const Group rows = Element(L"rows");
        const Group row = Element(L"row");
        const Group cell = Element(L"cell");
        parent->AddChild(table);
        table->AddChild(rows, L"rows");
        rows->AddChild(row);
        row->AddChild(cell);
        parent = cell;
    }
    return window;
}

// Loads the window and lays it out.
void LoadAndLayOut(const core::CSettingsGroup& _element)
{
    static const core::CSettingsGroup templates(L"GUITemplates");
    boost::intrusive_ptr<gui::CBaseWindow> window(new gui::CBaseWindow(L""));
    window->Load(_element, templates);
    window->UpdateLayout();
}

}  // namespace

int main()
{
    setenv("OXEL_NO_MESSAGE_BOX", "1", 0);
    gui::RegisterStandardWidgets();
    const Group chain_small = ImageChain(100);
    const Group chain = ImageChain(400);
    const Group chain_deep = ImageChain(1600);
    const Group tables_small = NestedTables(50);
    const Group tables = NestedTables(200);
    const Group tables_deep = NestedTables(400);
    const auto four = [](const Group& _window) {
        return [_window] {
            for (int i = 0; i < 4; ++i)
                LoadAndLayOut(*_window);
        };
    };
    bench::PrintFigure(bench::CostRatio("layout: chain of 400 image widgets / 4 chains of 100", "<=1.5",
                                        [&] { LoadAndLayOut(*chain); }, four(chain_small)));
    bench::PrintFigure(bench::CostRatio("layout: 200 nested tables / 4 nests of 50", "<=1.5",
                                        [&] { LoadAndLayOut(*tables); }, four(tables_small)));

    using Counts = gui::CBaseWidget::CLayoutBox::Counts;
    const Counts before = gui::CBaseWidget::CLayoutBox::GetCounts();
    const bench::Sample chain_time = bench::TimeUnits([&] { LoadAndLayOut(*chain_deep); }, 1);
    const Counts middle = gui::CBaseWidget::CLayoutBox::GetCounts();
    const bench::Sample tables_time = bench::TimeUnits([&] { LoadAndLayOut(*tables_deep); }, 1);
    const Counts after = gui::CBaseWidget::CLayoutBox::GetCounts();
    bench::PrintFigure(Single("layout: chain of 1,600 image widgets, ms", chain_time.Wall * 1e3, "<=100"));
    bench::PrintFigure(Single("layout: 400 nested tables, ms", tables_time.Wall * 1e3, "<=100"));
    std::printf("chain of 1,600: %llu measures, %llu placements; 400 tables: %llu measures, %llu placements\n",
                static_cast<unsigned long long>(middle.Measures - before.Measures),
                static_cast<unsigned long long>(middle.Placements - before.Placements),
                static_cast<unsigned long long>(after.Measures - middle.Measures),
                static_cast<unsigned long long>(after.Placements - middle.Placements));
    return 0;
}
