// The layout passes give every widget the size and offset recorded in the reference file, on
// generated trees of boxes, word-wrapping labels, tables, flex and stretch and on the sample
// game's windows; and their work grows with the number of widgets, not with its square.
#include "framework/core/Settings.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/LayoutBox.h"
#include "framework/gui/TableWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace oxel::gui {
namespace {

// A CWidget with an empty id that adds nothing of its own, so the generated trees can hold plain
// widgets between the boxes, labels and tables.
class CPassWidget : public CWidget
{
public:
    CPassWidget() : CWidget(std::wstring(), 0, 0) {}
};

// Constructed before the tests run, so the XML below can already name "pass_widget" when the first
// window loads.
const WidgetRegistrar<CPassWidget> PassRegistrar(L"pass_widget");

// Both templates name the image "strip", which LayoutPasses::SetUp has to add before a window
// using them is loaded. "scrolled" differs from "plain" in having a scroll_template and no
// selection background.
const char* const PassTemplates = R"(
  <table_template id="plain" lines_image="strip" default_back_image="white" default_selection_back="white"/>
  <table_template id="scrolled" lines_image="strip" default_back_image="white" scroll_template="test"/>)";

// Every widget of the tree, one line each: its place among its parent's children, its id, offset
// and size.
void Dump(const CBaseWidget& _widget, const std::string& _path, std::ostringstream& _out)
{
    // %g prints six significant digits, at most 13 characters a number, so four numbers with their
    // spaces fit easily. Differences beyond the sixth digit do not reach the dump.
    char line[160];
    std::snprintf(line, sizeof(line), " %g %g %g %g\n", static_cast<double>(_widget.GetOffset().X),
                  static_cast<double>(_widget.GetOffset().Y), static_cast<double>(_widget.GetSize().X),
                  static_cast<double>(_widget.GetSize().Y));
    const std::wstring& id = _widget.GetId();
    // Narrows the id character by character, which is enough for the ASCII ids of these windows.
    _out << _path << ' ' << std::string(id.begin(), id.end()) << line;
    int index = 0;
    // The path grows by the index among the siblings: the third child of the second child of "0"
    // is "0.1.2". The index follows the order of iteration, so a changed order of children shows
    // in the dump even when no widget moved.
    for (auto it = _widget.GetWidgets(); !it.IsEnd(); it.Next())
        Dump(*it.Get(), _path + '.' + std::to_string(index++), _out);
}

// A small generator of trees: the same seed gives the same XML on every machine.
class CTreeMaker
{
public:
    explicit CTreeMaker(uint32_t _seed) : m_State(_seed) {}

