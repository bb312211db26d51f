// A label holding a text of 16 million characters on one line (a record name of 16 MB), drawn
// each frame on the software device, against the same label holding the text's first 200
// characters, which fill the same width of the window. The ratio is what the text's length costs
// a frame; the first frame, which lays the text out, is timed apart.
//
// Run from the build's bin folder (the device module lies there).
#include "bench/support/DeviceBench.h"
#include "bench/support/Interleaved.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/gui/LabelWidget.h"

#include <boost/intrusive_ptr.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace oxel;

constexpr size_t LongLength = size_t(16) << 20;
constexpr size_t ShortLength = 200;
constexpr int MeasuredFrames = 200;

// Printable ASCII, each glyph 9 pixels wide in a cell of 10 by 20 on the surface.
graphics::CFont MakeFont(graphics::CSurface* _surface)
{
    graphics::CFont font;
    font.PixHeight = 20;
    font.SpaceWidth = 5;
    for (wchar_t c = 32; c < 127; ++c)
    {
        graphics::CFont::Glyph& glyph = font.Glyphs[c];
        const int cell = c - 32;
        glyph.Advance = c == L' ' ? 5 : 9;
        glyph.Rect = misc::Rect<int>(cell * 10, 0, 10, 20);
        glyph.Source = misc::Rect<float>(cell * 10, 0, 10, 20);
        glyph.Surface = _surface;
        glyph.TexLeft = cell * 10 / float(bench::ScreenWidth);
        glyph.TexRight = (cell * 10 + 10) / float(bench::ScreenWidth);
        glyph.TexBottom = 20.0f / float(bench::ScreenHeight);
    }
    return font;
}

std::wstring Name(size_t _length)
{
    std::wstring text;
    text.reserve(_length);
    while (text.size() < _length)
        text += static_cast<wchar_t>(L'a' + text.size() % 26);
    return text;
}

}  // namespace

int main()
{
    bench::CDeviceStage stage;
    if (!bench::OpenSoftwareStage(stage, "label"))
        return 1;
    graphics::CRenderer* renderer = stage.GetRenderer();
    graphics::CSurface glyphs(bench::ScreenWidth, bench::ScreenHeight, graphics::PF_A8R8G8B8, 0);
    bench::FillNoiseSurface(renderer, glyphs);
    // Shared, as labels hold their fonts.
    const auto font = std::make_shared<graphics::CFont>(MakeFont(&glyphs));

    const auto make = [&](size_t _length) {
        boost::intrusive_ptr<gui::CLabelWidget> label(new gui::CLabelWidget(font.get(), Name(_length), L"", 0, 0));
        label->SetOffset(100.0f, 300.0f);
        label->SetSize(600.0f, 30.0f);
        return label;
    };
    const boost::intrusive_ptr<gui::CLabelWidget> long_label = make(LongLength);
    const boost::intrusive_ptr<gui::CLabelWidget> short_label = make(ShortLength);
    const auto frame = [renderer](const gui::CLabelWidget& _label) {
        return bench::SceneFrame(renderer, [renderer, &_label] { _label.Draw(renderer); });
    };
    const bench::Unit long_frame = frame(*long_label);
    const bench::Unit short_frame = frame(*short_label);

    const auto start = std::chrono::steady_clock::now();
    long_frame();
    const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("label: %zu characters against %zu\n", LongLength, ShortLength);
    bench::PrintFigure(bench::Single("label: first frame of a 16 MB text (its layout), ms", first * 1e3));
    bench::PrintFigure(
        bench::CostRatio("label: frame of a 16 MB text / of 200 characters", "<=1.5", long_frame, short_frame));
    const bench::Sample time = bench::TimeUnits(long_frame, MeasuredFrames);
    bench::PrintFigure(bench::Single("label: frame of a 16 MB text, ms", time.Wall * 1e3));
    return 0;
}
