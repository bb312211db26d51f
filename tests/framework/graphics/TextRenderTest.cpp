// The text renderer's layout: flag checks, lines, word wrap, alignment, positions, hit tests,
// sizes, and the glyph quads, selections and underlines it draws.
#include "framework/graphics/TextRender.h"

#include "framework/graphics/RenderState.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/RendererText.h"
#include "framework/graphics/Surface.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace oxel::graphics {
namespace {

using misc::Rect;
using misc::Vector;

// Casts each character to one byte, so it suits the ASCII texts of these tables. A line break
// becomes '|' to keep a trace message on a single line: "cd\nef" prints as cd|ef.
std::string Narrow(const std::wstring& _text)
{
    std::string text;
    for (wchar_t c : _text)
        text += c == L'\n' ? '|' : static_cast<char>(c);
    return text;
}

// Layout needs no device, so this fixture holds just a font and a renderer. Both are built anew
// for each test, which lets a test change the font's metrics without affecting the next one.
class TextRender : public testing::Test
{
protected:
    // The character's rectangle, or an all -1 rectangle when the call fails.
    Rect<int> CharPos(const std::wstring& _text, const Rect<int>& _box, uint32_t _flags, int32_t _index)
    {
        Rect<int> result;
        // The expected tables hold no cell at -1 and no width of -1, so a failed call shows up as
        // a mismatch and cannot pass for a real position.
        if (!m_Render.GetCharPos(&m_Font, _text.c_str(), _box, _flags, 0, _index, result))
            return Rect<int>(-1, -1, -1, -1);
        return result;
    }

    CFont m_Font = test::MakeTestFont();
    CTextRender m_Render;
};

// Conflicting flags make the call fail before it gives a position, and each conflict leaves a
// level 20 record on the graphics channel. Text and box are valid throughout, so the flags alone
// cause the refusal.
TEST_F(TextRender, RefusesConflictingFlagsWithTheirReports)
{
    test::CLogRecorder log;
    struct Case { uint32_t Flags; const wchar_t* Report; };
    // Two alignments on one axis conflict, and so does word wrap with either wrap option. The last
    // row adds TextMeasuring to show that the flag alone does not lift the wrap check in
    // GetCharPos; the lenient path belongs to CalcTextSize.
    const Case cases[] = {
        {TextCenterH | TextRight, L"Invalid horizontal text alignment"},
        {TextLeft | TextCenterH, L"Invalid horizontal text alignment"},
        {TextCenterV | TextBottom, L"Invalid vertical text alignment"},
        {TextWrapOptionA | TextWordWrap, L"Invalid text wrapping flags"},
        {TextWrapOptionB | TextWordWrap, L"Invalid text wrapping flags"},
        {TextMeasuring | TextWrapOptionA | TextWordWrap, L"Invalid text wrapping flags"},
    };
    const Rect<int> box(0, 0, 100, 100);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags: " << std::hex << c.Flags);
        Rect<int> result;
        EXPECT_FALSE(m_Render.GetCharPos(&m_Font, L"abc", box, c.Flags, 0, 0, result));
        test::CLogRecorder::Record record;
        ASSERT_TRUE(log.WaitFor(c.Report, &record));
        EXPECT_EQ(20u, record.Level);
        EXPECT_EQ(L"graphics", record.Channel);
    }
    // Measuring clears the alignment first, and leaves word wrap out instead of refusing it.
    Vector<int> size;
    EXPECT_TRUE(m_Render.CalcTextSize(&m_Font, L"abc", box, TextCenterH | TextRight | TextWordWrap, 0, size));

    Rect<int> result;
    // A null text fails as well, although its flags are valid. It is reported at level 30, where
    // conflicting flags get 20.
    EXPECT_FALSE(m_Render.GetCharPos(&m_Font, nullptr, box, 0, 0, 0, result));
    test::CLogRecorder::Record record;
    ASSERT_TRUE(log.WaitFor(L"CTextRender::RenderText - invalid string pointer", &record));
    EXPECT_EQ(30u, record.Level);
}