    // _depth is the number of container levels that may open below the window. With 2, a box may
    // hold a box, and that one holds leaves only.
    std::string Window(int _depth)
    {
        return "<window width=\"" + Num(200, 700) + "\" height=\"" + Num(100, 500) + "\" orient=\"" +
               (Pick(2) ? "vertical" : "horizontal") + "\">" + Children(_depth) + "</window>";
    }

private:
    // A linear congruential step modulo 2^32; unsigned overflow is the modulus. The low eight bits
    // are dropped because the low bits of such a generator repeat after very few steps: the lowest
    // one merely alternates. Seed 1 gives the state 1015568748 and returns 3967065.
    uint32_t Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State >> 8;
    }
    // Gives 0 to _count - 1; _count must be positive, as it is the divisor.
    int Pick(int _count) { return static_cast<int>(Next() % static_cast<uint32_t>(_count)); }
    // Both ends are included: Num(1, 3) adds 0, 1 or 2 to 1.
    std::string Num(int _low, int _high) { return std::to_string(_low + Pick(_high - _low + 1)); }

    // Each key is left out part of the time, so the defaults of the layout are exercised along
    // with the given values.
    std::string BoxKeys()
    {
        static const char* const packs[] = {"start", "center", "end"};
        static const char* const aligns[] = {"stretch", "start", "center", "end"};
        std::string keys;
        // A width or height of 0 can be drawn too, which is a given size and not a missing key.
        if (Pick(3) == 0)
            keys += " width=\"" + Num(0, 120) + "\"";
        if (Pick(3) == 0)
            keys += " height=\"" + Num(0, 90) + "\"";
        if (Pick(3) == 0)
            keys += " flex=\"" + Num(1, 3) + "\"";
        if (Pick(2) == 0)
            keys += std::string(" pack=\"") + packs[Pick(3)] + "\"";
        if (Pick(2) == 0)
            keys += std::string(" align=\"") + aligns[Pick(4)] + "\"";
        // About one element in eight is placed by its own x and y; the three keys come together or
        // not at all.
        if (Pick(8) == 0)
            keys += " abs_pos=\"true\" x=\"" + Num(0, 40) + "\" y=\"" + Num(0, 40) + "\"";
        return keys;
    }

    std::string Insets()
    {
        if (Pick(3) != 0)
            return std::string();
        return "<named_object name=\"insets\"><insets left=\"" + Num(0, 6) + "\" top=\"" + Num(0, 6) +
               "\" right=\"" + Num(0, 6) + "\" bottom=\"" + Num(0, 6) + "\"/></named_object>";
    }

    // One to twelve words of one to six letters, joined by single spaces. Letters and spaces need
    // no escaping in the XML attribute.
    std::string Text()
    {
        static const char* const words[] = {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "gg", "hhhh"};
        std::string text;
        const int count = 1 + Pick(12);
        for (int i = 0; i < count; ++i)
            text += std::string(i ? " " : "") + words[Pick(8)];
        return text;
    }

    // Ids count up from "w0" within one maker, so they are unique in a tree and start over with
    // the next seed.
    std::string Id() { return "w" + std::to_string(m_Ids++); }

    std::string Element(int _depth)
    {
        // At depth 0 only the kinds 5 to 8 can be drawn. They are the leaves, and that is what
        // ends the recursion through Children and Table. Kinds 7 and 8 both fall to the default,
        // so labels come up twice as often as spacers or images.
        const int kind = _depth > 0 ? Pick(9) : 5 + Pick(4);
        switch (kind)
        {
        case 0:
        case 1:
            return std::string(Pick(2) ? "<hbox" : "<vbox") + BoxKeys() + ">" + Insets() + Children(_depth - 1) +
                   (kind ? "</vbox>" : "</hbox>");
        case 2:
        case 3:
            return "<pass_widget id=\"" + Id() + "\"" + BoxKeys() + ">" + Insets() + Children(_depth - 1) +
                   "</pass_widget>";
        // The cells pass this depth on to Children, so a table uses up one level just as a box
        // does.
        case 4:
            return Table(_depth - 1);
        case 5:
            return "<spacer" + BoxKeys() + "/>";
        case 6:
            return "<image_widget id=\"" + Id() + "\" image=\"white\"" + BoxKeys() + "/>";
        default:
            return "<label_widget id=\"" + Id() + "\" label_template=\"test\" text=\"" + Text() + "\"" +
                   (Pick(2) ? " multi_string_flag=\"true\"" : "") + BoxKeys() + ">" + Insets() + "</label_widget>";
        }
    }

    std::string Children(int _depth)
    {
        std::string children;
        // Zero to three elements, so containers without children occur as well.
        const int count = Pick(4);
        for (int i = 0; i < count; ++i)
            children += Element(_depth);
        return children;
    }

    std::string Table(int _depth)
    {
        std::string rows;
        const int row_count = 1 + Pick(3);
        // Drawn once for the table, so its rows have the same number of cells, while flex and
        // width are drawn for each cell alone.
        const int columns = 1 + Pick(3);
        for (int r = 0; r < row_count; ++r)
        {
            rows += "<row>";
            for (int c = 0; c < columns; ++c)
            {
                rows += "<cell" + (Pick(3) == 0 ? " flex=\"" + Num(1, 2) + "\"" : std::string()) +
                        (Pick(2) ? " width=\"" + Num(10, 60) + "\"" : std::string()) + ">" + Children(_depth) +
                        "</cell>";
            }
            rows += "</row>";
        }
        return "<table_widget id=\"" + Id() + "\" table_template=\"" + (Pick(3) ? "plain" : "scrolled") + "\"" +
               (Pick(3) == 0 ? " table_height=\"2\" has_title=\"true\"" : "") + BoxKeys() +
               "><named_object name=\"rows\"><rows>" + rows + "</rows></named_object></table_widget>";
    }

    uint32_t m_State;
    int m_Ids = 0;
};

