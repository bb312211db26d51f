// The staged game in a window that something outside it resized, as a window manager may resize
// even a window without a sizing border: the picture is fitted into the new size with black bars
// as the renderer's fit puts them, and a click on what is drawn reaches it, on both devices.
#include "framework/graphics/Renderer.h"
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace brim::test;

namespace {

using Size = std::pair<int, int>;

struct ResizeRow
{
    const char* Name;
    // The sizes the window is given one after the other; the last is the one played in.
    std::vector<Size> Sizes;
};

const ResizeRow ResizeRows[] = {
    {"Half", {{512, 384}}},
    {"Double", {{2048, 1536}}},
    {"Wide", {{3000, 200}}},
    {"Tall", {{200, 2000}}},
    // One pixel leaves nothing to see; the size after it must show and play as any other.
    {"OnePixelThenSquare", {{1, 1}, {640, 600}}},
};

void PrintTo(const ResizeRow& _row, std::ostream* _out)
{
    *_out << _row.Name;
}

bool IsBlack(const Picture& _picture, uint32_t _x, uint32_t _y)
{
    const size_t at = (size_t(_y) * _picture.Width + _x) * 3;
    return _picture.Rgb[at] == 0 && _picture.Rgb[at + 1] == 0 && _picture.Rgb[at + 2] == 0;
}

// What is wrong with the picture's bars: a pixel of a bar that is not black, or a side of the
// fitted picture whose outermost whole line of pixels is all black (the picture does not reach
// it). Bars are where the renderer's fit of the 1024 by 768 screen into the picture's size puts
// them; a line that a bar covers only in part is not looked at.
std::vector<std::string> BarMismatches(const Picture& _picture)
{
    oxel::misc::Vector<float> scale;
    oxel::misc::Vector<float> offset;
    oxel::graphics::CRenderer::CalcAspectFit(scale, offset, 1024, 768, int32_t(_picture.Width),
                                             int32_t(_picture.Height));
    const float used_width = 1024.0f * scale.X;
    const float used_height = 768.0f * scale.Y;
    const auto first_x = uint32_t(std::ceil(offset.X));
    const auto end_x = uint32_t(std::floor(offset.X + used_width));
    const auto first_y = uint32_t(std::ceil(offset.Y));
    const auto end_y = uint32_t(std::floor(offset.Y + used_height));

    std::vector<std::string> wrong;
    for (uint32_t y = 0; y < _picture.Height; ++y)
        for (uint32_t x = 0; x < _picture.Width; ++x)
        {
            const bool in_bar = float(x + 1) <= offset.X || float(x) >= offset.X + used_width ||
                                float(y + 1) <= offset.Y || float(y) >= offset.Y + used_height;
            if (in_bar && !IsBlack(_picture, x, y))
            {
                wrong.push_back("a bar's pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is not black");
                return wrong;
            }
        }
    const auto all_black_column = [&](uint32_t _x) {
        for (uint32_t y = first_y; y < end_y; ++y)
            if (!IsBlack(_picture, _x, y))
                return false;
        return true;
    };
    const auto all_black_row = [&](uint32_t _y) {
        for (uint32_t x = first_x; x < end_x; ++x)
            if (!IsBlack(_picture, x, _y))
                return false;
        return true;
    };
    if (all_black_column(first_x))
        wrong.push_back("the picture's left side, x " + std::to_string(first_x) + ", is black");
    if (all_black_column(end_x - 1))
        wrong.push_back("the picture's right side, x " + std::to_string(end_x - 1) + ", is black");
    if (all_black_row(first_y))
        wrong.push_back("the picture's top, y " + std::to_string(first_y) + ", is black");
    if (all_black_row(end_y - 1))
        wrong.push_back("the picture's bottom, y " + std::to_string(end_y - 1) + ", is black");
    return wrong;
}

std::string SizeText(const Size& _size)
{
    return std::to_string(_size.first) + " " + std::to_string(_size.second);
}

class ProgramWindowSize : public ::testing::TestWithParam<std::tuple<bool, ResizeRow>>
{
protected:
    bool Software() const { return std::get<0>(GetParam()); }
    const ResizeRow& Row() const { return std::get<1>(GetParam()); }
};

TEST_P(ProgramWindowSize, ThePictureIsFittedWithBarsAndAClickOnTheDrawnPlayOpensTheLevel)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    // A field with one move (greens at (0, 0), (1, 0) and (3, 0)), so the game keeps it as it is.
    Field field = QuietField();
    field[0][1] = field[0][3] = 0;
    CStagedLevel level(StartFieldXml(field), Software() ? std::vector<std::string>{"OXEL_NO_GL=1"}
                                                        : std::vector<std::string>{});
    ASSERT_TRUE(level.WatchShots(ShowsMenu)) << "the menu never showed; the game printed:\n"
                                             << ReadText(level.Output());

    Picture shown;
    for (const Size& size : Row().Sizes)
    {
        const bool last = &size == &Row().Sizes.back();
        level.Append("0 size " + SizeText(size) + "\n");
        const bool resized = level.WatchShots([&](const Picture& _shot) {
            shown = _shot;
            return int(_shot.Width) == size.first && int(_shot.Height) == size.second && (!last || ShowsMenu(_shot));
        });
        ASSERT_TRUE(resized) << "no frame of " << SizeText(size) << " showed the menu; the last was "
                             << shown.Width << " by " << shown.Height << "; the game printed:\n"
                             << ReadText(level.Output());
    }

    const std::vector<std::string> bars = BarMismatches(shown);
    EXPECT_TRUE(bars.empty()) << bars.front();

    // The script's points are in the 1024 by 768 screen, fitted into the window as it is drawn:
    // this one is the middle of "play".
    level.Append("0 click 512 350\n");
    std::vector<std::string> wrong = {"no picture"};
    level.WatchShots([&](const Picture& _shot) {
        wrong = FieldMismatches(_shot, field);
        return wrong.empty();
    });
    EXPECT_TRUE(wrong.empty()) << "the level did not open; still wrong: " << wrong.front()
                               << "\nthe game printed:\n" << ReadText(level.Output());
    level.QuitWithoutReports();
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramWindowSize,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(ResizeRows)),
                         [](const ::testing::TestParamInfo<ProgramWindowSize::ParamType>& _info) {
                             return std::string(std::get<0>(_info.param) ? "Software" : "OpenGL") +
                                    std::get<1>(_info.param).Name;
                         });

}  // namespace
