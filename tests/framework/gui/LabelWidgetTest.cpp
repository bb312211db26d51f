// Labels: justification words, measuring, growing to the text, font scale, drawing, laying out once.
#include "framework/gui/LabelWidget.h"

#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/TextRender.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/misc/StringTable.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFont.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace oxel::gui {
namespace {

using graphics::TextBottom;
using graphics::TextCenterH;
using graphics::TextCenterV;
using graphics::TextLeft;
using graphics::TextRight;
using graphics::TextTop;
using misc::Vector;

class LabelWidget : public testing::Test
{
protected:
    // The font comes in as a raw pointer although labels share ownership of it, so pass one that a
    // shared_ptr already owns, such as m_Font.get(). Without a font the label is loaded but has
    // nothing to measure with.
    boost::intrusive_ptr<CLabelWidget> Load(const std::string& _element, graphics::CFont* _font = nullptr)
    {
        boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(_font, L"", L"", 0, 0));
        label->Load(m_Xml.Load(_element), core::CSettingsGroup::GetEmptyGroup());
        return label;
    }

    test::CXmlTree m_Xml;
    // Shared, as labels hold their fonts.
    std::shared_ptr<graphics::CFont> m_Font = std::make_shared<graphics::CFont>(test::MakeTestFont());
};

TEST_F(LabelWidget, ReadsTheJustificationWords)
{
    struct Case { const char* Text; uint32_t Flags; };
    // A word for one axis leaves the other to the rest of the text: "center" alone sets both axes,
    // while in "left center" the horizontal one is taken and only the vertical one is centred.
    const Case cases[] = {
        {"center", TextCenterH | TextCenterV},
        {"top right", TextRight | TextTop},
        {"left center", TextLeft | TextCenterV},
        {"right left bottom", TextLeft | TextBottom},   // left is looked for first
        {"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "justification: \"" << c.Text << "\"");
        const auto label = Load(std::string("<label_widget justification=\"") + c.Text + "\"/>");
        EXPECT_EQ(c.Flags, label->GetJustification());
    }
    // The key's absence clears what was set before.
    const auto label = Load("<label_widget/>");
    EXPECT_EQ(0u, label->GetJustification());
}

TEST_F(LabelWidget, WithoutTemplateHasNoFontAndKeepsTheSizeItsElementGives)
{
    // The pointer is used after further calls of m_Xml.Load in the loop, so the tree has to keep
    // the groups it handed out earlier alive.
    const auto templates = &m_Xml.Load(R"(<GUITemplates><label_template id="big" font="big"/></GUITemplates>)");
    // A template with a font is on offer, but neither the name "none" nor a missing label_template
    // may pick it up.
    for (const char* element : {R"(<label_widget label_template="none" text="abc" width="50" height="20"/>)",
                                R"(<label_widget text="abc" width="50" height="20"/>)"})
    {
        SCOPED_TRACE(element);
        boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget());
        label->Load(m_Xml.Load(element), *templates);
        EXPECT_EQ(nullptr, label->GetFont());
        EXPECT_FLOAT_EQ(50.0f, label->GetSize().X);
        EXPECT_FLOAT_EQ(20.0f, label->GetSize().Y);
        // Nothing can be measured without a font, so the preferred width is 0 while the size from
        // the element stays.
        EXPECT_FLOAT_EQ(0.0f, label->GetPreferredSize().X);
    }
}

