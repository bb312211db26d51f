// The generator of the sample game's own art: procedural PNG images.
//
//   oxel_sample_art <folder>
//
// Writes into <folder>\images: "bg.png" (1024 by 768), "button.png" (four 160 by 48 states side by
// side), the field's caps in eight colours (83 by 83): "caps_<colour>_capNN.png", the same with a
// gem "caps_<colour>_capNN_gem.png" and the highlight sheets
// "caps_caps_specular_cursor_<colour>_cap_specular_<colour>.png" (eight 83 by 83 frames side by
// side, frame k lit from the upper left turned on by k × 45° counter-clockwise), "spinner.png" (eight 64 by 64 frames side by side), "panel.png" and "dialog.png" (96 by 96, 3 by 3 tiles),
// "text_plate.png" (128 by 48, the dark plate under the texts over the field), the
// pictures of the simple widgets (check box, scroll bar, slider, frames, progress and the loading
// bar's track, toolbar; sheets of four button states side by side) and eight cursor pictures: "gui_cursors_<kind>.png" centred
// on the mouse (64 by 64 for the pointer and the hand, 32 by 32 for the others),
// "gui_cursors_acc_<kind>_acc.png" (32 by 32) with the hot spot at the top left; and into
// <folder>\sounds the widgets' short sounds "click.wav", "over.wav", "tick.wav", "slide.wav" and
// "denied.wav". For the panels' tooltips "tool_tip.png" (24 by 24, 3 by 3 tiles). For the editors
// panel: "field.png" (48 by 48, 3 by 3 tiles), "combo_field.png" (the same, 24 by 24),
// "caret.png" (2 by 22),
// "drop_button.png" (four 24 by 24 states), "bar_track.png" (24 by 24, 3 by 3 tiles),
// "bar_thumb_v.png" and "bar_thumb_h.png" (four 16 by 32 or 32 by 16 states) and the arrows
// "bar_up.png", "bar_down.png", "bar_left.png" and "bar_right.png" (four 16 by 16 states each).
// For the particles: "glow.png" (32 by 32, a soft white disc) and "spark.png" (eight 16 by 16
// frames side by side of a star that turns and fades). For the containers panel: the tab, table
// and tree pictures listed at SaveContainerArt. For the animation tools: the time line's
// "tl_*.png" and the editing frame's "tr_*.png" (see SaveToolArt). For the hidden-object sample:
// the attic's pictures (see SaveAtticArt). For the shell: the backgrounds "bg_dusk.png" and
// "bg_dawn.png" (1024 by 768), "ray.png", the window buttons "btn_minimize.png" and "btn_close.png"
// (four 28 by 28 states), and the branding's "splash.png" (480 by 240), "logo_studio.png" (200 by
// 60, with the studio's "name" that the staged "branch/branch.xml" gives its logo) and
// "logo_link.png" (four 160 by 40 states, with the "text" of the link's logo there).
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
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
    // Deep enough that the white captions stand at least 4.5:1 where they lie, in every state.
    const float tints[4][3] = {{0.10f, 0.30f, 0.80f}, {0.14f, 0.36f, 0.84f}, {0.07f, 0.22f, 0.62f}, {0.30f, 0.30f, 0.34f}};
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

// A round cap seen from above: a shaded disc with a highlight and a darker ring; with a gem, a
// bright cut stone in the middle.
Picture Cap(float _red, float _green, float _blue, bool _gem = false, uint32_t _size = 83)
{
    Picture picture(_size, _size);
    const float half = float(_size) / 2.0f;
    const float radius = half - 2.0f;
    for (uint32_t y = 0; y < _size; ++y)
        for (uint32_t x = 0; x < _size; ++x)
        {
            const float dx = (float(x) + 0.5f - half) / radius;
            const float dy = (float(y) + 0.5f - half) / radius;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float alpha = 1.0f - Smooth(0.97f, 1.03f, r);
            const float ring = Smooth(0.72f, 0.8f, r) * (1.0f - Smooth(0.84f, 0.9f, r));
            const float hx = dx + 0.35f;
            const float hy = dy + 0.35f;
            const float highlight = std::max(0.0f, 1.0f - std::sqrt(hx * hx + hy * hy) / 0.45f);
            const float shade = 0.85f - 0.35f * r - 0.25f * ring;
            float red = _red * shade + highlight * 0.6f;
            float green = _green * shade + highlight * 0.6f;
            float blue = _blue * shade + highlight * 0.6f;
            const float stone = std::abs(dx) + std::abs(dy);
            if (_gem && stone < 0.42f)
            {
                // Four facets, lit from the top left.
                const float facet = (dx < 0 ? 0.25f : 0.0f) + (dy < 0 ? 0.35f : 0.0f);
                const float edge = Smooth(0.36f, 0.42f, stone);
                red = red * edge + (0.55f + facet) * (1.0f - edge);
                green = green * edge + (0.85f + facet) * (1.0f - edge);
                blue = blue * edge + (1.0f) * (1.0f - edge);
            }
            picture.At(x, y) = Pack(alpha, red, green, blue);
        }
    return picture;
}

// Eight frames side by side of the highlight on a cap: frame k a soft crescent of light on the
// rim facing the angle 135° + k × 45° (counter-clockwise on the screen from the right), tinted
// with the cap's colour. The pointer's light takes frame 0 for light from the upper left.
Picture Specular(float _red, float _green, float _blue, uint32_t _size = 83)
{
    constexpr uint32_t Frames = 8;
    Picture picture(_size * Frames, _size);
    const float half = float(_size) / 2.0f;
    const float radius = half - 2.0f;
    for (uint32_t frame = 0; frame < Frames; ++frame)
    {
        const float angle = 0.75f * Pi + float(frame) * 2.0f * Pi / float(Frames);
        const float lx = std::cos(angle) * 0.62f;
        const float ly = -std::sin(angle) * 0.62f;     // the picture's y grows downwards
        for (uint32_t y = 0; y < _size; ++y)
            for (uint32_t x = 0; x < _size; ++x)
            {
                const float dx = (float(x) + 0.5f - half) / radius;
                const float dy = (float(y) + 0.5f - half) / radius;
                const float inside = 1.0f - Smooth(0.9f, 0.98f, std::sqrt(dx * dx + dy * dy));
                const float d = std::sqrt((dx - lx) * (dx - lx) + (dy - ly) * (dy - ly));
                const float light = std::max(0.0f, 1.0f - d / 0.5f) * inside;
                picture.At(frame * _size + x, y) =
                    Pack(light * light, 0.7f + 0.3f * _red, 0.7f + 0.3f * _green, 0.7f + 0.3f * _blue);
            }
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

// A panel for box drawing: a light frame of 32-pixel tiles around a dark middle, which shows a
// little of what lies behind it and keeps the panels' light texts well over 4.5:1 whatever that is.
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
            const float alpha = outer * (0.85f + 0.05f * inner);
            const float light = 0.9f - 0.68f * inner;
            picture.At(x, y) = Pack(alpha, 0.85f * light, 0.78f * light, 0.62f * light);
        }
    return picture;
}

// A dialog's back: a darker frame around a light parchment middle that hides whatever lies under
// the dialog, light enough for dark text, coloured or not, to stand well over 4.5:1 on it.
Picture DialogPanel()
{
    Picture picture(96, 96);
    for (uint32_t y = 0; y < 96; ++y)
        for (uint32_t x = 0; x < 96; ++x)
        {
            const float fx = float(x) + 0.5f;
            const float fy = float(y) + 0.5f;
            const float outer = RoundedRect(fx, fy, 96.0f, 96.0f, 20.0f);
            const float inner = RoundedRect(fx - 6.0f, fy - 6.0f, 84.0f, 84.0f, 15.0f);
            const float light = 0.62f + 0.38f * inner;
            picture.At(x, y) = Pack(outer, 0.85f * light, 0.78f * light, 0.62f * light);
        }
    return picture;
}

