// The generator of the sample game's own art: procedural PNG images.
//
//   oxel_sample_art <folder>
//
// Writes into <folder>\images: "bg.png" (1024 by 768), "button.png" (four 160 by 48 states side by
// side), "cap_red.png", "cap_green.png", "cap_blue.png", "cap_yellow.png" (64 by 64 caps),
// "spinner.png" (eight 64 by 64 frames side by side), "panel.png" (96 by 96, 3 by 3 tiles), and
// for the particles "glow.png" (32 by 32, a soft white disc) and "spark.png" (eight 16 by 16
// frames side by side of a star that turns and fades).
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float Pi = 3.14159265f;

struct Picture
{
    uint32_t Width;
    uint32_t Height;
    std::vector<uint32_t> Pixels;           // 0xAARRGGBB, rows top to bottom

    Picture(uint32_t _width, uint32_t _height) : Width(_width), Height(_height), Pixels(size_t(_width) * _height, 0) {}
    uint32_t& At(uint32_t _x, uint32_t _y) { return Pixels[size_t(_y) * Width + _x]; }
};

uint32_t Pack(float _alpha, float _red, float _green, float _blue)
{
    auto channel = [](float _value) { return uint32_t(std::clamp(_value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return channel(_alpha) << 24 | channel(_red) << 16 | channel(_green) << 8 | channel(_blue);
}

float Smooth(float _edge0, float _edge1, float _x)
{
    const float t = std::clamp((_x - _edge0) / (_edge1 - _edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

bool Save(const Picture& _picture, const std::wstring& _path)
{
    FILE* file = _wfopen(_path.c_str(), L"wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", platform::ToUtf8(_path).c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        platform::AbandonFile(file);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, _picture.Width, _picture.Height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);                       // our pixels are B, G, R, A in memory
    for (uint32_t y = 0; y < _picture.Height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(_picture.Pixels.data() + size_t(y) * _picture.Width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A deep blue-green evening gradient with soft diagonal bands and a vignette.
Picture Background()
{
    Picture picture(1024, 768);
    for (uint32_t y = 0; y < picture.Height; ++y)
        for (uint32_t x = 0; x < picture.Width; ++x)
        {
            const float v = float(y) / float(picture.Height);
            const float band = 0.5f + 0.5f * std::sin((float(x) + float(y)) * 0.02f);
            const float dx = float(x) / float(picture.Width) - 0.5f;
            const float dy = v - 0.5f;
            const float vignette = 1.0f - 0.6f * (dx * dx + dy * dy);
            picture.At(x, y) = Pack(1.0f, (0.10f + 0.10f * v + 0.03f * band) * vignette,
                                    (0.18f + 0.15f * v + 0.04f * band) * vignette, (0.32f - 0.10f * v + 0.05f * band) * vignette);
        }
    return picture;
}

// Coverage of a rounded rectangle at a point, with a one-pixel soft edge.
float RoundedRect(float _x, float _y, float _width, float _height, float _radius)
{
    const float qx = std::max(std::abs(_x - _width / 2) - (_width / 2 - _radius), 0.0f);
    const float qy = std::max(std::abs(_y - _height / 2) - (_height / 2 - _radius), 0.0f);
    const float distance = std::sqrt(qx * qx + qy * qy) - _radius;
    return 1.0f - Smooth(-0.5f, 0.5f, distance);
}

// Four button states side by side: normal, over, pressed, disabled.
Picture Button()
{
    const float tints[4][3] = {{0.20f, 0.50f, 0.85f}, {0.30f, 0.62f, 0.95f}, {0.14f, 0.38f, 0.70f}, {0.45f, 0.45f, 0.48f}};
    Picture picture(640, 48);
    for (uint32_t state = 0; state < 4; ++state)
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 160; ++x)
            {
                const float fx = float(x) + 0.5f;
                const float fy = float(y) + 0.5f;
                const float alpha = RoundedRect(fx, fy, 160.0f, 48.0f, 14.0f);
                const float light = 1.15f - 0.45f * fy / 48.0f - (state == 2 ? 0.1f : 0.0f);
                const float rim = 1.0f - RoundedRect(fx - 3.0f, fy - 3.0f, 154.0f, 42.0f, 11.0f);
                const float* tint = tints[state];
                picture.At(state * 160 + x, y) = Pack(alpha, tint[0] * light + rim * 0.3f, tint[1] * light + rim * 0.3f,
                                                      tint[2] * light + rim * 0.3f);
            }
    return picture;
}

// A round cap seen from above: a shaded disc with a highlight and a darker ring.
Picture Cap(float _red, float _green, float _blue)
{
    Picture picture(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            const float dx = (float(x) + 0.5f - 32.0f) / 30.0f;
            const float dy = (float(y) + 0.5f - 32.0f) / 30.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float alpha = 1.0f - Smooth(0.97f, 1.03f, r);
            const float ring = Smooth(0.72f, 0.8f, r) * (1.0f - Smooth(0.84f, 0.9f, r));
            const float hx = dx + 0.35f;
            const float hy = dy + 0.35f;
            const float highlight = std::max(0.0f, 1.0f - std::sqrt(hx * hx + hy * hy) / 0.45f);
            const float shade = 0.85f - 0.35f * r - 0.25f * ring;
            picture.At(x, y) = Pack(alpha, _red * shade + highlight * 0.6f, _green * shade + highlight * 0.6f,
                                    _blue * shade + highlight * 0.6f);
        }
    return picture;
}

// Eight frames of a ring of dots whose bright dot goes round.
Picture Spinner()
{
    constexpr uint32_t Frames = 8;
    Picture picture(64 * Frames, 64);
    for (uint32_t frame = 0; frame < Frames; ++frame)
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
            {
                float alpha = 0.0f;
                float bright = 0.0f;
                for (uint32_t dot = 0; dot < Frames; ++dot)
                {
                    const float angle = 2.0f * Pi * float(dot) / float(Frames);
                    const float cx = 32.0f + 22.0f * std::cos(angle);
                    const float cy = 32.0f + 22.0f * std::sin(angle);
                    const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                    const float coverage = 1.0f - Smooth(5.0f, 6.5f, d);
                    const float age = float((frame + Frames - dot) % Frames) / float(Frames);
                    alpha = std::max(alpha, coverage * (1.0f - 0.8f * age));
                    bright = std::max(bright, coverage * (1.0f - age));
                }
                picture.At(frame * 64 + x, y) = Pack(alpha, 0.95f, 0.45f + 0.5f * bright, 0.10f + 0.5f * bright);
            }
    return picture;
}

// A panel for box drawing: a frame of 32-pixel tiles around a translucent middle.
Picture Panel()
{
    Picture picture(96, 96);
    for (uint32_t y = 0; y < 96; ++y)
        for (uint32_t x = 0; x < 96; ++x)
        {
            const float fx = float(x) + 0.5f;
            const float fy = float(y) + 0.5f;
            const float outer = RoundedRect(fx, fy, 96.0f, 96.0f, 20.0f);
            const float inner = RoundedRect(fx - 6.0f, fy - 6.0f, 84.0f, 84.0f, 15.0f);
            const float alpha = outer * (0.85f - 0.2f * inner);
            const float light = 0.9f - 0.3f * inner;
            picture.At(x, y) = Pack(alpha, 0.85f * light, 0.78f * light, 0.62f * light);
        }
    return picture;
}

// A soft white disc whose alpha falls off from the centre: a sprite for additive particles.
Picture Glow()
{
    Picture picture(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
        {
            const float d = std::hypot(float(x) + 0.5f - 16.0f, float(y) + 0.5f - 16.0f) / 16.0f;
            const float alpha = std::pow(std::max(0.0f, 1.0f - d), 2.0f);
            picture.At(x, y) = Pack(alpha, 1.0f, 1.0f, 1.0f);
        }
    return picture;
}

// Eight frames of a four-pointed star that turns by an eighth of a quarter turn and fades.
Picture Spark()
{
    constexpr uint32_t Frames = 8;
    Picture picture(16 * Frames, 16);
    for (uint32_t frame = 0; frame < Frames; ++frame)
    {
        const float turn = Pi / 2.0f * float(frame) / float(Frames);
        const float fade = 1.0f - 0.5f * float(frame) / float(Frames);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
            {
                const float dx = float(x) + 0.5f - 8.0f;
                const float dy = float(y) + 0.5f - 8.0f;
                const float u = dx * std::cos(turn) + dy * std::sin(turn);
                const float v = -dx * std::sin(turn) + dy * std::cos(turn);
                const float ray = std::max(1.0f - Smooth(0.5f, 2.0f, std::fabs(u)) - std::fabs(v) / 8.0f,
                                           1.0f - Smooth(0.5f, 2.0f, std::fabs(v)) - std::fabs(u) / 8.0f);
                const float core = 1.0f - Smooth(1.0f, 3.5f, std::hypot(dx, dy));
                const float alpha = std::clamp(std::max(ray, core), 0.0f, 1.0f) * fade;
                picture.At(frame * 16 + x, y) = Pack(alpha, 1.0f, 0.85f + 0.15f * core, 0.4f + 0.6f * core);
            }
    }
    return picture;
}

}  // namespace

int main(int _argc, char** _argv)
{
    if (_argc != 2)
    {
        std::fprintf(stderr, "usage: oxel_sample_art <folder>\n");
        return 2;
    }
    const std::wstring folder = platform::FromOsPath(_argv[1]) + L"\\images";
    if (!platform::CreateOsFolders(std::string(_argv[1]) + "/images"))
    {
        std::fprintf(stderr, "cannot make %s/images\n", _argv[1]);
        return 1;
    }
    bool ok = true;
    ok = Save(Background(), folder + L"\\bg.png") && ok;
    ok = Save(Button(), folder + L"\\button.png") && ok;
    ok = Save(Cap(0.90f, 0.20f, 0.20f), folder + L"\\cap_red.png") && ok;
    ok = Save(Cap(0.25f, 0.80f, 0.30f), folder + L"\\cap_green.png") && ok;
    ok = Save(Cap(0.25f, 0.45f, 0.95f), folder + L"\\cap_blue.png") && ok;
    ok = Save(Cap(0.95f, 0.85f, 0.20f), folder + L"\\cap_yellow.png") && ok;
    ok = Save(Spinner(), folder + L"\\spinner.png") && ok;
    ok = Save(Panel(), folder + L"\\panel.png") && ok;
    ok = Save(Glow(), folder + L"\\glow.png") && ok;
    ok = Save(Spark(), folder + L"\\spark.png") && ok;
    return ok ? 0 : 1;
}