TEST_F(TextRender, LaysLinesOutAlignedAndWrapped)
{
    struct Case
    {
        const char* Label;
        std::wstring Text;
        Rect<int> Box;
        uint32_t Flags;
        int32_t Index;
        Rect<int> Expected;                 // x, y, advance, PixHeight
    };
    const Rect<int> box(100, 50, 200, 200);
    // Centring "ccc" in 46 pixels gives (46 - 30) / 2 = 8, so the space lands at 8 + 30 = 38.
    // Right alignment gives 100 + 200 - 20 = 280. Vertically a line counts 30, not 20: (100 - 30)
    // / 2 = 35 centred and 100 - 30 = 70 at the bottom, or 100 - 60 = 40 once a closing break adds
    // a line. Negative results such as (40 - 60) / 2 are held at the box's edge. The pair "ab"
    // loses 3 to kerning, hence 107.
    const Case cases[] = {
        {"flags 0: left and top", L"cde", box, 0, 1, {110, 50, 10, 20}},
        {"the second line one line advance lower", L"cd\nef", box, 0, 3, {100, 80, 10, 20}},
        {"a word wider than the box is cut after the overflowing character",
         L"cdefgh", Rect<int>(0, 0, 25, 100), TextWordWrap, 2, {20, 0, 10, 20}},
        {"... and the rest starts the next line", L"cdefgh", Rect<int>(0, 0, 25, 100), TextWordWrap, 3, {0, 30, 10, 20}},
        {"word wrap breaks before the word; the space takes no width when centring",
         L"ccc ddd", Rect<int>(0, 0, 46, 100), TextWordWrap | TextCenterH, 0, {8, 0, 10, 20}},
        {"... the space stays on the first line", L"ccc ddd", Rect<int>(0, 0, 46, 100), TextWordWrap | TextCenterH, 3, {38, 0, 5, 20}},
        {"... the word starts the second", L"ccc ddd", Rect<int>(0, 0, 46, 100), TextWordWrap | TextCenterH, 4, {8, 30, 10, 20}},
        {"right alignment", L"cd", box, TextRight, 0, {280, 50, 10, 20}},
        {"a line wider than the box starts at its left edge", L"cdefgh", Rect<int>(0, 0, 40, 10), TextCenterH | TextCenterV, 0, {0, 0, 10, 20}},
        {"vertical centring", L"cd", Rect<int>(0, 0, 40, 100), TextCenterV, 0, {0, 35, 10, 20}},
        {"bottom alignment", L"cd", Rect<int>(0, 0, 40, 100), TextBottom, 0, {0, 70, 10, 20}},
        {"a closing line break counts one more line", L"cd\n", Rect<int>(0, 0, 40, 100), TextBottom, 0, {0, 40, 10, 20}},
        {"kerning moves the second glyph", L"ab", box, 0, 1, {107, 50, 10, 20}},
        {"characters the font lacks take no space", L"c#d", box, 0, 1, {110, 50, 10, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Label << " (\"" << Narrow(c.Text) << "\", index " << c.Index << ")");
        const Rect<int> got = CharPos(c.Text, c.Box, c.Flags, c.Index);
        EXPECT_EQ(c.Expected.X, got.X);
        EXPECT_EQ(c.Expected.Y, got.Y);
        EXPECT_EQ(c.Expected.Width, got.Width);
        EXPECT_EQ(c.Expected.Height, got.Height);
    }
}

// An index equal to the length has no cell, so the call fails. The empty text is the exception:
// index 0 succeeds and gives the box's origin with zero width and height.
TEST_F(TextRender, GetCharPosAtTheEndAndOnAnEmptyText)
{
    const Rect<int> box(7, 9, 100, 100);
    // The rectangle starts with values that match none of the expected ones, so the origin and the
    // zeros checked below must have been written by the call.
    Rect<int> result(1, 2, 3, 4);
    EXPECT_FALSE(m_Render.GetCharPos(&m_Font, L"cde", box, 0, 0, 3, result));
    EXPECT_TRUE(m_Render.GetCharPos(&m_Font, L"", box, 0, 0, 0, result));
    EXPECT_EQ(7, result.X);
    EXPECT_EQ(9, result.Y);
    EXPECT_EQ(0, result.Width);
    EXPECT_EQ(0, result.Height);
    // An explicit length stops before the NUL.
    EXPECT_FALSE(m_Render.GetCharPos(&m_Font, L"cde", box, 0, 2, 2, result));
}

// The height is 30 for each line before the last plus the 25 of the last cell, so it is neither a
// multiple of the line advance nor based on PixHeight. The width is that of the widest line,
// whichever position it has.
TEST_F(TextRender, CalcTextSizeGivesTheWiderLineAndTheLastCellsBottom)
{
    struct Case { std::wstring Text; int32_t Width, Height; };
    // "ab" measures 10 + 10 - 3 = 17. For "cd\n" the height stays 25, although bottom alignment in
    // GetCharPos reserves a second line for the same text; code that combines the two calls must
    // allow for that difference.
    const Case cases[] = {
        {L"cde\nfg", 30, 30 + 25},
        {L"fg\ncde", 30, 30 + 25},
        {L"ab", 17, 25},                // the kerning of the last pair counts
        {L"", 0, 25},
        {L"cd\n", 20, 25},              // the walk draws no line after a closing break
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "\"" << Narrow(c.Text) << "\"");
        // Starting at -1 proves that the zero width of the empty text is really written.
        Vector<int> size(-1, -1);
        // The 5 by 5 box would break after nearly every letter if word wrap took effect. Widths of
        // 30 and 20 show that measuring ignores both the flag and the box's width.
        ASSERT_TRUE(m_Render.CalcTextSize(&m_Font, c.Text.c_str(), Rect<int>(0, 0, 5, 5), TextWordWrap, 0, size));
        EXPECT_EQ(c.Width, size.X);
        EXPECT_EQ(c.Height, size.Y);
    }
    // The font's own measure leaves the last pair out.
    EXPECT_EQ(20, m_Font.GetStringWidth(L"ab"));
}

