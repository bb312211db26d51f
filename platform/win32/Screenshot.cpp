// The OXEL_SCREENSHOT switch.
#include "platform/win32/Screenshot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

const char* ScreenshotFile()
{
    const char* file = std::getenv("OXEL_SCREENSHOT");
    return file != nullptr && *file != '\0' ? file : nullptr;
}

// Files asked for the next frame; main thread only.
std::vector<std::string> g_Requested;

}  // namespace

bool IsScreenshotWanted()
{
    return ScreenshotFile() != nullptr || !g_Requested.empty();
}

void RequestScreenshot(const std::string& _file)
{
    g_Requested.push_back(_file);
}

namespace {

// libpng reports errors by a long jump back here; nothing set after setjmp is read after it.
bool WritePng(std::FILE* _out, const void* _pixels, uint32_t _width, uint32_t _height, int32_t _pitch)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<uint8_t> row(size_t(_width) * 3);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, _out);
    png_set_IHDR(png, info, _width, _height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < _height; ++y)
    {
        const uint32_t* source =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(_pixels) + ptrdiff_t(y) * _pitch);
        for (uint32_t x = 0; x < _width; ++x)
        {
            row[x * 3] = static_cast<uint8_t>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

namespace {

bool WritePngFile(const char* _file, const void* _pixels, uint32_t _width, uint32_t _height, int32_t _pitch)
{
    // Written beside and renamed over, so a reader never sees half a picture.
    const std::string temporary = std::string(_file) + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = WritePng(out, _pixels, _width, _height, _pitch);
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), _file) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteScreenshot(const void* _pixels, uint32_t _width, uint32_t _height, int32_t _pitch)
{
    if (_pixels == nullptr || _width == 0 || _height == 0)
        return false;
    bool ok = true;
    if (const char* file = ScreenshotFile())
        ok = WritePngFile(file, _pixels, _width, _height, _pitch);
    std::vector<std::string> requested;
    requested.swap(g_Requested);
    for (const std::string& file : requested)
        if (!WritePngFile(file.c_str(), _pixels, _width, _height, _pitch))
        {
            std::fprintf(stderr, "OXEL_INPUT: the frame could not be written to %s\n", file.c_str());
            ok = false;
        }
    return ok;
}

}  // namespace platform