TEST_F(LabelWidget, LoadingGrowsToTheTextButNeverBelowWidthAndHeight)
{
    struct Case { const char* Element; float Width, Height; };
    // The axes grow independently. "cdef" is 4 glyphs of 10 pixels, so 40 replaces the width of
    // 10, while the height of 100 stays above the 25 of one line. In the last case the longer line
    // has 3 glyphs, and the second line starts at 30 and adds 25, which makes 55.
    const Case cases[] = {
        {R"(<label_widget text="cdef" width="10" height="100"/>)", 40, 100},
        {R"(<label_widget text="cdef" width="90" height="5"/>)", 90, 25},
        {R"(<label_widget text="cde&#x0A;fg"/>)", 30, 55},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Element);
        const auto label = Load(c.Element, m_Font.get());
        EXPECT_FLOAT_EQ(c.Width, label->GetSize().X);
        EXPECT_FLOAT_EQ(c.Height, label->GetSize().Y);
    }
}

TEST_F(LabelWidget, PreferredSizeAddsTheInsetsToTheTextAtScaleOne)
{
    boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font.get(), L"", L"", 0, 0));
    label->SetInsets(Insets<float>(2, 5, 3, 7));    // left, top, right, bottom
    label->SetSize(100, 100);
    // A scale other than 1 is set on purpose: if it leaked into the preferred size, the sums below
    // would come out larger.
    label->SetFontScale(3.0f);

    label->SetText(L"cde\nfg");
    Vector<float> size = label->GetPreferredSize();
    EXPECT_FLOAT_EQ(30 + 2 + 3, size.X);
    EXPECT_FLOAT_EQ(55 + 5 + 7, size.Y);

    // With word break: the full width, and the bottom of the last character's line.
    label->SetWordBreak(true);
    // The insets take 2 + 3 off the width, which leaves a box of 46. "ccc ddd" does not fit into
    // that and breaks at the space into two lines.
    label->SetSize(46 + 5, 100);
    label->SetText(L"ccc ddd");
    size = label->GetPreferredSize();
    EXPECT_FLOAT_EQ(46 + 5, size.X);
    // The sum is 67. The first 5 is where the box starts, and the 5 and 7 at the end are the
    // insets added afterwards, so the top inset is in it twice.
    EXPECT_FLOAT_EQ(5 + 30 + 20 + 5 + 7, size.Y);   // the box's top, the second line, PixHeight

    // An empty text reports the box's corner, so the top inset counts twice.
    label->SetText(L"");
    EXPECT_FLOAT_EQ(5 + 5 + 7, label->GetPreferredSize().Y);
}

TEST_F(LabelWidget, ClampsTheFontScale)
{
    CLabelWidget label;
    // Stored is what the getter must return after clamping to the range from 0.1 to 100. Zero and
    // negative scales end at the lower bound.
    struct Case { float Scale, Stored; };
    for (const Case& c : {Case{0.0f, 0.1f}, Case{500.0f, 100.0f}, Case{-2.0f, 0.1f}, Case{2.5f, 2.5f}})
    {
        label.SetFontScale(c.Scale);
        EXPECT_FLOAT_EQ(c.Stored, label.GetFontScale()) << "scale " << c.Scale;
    }
    // "label_font_scale" at or below 0.001 is ignored.
    const auto tiny = Load(R"(<label_widget label_font_scale="0.001"/>)");
    // The key is dropped before it reaches the setter. Had it been passed on, the clamp would have
    // made it 0.1 instead of leaving the default of 1.
    EXPECT_FLOAT_EQ(1.0f, tiny->GetFontScale());
    const auto twice = Load(R"(<label_widget label_font_scale="2"/>)");
    EXPECT_FLOAT_EQ(2.0f, twice->GetFontScale());
}

TEST_F(LabelWidget, ResolvesStringReferences)
{
    const auto strings = m_Xml.Folder().Write(
        "strings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings><string id=\"12\">Hello</string></strings>");
    // The string table is one object for the whole process, so the file set here stays set after
    // this test. A test that depends on the strings has to set its own file first.
    misc::CStringTable::Instance().SetFileName(strings.wstring());
    const auto label = Load(R"(<label_widget text="$12"/>)");
    EXPECT_EQ(L"Hello", label->GetText());
}