// The plate under a text that flies over the field: a dark box with soft rounded ends, nearly
// opaque in its middle, so that a light text reads over caps and chains of every colour.
Picture TextPlate()
{
    Picture picture(128, 48);
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 128; ++x)
        {
            const float fx = float(x) + 0.5f;
            const float fy = float(y) + 0.5f;
            const float outer = RoundedRect(fx, fy, 128.0f, 48.0f, 18.0f);
            const float inner = RoundedRect(fx - 4.0f, fy - 4.0f, 120.0f, 40.0f, 15.0f);
            picture.At(x, y) = Pack(outer * (0.55f + 0.37f * inner), 0.07f, 0.05f, 0.09f);
        }
    return picture;
}

// The tooltip's back: a box small enough for a line of text, so its corners keep their shape.
Picture ToolTip()
{
    Picture picture(24, 24);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 24; ++x)
        {
            const float fx = float(x) + 0.5f;
            const float fy = float(y) + 0.5f;
            const float outer = RoundedRect(fx, fy, 24.0f, 24.0f, 6.0f);
            const float inner = RoundedRect(fx - 2.0f, fy - 2.0f, 20.0f, 20.0f, 4.0f);
            const float light = 0.72f + 0.22f * inner;
            picture.At(x, y) = Pack(outer * 0.95f, light, 0.96f * light, 0.86f * light);
        }
    return picture;
}

// A picture made by a function of the pixel's centre, each pixel sampled 4 by 4 times and the
// samples' colours averaged with their coverage.
template <typename F>
Picture Sampled(uint32_t _width, uint32_t _height, F _colour)
{
    Picture picture(_width, _height);
    for (uint32_t y = 0; y < _height; ++y)
        for (uint32_t x = 0; x < _width; ++x)
        {
            float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const uint32_t c = _colour(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f);
                    const float alpha = float(c >> 24) / 255.0f;
                    a += alpha;
                    r += alpha * float((c >> 16) & 255) / 255.0f;
                    g += alpha * float((c >> 8) & 255) / 255.0f;
                    b += alpha * float(c & 255) / 255.0f;
                }
            picture.At(x, y) = a > 0.0f ? Pack(a / 16.0f, r / a, g / a, b / a) : 0;
        }
    return picture;
}

bool InRect(float _x, float _y, float _left, float _top, float _right, float _bottom)
{
    return _x >= _left && _x < _right && _y >= _top && _y < _bottom;
}