// All openings, then all closings: Chain("<a>", "</a>", 2) gives "<a><a></a></a>". An opening may
// hold several tags or whole elements, as long as the closing ends its open tags in reverse order.
std::string Chain(const std::string& _open, const std::string& _close, int _levels)
{
    std::string xml;
    for (int i = 0; i < _levels; ++i)
        xml += _open;
    for (int i = 0; i < _levels; ++i)
        xml += _close;
    return xml;
}

// Each table sits in the single cell of the one around it, and the innermost cell stays empty.
std::string NestedTables(int _levels)
{
    return Chain("<table_widget table_template=\"plain\"><named_object name=\"rows\"><rows><row><cell>",
                 "</cell></row></rows></named_object></table_widget>", _levels);
}

// The reference file lies beside this source; OXEL_WRITE_LAYOUT_REFERENCE=1 writes it anew.
std::filesystem::path ReferencePath(const char* _name)
{
    // Dropping the last component of the support path leads to the folder that holds
    // framework/gui.
    return std::filesystem::path(OXEL_TEST_SUPPORT).parent_path() / "framework" / "gui" / _name;
}

// The ASSERT macros here leave only this function, not the test, so callers make it their last
// step or check for fatal failures themselves.
void ExpectAsRecorded(const std::string& _dump, const char* _name)
{
    const std::filesystem::path path = ReferencePath(_name);
    // Only the first character counts: "1" switches writing on, while "0" or an empty value leaves
    // the comparison in place.
    if (const char* write = std::getenv("OXEL_WRITE_LAYOUT_REFERENCE"); write != nullptr && *write == '1')
    {
        // Binary here and in the reading below, so line ends are not translated and the same dump
        // matches on any platform.
        std::ofstream file(path, std::ios::binary);
        file << _dump;
        // In this mode nothing is compared. A file that could not be opened leaves the stream
        // failed, which is caught here.
        EXPECT_TRUE(file) << path;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::ostringstream recorded;
    recorded << file.rdbuf();
    // Line by line, so that a difference names its widget.
    std::istringstream got(_dump);
    std::istringstream want(recorded.str());
    std::string got_line;
    std::string want_line;
    int line = 0;
    // The recorded lines lead. A dump that is too short fails inside the loop, and one that is too
    // long fails in the check after it. The first difference ends the comparison, since one added
    // or lost widget would shift the lines that follow.
    while (std::getline(want, want_line))
    {
        ++line;
        ASSERT_TRUE(std::getline(got, got_line)) << "ends before line " << line << ": " << want_line;
        ASSERT_EQ(want_line, got_line) << "line " << line;
    }
    EXPECT_FALSE(std::getline(got, got_line)) << "more widgets than recorded: " << got_line;
}

class LayoutPasses : public test::CGuiFixture
{
protected:
    void SetUp() override
    {
        CGuiFixture::SetUp();
        // An ASSERT in the base SetUp returns from that function only, so without this check the
        // image would be added to a fixture that never started.
        if (HasFatalFailure())
            return;
        AddImage("strip", 150, 8, 0xFF102030u);
    }

    // Loads and lays the window out, then lays it out again at another size and back.
    std::string LoadAndDump(const std::string& _window)
    {
        test::CRecordingWindow& window = ShowWindow(_window, PassTemplates);
        std::ostringstream out;
        Dump(window, "0", out);
        // A copy, needed to bring the old size back after the window has been resized.
        const misc::Vector<float> size = window.GetSize();
        window.SetSize(size.X + 37.0f, size.Y + 23.0f);
        window.UpdateLayout();
        Dump(window, "1", out);
        window.SetSize(size.X, size.Y);
        // The way back goes through UpdateLayoutOffsets instead of UpdateLayout, so the reference
        // also holds what that call leaves behind. The leading 0, 1 or 2 of a line tells which of
        // the three layouts it comes from.
        window.UpdateLayoutOffsets();
        Dump(window, "2", out);
        return out.str();
    }
};

TEST_F(LayoutPasses, GeneratedTreesKeepTheirRecordedPlaces)
{
    std::string dump;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        // A new maker for each seed keeps the trees independent of each other. The depth runs from
        // 2 to 5: seed 3 gives 5 and seed 4 gives 2. Adding or moving a draw in the maker changes
        // the trees, and the reference must then be written anew.
        CTreeMaker maker(seed);
        dump += "seed " + std::to_string(seed) + "\n" + LoadAndDump(maker.Window(2 + static_cast<int>(seed % 4)));
    }
    const std::string labels = "<label_widget label_template=\"test\" multi_string_flag=\"true\" "
                               "text=\"a bb ccc dddd eeeee ffffff\" flex=\"1\"/>";
    dump += "chain\n" + LoadAndDump("<window width=\"300\" height=\"100\">" +
                                    Chain("<image_widget image=\"white\" align=\"center\">", "</image_widget>", 30) +
                                    "</window>");
    // The label belongs to the opening part, so each vbox holds a wrapping label followed by the
    // next hbox, twelve times over.
    dump += "boxes\n" + LoadAndDump("<window width=\"300\" height=\"100\" orient=\"vertical\">" +
                                    Chain("<hbox flex=\"1\"><vbox>" + labels, "</vbox></hbox>", 12) + "</window>");
    dump += "tables\n" + LoadAndDump("<window width=\"300\" height=\"100\">" + NestedTables(12) + "</window>");
    ExpectAsRecorded(dump, "LayoutPasses.reference");
}