TEST_F(LabelWidget, TheFactoryMakesAnEmptyLabelForItsTypeName)
{
    // The type name is known to the factory only after registration, so this has to come before
    // CreateObject.
    RegisterStandardWidgets();
    boost::intrusive_ptr<CWidget> widget(WidgetFactory::Instance().CreateObject(L"label_widget"));
    const auto* label = dynamic_cast<CLabelWidget*>(widget.get());
    // This must be an ASSERT: the lines after it dereference the pointer, which is null if the
    // factory made another type.
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(nullptr, label->GetFont());
    EXPECT_EQ(L"", label->GetText());
    EXPECT_EQ(0, label->GetBroadcastMask());
}

// Draws labels through a recording device, so that the tests can look at the vertices of each draw
// call. The window's 1024 by 768 also bounds which glyphs the tests with very long texts expect.
class LabelWidgetDrawing : public test::CRendererFixture
{
protected:
    // The order matters: the base class provides the renderer, the surface is created on it, and
    // only then is the font built on that surface. The font is assigned into the existing object,
    // so m_Font keeps pointing to the same one.
    void SetUp() override
    {
        CRendererFixture::SetUp();
        OpenWindow(1024, 768);
        ASSERT_TRUE(Renderer->CreateSurface(&m_Surface, false));
        *m_Font = test::MakeTestFont(&m_Surface);
    }

    // Declared before the font, so it is destroyed after it: the font is built on this surface and
    // must not outlive it.
    graphics::CSurface m_Surface{512, 32, graphics::PF_A8R8G8B8, 0};
    std::shared_ptr<graphics::CFont> m_Font = std::make_shared<graphics::CFont>();   // shared, as labels hold it
};

TEST_F(LabelWidgetDrawing, AScaledTextStaysInsideTheWidget)
{
    boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font.get(), L"cd", L"", 0, 0));
    label->SetSize(200, 100);
    label->SetJustifications(CLabelWidget::JustifyRight, CLabelWidget::JustifyBottom);
    label->SetFontScale(2.0f);
    label->SetRotation(misc::MatrixScale(5.0f, 5.0f));
    // Update has to run before Draw. It puts the font scale into the rotation, and without it the
    // factor of 5 set above would still be in effect.
    label->Update();                            // the scale replaces any rotation from outside

    ASSERT_TRUE(Renderer->BeginScene());
    label->Draw(Renderer.get());
    Renderer->EndScene();
    ASSERT_EQ(1u, Device->Draws.size());
    // Each glyph has six vertices, so v[0] belongs to "c" and v[7] to "d". The text is 20 wide and
    // starts at 100 - 20 = 80, and a glyph's cell begins one pixel left of its pen. With the scale
    // that makes 79 * 2 - 0.5 = 157.5; the half pixel comes off after scaling.
    const auto& v = Device->Draws[0].Vertices;
    ASSERT_EQ(12u, v.size());
    // Laid out in 100 by 50, then scaled by 2: "cd" ends at the right edge, the line
    // (30 high) at the bottom.
    EXPECT_FLOAT_EQ((80 - 1) * 2 - 0.5f, v[0].X);
    EXPECT_FLOAT_EQ((50 - 30) * 2 - 0.5f, v[0].Y);
    // The pen of "d" is at 90 and its cell is 12 wide from one pixel before that, so its right
    // side is at 101 * 2 - 0.5 = 201.5.
    EXPECT_FLOAT_EQ((90 - 1 + 12) * 2 - 0.5f, v[7].X);
}