// Even-odd rule over a closed outline of (x, y) pairs.
bool InPolygon(float _x, float _y, const std::vector<float>& _points)
{
    bool inside = false;
    const size_t count = _points.size() / 2;
    for (size_t i = 0, j = count - 1; i < count; j = i++)
    {
        const float xi = _points[2 * i], yi = _points[2 * i + 1], xj = _points[2 * j], yj = _points[2 * j + 1];
        if ((yi > _y) != (yj > _y) && _x < (xj - xi) * (_y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// Four states side by side of a rounded tile with a glyph: normal, over, pressed, disabled.
template <typename G>
Picture StateSheet(uint32_t _width, uint32_t _height, G _glyph)
{
    // Deep enough that the white captions stand at least 4.5:1 where they lie, in every state.
    const float tints[4][3] = {{0.10f, 0.30f, 0.80f}, {0.14f, 0.36f, 0.84f}, {0.07f, 0.22f, 0.62f}, {0.30f, 0.30f, 0.34f}};
    return Sampled(_width * 4, _height, [&](float _x, float _y) -> uint32_t {
        const uint32_t state = std::min(uint32_t(_x) / _width, 3u);
        const float x = _x - float(state * _width);
        if (RoundedRect(x, _y, float(_width), float(_height), 4.0f) < 0.5f)
            return 0;
        if (_glyph(x, _y))
            return Pack(1.0f, 0.97f, 0.97f, 0.97f);
        const float light = 1.1f - 0.4f * _y / float(_height);
        const float* tint = tints[state];
        return Pack(1.0f, tint[0] * light, tint[1] * light, tint[2] * light);
    });
}

// A frame for box drawing: a rim of the given width around a middle of the given alpha.
Picture Frame(uint32_t _width, uint32_t _height, float _rim, float _middle_alpha, float _red, float _green, float _blue)
{
    return Sampled(_width, _height, [=](float _x, float _y) -> uint32_t {
        const float w = float(_width), h = float(_height);
        if (RoundedRect(_x, _y, w, h, std::min(w, h) / 4.0f) < 0.5f)
            return 0;
        const bool rim = !InRect(_x, _y, _rim, _rim, w - _rim, h - _rim);
        if (rim)
            return Pack(1.0f, _red, _green, _blue);
        return Pack(_middle_alpha, _red * 0.45f, _green * 0.45f, _blue * 0.45f);
    });
}

Picture CheckBox(bool _gray)
{
    const float tone = _gray ? 0.6f : 0.95f;
    return Sampled(24, 24, [=](float _x, float _y) -> uint32_t {
        if (RoundedRect(_x, _y, 24.0f, 24.0f, 5.0f) < 0.5f)
            return 0;
        if (!InRect(_x, _y, 2.5f, 2.5f, 21.5f, 21.5f))
            return Pack(1.0f, 0.25f, 0.22f, 0.18f);
        return Pack(1.0f, tone, tone * 0.97f, tone * 0.9f);
    });
}

Picture CheckMark(bool _gray)
{
    const std::vector<float> tick = {1, 8, 5, 12, 14, 1, 15, 4, 5, 15, 0, 10};
    return Sampled(16, 16, [&](float _x, float _y) -> uint32_t {
        if (_gray)
            return InRect(_x, _y, 2.0f, 6.5f, 14.0f, 9.5f) ? Pack(1.0f, 0.45f, 0.45f, 0.45f) : 0;
        return InPolygon(_x, _y, tick) ? Pack(1.0f, 0.15f, 0.62f, 0.25f) : 0;
    });
}

// The cursor shapes with their hot spot at (0, 0); each is black with a white rim.
std::vector<float> CursorOutline(int _kind)
{
    switch (_kind)
    {
    case 0: return {0, 0, 0, 21, 5, 16, 9, 24, 12, 23, 8, 15, 15, 15};                        // pointer
    case 1: return {5, 0, 9, 0, 9, 8, 17, 9, 18, 22, 14, 26, 6, 26, 1, 17, 4, 14, 5, 15};    // hand
    case 2: return {0, 0, 9, 0, 9, 2, 6, 2, 6, 20, 9, 20, 9, 22, 0, 22, 0, 20, 3, 20, 3, 2, 0, 2};  // text
    default: return {0, 0, 16, 0, 16, 2, 9, 11, 16, 20, 16, 22, 0, 22, 0, 20, 7, 11, 0, 2};  // hourglass
    }
}

Picture CursorPicture(int _kind, bool _centred)
{
    const std::vector<float> outline = CursorOutline(_kind);
    // The text cursor and the hourglass are held by their middles.
    const float shift_x = _kind >= 2 ? (_kind == 2 ? 4.5f : 8.0f) : 0.0f;
    const float shift_y = _kind >= 2 ? 11.0f : 0.0f;
    // A picture centred on the mouse reaches as far on every side of the hot spot as the shape
    // reaches on its longest side: the pointer and the hand need twice the room.
    const int size = _centred && _kind < 2 ? 64 : 32;
    const float origin_x = _centred ? float(size / 2) - shift_x : 1.0f;
    const float origin_y = _centred ? float(size / 2) - shift_y : 1.0f;
    return Sampled(size, size, [&](float _x, float _y) -> uint32_t {
        const float x = _x - origin_x, y = _y - origin_y;
        if (InPolygon(x, y, outline))
            return Pack(1.0f, 0.05f, 0.05f, 0.08f);
        for (const float dx : {-1.2f, 0.0f, 1.2f})
            for (const float dy : {-1.2f, 0.0f, 1.2f})
                if (InPolygon(x + dx, y + dy, outline))
                    return Pack(1.0f, 1.0f, 1.0f, 1.0f);
        return 0;
    });
}

// A short mono 16-bit tone falling from one pitch to another with a quick fade, as a WAV file.
bool SaveTone(const std::wstring& _path, float _from_hz, float _to_hz, float _seconds)
{
    constexpr uint32_t Rate = 22050;
    const auto count = uint32_t(_seconds * float(Rate));
    std::string bytes;
    const auto put32 = [&bytes](uint32_t _value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((_value >> (8 * i)) & 255));
    };
    const auto put16 = [&bytes](uint32_t _value) {
        bytes.push_back(char(_value & 255));
        bytes.push_back(char((_value >> 8) & 255));
    };
    bytes += "RIFF";
    put32(36 + count * 2);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);                               // PCM
    put16(1);                               // mono
    put32(Rate);
    put32(Rate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(count * 2);
    float phase = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float t = float(i) / float(count);
        phase += 2.0f * Pi * (_from_hz + (_to_hz - _from_hz) * t) / float(Rate);
        const float envelope = std::min(1.0f, t * 40.0f) * (1.0f - t) * (1.0f - t);
        put16(uint32_t(uint16_t(int16_t(std::sin(phase) * envelope * 12000.0f))));
    }
    FILE* file = _wfopen(_path.c_str(), L"wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", platform::ToUtf8(_path).c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A text field's box: a light inside in a darker rounded rim.
// A light field with a darker rim, as a box of 3 by 3 tiles of _size / 3.
Picture Field(uint32_t _size)
{
    Picture picture(_size, _size);
    const float size = float(_size);
    const float radius = size / 8.0f;
    for (uint32_t y = 0; y < _size; ++y)
        for (uint32_t x = 0; x < _size; ++x)
        {
            const float fx = float(x) + 0.5f;
            const float fy = float(y) + 0.5f;
            const float outer = RoundedRect(fx, fy, size, size, radius);
            const float inner = RoundedRect(fx - 2.0f, fy - 2.0f, size - 4.0f, size - 4.0f, radius * 2.0f / 3.0f);
            const float light = 0.35f + 0.6f * inner;
            picture.At(x, y) = Pack(outer, light, light * 0.97f, light * 0.9f);
        }
    return picture;
}

Picture Caret()
{
    Picture picture(2, 22);
    for (uint32_t y = 0; y < 22; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            picture.At(x, y) = Pack(1.0f, 0.15f, 0.1f, 0.05f);
    return picture;
}

// How far a point lies inside a triangle pointing in a direction (0 up, 1 down, 2 left, 3 right),
// centred in a square of the size: 1 inside, 0 outside, smooth at the edges.
float Arrow(float _x, float _y, float _size, int _direction)
{
    float along = _y / _size;                   // 0 at the tip's side
    float across = _x / _size - 0.5f;
    if (_direction == 1)
        along = 1.0f - along;
    else if (_direction == 2 || _direction == 3)
    {
        along = _direction == 2 ? _x / _size : 1.0f - _x / _size;
        across = _y / _size - 0.5f;
    }
    const float depth = (along - 0.3f) / 0.4f;  // 0 at the tip, 1 at the base
    if (depth < 0.0f || depth > 1.0f)
        return 0.0f;
    return Smooth(-0.05f, 0.05f, depth * 0.3f - std::abs(across));
}

// Four states side by side of a rounded tile, each state a shade of the tint, with an arrow in
// a direction (or none for -1). Each state is _width by _height.
Picture StateTiles(uint32_t _width, uint32_t _height, float _red, float _green, float _blue, int _direction)
{
    const float shades[4] = {1.0f, 1.2f, 0.8f, 0.6f};
    Picture picture(_width * 4, _height);
    for (uint32_t state = 0; state < 4; ++state)
        for (uint32_t y = 0; y < _height; ++y)
            for (uint32_t x = 0; x < _width; ++x)
            {
                const float fx = float(x) + 0.5f;
                const float fy = float(y) + 0.5f;
                const float alpha = RoundedRect(fx, fy, float(_width), float(_height), 4.0f);
                const float arrow = _direction < 0 ? 0.0f : Arrow(fx, fy, float(std::min(_width, _height)), _direction);
                const float shade = shades[state] * (1.1f - 0.3f * fy / float(_height));
                picture.At(state * _width + x, y) = Pack(alpha, _red * shade * (1.0f - arrow) + arrow * 0.95f,
                                                         _green * shade * (1.0f - arrow) + arrow * 0.95f,
                                                         _blue * shade * (1.0f - arrow) + arrow * 0.9f);
            }
    return picture;
}

Picture BarTrack()
{
    Picture picture(24, 24);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 24; ++x)
            picture.At(x, y) = Pack(0.8f * RoundedRect(float(x) + 0.5f, float(y) + 0.5f, 24.0f, 24.0f, 6.0f), 0.3f,
                                    0.27f, 0.22f);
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

// A chained cap's chain, 90 by 90: two chains of iron links crossing over the cap from corner to
// corner, each link outlined in black so that the chain stands out on every colour.
Picture Chain()
{
    constexpr float Size = 90.0f;
    constexpr float Pitch = 15.0f;              // from one link to the next along the chain
    return Sampled(90, 90, [](float _x, float _y) -> uint32_t {
        // 0 for nothing, 1 for the outline, 2 for iron; the shading of the iron.
        int kind = 0;
        float shade = 1.0f;
        for (int diagonal = 0; diagonal < 2; ++diagonal)
        {
            const float dx = _x - Size / 2.0f;
            const float dy = _y - Size / 2.0f;
            // Along the chain and across it.
            const float u = (diagonal == 0 ? dx + dy : dx - dy) / std::sqrt(2.0f);
            const float v = (diagonal == 0 ? dy - dx : dx + dy) / std::sqrt(2.0f);
            const float link = std::round(u / Pitch);
            const float along = u - link * Pitch;
            if (std::fabs(link) > 3.0f)
                continue;
            // Links alternate: a flat ring, then one seen edge-on.
            float outside = 0.0f;
            if (int(link) % 2 == 0)
            {
                const float ring = std::hypot(along / 10.0f, v / 6.5f);
                outside = std::fabs(ring - 1.0f) * 6.5f - 1.8f;
                shade = 0.75f + 0.25f * (-v / 6.5f);
            }
            else
            {
                outside = std::max(std::fabs(along) - 10.0f, std::fabs(v) - 2.0f);
                shade = 0.9f;
            }
            if (outside < 0.0f)
                kind = 2;
            else if (outside < 1.6f && kind == 0)
                kind = 1;
        }
        if (kind == 2)
            return Pack(1.0f, 0.78f * shade, 0.80f * shade, 0.84f * shade);
        return kind == 1 ? Pack(1.0f, 0.08f, 0.08f, 0.10f) : 0;
    });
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

// Four frames of a jagged white-blue bolt across a 100 by 24 cell, each frame a different
// jag: the solidarity lightning's strip, drawn additively piece after piece.
Picture LightningStrip()
{
    constexpr uint32_t Frames = 4;
    constexpr uint32_t Width = 100;
    constexpr uint32_t Height = 24;
    Picture picture(Width * Frames, Height);
    for (uint32_t frame = 0; frame < Frames; ++frame)
        for (uint32_t x = 0; x < Width; ++x)
        {
            // Both ends sit on the middle line so that pieces join.
            const float u = (float(x) + 0.5f) / float(Width);
            const float centre = float(Height) / 2.0f +
                                 5.0f * std::sin(Pi * u) * std::sin(2.0f * Pi * u * float(3 + frame) + float(frame));
            for (uint32_t y = 0; y < Height; ++y)
            {
                const float d = std::fabs(float(y) + 0.5f - centre);
                const float core = 1.0f - Smooth(0.5f, 1.5f, d);
                const float halo = 1.0f - Smooth(1.0f, 6.0f, d);
                const float alpha = std::clamp(std::max(core, 0.6f * halo), 0.0f, 1.0f);
                picture.At(frame * Width + x, y) = Pack(alpha, 0.6f + 0.4f * core, 0.75f + 0.25f * core, 1.0f);
            }
        }
    return picture;
}

// The containers panel's pictures: the tab button (four 96 by 28 states), the tab back (64 by 64
// box), the table's line strip (fifteen 10 by 8 cells: corners, joints, edges and lines, each a
// 2-pixel line, along the outer side of the parts of the outer frame and through the middle of
// the others), the cell and selection backs (16 by 16), the
// tree's signs (two 12 by 12 frames: open, closed) and its icons (16 by 16).
bool SaveContainerArt(const std::wstring& _folder)
{
    // Deep enough for the tabs' light captions.
    bool ok = Save(StateTiles(96, 28, 0.42f, 0.28f, 0.13f, -1), _folder + L"\\tab_button.png");
    ok = Save(Frame(64, 64, 4.0f, 0.9f, 0.62f, 0.42f, 0.20f), _folder + L"\\tab_back.png") && ok;
    // Arms of each part: left, right, up, down.
    static const bool arms[15][4] = {
        {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1},
        {1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 1}, {1, 1, 0, 0},
        {0, 0, 1, 1}};
    // Where each part's lines run, as the first of their two pixels: the parts of the outer frame
    // (corners, the joints on it and its edges) keep their line at the table's edge, which they
    // are drawn against, so the frame is one line with nothing of the cells outside it; the
    // inner parts are drawn centred on the line between two cells.
    static const uint32_t across_at[15] = {0, 0, 6, 6, 3, 0, 3, 6, 3, 0, 6, 3, 3, 3, 3};
    static const uint32_t along_at[15] = {0, 6, 0, 6, 0, 3, 6, 3, 3, 3, 3, 0, 6, 3, 3};
    Picture lines(150, 8);
    for (uint32_t part = 0; part < 15; ++part)
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 1; x < 9; ++x)
            {
                const uint32_t px = x - 1;          // within the 8 pixels a part keeps
                const uint32_t ay = across_at[part];
                const uint32_t ax = along_at[part];
                const bool across =
                    y >= ay && y < ay + 2 && ((px < ax + 2 && arms[part][0]) || (px >= ax && arms[part][1]));
                const bool along =
                    px >= ax && px < ax + 2 && ((y < ay + 2 && arms[part][2]) || (y >= ay && arms[part][3]));
                if (across || along)
                    lines.At(part * 10 + x, y) = Pack(1.0f, 0.35f, 0.20f, 0.08f);
            }
    ok = Save(lines, _folder + L"\\table_lines.png") && ok;
    ok = Save(Sampled(16, 16, [](float, float) { return Pack(1.0f, 0.96f, 0.92f, 0.82f); }),
              _folder + L"\\cell_back.png") && ok;
    ok = Save(Sampled(16, 16, [](float, float) { return Pack(1.0f, 0.95f, 0.75f, 0.40f); }),
              _folder + L"\\cell_selected.png") && ok;
    ok = Save(Sampled(24, 12, [](float _x, float _y) -> uint32_t {
                  const float x = _x >= 12.0f ? _x - 12.0f : _x;
                  if (!InRect(x, _y, 1, 1, 11, 11))
                      return 0;
                  const bool bar = InRect(x, _y, 3, 5, 9, 7) || (_x >= 12.0f && InRect(x, _y, 5, 3, 7, 9));
                  return bar ? Pack(1.0f, 0.97f, 0.95f, 0.9f) : Pack(1.0f, 0.55f, 0.35f, 0.15f);
              }), _folder + L"\\tree_signs.png") && ok;
    ok = Save(Sampled(16, 16, [](float _x, float _y) -> uint32_t {
                  return InRect(_x, _y, 1, 4, 15, 14) || InRect(_x, _y, 1, 2, 7, 5) ? Pack(1.0f, 0.90f, 0.70f, 0.25f)
                                                                                    : 0;
              }), _folder + L"\\icon_folder.png") && ok;
    ok = Save(Sampled(16, 16, [](float _x, float _y) -> uint32_t {
                  return InRect(_x, _y, 3, 1, 13, 15) ? Pack(1.0f, 0.92f, 0.92f, 0.95f) : 0;
              }), _folder + L"\\icon_file.png") && ok;
    ok = Save(Sampled(16, 16, [](float _x, float _y) -> uint32_t {
                  if (InRect(_x, _y, 2, 7, 14, 15))
                      return Pack(1.0f, 0.55f, 0.55f, 0.60f);
                  const float d = std::hypot(_x - 8.0f, _y - 7.0f);
                  return d > 3.0f && d < 5.0f && _y < 8.0f ? Pack(1.0f, 0.40f, 0.40f, 0.45f) : 0;
              }), _folder + L"\\icon_lock.png") && ok;
    return ok;
}

// The hidden-object sample's attic (see SaveAtticArt).
Picture AtticBackground()
{
    Picture picture(1024, 768);
    for (uint32_t y = 0; y < picture.Height; ++y)
        for (uint32_t x = 0; x < picture.Width; ++x)
        {
            const float fx = float(x), fy = float(y);
            // Floor boards below the wall, planks of the wall above, a roof beam across the top.
            const bool floor = fy >= 560.0f;
            const float plank = floor ? std::fmod(fx + 37.0f * std::floor((fy - 560.0f) / 52.0f), 170.0f)
                                      : std::fmod(fx, 128.0f);
            const float seam = plank < 3.0f || (floor && std::fmod(fy - 560.0f, 52.0f) < 2.0f) ? 0.55f : 1.0f;
            const float grain = 0.92f + 0.08f * std::sin(fy * (floor ? 0.9f : 0.07f) + fx * (floor ? 0.03f : 0.21f));
            const float beam = fy < 70.0f ? 0.7f : 1.0f;
            const float light = 1.0f - 0.45f * Smooth(150.0f, 620.0f, std::hypot(fx - 760.0f, fy - 220.0f));
            const float shade = seam * grain * beam * light;
            const float base = floor ? 0.42f : 0.36f;
            picture.At(x, y) = Pack(1.0f, base * 1.25f * shade, base * 0.82f * shade, base * 0.50f * shade);
        }
    // The stairs' opening in the floor where the scene's exit lies: a dark frame round steps that
    // go down into the shadow, each tread lit at its front edge.
    const std::vector<float> opening = {40, 600, 180, 600, 200, 760, 20, 760};
    const std::vector<float> well = {52, 612, 170, 612, 186, 750, 34, 750};
    for (uint32_t y = 600; y < 760; ++y)
        for (uint32_t x = 20; x < 200; ++x)
        {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (!InPolygon(fx, fy, opening))
                continue;
            if (!InPolygon(fx, fy, well))
            {
                picture.At(x, y) = Pack(1.0f, 0.16f, 0.09f, 0.04f);
                continue;
            }
            const float step = std::floor((fy - 612.0f) / 23.0f);
            const float within = std::fmod(fy - 612.0f, 23.0f);
            const float depth = 1.0f - 0.12f * step;
            const float edge = within < 3.0f ? 1.35f : within > 19.0f ? 0.45f : 1.0f;
            const float shade = std::max(depth, 0.1f) * edge;
            picture.At(x, y) = Pack(1.0f, 0.40f * shade, 0.27f * shade, 0.15f * shade);
        }
    // A small round window, lit.
    for (uint32_t y = 160; y < 280; ++y)
        for (uint32_t x = 700; x < 820; ++x)
        {
            const float d = std::hypot(float(x) + 0.5f - 760.0f, float(y) + 0.5f - 220.0f);
            if (d < 52.0f)
                picture.At(x, y) = Pack(1.0f, 0.80f, 0.88f, 0.95f);
            else if (d < 58.0f)
                picture.At(x, y) = Pack(1.0f, 0.22f, 0.13f, 0.07f);
        }
    return picture;
}

// A ring of the radii about the middle of a square picture: gold for the key, white on opaque
// black for its mask.
Picture Ring(uint32_t _size, float _outer, float _inner, bool _mask)
{
    const float middle = float(_size) / 2.0f;
    if (_mask)
    {
        Picture picture(_size, _size);
        for (uint32_t y = 0; y < _size; ++y)
            for (uint32_t x = 0; x < _size; ++x)
            {
                const float d = std::hypot(float(x) + 0.5f - middle, float(y) + 0.5f - middle);
                picture.At(x, y) = d >= _inner && d <= _outer ? 0xFFFFFFFFu : 0xFF000000u;
            }
        return picture;
    }
    return Sampled(_size, _size, [=](float _x, float _y) -> uint32_t {
        const float dx = _x - middle, dy = _y - middle;
        const float d = std::hypot(dx, dy);
        if (d < _inner || d > _outer)
            return 0;
        const float lit = 0.75f + 0.25f * std::sin((d - _inner) / (_outer - _inner) * Pi) - 0.15f * (dy / _outer);
        return Pack(1.0f, 0.95f * lit, 0.74f * lit, 0.25f * lit);
    });
}

Picture Coin()
{
    return Sampled(64, 64, [](float _x, float _y) -> uint32_t {
        const float d = std::hypot(_x - 32.0f, _y - 32.0f);
        if (d > 28.0f)
            return 0;
        const float rim = d > 23.0f ? 0.8f : 1.0f;
        const bool mark = InRect(_x, _y, 29, 18, 35, 46);
        return Pack(1.0f, (mark ? 0.75f : 0.88f) * rim, (mark ? 0.72f : 0.86f) * rim, (mark ? 0.70f : 0.80f) * rim);
    });
}

// A wooden chest, 160 by 120: closed, or open with its lid raised and gold inside.
Picture Chest(bool _open)
{
    return Sampled(160, 120, [=](float _x, float _y) -> uint32_t {
        const bool body = InRect(_x, _y, 10, 50, 150, 118);
        const bool lid = _open ? InRect(_x, _y, 14, 2, 146, 30) : InRect(_x, _y, 10, 22, 150, 52);
        const bool band = (body || lid) && (std::fabs(_x - 40.0f) < 4.0f || std::fabs(_x - 120.0f) < 4.0f);
        if (_open && InRect(_x, _y, 16, 34, 144, 54))
            return Pack(1.0f, 0.95f, 0.78f, 0.22f);
        if (band)
            return Pack(1.0f, 0.30f, 0.30f, 0.32f);
        if (lid)
            return Pack(1.0f, 0.45f, 0.26f, 0.10f);
        if (body)
            return Pack(1.0f, 0.55f, 0.33f, 0.14f);
        return 0;
    });
}

// The bird of the attic's clip: two 64 by 48 frames side by side, wings up and wings down.
Picture Bird()
{
    return Sampled(128, 48, [](float _x, float _y) -> uint32_t {
        const bool down = _x >= 64.0f;
        const float x = down ? _x - 64.0f : _x;
        const float body = ((x - 32.0f) * (x - 32.0f)) / 400.0f + ((_y - 28.0f) * (_y - 28.0f)) / 100.0f;
        const bool head = std::hypot(x - 50.0f, _y - 22.0f) < 7.0f;
        const bool wing = down ? InPolygon(x, _y, {22, 28, 40, 28, 30, 46}) : InPolygon(x, _y, {22, 28, 40, 28, 26, 4});
        const bool beak = InPolygon(x, _y, {55, 19, 63, 22, 55, 25});
        if (beak)
            return Pack(1.0f, 0.95f, 0.65f, 0.15f);
        if (head || body < 1.0f)
            return Pack(1.0f, 0.35f, 0.38f, 0.45f);
        if (wing)
            return Pack(1.0f, 0.25f, 0.27f, 0.33f);
        return 0;
    });
}

// The attic of the hidden-object sample: "attic_bg.png" (1024 by 768), "attic_key.png" and its
// mask "attic_key_mask.png" (96 by 96 rings of radii 44 and 20), "attic_coin.png" (64 by 64),
// "attic_chest_closed.png" and "attic_chest_open.png" (160 by 120) and "attic_bird.png" (two 64
// by 48 frames).
bool SaveAtticArt(const std::wstring& _folder)
{
    bool ok = Save(AtticBackground(), _folder + L"\\attic_bg.png");
    ok = Save(Ring(96, 44.0f, 20.0f, false), _folder + L"\\attic_key.png") && ok;
    ok = Save(Ring(96, 44.0f, 20.0f, true), _folder + L"\\attic_key_mask.png") && ok;
    ok = Save(Coin(), _folder + L"\\attic_coin.png") && ok;
    ok = Save(Chest(false), _folder + L"\\attic_chest_closed.png") && ok;
    ok = Save(Chest(true), _folder + L"\\attic_chest_open.png") && ok;
    ok = Save(Bird(), _folder + L"\\attic_bird.png") && ok;
    return ok;
}

// The animation tools' pictures: the time line's key point (four 12 by 20 states, a diamond),
// spans (four 16 by 12 states, plain and assigned), bar, scale strip, thumb, background and
// close button, and the editing frame's handles and cursors.
bool SaveToolArt(const std::wstring& _folder)
{
    const auto diamond = [](float _x, float _y) { return std::abs(_x - 6.0f) / 6.0f + std::abs(_y - 10.0f) / 10.0f < 1.0f; };
    const float key_tints[4][3] = {{0.95f, 0.80f, 0.25f}, {1.0f, 0.9f, 0.4f}, {0.95f, 0.35f, 0.15f}, {0.5f, 0.5f, 0.5f}};
    bool ok = Save(Sampled(48, 20, [&](float _x, float _y) -> uint32_t {
                       const uint32_t state = std::min(uint32_t(_x) / 12u, 3u);
                       const float* tint = key_tints[state];
                       return diamond(_x - float(state * 12), _y) ? Pack(1.0f, tint[0], tint[1], tint[2]) : 0;
                   }), _folder + L"\\tl_keypoint.png");
    ok = Save(StateTiles(16, 12, 0.30f, 0.55f, 0.85f, -1), _folder + L"\\tl_span.png") && ok;
    ok = Save(StateTiles(16, 12, 0.35f, 0.80f, 0.40f, -1), _folder + L"\\tl_span_assigned.png") && ok;
    ok = Save(Sampled(16, 28, [](float, float _y) -> uint32_t {
                  return _y < 1.0f || _y > 27.0f ? Pack(1.0f, 0.2f, 0.18f, 0.16f) : Pack(0.9f, 0.32f, 0.30f, 0.27f);
              }), _folder + L"\\tl_bar.png") && ok;
    ok = Save(Sampled(16, 30, [](float, float _y) -> uint32_t {
                  return Pack(1.0f, 0.16f, 0.20f, 0.28f + 0.1f * _y / 30.0f);
              }), _folder + L"\\tl_scale.png") && ok;
    ok = Save(Sampled(12, 30, [](float _x, float _y) -> uint32_t {
                  const bool head = _y < 8.0f && std::abs(_x - 6.0f) < 6.0f - 0.7f * _y;
                  return head || InRect(_x, _y, 5, 0, 7, 30) ? Pack(1.0f, 0.95f, 0.25f, 0.2f) : 0;
              }), _folder + L"\\tl_thumb.png") && ok;
    ok = Save(Frame(48, 48, 3.0f, 0.92f, 0.30f, 0.34f, 0.42f), _folder + L"\\tl_back.png") && ok;
    const auto cross = [](float _x, float _y) {
        const bool near = std::abs(_x - 10.0f) < 5.0f;
        return near && (std::abs((_x - 10.0f) - (_y - 10.0f)) < 1.6f || std::abs((_x - 10.0f) + (_y - 10.0f)) < 1.6f);
    };
    ok = Save(StateSheet(20, 20, cross), _folder + L"\\tl_close.png") && ok;

    ok = Save(Sampled(8, 8, [](float _x, float _y) -> uint32_t {
                  return InRect(_x, _y, 1, 1, 7, 7) ? Pack(1.0f, 1.0f, 1.0f, 1.0f) : Pack(1.0f, 0.1f, 0.1f, 0.1f);
              }), _folder + L"\\tr_handle.png") && ok;
    ok = Save(Sampled(12, 12, [](float _x, float _y) -> uint32_t {
                  const float d = std::hypot(_x - 6.0f, _y - 6.0f);
                  return d < 5.5f ? (d < 3.5f ? Pack(1.0f, 0.2f, 0.9f, 1.0f) : Pack(1.0f, 0.1f, 0.1f, 0.1f)) : 0;
              }), _folder + L"\\tr_pivot.png") && ok;
    // The cursors point up and to the right; the frame turns them to its handles.
    const auto two_heads = [](float _x, float _y) {
        const float u = (_x - 12.0f + (_y - 12.0f)) * 0.7071f;     // across the arrow
        const float v = (_x - 12.0f - (_y - 12.0f)) * 0.7071f;     // along it
        const bool shaft = std::abs(u) < 1.5f && std::abs(v) < 9.0f;
        const bool head = std::abs(v) > 5.0f && std::abs(v) < 11.0f && std::abs(u) < 11.0f - std::abs(v);
        return shaft || head;
    };
    const auto arc = [](float _x, float _y) {
        const float d = std::hypot(_x - 4.0f, _y - 20.0f);
        const bool ring = d > 12.0f && d < 15.0f && _x > 4.0f && _y < 20.0f;
        const bool head = InPolygon(_x, _y, {14, 1, 22, 6, 14, 11});
        return ring || head;
    };
    ok = Save(Sampled(24, 24, [&](float _x, float _y) -> uint32_t {
                  return two_heads(_x, _y) ? Pack(1.0f, 1.0f, 1.0f, 1.0f) : 0;
              }), _folder + L"\\tr_resize_cursor.png") && ok;
    ok = Save(Sampled(24, 24, [&](float _x, float _y) -> uint32_t {
                  return arc(_x, _y) ? Pack(1.0f, 1.0f, 0.9f, 0.3f) : 0;
              }), _folder + L"\\tr_rotate_cursor.png") && ok;
    ok = Save(Sampled(24, 24, [&](float _x, float _y) -> uint32_t {
                  return two_heads(_x, _y) ? Pack(1.0f, 1.0f, 0.45f, 0.3f) : 0;
              }), _folder + L"\\tr_distort_cursor.png") && ok;
    return ok;
}

}  // namespace

// The shell's art: the living backgrounds, their ray, the window buttons and the branding.

// A sky over rolling hills, 1024 by 768: palette 0 a violet dusk over an amber horizon, palette 1
// a teal dawn over pale green.
Picture ShellBackground(int _palette)
{
    const float skies[2][2][3] = {{{0.16f, 0.08f, 0.22f}, {0.85f, 0.52f, 0.24f}},
                                  {{0.05f, 0.20f, 0.22f}, {0.72f, 0.84f, 0.62f}}};
    const float hills[2][3] = {{0.10f, 0.06f, 0.12f}, {0.08f, 0.22f, 0.14f}};
    const float(&sky)[2][3] = skies[_palette];
    Picture picture(1024, 768);
    for (uint32_t y = 0; y < picture.Height; ++y)
        for (uint32_t x = 0; x < picture.Width; ++x)
        {
            const float fx = float(x), fy = float(y);
            const float v = Smooth(0.0f, 560.0f, fy);
            const float ridge = 560.0f + 40.0f * std::sin(fx * 0.006f + float(_palette) * 2.0f) +
                                18.0f * std::sin(fx * 0.021f + 1.3f);
            const float hill = Smooth(ridge - 1.5f, ridge + 1.5f, fy);
            const float depth = 1.0f - 0.35f * Smooth(ridge, 768.0f, fy);
            float rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = (sky[0][c] + (sky[1][c] - sky[0][c]) * v) * (1.0f - hill) + hills[_palette][c] * depth * hill;
            picture.At(x, y) = Pack(1.0f, rgb[0], rgb[1], rgb[2]);
        }
    return picture;
}

// A soft warm beam, 48 by 384, brightest along its middle and fading towards its far end.
Picture Ray()
{
    return Sampled(48, 384, [](float _x, float _y) -> uint32_t {
        const float across = 1.0f - std::min(std::abs(_x - 24.0f) / 24.0f, 1.0f);
        const float along = 1.0f - Smooth(40.0f, 384.0f, _y);
        const float start = Smooth(0.0f, 24.0f, _y);
        return Pack(across * across * along * start * 0.9f, 1.0f, 0.86f, 0.55f);
    });
}

// The branding's splash, 480 by 240: rings around a diamond on a dark rounded panel.
Picture Splash()
{
    return Sampled(480, 240, [](float _x, float _y) -> uint32_t {
        if (RoundedRect(_x, _y, 480.0f, 240.0f, 28.0f) < 0.5f)
            return 0;
        const float dx = _x - 240.0f, dy = _y - 120.0f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (std::abs(dx) + std::abs(dy) < 38.0f)
            return Pack(1.0f, 0.98f, 0.78f, 0.30f);
        const float ring = std::abs(std::fmod(distance, 22.0f) - 11.0f) < 2.0f && distance < 100.0f ? 1.0f : 0.0f;
        const float light = 0.25f + 0.15f * (1.0f - _y / 240.0f);
        return Pack(1.0f, light + 0.5f * ring, light * 0.8f + 0.35f * ring, light * 1.2f + 0.1f * ring);
    });
}

// Capital letters of five by seven cells, for the words on the logos; a space or a letter it lacks
// is blank.
const char* const Letters[26][7] = {
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},
    {".####", "#....", "#....", "#....", "#....", "#....", ".####"}, {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}, {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},
    {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}, {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}, {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}, {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}, {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"},
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}, {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}, {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."}, {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}, {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}, {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}, {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
};

// Whether (_x, _y) falls on a letter of _word written in capitals from (_left, _top), each cell
// _cell pixels square and one cell between letters.
bool OnWord(float _x, float _y, const std::string& _word, float _left, float _top, float _cell)
{
    const int column = int(std::floor((_x - _left) / _cell));
    const int row = int(std::floor((_y - _top) / _cell));
    if (column < 0 || row < 0 || row >= 7)
        return false;
    const size_t index = size_t(column / 6);
    if (index >= _word.size() || column % 6 == 5)
        return false;
    const char letter = char(std::toupper(static_cast<unsigned char>(_word[index])));
    return letter >= 'A' && letter <= 'Z' && Letters[letter - 'A'][row][column % 6] == '#';
}

// The width of a word written by OnWord.
float WordWidth(const std::string& _word, float _cell)
{
    return _word.empty() ? 0.0f : (float(_word.size()) * 6.0f - 1.0f) * _cell;
}

// The studio's logo, 200 by 60: a gold diamond in a ring as its mark, and beside it the studio's
// name in two lines of light capitals (its first word, then the rest).
Picture StudioLogo(const std::string& _name)
{
    const size_t space = _name.find(' ');
    const std::string first = _name.substr(0, space);
    const std::string second = space == std::string::npos ? std::string() : _name.substr(space + 1);
    return Sampled(200, 60, [&](float _x, float _y) -> uint32_t {
        const float dx = _x - 30.0f, dy = _y - 30.0f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (std::abs(dx) + std::abs(dy) < 16.0f)
            return Pack(1.0f, 0.98f, 0.78f, 0.30f);
        if (std::abs(distance - 24.0f) < 3.0f)
            return Pack(1.0f, 0.90f, 0.62f, 0.22f);
        if (OnWord(_x, _y, first, 64.0f, 6.0f, 3.0f) || OnWord(_x, _y, second, 64.0f, 33.0f, 3.0f))
            return Pack(1.0f, 0.97f, 0.93f, 0.85f);
        if (RoundedRect(_x, _y, 200.0f, 60.0f, 10.0f) >= 0.5f)
            return Pack(0.85f, 0.10f, 0.08f, 0.12f);
        return 0;
    });
}

// The link's logo, four states of 160 by 40: a round arrow as its mark and the link's text.
Picture LinkLogo(const std::string& _text)
{
    const float cell = std::min(2.0f, 118.0f / std::max(WordWidth(_text, 1.0f), 1.0f));
    return StateSheet(160, 40, [&](float _x, float _y) {
        const float dx = _x - 20.0f, dy = _y - 20.0f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        const bool ring = std::abs(distance - 9.0f) < 2.0f && !(dx > 0.0f && dy < 0.0f);
        const bool head = InPolygon(_x, _y, {20.0f, 5.0f, 29.0f, 11.0f, 20.0f, 17.0f});
        return ring || head || OnWord(_x, _y, _text, 36.0f, 20.0f - 3.5f * cell, cell);
    });
}

// A cut stone for the gem bar: an octagon of eight facets around a flat table, lit from the
// top left, in the colour of its cap type.
Picture GemStone(float _red, float _green, float _blue, uint32_t _size = 42)
{
    Picture picture(_size, _size);
    const float half = float(_size) / 2.0f;
    for (uint32_t y = 0; y < _size; ++y)
        for (uint32_t x = 0; x < _size; ++x)
        {
            const float dx = (float(x) + 0.5f - half) / (half - 1.0f);
            const float dy = (float(y) + 0.5f - half) / (half - 1.0f);
            // The octagon's distance: the larger of the axis and the diagonal measures.
            const float octagon = std::max(std::max(std::abs(dx), std::abs(dy)), (std::abs(dx) + std::abs(dy)) * 0.75f);
            const float alpha = 1.0f - Smooth(0.92f, 1.0f, octagon);
            float light = 0.75f;
            if (octagon > 0.45f)
            {
                const float angle = std::atan2(dy, dx);
                const int facet = int(std::floor((angle + Pi) / (Pi / 4.0f))) & 7;
                light = 0.45f + 0.1f * float((facet + 2) & 7);      // brightest towards the top left
            }
            const float shine = std::max(0.0f, 1.0f - std::hypot(dx + 0.3f, dy + 0.35f) / 0.35f);
            picture.At(x, y) = Pack(alpha, _red * light + shine * 0.7f, _green * light + shine * 0.7f,
                                    _blue * light + shine * 0.7f);
        }
    return picture;
}

// One period of the green totem's wave, drawn additively: a soft green line along
// y = H (0.5 - 0.4 sin 2 pi x / W), so that tiles side by side join into one wave.
Picture WavePeriod(uint32_t _width = 128, uint32_t _height = 48)
{
    Picture picture(_width, _height);
    for (uint32_t y = 0; y < _height; ++y)
        for (uint32_t x = 0; x < _width; ++x)
        {
            const float t = (float(x) + 0.5f) / float(_width);
            const float centre = float(_height) * (0.5f - 0.4f * std::sin(2.0f * Pi * t));
            const float d = std::abs(float(y) + 0.5f - centre) / 5.0f;
            const float glow = std::exp(-d * d);
            picture.At(x, y) = Pack(1.0f, 0.25f * glow, 0.95f * glow, 0.35f * glow);
        }
    return picture;
}

bool SaveGemBarArt(const std::wstring& _folder)
{
    const float colours[7][3] = {
        {0.25f, 0.80f, 0.30f}, {0.95f, 0.85f, 0.20f}, {0.90f, 0.20f, 0.20f}, {0.25f, 0.45f, 0.95f},
        {0.98f, 0.55f, 0.15f}, {0.92f, 0.92f, 0.95f}, {0.62f, 0.30f, 0.85f},
    };
    bool ok = true;
    for (int c = 0; c < 7; ++c)
        ok = Save(GemStone(colours[c][0], colours[c][1], colours[c][2]),
                  _folder + L"\\screens_game_gems_gem_" + std::to_wstring(c + 1) + L".png") && ok;
    return Save(WavePeriod(), _folder + L"\\fx_wave.png") && ok;
}

// The score-frenzy bar under the field: the progress that fills it (a warm band, lighter on
// top, with rounded ends) and its faces, lit (a golden smiling disc) and dark (a grey one).
bool SaveFrenzyBarArt(const std::wstring& _folder)
{
    const Picture progress = Sampled(600, 24, [](float _x, float _y) -> uint32_t {
        if (RoundedRect(_x, _y, 600.0f, 24.0f, 10.0f) < 0.5f)
            return 0;
        const float along = _x / 600.0f;
        const float light = 1.1f - 0.5f * _y / 24.0f;
        return Pack(1.0f, (0.95f - 0.1f * along) * light, (0.65f - 0.45f * along) * light, 0.15f * light);
    });
    const auto face = [](bool _lit) {
        return Sampled(28, 28, [_lit](float _x, float _y) -> uint32_t {
            const float dx = _x - 14.0f, dy = _y - 14.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r >= 13.0f)
                return 0;
            const float ex = std::abs(dx) - 4.5f, ey = dy + 3.5f;
            const bool eye = ex * ex + ey * ey < 4.0f;
            const bool smile = dy > 2.0f && std::abs(std::sqrt(dx * dx + (dy + 1.0f) * (dy + 1.0f)) - 7.0f) < 1.2f;
            if (eye || smile)
                return _lit ? Pack(1.0f, 0.45f, 0.2f, 0.05f) : Pack(1.0f, 0.18f, 0.18f, 0.2f);
            const float shade = 1.05f - 0.35f * r / 13.0f;
            return _lit ? Pack(1.0f, 1.0f * shade, 0.85f * shade, 0.25f * shade)
                        : Pack(1.0f, 0.42f * shade, 0.43f * shade, 0.46f * shade);
        });
    };
    bool ok = Save(progress, _folder + L"\\screens_game_score_frenzy_progress.png");
    ok = Save(face(true), _folder + L"\\screens_game_score_frenzy_frenzy_on.png") && ok;
    ok = Save(face(false), _folder + L"\\screens_game_score_frenzy_frenzy_off.png") && ok;
    return ok;
}

// The value of an attribute of the logo of image _image in the staged "branch/branch.xml" of
// _stage; _default when there is none.
std::string LogoAttribute(const std::string& _stage, const std::string& _image, const std::string& _name,
                          const std::string& _default)
{
    std::ifstream in(_stage + "/branch/branch.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t logo = text.find("<Logo image=\"" + _image + "\"");
    const size_t end = logo == std::string::npos ? logo : text.find('>', logo);
    const size_t name = logo == std::string::npos ? logo : text.find(" " + _name + "=\"", logo);
    if (name == std::string::npos || name > end)
        return _default;
    const size_t value = name + _name.size() + 3;
    return text.substr(value, text.find('"', value) - value);
}

bool SaveShellArt(const std::wstring& _folder, const std::string& _stage)
{
    bool ok = Save(ShellBackground(0), _folder + L"\\bg_dusk.png");
    ok = Save(ShellBackground(1), _folder + L"\\bg_dawn.png") && ok;
    ok = Save(Ray(), _folder + L"\\ray.png") && ok;
    const auto minimise = [](float _x, float _y) { return InRect(_x, _y, 7.0f, 18.0f, 21.0f, 22.0f); };
    const auto close = [](float _x, float _y) {
        const float a = std::abs((_x - 14.0f) - (_y - 14.0f)), b = std::abs((_x - 14.0f) + (_y - 14.0f));
        return (a < 2.5f || b < 2.5f) && InRect(_x, _y, 7.0f, 7.0f, 21.0f, 21.0f);
    };
    ok = Save(StateSheet(28, 28, minimise), _folder + L"\\btn_minimize.png") && ok;
    ok = Save(StateSheet(28, 28, close), _folder + L"\\btn_close.png") && ok;
    ok = Save(Splash(), _folder + L"\\splash.png") && ok;
    ok = Save(StudioLogo(LogoAttribute(_stage, "logo_studio", "name", "")), _folder + L"\\logo_studio.png") && ok;
    ok = Save(LinkLogo(LogoAttribute(_stage, "logo_link", "text", "")), _folder + L"\\logo_link.png") && ok;
    return ok;
}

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
    // The caps by cap type: the seven colours, then steel.
    struct CapColour
    {
        const wchar_t* Name;
        float Red, Green, Blue;
    };
    const CapColour caps[8] = {
        {L"green", 0.25f, 0.80f, 0.30f},  {L"yellow", 0.95f, 0.85f, 0.20f}, {L"red", 0.90f, 0.20f, 0.20f},
        {L"blue", 0.25f, 0.45f, 0.95f},   {L"orange", 0.98f, 0.55f, 0.15f}, {L"white", 0.92f, 0.92f, 0.95f},
        {L"violet", 0.62f, 0.30f, 0.85f}, {L"gray", 0.55f, 0.57f, 0.60f},
    };
    for (int type = 0; type < 8; ++type)
    {
        const CapColour& c = caps[type];
        const std::wstring cap = std::wstring(L"caps_") + c.Name + L"_cap0" + std::to_wstring(type + 1);
        ok = Save(Cap(c.Red, c.Green, c.Blue), folder + L"\\" + cap + L".png") && ok;
        ok = Save(Cap(c.Red, c.Green, c.Blue, true), folder + L"\\" + cap + L"_gem.png") && ok;
        ok = Save(Specular(c.Red, c.Green, c.Blue),
                  folder + L"\\caps_caps_specular_cursor_" + c.Name + L"_cap_specular_" + c.Name + L".png") && ok;
    }
    ok = Save(Spinner(), folder + L"\\spinner.png") && ok;
    ok = Save(Panel(), folder + L"\\panel.png") && ok;
    ok = Save(DialogPanel(), folder + L"\\dialog.png") && ok;
    ok = Save(TextPlate(), folder + L"\\text_plate.png") && ok;
    ok = Save(Glow(), folder + L"\\glow.png") && ok;
    ok = Save(Chain(), folder + L"\\cap_chain.png") && ok;
    ok = Save(Spark(), folder + L"\\spark.png") && ok;
    ok = SaveFrenzyBarArt(folder) && ok;
    ok = Save(LightningStrip(), folder + L"\\fx_lightning.png") && ok;
    ok = Save(Field(48), folder + L"\\field.png") && ok;
    // The combo box's label is as high as its button: a box picture no higher than that.
    ok = Save(Field(24), folder + L"\\combo_field.png") && ok;
    ok = Save(ToolTip(), folder + L"\\tool_tip.png") && ok;
    ok = Save(Caret(), folder + L"\\caret.png") && ok;
    ok = Save(StateTiles(24, 24, 0.55f, 0.35f, 0.15f, 1), folder + L"\\drop_button.png") && ok;
    ok = Save(BarTrack(), folder + L"\\bar_track.png") && ok;
    ok = Save(StateTiles(16, 32, 0.75f, 0.55f, 0.3f, -1), folder + L"\\bar_thumb_v.png") && ok;
    ok = Save(StateTiles(32, 16, 0.75f, 0.55f, 0.3f, -1), folder + L"\\bar_thumb_h.png") && ok;
    ok = Save(StateTiles(16, 16, 0.55f, 0.35f, 0.15f, 0), folder + L"\\bar_up.png") && ok;
    ok = Save(StateTiles(16, 16, 0.55f, 0.35f, 0.15f, 1), folder + L"\\bar_down.png") && ok;
    ok = Save(StateTiles(16, 16, 0.55f, 0.35f, 0.15f, 2), folder + L"\\bar_left.png") && ok;
    ok = Save(StateTiles(16, 16, 0.55f, 0.35f, 0.15f, 3), folder + L"\\bar_right.png") && ok;

    ok = Save(CheckBox(false), folder + L"\\check_box.png") && ok;
    ok = Save(CheckBox(true), folder + L"\\check_box_gray.png") && ok;
    ok = Save(CheckMark(false), folder + L"\\check_mark.png") && ok;
    ok = Save(CheckMark(true), folder + L"\\check_mark_gray.png") && ok;
    const auto up = [](float _x, float _y) { return InPolygon(_x, _y, {8, 4, 13, 11, 3, 11}); };
    const auto down = [](float _x, float _y) { return InPolygon(_x, _y, {3, 5, 13, 5, 8, 12}); };
    const auto grip = [](float _x, float _y) { return InRect(_x, _y, 4, 17, 12, 18) || InRect(_x, _y, 4, 22, 12, 23); };
    ok = Save(StateSheet(16, 16, up), folder + L"\\scroll_up.png") && ok;
    ok = Save(StateSheet(16, 16, down), folder + L"\\scroll_down.png") && ok;
    ok = Save(StateSheet(16, 40, grip), folder + L"\\scroll_thumb.png") && ok;
    ok = Save(Frame(16, 48, 3.0f, 0.5f, 0.55f, 0.50f, 0.42f), folder + L"\\scroll_track.png") && ok;
    ok = Save(Frame(200, 12, 2.0f, 0.8f, 0.55f, 0.50f, 0.42f), folder + L"\\slider_track.png") && ok;
    ok = Save(Sampled(16, 24, [](float _x, float _y) -> uint32_t {
                  return RoundedRect(_x, _y, 16.0f, 24.0f, 5.0f) >= 0.5f ? Pack(1.0f, 0.93f, 0.55f, 0.20f) : 0;
              }), folder + L"\\slider_thumb.png") && ok;
    ok = Save(Frame(96, 96, 6.0f, 0.0f, 0.85f, 0.78f, 0.62f), folder + L"\\box_frame.png") && ok;
    ok = Save(Frame(48, 24, 3.0f, 0.6f, 0.40f, 0.36f, 0.30f), folder + L"\\progress_frame.png") && ok;
    ok = Save(Sampled(176, 24, [](float _x, float _y) -> uint32_t {
                  if (!InRect(_x, _y, 3, 3, 173, 21))
                      return 0;
                  return Pack(1.0f, 0.25f, 0.65f + 0.3f * (1.0f - _y / 24.0f), 0.30f);
              }), folder + L"\\progress_fill.png") && ok;
    // The loading bar's track, behind the fill along the whole bar: a dark strip in a light rim, so
    // that what is still to load shows. Drawn at the size the loading window shows it, 400 by 16,
    // so that its rim is 2 pixels wide all round; the fill grows inside the rim.
    ok = Save(Sampled(400, 16, [](float _x, float _y) -> uint32_t {
                  if (!InRect(_x, _y, 2, 2, 398, 14))
                      return Pack(0.9f, 0.80f, 0.76f, 0.66f);
                  return Pack(0.85f, 0.07f, 0.09f, 0.08f);
              }), folder + L"\\loading_track.png") && ok;
    ok = Save(Frame(96, 48, 4.0f, 0.85f, 0.35f, 0.42f, 0.55f), folder + L"\\toolbar_back.png") && ok;
    const auto dot = [](float _x, float _y) { return (_x - 16) * (_x - 16) + (_y - 16) * (_y - 16) < 36.0f; };
    const auto bar = [](float _x, float _y) { return InRect(_x, _y, 8, 13, 24, 19); };
    ok = Save(StateSheet(32, 32, dot), folder + L"\\tool_dot.png") && ok;
    ok = Save(StateSheet(32, 32, bar), folder + L"\\tool_bar.png") && ok;
    ok = SaveContainerArt(folder) && ok;

    const wchar_t* const kinds[4] = {L"pointer", L"hand", L"text", L"hourglass"};
    for (int kind = 0; kind < 4; ++kind)
    {
        ok = Save(CursorPicture(kind, true), folder + L"\\gui_cursors_" + kinds[kind] + L".png") && ok;
        ok = Save(CursorPicture(kind, false), folder + L"\\gui_cursors_acc_" + kinds[kind] + L"_acc.png") && ok;
    }

    ok = SaveToolArt(folder) && ok;
    ok = SaveAtticArt(folder) && ok;
    ok = SaveShellArt(folder, _argv[1]) && ok;
    ok = SaveGemBarArt(folder) && ok;

    const std::wstring sounds = platform::FromOsPath(_argv[1]) + L"\\sounds";
    if (!platform::CreateOsFolders(std::string(_argv[1]) + "/sounds"))
    {
        std::fprintf(stderr, "cannot make %s/sounds\n", _argv[1]);
        return 1;
    }
    ok = SaveTone(sounds + L"\\click.wav", 900.0f, 600.0f, 0.08f) && ok;
    ok = SaveTone(sounds + L"\\over.wav", 1400.0f, 1500.0f, 0.03f) && ok;
    ok = SaveTone(sounds + L"\\tick.wav", 1200.0f, 1000.0f, 0.05f) && ok;
    ok = SaveTone(sounds + L"\\slide.wav", 500.0f, 700.0f, 0.06f) && ok;
    ok = SaveTone(sounds + L"\\denied.wav", 300.0f, 200.0f, 0.12f) && ok;
    return ok ? 0 : 1;
}
