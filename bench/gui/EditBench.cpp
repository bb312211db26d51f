// Typing one character into a text field of 10,000 characters in lines of 80, at its end and in
// its middle, against what one keystroke at least has to lay out: the text's size and one
// character's position. The ratio of the two is the cost of a keystroke in layouts.
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/RendererText.h"
#include "framework/graphics/TextRender.h"
#include "framework/gui/EditWidget.h"

#include <benchmark/benchmark.h>

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <string>

namespace {

using namespace oxel;

constexpr size_t TextLength = 10000;
constexpr size_t LineLength = 80;

graphics::CFont MakeFont()
{
    graphics::CFont font;
    font.PixHeight = 20;
    font.LineSpacing = 2;
    font.SpaceWidth = 5;
    for (wchar_t c = 33; c < 127; ++c)
        font.Glyphs[c].Advance = 9;
    font.Glyphs[L' '].Advance = 5;
    font.Glyphs[L'\n'];
    return font;
}

std::wstring LongText()
{
    std::wstring text;
    while (text.size() < TextLength)
        text += (text.size() + 1) % LineLength == 0 ? L'\n' : static_cast<wchar_t>(L'a' + text.size() % 26);
    return text;
}

// One typed character at the position; the text is put back outside the timing.
void Type(benchmark::State& _state, size_t _position)
{
    // Shared, as edit fields hold their fonts.
    const auto font = std::make_shared<graphics::CFont>(MakeFont());
    const std::wstring text = LongText();
    const graphics::CImage none;
    boost::intrusive_ptr<gui::CEditWidget> field(
        new gui::CEditWidget(none, none, text, font.get(), gui::Insets<float>(), L"bench", 0, 0));
    field->SetSize(800.0f, 600.0f);
    for (auto _ : _state)
    {
        _state.PauseTiming();
        field->SetText(text);
        field->SelectText(static_cast<int32_t>(_position), static_cast<int32_t>(_position));
        field->MoveCursor(static_cast<int32_t>(_position), true);
        _state.ResumeTiming();
        benchmark::DoNotOptimize(field->OnChar(L'x', 0, 0, false));
    }
}

void OnCharAtTheEnd(benchmark::State& _state)
{
    Type(_state, TextLength);
}
BENCHMARK(OnCharAtTheEnd)->Unit(benchmark::kMicrosecond);

void OnCharInTheMiddle(benchmark::State& _state)
{
    Type(_state, TextLength / 2);
}
BENCHMARK(OnCharInTheMiddle)->Unit(benchmark::kMicrosecond);

// The least a keystroke lays out: the size of the text and the caret's character.
void TextSizeAndCharPos(benchmark::State& _state)
{
    const graphics::CFont font = MakeFont();
    const std::wstring text = LongText();
    const misc::Rect<int> area(0, 0, 800, 600);
    graphics::CTextRender& render = graphics::GetTextRender();
    misc::Vector<int> size;
    misc::Rect<int> position;
    for (auto _ : _state)
    {
        render.CalcTextSize(&font, text.c_str(), area, graphics::TextLeft | graphics::TextTop, 0, size);
        render.GetCharPos(&font, text.c_str(), area, graphics::TextLeft | graphics::TextTop, 0,
                          static_cast<int32_t>(text.size()) - 1, position);
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(TextSizeAndCharPos)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