TEST_F(LabelWidgetDrawing, OutlinesTheTextRectangleWithTheBorder)
{
    boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font.get(), L"", L"", 0, 0));
    label->SetSize(50, 40);
    // The border follows the box inside the insets: 50 - 5 - 7 = 38 wide and 40 - 6 - 8 = 26 high,
    // starting at (5, 6).
    label->SetInsets(Insets<float>(5, 6, 7, 8));
    label->SetDrawBorder(true);
    label->SetColor(graphics::Color(255, 0, 0, 255));
    ASSERT_TRUE(Renderer->BeginScene());
    label->Draw(Renderer.get());
    Renderer->EndScene();
    // Starts from impossible extremes, so the first vertex replaces them all. If nothing is drawn,
    // the count of points below fails as well.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    size_t points = 0;
    for (const auto& draw : Device->Draws)
        for (const auto& vertex : draw.Vertices)
            if (draw.Type == 2)
            {
                left = std::min(left, vertex.X);
                right = std::max(right, vertex.X);
                top = std::min(top, vertex.Y);
                bottom = std::max(bottom, vertex.Y);
                // Color takes alpha first, so (255, 0, 0, 255) is opaque blue.
                EXPECT_EQ(0xFF0000FFu, vertex.Diffuse);
                ++points;
            }
    // Four sides with two end points each. The empty text adds no glyphs of its own.
    EXPECT_EQ(8u, points);
    EXPECT_FLOAT_EQ(5 - 0.5f, left);
    EXPECT_FLOAT_EQ(5 + 38 - 0.5f, right);
    EXPECT_FLOAT_EQ(6 - 0.5f, top);
    EXPECT_FLOAT_EQ(6 + 26 - 0.5f, bottom);
}

// Every vertex the label draws in one frame, in order.
std::vector<graphics::RenderVertex> DrawFrame(graphics::CRenderer& _renderer, test::CRecordingDX& _device,
                                              CLabelWidget& _label)
{
    // The device collects draws until it is cleared, so without this the result would also hold
    // the frames before.
    _device.ClearRecords();
    _label.Update();
    // An EXPECT, because the ASSERT macros of GoogleTest return without a value and cannot be used
    // in a function that returns a vector.
    EXPECT_TRUE(_renderer.BeginScene());
    _label.Draw(&_renderer);
    _renderer.EndScene();
    std::vector<graphics::RenderVertex> vertices;
    for (const auto& draw : _device.Draws)
        vertices.insert(vertices.end(), draw.Vertices.begin(), draw.Vertices.end());
    return vertices;
}

void ExpectSameVertices(const std::vector<graphics::RenderVertex>& _expected,
                        const std::vector<graphics::RenderVertex>& _actual)
{
    // Stops before the loop could index past the shorter vector. An ASSERT leaves only this
    // helper, so the calling test goes on.
    ASSERT_EQ(_expected.size(), _actual.size());
    for (size_t i = 0; i < _expected.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        EXPECT_FLOAT_EQ(_expected[i].X, _actual[i].X);
        EXPECT_FLOAT_EQ(_expected[i].Y, _actual[i].Y);
        EXPECT_FLOAT_EQ(_expected[i].U, _actual[i].U);
        EXPECT_FLOAT_EQ(_expected[i].V, _actual[i].V);
        EXPECT_EQ(_expected[i].Diffuse, _actual[i].Diffuse);
    }
}

TEST_F(LabelWidgetDrawing, LaysItsTextOutOnceAcrossFrames)
{
    boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font.get(), L"cd ef\ngh", L"", 0, 0));
    label->SetSize(200, 100);
    label->SetJustifications(CLabelWidget::JustifyCenterH, CLabelWidget::JustifyCenterV);
    const graphics::CTextRender& text_render = *Renderer->GetTextRender();
    // The counter belongs to the renderer's text render and is never reset here, so the tests
    // compare differences.
    const uint64_t before = text_render.GetLayoutCount();
    const auto first = DrawFrame(*Renderer, *Device, *label);
    EXPECT_EQ(8u * 6u, first.size());          // the space and the break are cells too
    // A faded frame draws the same layout in its own colour.
    label->SetColor(graphics::Color(128, 128, 128, 128));
    const auto faded = DrawFrame(*Renderer, *Device, *label);
    // A default Color has to equal the one a new label starts with, otherwise the comparison of
    // Diffuse with the first frame would fail.
    label->SetColor(graphics::Color());
    for (int frame = 0; frame < 3; ++frame)
        ExpectSameVertices(first, DrawFrame(*Renderer, *Device, *label));
    // Five frames were drawn by now: the first, the faded one and three more. Only the first may
    // lay the text out.
    EXPECT_EQ(1u, text_render.GetLayoutCount() - before);
    ASSERT_EQ(first.size(), faded.size());
    // Guards against a kept layout that also keeps its colour: the colour has to be applied at
    // each draw.
    EXPECT_NE(first[0].Diffuse, faded[0].Diffuse);
}

