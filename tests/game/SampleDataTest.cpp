// The staged sample pictures, as the tests see them beside the program.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Rgba
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pixels;                // red, green, blue, alpha
    uint8_t Alpha(uint32_t _x, uint32_t _y) const { return Pixels[(size_t(_y) * Width + _x) * 4 + 3]; }
};

Rgba ReadRgba(const std::string& _file)
{
    Rgba picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, _file.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return picture;
    }
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Pixels = std::move(pixels);
    return picture;
}

// A cursor picture holds its whole shape: nothing of it touches an edge the shape would go on
// past. The drawn ones are centred on the mouse, the device ones hang from it.
TEST(SampleData, EveryCursorPictureHoldsItsWholeShape)
{
    for (const char* kind : {"pointer", "hand", "text", "hourglass"})
        for (const bool device : {false, true})
        {
            const std::string file = device ? std::string("images/gui_cursors_acc_") + kind + "_acc.png"
                                            : std::string("images/gui_cursors_") + kind + ".png";
            SCOPED_TRACE(file);
            const Rgba picture = ReadRgba(file);
            ASSERT_GT(picture.Width, 0u) << "cannot read it";
            size_t shown = 0;
            size_t on_edge = 0;
            for (uint32_t y = 0; y < picture.Height; ++y)
                for (uint32_t x = 0; x < picture.Width; ++x)
                {
                    if (picture.Alpha(x, y) == 0)
                        continue;
                    ++shown;
                    // A device picture's hot spot is its top left corner, where the shape starts.
                    const bool start_edge = !device && (x == 0 || y == 0);
                    if (start_edge || x + 1 == picture.Width || y + 1 == picture.Height)
                        ++on_edge;
                }
            EXPECT_GT(shown, 100u);
            EXPECT_EQ(0u, on_edge);
            if (!device && (std::string(kind) == "pointer"))
            {
                // The pointer's tip is its hot spot, at the middle.
                EXPECT_NE(0, picture.Alpha(picture.Width / 2, picture.Height / 2));
                EXPECT_EQ(0, picture.Alpha(picture.Width / 2 - 3, picture.Height / 2 - 3));
            }
        }
}

// A dialog hides the window under it: its back is opaque everywhere inside the rounded corners of
// its 3 by 3 tiles, where the panel's, made to show the field through it, is not.
TEST(SampleData, TheDialogBackHidesWhatLiesUnderIt)
{
    const Rgba dialog = ReadRgba("images/dialog.png");
    const Rgba panel = ReadRgba("images/panel.png");
    ASSERT_EQ(96u, dialog.Width) << "cannot read it";
    ASSERT_EQ(96u, dialog.Height);
    ASSERT_EQ(96u, panel.Width);
    size_t see_through = 0;
    for (uint32_t y = 20; y < 76; ++y)
        for (uint32_t x = 0; x < 96; ++x)
            see_through += dialog.Alpha(x, y) != 255 || dialog.Alpha(y, x) != 255;
    EXPECT_EQ(0u, see_through);
    EXPECT_LT(panel.Alpha(48, 48), 255) << "the panel keeps its see-through middle";
}

}  // namespace