// Offsets add up along a line and down the lines, so extreme metrics could overflow an int. 40000
// characters at 32768 of advance plus 32768 of gap come to 2,621,440,000, above the int limit of
// 2,147,483,647. The layout has to bound the sums instead of letting them wrap.
TEST_F(TextRender, LongTextsInLargeFontsStayWithinTheirOffsets)
{
    // The largest metrics a font accepts, over a text long enough to pass the int range.
    m_Font.SymbolGap = 32768;
    m_Font.LineSpacing = 32768;
    m_Font.PixHeight = 32768;
    // The glyphs are bound by reference, so this changes the fixture's font itself. A copy would
    // leave the advances at 10 and the sums far too small to reach the limit.
    for (auto& [character, glyph] : m_Font.Glyphs)
        glyph.Advance = 32768;
    const std::wstring line(40000, L'a');
    std::wstring lines;
    for (int i = 0; i < 40000; ++i)
        lines += L"a\n";
    const Rect<int> box(0, 0, 100, 100);
    struct Case { const char* Label; const std::wstring* Text; uint32_t Flags; };
    const Case cases[] = {
        {"one line", &line, 0},
        {"one line, right", &line, TextRight},
        {"many lines, bottom", &lines, TextBottom},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        Vector<int> size;
        ASSERT_TRUE(m_Render.CalcTextSize(&m_Font, c.Text->c_str(), box, c.Flags, 0, size));
        // A sum that wrapped would often turn negative, which the two lower bounds catch. The
        // width is also checked against 2^28 = 268,435,456, far below the plain sum, so it must
        // have been capped.
        EXPECT_GT(size.X, 0);
        EXPECT_GT(size.Y, 0);
        EXPECT_LE(size.X, 1 << 28);
        Rect<int> last;
        // The last character carries the largest accumulated offset, which makes it the one most
        // likely to overflow. With right or bottom alignment the text is larger than the box, so
        // it must start at the box's edge and not at a negative place.
        ASSERT_TRUE(m_Render.GetCharPos(&m_Font, c.Text->c_str(), box, c.Flags, 0,
                                        static_cast<int32_t>(c.Text->size()) - 1, last));
        EXPECT_GE(last.X, 0);
        EXPECT_GE(last.Y, 0);
    }
}