TEST_F(LabelWidgetDrawing, LaysItsTextOutAgainAfterEachChangeThatMovesIt)
{
    struct Case
    {
        const char* Name;
        std::function<void(CLabelWidget&)> Change;
        uint64_t Layouts;                       // in the two frames after the change
    };
    const Case cases[] = {
        {"text", [](CLabelWidget& _label) { _label.SetText(L"cd"); }, 1},
        {"the same text", [](CLabelWidget& _label) { _label.SetText(L"cd ef gh"); }, 0},
        {"size", [](CLabelWidget& _label) { _label.SetSize(50, 100); }, 1},
        {"insets", [](CLabelWidget& _label) { _label.SetInsets(Insets<float>(0, 0, 60, 0)); }, 1},
        {"font scale", [](CLabelWidget& _label) { _label.SetFontScale(2.0f); }, 1},
        {"justification", [](CLabelWidget& _label) {
             _label.SetJustifications(CLabelWidget::JustifyRight, CLabelWidget::JustifyBottom); }, 1},
        {"word break", [](CLabelWidget& _label) { _label.SetWordBreak(true); }, 1},
        {"colour", [](CLabelWidget& _label) { _label.SetColor(graphics::Color(255, 0, 0, 255)); }, 0},
    };
    // Every call gives an identical label, so the changed one and the fresh one differ only in
    // whether a frame was drawn before the change.
    const auto make = [this] {
        boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font.get(), L"cd ef gh", L"", 0, 0));
        label->SetSize(100, 100);
        return label;
    };
    const graphics::CTextRender& text_render = *Renderer->GetTextRender();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const auto label = make();
        // Fills the label's layout first. Without this frame even the changes that expect 0 would
        // count one layout.
        DrawFrame(*Renderer, *Device, *label);
        c.Change(*label);
        // Taken after the change, so the count covers only drawing: a setter marks nothing as laid
        // out by itself, and the next frame does the work.
        const uint64_t before = text_render.GetLayoutCount();
        DrawFrame(*Renderer, *Device, *label);
        // The second frame must reuse what the first one laid out, which is why no case expects
        // more than 1.
        const auto changed = DrawFrame(*Renderer, *Device, *label);
        EXPECT_EQ(c.Layouts, text_render.GetLayoutCount() - before);
        // What it draws is what a label made that way draws.
        const auto fresh = make();
        // The change comes before this label's first frame, so it cannot draw from an outdated
        // layout and serves as the reference.
        c.Change(*fresh);
        ExpectSameVertices(DrawFrame(*Renderer, *Device, *fresh), changed);
    }
}