// What the layout kept from an earlier pass gives way to what changed since.
TEST_F(LayoutPasses, AWidgetMovedByHandIsPutBackByTheLayoutAboveIt)
{
    test::CRecordingWindow& window = ShowWindow(
        "<window width=\"200\" height=\"100\"><pass_widget id=\"outer\" align=\"center\" pack=\"center\">"
        "<pass_widget id=\"inner\" align=\"center\" pack=\"center\" width=\"80\" height=\"60\">"
        "<pass_widget id=\"leaf\" width=\"10\" height=\"10\"/></pass_widget></pass_widget></window>",
        PassTemplates);
    CWidget* leaf = Find<CWidget>(L"leaf");
    ASSERT_NE(nullptr, leaf);
    const misc::Vector<float> placed = leaf->GetOffset();
    // The leaf of 10 by 10 is centred in the inner widget of 80 by 60: (80 - 10) / 2 = 35 and (60
    // - 10) / 2 = 25.
    EXPECT_EQ(misc::Vector<float>(35, 25), placed);
    // Only the offset changes, no size. A pass that skipped the leaf because its measurements are
    // still the same would leave it at 77.
    leaf->SetOffset(77.0f, 77.0f);
    window.UpdateLayoutOffsets();
    EXPECT_EQ(placed, leaf->GetOffset());
}

TEST_F(LayoutPasses, ATableMeasuresACellsNewTextAtTheNextLayout)
{
    test::CRecordingWindow& window = ShowWindow(
        "<window width=\"20\" height=\"20\"><table_widget id=\"table\" table_template=\"plain\">"
        "<named_object name=\"rows\"><rows><row><cell><label_widget id=\"label\" label_template=\"test\" "
        "text=\"ab\"/></cell></row></rows></named_object></table_widget></window>",
        PassTemplates);
    CTableWidget* table = Find<CTableWidget>(L"table");
    CLabelWidget* label = Find<CLabelWidget>(L"label");
    ASSERT_NE(nullptr, table);
    ASSERT_NE(nullptr, label);
    // Fatal, because the next line reads the first column.
    ASSERT_EQ(1u, table->GetColumnWidths().size());
    // Two characters of the test font at 10 pixels each; the eight characters set below make 80.
    // The window is only 20 wide, so the column follows its text and not the room around it.
    EXPECT_FLOAT_EQ(20.0f, table->GetColumnWidths()[0]);
    // The label's own size stays: the table's layout reads the text.
    label->SetText(L"abcdefgh");
    window.UpdateLayout();
    EXPECT_FLOAT_EQ(80.0f, table->GetColumnWidths()[0]);
    EXPECT_FLOAT_EQ(80.0f, table->GetSize().X);
}

