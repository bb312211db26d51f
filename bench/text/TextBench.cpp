// The text renderer's walks over one paragraph: measuring, finding the last character of a
// word-wrapped text (what a label does to size itself), hit testing, and a frame's text laid
// out again against one laid out once (what a label draws; glyphs without surface, so only the
// walks are timed).
#include "framework/graphics/Font.h"
#include "framework/graphics/TextRender.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace oxel;

// Printable ASCII, each glyph 9 pixels wide, a few kerning pairs.
graphics::CFont MakeFont()
{
    graphics::CFont font;
    font.PixHeight = 20;
    font.LineSpacing = 2;
    font.SpaceWidth = 5;
    // Covers '!' to '~'; the space, character 32, lies just below and gets its narrower advance
    // further down.
    for (wchar_t c = 33; c < 127; ++c)
        font.Glyphs[c].Advance = 9;
    // Neither pair of letters occurs in the text Paragraph makes, so no kerning applies to it.
    font.Glyphs[L'V'].Kerning[L'A'] = -2;
    font.Glyphs[L'o'].Kerning[L'T'] = -1;
    font.Glyphs[L' '].Advance = 5;
    // Only the subscript is evaluated and no field is set, so the newline keeps a glyph's default
    // values.
    font.Glyphs[L'\n'];
    return font;
}

// The sentence has 67 characters, so the loop stops after 30 copies, at 2010. There is no newline
// in it: line breaks can come from wrapping alone.
std::wstring Paragraph()
{
    std::wstring text;
    while (text.size() < 2000)
        text += L"Match three caps of one colour in a row or a column to clear them. ";
    return text;
}

// Font, text and renderer are built before the loop and stay out of the timing. This walk passes 0
// for the flags, where the other benchmarks ask for word wrap.
void CalcTextSize(benchmark::State& _state)
{
    const graphics::CFont font = MakeFont();
    const std::wstring text = Paragraph();
    graphics::CTextRender render;
    misc::Vector<int> size;
    for (auto _ : _state)
    {
        render.CalcTextSize(&font, text.c_str(), misc::Rect<int>(0, 0, 400, 400), 0, 0, size);
        benchmark::DoNotOptimize(size);
    }
    // Counts characters as items, so the reported rate is characters per second: 100 iterations
    // make 201000 items.
    _state.SetItemsProcessed(_state.iterations() * static_cast<int64_t>(text.size()));
}
// Registers the function during static initialisation, under its own name, for the main at the end
// to find.
BENCHMARK(CalcTextSize);

void WordWrappedLastCharacter(benchmark::State& _state)
{
    const graphics::CFont font = MakeFont();
    const std::wstring text = Paragraph();
    graphics::CTextRender render;
    misc::Rect<int> last;
    for (auto _ : _state)
    {
        // The index is that of the last character, 2009, so the walk cannot stop early in the
        // text.
        render.GetCharPos(&font, text.c_str(), misc::Rect<int>(0, 0, 400, 400), graphics::TextWordWrap, 0,
                          static_cast<int32_t>(text.size()) - 1, last);
        benchmark::DoNotOptimize(last);
    }
    _state.SetItemsProcessed(_state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(WordWrappedLastCharacter);

void HitTestNearTheEnd(benchmark::State& _state)
{
    const graphics::CFont font = MakeFont();
    const std::wstring text = Paragraph();
    graphics::CTextRender render;
    int32_t index = -1;
    bool left = false, upper = false;
    for (auto _ : _state)
    {
        // The point lies below the 400-pixel box on purpose. A sentence is 52 * 9 + 15 * 5 = 543
        // pixels wide, so 30 of them need at least 41 lines of 400 pixels; with glyphs 20 high, y
        // = 900 falls near the end of the text.
        render.HitTest(&font, text.c_str(), misc::Rect<int>(0, 0, 400, 400), graphics::TextWordWrap, 0,
                       misc::Vector<int>(200, 900), false, index, left, upper);
        benchmark::DoNotOptimize(index);
    }
    _state.SetItemsProcessed(_state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(HitTestNearTheEnd);

// Uses the same font, text, box and flags as WordWrappedLaidOutOnce, so the two can be compared
// directly; change them together.
void WordWrappedLaidOutEachFrame(benchmark::State& _state)
{
    const graphics::CFont font = MakeFont();
    const std::wstring text = Paragraph();
    graphics::CTextRender render;
    const graphics::Color none(0, 0, 0, 0);
    for (auto _ : _state)
        benchmark::DoNotOptimize(render.RenderText(nullptr, nullptr, &font, text.c_str(),
                                                   misc::Rect<int>(0, 0, 400, 400), graphics::TextWordWrap, 0,
                                                   graphics::Color(), none, none, none, -1, -1));
    _state.SetItemsProcessed(_state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(WordWrappedLaidOutEachFrame);

void WordWrappedLaidOutOnce(benchmark::State& _state)
{
    const graphics::CFont font = MakeFont();
    const std::wstring text = Paragraph();
    graphics::CTextRender render;
    const misc::Rect<int> box(0, 0, 400, 400);
    graphics::CTextLayout layout;
    // Laid out before the timing starts, so the loop begins with a layout that is ready to draw.
    render.Lay(&font, text.c_str(), box, graphics::TextWordWrap, 0, layout);
    const graphics::Color none(0, 0, 0, 0);
    for (auto _ : _state)
    {
        // The check stays inside the timed loop because a caller that keeps a layout has to make
        // it every frame. Its arguments never change here, so what is timed is the check and the
        // drawing walk.
        if (!layout.Matches(&font, text.c_str(), box, graphics::TextWordWrap))
            render.Lay(&font, text.c_str(), box, graphics::TextWordWrap, 0, layout);
        benchmark::DoNotOptimize(
            render.RenderLayout(nullptr, nullptr, layout, box, graphics::Color(), none, none, none, -1, -1));
    }
    _state.SetItemsProcessed(_state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(WordWrappedLaidOutOnce);

}  // namespace

// Supplies the main function, which reads the benchmark library's command-line options and runs
// the registered functions.
BENCHMARK_MAIN();