// A text of a million characters costs one layout, and again one at each change of its text or
// size; each frame draws only the glyphs that can reach the window (1024 by 768), whichever part
// of the text that is, at the places the whole text puts them.
TEST_F(LabelWidgetDrawing, AMegabyteTextIsLaidOutOncePerChangeAndDrawsOnlyWhatReachesTheWindow)
{
    struct Case
    {
        const char* Name;
        float X;                                // the label's place
        float Y;
        float Scale;                            // the font scale
    };
    // X picks the part in view. At -5000000 with 10 pixels a glyph the window starts around glyph
    // 500000; at -2000000 with 5 pixels it is around 400000. The whole text is 10000000 wide, so
    // at -10000100 it ends about 100 pixels left of the window.
    const Case cases[] = {
        {"its start", 100, 100, 1.0f},
        {"its middle", -5000000, 100, 1.0f},
        {"its middle, scaled down", -2000000, 700, 0.5f},
        {"left of the window", -10000100, 100, 1.0f},
        {"below the window", 100, 850, 1.0f},
    };
    constexpr size_t Length = 1000000;
    std::wstring text;
    // Adds two characters at a time, so Length has to be even for the text to come out exactly
    // that long.
    while (text.size() < Length)
        text += L"cd";                          // 10 pixels a glyph, no kerning
    // Glyph i's cell, in window pixels: 12 by 25 from one pixel left of its pen.
    const auto cell = [](const Case& _case, int64_t _i) {
        // 10 * _i - 1 stays below 2^24 for every glyph, so a float still holds it exactly. A much
        // longer text would lose whole pixels here.
        const float left = _case.X + _case.Scale * static_cast<float>(10 * _i - 1);
        return misc::Rect<float>(left, _case.Y, 12 * _case.Scale, 25 * _case.Scale);
    };
    const graphics::CTextRender& text_render = *Renderer->GetTextRender();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font.get(), text, L"", 0, 0));
        label->SetOffset(c.X, c.Y);
        // Much smaller than the text. Glyphs past the label's own rectangle are still expected
        // below, since only the window limits what is drawn.
        label->SetSize(300, 40);
        label->SetFontScale(c.Scale);
        const uint64_t before = text_render.GetLayoutCount();
        for (int frame = 0; frame < 3; ++frame)
        {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            DrawFrame(*Renderer, *Device, *label);
            std::set<int64_t> drawn;
            for (const test::DrawnQuad& quad : test::DrawnQuads(Device->Draws))
            {
                // Turns a quad's place back into its glyph's index. The cell starts one pixel
                // before the pen, so the quotient is i - 0.1 and the 0.1 restores it: a left side
                // of -1 with X at -5000000 gives 499999.9 + 0.1 = 500000.
                const int64_t i = std::llround((quad.Left - c.X) / (10 * c.Scale) + 0.1);
                ASSERT_TRUE(i >= 0 && i < int64_t(Length)) << quad.Left;
                EXPECT_NEAR(cell(c, i).X, quad.Left, 0.01f) << "glyph " << i;
                // A set refuses a second insertion, so a glyph drawn twice in one frame shows up
                // here.
                EXPECT_TRUE(drawn.insert(i).second) << "glyph " << i << " twice";
                // Only near the window: a few pixels' room for the float mapping.
                EXPECT_GT(quad.Right, -40.0f) << "glyph " << i;
                // The limits are the window's 1024 and 768 with 40 pixels added, matching the -40
                // on the left.
                EXPECT_LT(quad.Left, 1064.0f) << "glyph " << i;
                EXPECT_LT(quad.Top, 808.0f) << "glyph " << i;
            }
            // Every glyph with a pixel well inside the window is there.
            const int64_t first = std::max<int64_t>(0, int64_t(std::ceil((-c.X - 11 * c.Scale) / (10 * c.Scale))));
            // A cell ends at X + Scale * (10 * i + 11), and first is the lowest index for which
            // that is not left of the window: for X -5000000 it is ceil(499998.9) = 499999. With
            // the label left of the window it lies beyond the text, so the loop does not run;
            // below the window this condition skips it.
            if (c.Y + 1 < 768)
            {
                for (int64_t i = first; i < int64_t(Length) && cell(c, i).X < 1023; ++i)
                    EXPECT_EQ(1u, drawn.count(i)) << "glyph " << i;
            }
        }
        EXPECT_EQ(1u, text_render.GetLayoutCount() - before);
        // Compares addresses, which works because c is a reference into the array. The changes
        // below are tried for the first case only.
        if (&c != &cases[0])
            continue;
        label->SetSize(310, 40);
        DrawFrame(*Renderer, *Device, *label);
        // The same text again must not cost a layout, even though a million characters have to be
        // found equal.
        label->SetText(text);
        DrawFrame(*Renderer, *Device, *label);
        // Only one character differs and the length stays the same, so the change is noticed only
        // if the contents are compared.
        text[0] = L'd';
        label->SetText(text);
        DrawFrame(*Renderer, *Device, *label);
        DrawFrame(*Renderer, *Device, *label);
        // Puts the shared text back for the labels of the following cases.
        text[0] = L'c';
        // The three layouts are the one of the first frame, the one for the width of 310 and the
        // one for the changed character.
        EXPECT_EQ(3u, text_render.GetLayoutCount() - before) << "the size and the text changed once each";
    }
}