TEST_F(TextRender, ABoxAtTheEndsOfTheIntRangeGivesPositionsCallersCanAddTo)
{
    // A script may place a text anywhere; a character's place stays within 2^30 pixels of the
    // origin, so that adding a font's metrics to it never leaves the int range.
    const int32_t high = std::numeric_limits<int32_t>::max();
    const int32_t low = std::numeric_limits<int32_t>::min();
    const int32_t held = 1 << 30;
    struct Case { const char* Label; Rect<int> Box; int32_t Index; int32_t X, Y; };
    // Index 3 is 'e', at the start of the second line. In "just inside" its y is held - 30 + 30 =
    // held, exactly on the limit and unchanged. In "a later glyph pushed past" 'd' would be at
    // held - 5 + 10, so it is pulled back to held. The limit applies to the finished position:
    // limiting the box's origin alone would let that last case through.
    const Case cases[] = {
        {"the first glyph of a box far right and low", Rect<int>(high, high, 100, 100), 0, held, held},
        {"a later glyph and line", Rect<int>(high, high, 100, 100), 3, held, held},
        {"the far left and top", Rect<int>(low, low, 100, 100), 1, -held, -held},
        {"just inside", Rect<int>(held - 10, held - 30, 100, 100), 3, held - 10, held},
        {"a later glyph pushed past", Rect<int>(held - 5, 0, 100, 100), 1, held, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const Rect<int> got = CharPos(L"cd\nef", c.Box, 0, c.Index);
        EXPECT_EQ(c.X, got.X);
        EXPECT_EQ(c.Y, got.Y);
    }
}

// Without the exact flag a point beside a line snaps to that line's nearest character, and the
// half flags tell on which side it lies. Snapping works sideways alone: a point between two lines
// finds nothing even when the test is not exact.
TEST_F(TextRender, HitTestFindsTheCharacterAtAPoint)
{
    struct Case
    {
        const char* Label;
        std::wstring Text;
        uint32_t Flags;
        Vector<int> Point;
        bool Exact;
        int32_t Index;
        bool LeftHalf, UpperHalf;
    };
    // Centred in a 100-wide box, "cd" runs from 40 to 60.
    const Case cases[] = {
        {"left of the first glyph", L"cd", TextCenterH, {5, 10}, false, 0, true, true},
        {"right of the last glyph", L"cd", TextCenterH, {95, 20}, false, 1, false, false},
        {"on the right half of a glyph", L"cd", TextCenterH, {47, 3}, true, 0, false, true},
        {"exact misses beside the text", L"cd", TextCenterH, {95, 10}, true, -1, false, false},
        {"in the gap between two lines", L"cd\nef", 0, {5, 27}, false, -1, false, false},
        {"on the second line", L"cd\nef", 0, {12, 31}, false, 4, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        int32_t index = 99;
        bool left = false, upper = false;
        // A miss is not a failure: the call still returns true and reports -1 through the index.
        // The index starts at 99, so a call that left it untouched would not pass.
        ASSERT_TRUE(m_Render.HitTest(&m_Font, c.Text.c_str(), Rect<int>(0, 0, 100, 100), c.Flags, 0, c.Point,
                                     c.Exact, index, left, upper));
        EXPECT_EQ(c.Index, index);
        // On a miss there is no character whose halves could be meant, so the two flags go
        // unchecked and callers should test the index first.
        if (c.Index >= 0)
        {
            EXPECT_EQ(c.LeftHalf, left);
            EXPECT_EQ(c.UpperHalf, upper);
        }
    }
}

// Drawing, seen as the vertices that reach a recording device.
class TextRenderDrawing : public test::CRendererFixture
{
protected:
    // The steps depend on each other: the surface needs the window's device, and the font is built
    // on the surface. The scene is left open for the test to draw in. Records are cleared last, so
    // what a test reads starts with its own drawing.
    void SetUp() override
    {
        CRendererFixture::SetUp();
        OpenWindow(1024, 768);                  // window pixels = virtual pixels
        ASSERT_TRUE(Renderer->CreateSurface(&m_Surface, false));
        m_Font = test::MakeTestFont(&m_Surface);
        ASSERT_TRUE(Renderer->BeginScene());
        Device->ClearRecords();
    }

    // Ends the open scene before reading, so the list covers the whole scene. The draws are
    // returned by value, and the caller's list survives a later ClearRecords.
    std::vector<test::CRecordingDX::Draw> Finish()
    {
        Renderer->EndScene();
        return Device->Draws;
    }

    // Draws in a fixed box at (100, 50), which the expected coordinates build on. Selected text is
    // opaque red here. The selection is an inclusive range of indices, with -1 and -1 for none,
    // and the default line background has zero alpha so that no fill adds to the draw count.
    bool Render(const std::wstring& _text, uint32_t _flags, const Color& _text_color, const Color& _selection,
                int32_t _first, int32_t _last, const Color& _line_background = Color(0, 0, 0, 0))
    {
        return m_Render.RenderText(Renderer.get(), Renderer->GetState(), &m_Font, _text.c_str(),
                                   Rect<int>(100, 50, 300, 300), _flags, 0, _text_color, _line_background,
                                   Color(255, 255, 0, 0), _selection, _first, _last);
    }

    // The size matters to the texture coordinates: the tests divide pixel positions by 512 and 32.
    CSurface m_Surface{512, 32, PF_A8R8G8B8, 0};
    CFont m_Font;
    CTextRender m_Render;
};

TEST_F(TextRenderDrawing, DrawsOneQuadPerGlyphInTheCellLessTheLeftMargin)
{
    m_Font.FontColor = Color(255, 255, 255, 128);
    ASSERT_TRUE(Render(L"cd", 0, Color(255, 255, 255, 255), Color(0, 0, 0, 0), -1, -1));
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    const std::vector<RenderVertex>& v = draws[0].Vertices;
    // Each glyph is two triangles, so two glyphs make 2 * 6 = 12 vertices and 'd' starts at index
    // 6. In a quad, vertex 0 is the upper left corner, 1 lies on the right edge, and 2 and 5 lie
    // on the bottom edge.
    ASSERT_EQ(12u, v.size());
    // 'c': x0 = 100 + 0 - 1, width 12, height 25; window pixels centre at .5.
    EXPECT_FLOAT_EQ(98.5f, v[0].X);
    EXPECT_FLOAT_EQ(49.5f, v[0].Y);
    EXPECT_FLOAT_EQ(110.5f, v[1].X);
    EXPECT_FLOAT_EQ(74.5f, v[2].Y);
    EXPECT_FLOAT_EQ(24.0f / 512.0f, v[0].U);
    EXPECT_FLOAT_EQ(36.0f / 512.0f, v[1].U);
    EXPECT_FLOAT_EQ(25.0f / 32.0f, v[5].V);
    // 'd' one advance further.
    EXPECT_FLOAT_EQ(108.5f, v[6].X);
    // Text colour times the font's colour.
    EXPECT_EQ(0xFFFFFF80u, v[0].Diffuse);
}

// The range 1 to 2 includes both ends, so 'd' and 'e' are selected. The fill must be drawn before
// the glyphs, or it would cover them.
TEST_F(TextRenderDrawing, FillsTheSelectionBehindTheSelectedGlyphsInTheirColour)
{
    ASSERT_TRUE(Render(L"cdef", 0, Color(255, 255, 255, 255), Color(255, 0, 0, 255), 1, 2));
    const auto draws = Finish();
    ASSERT_EQ(2u, draws.size());
    // The selection first: one rectangle from 'd' to the end of 'e'.
    const std::vector<RenderVertex>& fill = draws[0].Vertices;
    ASSERT_FALSE(fill.empty());
    // The bounds are collected over all vertices, so the check does not depend on their order or
    // on how the fill is split into triangles.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const RenderVertex& vertex : fill)
    {
        left = std::min(left, vertex.X);
        right = std::max(right, vertex.X);
        top = std::min(top, vertex.Y);
        bottom = std::max(bottom, vertex.Y);
        EXPECT_EQ(0xFF0000FFu, vertex.Diffuse);
    }
    // The fill follows the advances, not the glyph quads: it starts at 100 + 10 without the left
    // margin of 1 and ends at 100 + 30. Its height is the cell's 25, from 50 to 75, and every edge
    // moves by the half pixel.
    EXPECT_FLOAT_EQ(109.5f, left);
    EXPECT_FLOAT_EQ(129.5f, right);
    EXPECT_FLOAT_EQ(49.5f, top);
    EXPECT_FLOAT_EQ(74.5f, bottom);
    // The glyphs: the selected ones in the selected text colour.
    const std::vector<RenderVertex>& glyphs = draws[1].Vertices;
    // Four glyphs of six vertices each. Indices 6 and 12 are the first vertices of 'd' and 'e', 0
    // and 18 those of their unselected neighbours.
    ASSERT_EQ(24u, glyphs.size());
    EXPECT_EQ(0xFFFFFFFFu, glyphs[0].Diffuse);
    EXPECT_EQ(0xFFFF0000u, glyphs[6].Diffuse);
    EXPECT_EQ(0xFFFF0000u, glyphs[12].Diffuse);
    EXPECT_EQ(0xFFFFFFFFu, glyphs[18].Diffuse);
}

TEST_F(TextRenderDrawing, UnderlinesEachLineBelowTheBaseline)
{
    ASSERT_TRUE(Render(L"cd\ne", TextUnderline, Color(255, 0, 255, 0), Color(0, 0, 0, 0), -1, -1));
    const auto draws = Finish();
    // Underlines are picked out of the draws by their type and read as pairs of end points.
    // Collecting them over all draws keeps the test independent of whether both lines arrive in
    // one draw or in two.
    std::vector<std::pair<RenderVertex, RenderVertex>> lines;
    for (const auto& draw : draws)
        if (draw.Type == 2)
            for (size_t i = 0; i + 1 < draw.Vertices.size(); i += 2)
                lines.emplace_back(draw.Vertices[i], draw.Vertices[i + 1]);
    ASSERT_EQ(2u, lines.size());
    // y = box top + line top + baseline 16 + 4.
    EXPECT_FLOAT_EQ(100.0f - 0.5f, lines[0].first.X);
    EXPECT_FLOAT_EQ(120.0f - 0.5f, lines[0].second.X);
    EXPECT_FLOAT_EQ(70.0f - 0.5f, lines[0].first.Y);
    EXPECT_FLOAT_EQ(100.0f - 0.5f, lines[1].first.Y);
    EXPECT_FLOAT_EQ(110.0f - 0.5f, lines[1].second.X);
    EXPECT_EQ(0xFF00FF00u, lines[0].first.Diffuse);
}

// GetCharPos holds positions within 2^30, but drawing does not: the vertices must lie near
// 2,147,483,647. A coordinate that wrapped while adding an offset would come out negative and
// fail.
TEST_F(TextRenderDrawing, DrawsEverythingOfABoxAtTheEndOfTheIntRangeAtItsPlace)
{
    // Glyphs, selection, line background and underline of a box far right and low.
    const int32_t high = std::numeric_limits<int32_t>::max();
    ASSERT_TRUE(m_Render.RenderText(Renderer.get(), Renderer->GetState(), &m_Font, L"cd\ne",
                                    Rect<int>(high, high, 300, 300), TextUnderline, 0, Color(255, 255, 255, 255),
                                    Color(255, 0, 0, 255), Color(255, 255, 0, 0), Color(255, 0, 255, 0), 0, 2));
    const auto draws = Finish();
    ASSERT_FALSE(draws.empty());
    for (const auto& draw : draws)
        for (const RenderVertex& vertex : draw.Vertices)
        {
            // The bound is loose on purpose of scale: floats of this size are at least 128 apart,
            // so single pixels cannot be told from each other.
            EXPECT_GT(vertex.X, 2.0e9f);
            EXPECT_GT(vertex.Y, 2.0e9f);
        }
}

// One call handles glyphs of up to sixteen textures and leaves out those of further ones, yet
// still returns true. A text that mixes more surfaces loses glyphs without the caller being told.
TEST_F(TextRenderDrawing, DrawsGlyphsOfAtMostSixteenDeviceTexturesOneTextureAtATime)
{
    // Seventeen surfaces: letter i lies on surface i % 17.
    std::vector<std::unique_ptr<CSurface>> surfaces;
    for (int i = 0; i < 17; ++i)
    {
        // The glyphs keep plain pointers to these surfaces. Each surface is allocated on its own,
        // so its address stays the same while the vector grows.
        surfaces.push_back(std::make_unique<CSurface>(64, 32, PF_A8R8G8B8, 0));
        ASSERT_TRUE(Renderer->CreateSurface(surfaces.back().get(), false));
    }
    std::wstring text;
    for (int i = 0; i < 17; ++i)
    {
        const wchar_t letter = static_cast<wchar_t>(L'a' + i);
        m_Font.Glyphs[letter].Surface = surfaces[i].get();
        text += letter;
        text += letter;                         // two glyphs per texture
    }
    Device->ClearRecords();
    ASSERT_TRUE(Render(text, 0, Color(255, 255, 255, 255), Color(0, 0, 0, 0), -1, -1));
    const auto draws = Finish();
    size_t vertices = 0;
    for (const auto& draw : draws)
        vertices += draw.Vertices.size();
    // 34 glyphs are asked for and 32 are drawn: 16 * 2 * 6 = 192 vertices instead of 204.
    EXPECT_EQ(16u * 2u * 6u, vertices);         // the seventeenth texture's glyphs are left out
    std::set<uint64_t> textures;
    // The set counts each texture once, however often it is selected. Calls whose B is zero name
    // no texture and are skipped.
    for (const auto& call : Device->CallsNamed("SetTexture"))
        if (call.B != 0)
            textures.insert(call.B);
    EXPECT_EQ(16u, textures.size());
}

TEST_F(TextRenderDrawing, FillsEachLineBehindItsGlyphsWithTheLineBackground)
{
    ASSERT_TRUE(Render(L"cd\ne", 0, Color(255, 255, 255, 255), Color(0, 0, 0, 0), -1, -1, Color(255, 0, 0, 255)));
    const auto draws = Finish();
    ASSERT_FALSE(draws.empty());
    // The untextured fills come first, one cell-high rectangle per line, as wide as the line.
    std::vector<RenderVertex> fills;
    // The fills are recognised by their blue colour, which the white glyphs never have, so the
    // test need not know how the draws are divided.
    for (const auto& draw : draws)
        for (const RenderVertex& vertex : draw.Vertices)
            if (vertex.Diffuse == 0xFF0000FFu)
                fills.push_back(vertex);
    ASSERT_EQ(12u, fills.size());
    float right0 = -1e9f, bottom0 = -1e9f, right1 = -1e9f, top1 = 1e9f;
    // Six vertices belong to each line's rectangle, the first line's before the second's, so i and
    // i + 6 walk both at once.
    for (size_t i = 0; i < 6; ++i)
    {
        right0 = std::max(right0, fills[i].X);
        bottom0 = std::max(bottom0, fills[i].Y);
        right1 = std::max(right1, fills[i + 6].X);
        top1 = std::min(top1, fills[i + 6].Y);
    }
    // The first fill reaches x = 120 and y = 50 + 25 = 75, the second x = 110 and starts at y = 50
    // + 30 = 80. The 5 pixels between them stay unfilled, because a fill is as high as the cell
    // and not as the line advance.
    EXPECT_FLOAT_EQ(120.0f - 0.5f, right0);
    EXPECT_FLOAT_EQ(75.0f - 0.5f, bottom0);
    EXPECT_FLOAT_EQ(110.0f - 0.5f, right1);
    EXPECT_FLOAT_EQ(80.0f - 0.5f, top1);
}

TEST_F(TextRenderDrawing, RenderStringAnchorsTheTextAtThePoint)
{
    struct Case { int32_t Horizontal, Vertical; float Left, Top; };
    // "cd" is 20 wide; the cell starts one pixel left of the pen and is 25 high, the line 30.
    const Case cases[] = {
        {2, 2, 200 - 1, 100},                   // no alignment: the box's origin is the point
        {0, 0, 200 - 10 - 1, 100 - 15},         // centred on the point (a 30-high line)
        {1, 1, 200 - 20 - 1, 100 - 30},         // ending at the point
    };
    // SetUp has already opened a scene. It has to be closed here, because each case below begins
    // and ends its own.
    Finish();                                   // each case draws a scene of its own
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alignment " << c.Horizontal << ", " << c.Vertical);
        // Without clearing, draws[0] would still be the first case's quad and the count of one
        // draw would fail from the second case on.
        Device->ClearRecords();
        ASSERT_TRUE(Renderer->BeginScene());
        Renderer->RenderString(&m_Font, L"cd", 200.0f, 100.0f, c.Horizontal, c.Vertical, 7,
                               Color(255, 255, 255, 255), Color(0, 0, 0, 0));
        const auto draws = Finish();
        ASSERT_EQ(1u, draws.size());
        EXPECT_FLOAT_EQ(c.Left - 0.5f, draws[0].Vertices[0].X);
        EXPECT_FLOAT_EQ(c.Top - 0.5f, draws[0].Vertices[0].Y);
    }
}

TEST_F(TextRenderDrawing, TheRendererDrawsTextThroughItsOwnTextRendererAndDrawingState)
{
    ASSERT_NE(nullptr, Renderer->GetTextRender());
    // A null text is refused here too. The single draw counted at the end shows that the refused
    // call drew nothing.
    EXPECT_FALSE(Renderer->RenderText(&m_Font, nullptr, Rect<int>(100, 50, 300, 300), 0, 0, Color(), Color(0, 0, 0, 0),
                                      Color(0, 0, 0, 0), Color(0, 0, 0, 0), -1, -1));
    // The matrix is set on the renderer and not passed to RenderText. The quad moving by (10, 20)
    // therefore proves that the call takes the renderer's current drawing state.
    Renderer->ApplyMatrix(misc::MatrixTranslation(10.0f, 20.0f));
    ASSERT_TRUE(Renderer->RenderText(&m_Font, L"cd", Rect<int>(100, 50, 300, 300), 0, 0, Color(), Color(0, 0, 0, 0),
                                     Color(0, 0, 0, 0), Color(0, 0, 0, 0), -1, -1));
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    // The glyph quad of "c" at (99, 50), moved by the renderer's matrix.
    EXPECT_FLOAT_EQ(98.5f + 10.0f, draws[0].Vertices[0].X);
    EXPECT_FLOAT_EQ(49.5f + 20.0f, draws[0].Vertices[0].Y);
}

}  // namespace
}  // namespace oxel::graphics