// Trees a script builds may nest deeper than an XML file can.
using Group = boost::shared_ptr<core::CSettingsGroup>;

// Builds in memory what the loader would make of an element with these attributes, so no XML is
// parsed.
Group Element(const wchar_t* _name, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> _values = {})
{
    Group group(new core::CSettingsGroup(_name));
    for (const auto& [name, text] : _values)
        group->AddValue(name, text);
    return group;
}

// A window holding a chain of image widgets, each the only child of the one above; the widget
// at level i (from 0) has the id "level<i>".
Group ImageChain(int _levels)
{
    const Group window = Element(L"window", {{L"width", L"300"}, {L"height", L"100"}});
    Group parent = window;
    for (int i = 0; i < _levels; ++i)
    {
        const std::wstring id = L"level" + std::to_wstring(i);
        const Group image = Element(L"image_widget", {{L"image", L"white"}, {L"align", L"center"}});
        image->AddValue(L"id", id);
        parent->AddChild(image);
        // parent is a second pointer that walks down, while window keeps the root for the caller.
        // Once the loop moves on, a group is reached only through the one above it.
        parent = image;
    }
    return window;
}

// A window holding tables nested in the one cell of the table around them.
Group NestedTableChain(int _levels)
{
    const Group window = Element(L"window", {{L"width", L"300"}, {L"height", L"100"}});
    Group parent = window;
    for (int i = 0; i < _levels; ++i)
    {
        const Group table = Element(L"table_widget", {{L"table_template", L"plain"}});
        const Group rows = Element(L"rows");
        const Group row = Element(L"row");
        const Group cell = Element(L"cell");
        parent->AddChild(table);
        // Filed under the name "rows", the counterpart of the named_object element in the XML
        // tables.
        table->AddChild(rows, L"rows");
        rows->AddChild(row);
        row->AddChild(cell);
        // The next table goes into this cell; the last cell stays empty.
        parent = cell;
    }
    return window;
}

// What one load and layout of a window costs the passes.
struct Work
{
    // Both numbers are differences of running counts, so what earlier windows added drops out.
    uint64_t Measures;
    uint64_t Placements;
};

class LayoutPassWork : public LayoutPasses
{
protected:
    // Takes a ready settings group, where ShowWindow takes XML text. The templates are joined
    // under one root, so that the chains find "plain" beside the staged ones.
    boost::intrusive_ptr<CWindow> LoadAndLayOut(const core::CSettingsGroup& _element)
    {
        const core::CSettingsGroup& templates =
            LoadSettings("<GUITemplates>" + std::string(StagedTemplates) + PassTemplates + "</GUITemplates>");
        boost::intrusive_ptr<CWindow> window(new CWindow());
        window->Load(_element, templates);
        window->UpdateLayout();
        return window;
    }

    // The work, and the levels of widgets the window got.
    Work Count(const core::CSettingsGroup& _element, int& _levels)
    {
        // Loading lies between the two readings as well, so layout work done while the tree is
        // being built counts too.
        const CBaseWidget::CLayoutBox::Counts before = CBaseWidget::CLayoutBox::GetCounts();
        const boost::intrusive_ptr<CWindow> window = LoadAndLayOut(_element);
        const CBaseWidget::CLayoutBox::Counts after = CBaseWidget::CLayoutBox::GetCounts();
        // An explicit stack instead of recursion, as these trees are more than a thousand widgets
        // deep. The window itself is level 1.
        std::vector<std::pair<const CBaseWidget*, int>> stack{{window.get(), 1}};
        _levels = 0;
        while (!stack.empty())
        {
            // Copied out before pop_back destroys the entry.
            const auto [widget, level] = stack.back();
            stack.pop_back();
            _levels = std::max(_levels, level);
            for (auto it = widget->GetWidgets(); !it.IsEnd(); it.Next())
                stack.emplace_back(it.Get().get(), level + 1);
        }
        return {after.Measures - before.Measures, after.Placements - before.Placements};
    }