TEST_F(LabelWidgetDrawing, LaysItsTextOutAgainWhenTheStringTableResolvesItAnew)
{
    test::CTempDir folder;
    // Writes to the same file name each time, so the second call replaces the first strings.
    const auto write = [&folder](const char* _text) {
        return folder.Write("strings.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                       "<strings><string id=\"12\">") + _text + "</string></strings>");
    };
    misc::CStringTable::Instance().SetFileName(write("cdef").wstring());
    boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font.get(), L"$12", L"", 0, 0));
    label->SetSize(200, 100);
    EXPECT_EQ(4u * 6u, DrawFrame(*Renderer, *Device, *label).size());
    // The label's own text is still "$12". Only the string behind it changes, so the layout has to
    // be compared with the resolved text and not with the reference.
    misc::CStringTable::Instance().SetFileName(write("gh").wstring());
    EXPECT_EQ(2u * 6u, DrawFrame(*Renderer, *Device, *label).size());
}

TEST(TextLayout, MatchesOnlyWhatItWasLaidOutFrom)
{
    graphics::CFont font = test::MakeTestFont();
    graphics::CFont other = test::MakeTestFont();
    graphics::CTextRender text_render;
    const misc::Rect<int> box(0, 0, 100, 50);
    graphics::CTextLayout layout;
    // A layout that was never filled matches nothing, so a label's first frame always lays its
    // text out.
    EXPECT_FALSE(layout.Matches(&font, L"ab", box, graphics::TextLeft));
    ASSERT_TRUE(text_render.Lay(&font, L"ab", box, graphics::TextLeft, 0, layout));
    EXPECT_TRUE(layout.Matches(&font, L"ab", box, graphics::TextLeft));
    EXPECT_TRUE(layout.Matches(&font, L"ab", misc::Rect<int>(30, 40, 100, 50), graphics::TextLeft))
        << "the box's place is given when drawing";
    EXPECT_FALSE(layout.Matches(&other, L"ab", box, graphics::TextLeft)) << "another font object of the same name";
    EXPECT_FALSE(layout.Matches(&font, L"abc", box, graphics::TextLeft));
    EXPECT_FALSE(layout.Matches(&font, L"a", box, graphics::TextLeft));
    // A single pixel of height is enough to refuse the layout, while the box's place above was
    // not.
    EXPECT_FALSE(layout.Matches(&font, L"ab", misc::Rect<int>(0, 0, 100, 51), graphics::TextLeft));
    EXPECT_FALSE(layout.Matches(&font, L"ab", box, graphics::TextRight));
    ++font.BuildStamp;                          // built again: its glyphs may have moved
    EXPECT_FALSE(layout.Matches(&font, L"ab", box, graphics::TextLeft));
    // A refused layout is empty and matches nothing.
    EXPECT_FALSE(text_render.Lay(&font, L"ab", box, graphics::TextLeft | graphics::TextRight, 0, layout));
    EXPECT_TRUE(layout.IsEmpty());
    // Asked with exactly what the refused call was given, left and right at once, it still says
    // no, so a refusal is never taken for a finished layout.
    EXPECT_FALSE(layout.Matches(&font, L"ab", box, graphics::TextLeft | graphics::TextRight));
}

}  // namespace
}  // namespace oxel::gui