    // Twice the levels take at most about twice the work. Each level of the tree is _height
    // levels of widgets.
    void ExpectLinear(Group (*_tree)(int), int _levels, int _height)
    {
        int levels = 0;
        const Work small = Count(*_tree(_levels), levels);
        // Makes sure the whole tree was built; a tree cut short would need little work and pass
        // for the wrong reason. 800 images give 801 levels, and 200 tables at two levels each give
        // 401.
        EXPECT_EQ(1 + _height * _levels, levels);
        const Work large = Count(*_tree(2 * _levels), levels);
        EXPECT_EQ(1 + _height * 2 * _levels, levels);
        // The eighth is slack for fixed costs. If the small tree took 800 measures, the large one
        // may take 1700, while quadratic growth would need about 3200.
        EXPECT_LE(large.Measures, 2 * small.Measures + small.Measures / 8) << small.Measures;
        EXPECT_LE(large.Placements, 2 * small.Placements + small.Placements / 8) << small.Placements;
        // More than one placement for each level of the tree. Without it, counters that never move
        // would satisfy both limits with 0 <= 0.
        EXPECT_LT(static_cast<uint64_t>(_levels), small.Placements);
    }
};

TEST_F(LayoutPassWork, GrowsWithTheLevelsOfAChainOfImages)
{
    ExpectLinear(&ImageChain, 800, 1);
}

TEST_F(LayoutPassWork, GrowsWithTheLevelsOfNestedTables)
{
    ExpectLinear(&NestedTableChain, 200, 2);
}

TEST_F(LayoutPassWork, AChainAsDeepAsWidgetsMayStandIsLaidOut)
{
    // The window is the first level.
    const int levels = CBaseWidget::MaxDepth - 1;
    const boost::intrusive_ptr<CWindow> window = LoadAndLayOut(*ImageChain(levels));
    // Ids count from 0, so the last of the images is levels - 1. It is no direct child of the
    // window, so the search has to go down the tree.
    const auto deepest = window->GetWidget(L"level" + std::to_wstring(levels - 1), true);
    ASSERT_TRUE(deepest);
    EXPECT_EQ(misc::Vector<float>(16, 16), deepest->GetSize());
    // Offsets are relative to the parent. A centred image in a parent of its own size gets (16 -
    // 16) / 2 = 0.
    EXPECT_EQ(misc::Vector<float>(0, 0), deepest->GetOffset());
    EXPECT_EQ(misc::Vector<float>(300, 100), window->GetSize());
}

// On the real device with the staged data: the fonts and images the game has.
class SampleWindowsLayoutGL : public test::CGuiFixture
{
protected:
    // Starts with the staged data in place of the base SetUp. A skip here also keeps the test body
    // from running, so nothing is compared without the device.
    void SetUp() override
    {
        StartStaged();
        if (HasFatalFailure())
            return;
        if (graphics::g_DX == nullptr || graphics::g_DX->GetVersion() != 9)
            GTEST_SKIP() << "no OpenGL device here";
    }
};

TEST_F(SampleWindowsLayoutGL, EveryWindowKeepsItsRecordedPlaces)
{
    core::CSettings& settings = m_Application->GetSettings();
    ASSERT_TRUE(settings.LoadXml(L"properties\\gui.xml"));
    ASSERT_TRUE(settings.LoadXml(L"properties\\guitemplates.xml"));
    const core::CSettingsGroup& templates = settings.GetChild(L"GUITemplates");
    std::ostringstream out;
    int windows = 0;
    // Looks at the direct children of every top-level group, whatever the group is called, and
    // takes those named "window".
    for (const boost::shared_ptr<core::CSettingsGroup>& group : settings.GetChildren())
    {
        for (const boost::shared_ptr<core::CSettingsGroup>& element : group->GetChildren())
        {
            if (element->GetName() != L"window")
                continue;
            ++windows;
            boost::intrusive_ptr<CWindow> window(new CWindow());
            window->Load(*element, templates);
            window->UpdateLayout();
            // The path starts with the same word for each window, so it is the id behind it that
            // tells them apart.
            Dump(*window, "window", out);
        }
    }
    // With no window found the dump would be empty, and an empty reference would match it.
    EXPECT_LT(0, windows);
    ExpectAsRecorded(out.str(), "SampleWindowsLayout.reference");
}

}  // namespace
}  // namespace oxel::gui
