// Text forms of floats, vectors, rectangles, insets, contours, booleans, ints and colours.
#include "framework/misc/ValueFormatters.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace oxel::misc {

namespace {

constexpr int FloatDecimals = 3;
// The longest float text: "-340282346638528859811704183484516925440" (a float that large is
// whole; one with a fraction is below 2^23 and far shorter).
constexpr size_t FloatTextChars = 40;

// Room for _count floats separated by blanks, and the terminator.
constexpr size_t FloatsBufferChars(size_t _count)
{
    return _count * FloatTextChars + (_count - 1) + 1;
}

// Appends the floats as by FormatFloat, separated by blanks; the buffer holds the longest text.
template <size_t N, size_t Count>
const char* FormatFloats(char (&_buffer)[N], const float (&_values)[Count])
{
    static_assert(N >= FloatsBufferChars(Count), "the buffer must hold the longest text");
    size_t used = 0;
    for (size_t i = 0; i < Count; ++i)
    {
        const int written = std::snprintf(_buffer + used, N - used, i == 0 ? "%.*f" : " %.*f",
                                          GetFloatDecimals(_values[i]), static_cast<double>(_values[i]));
        if (written < 0 || static_cast<size_t>(written) >= N - used)
            break;
        used += static_cast<size_t>(written);
    }
    return _buffer;
}

}  // namespace

int GetFloatDecimals(float _value)
{
    float whole = 0.0f;
    if (std::modf(_value, &whole) == 0.0f)
        return 0;
    // Decided on the rounded text: "80.000" would read back as 80 and be written "80" the next
    // time. A float with a fraction is below 2^23, so its text is short.
    char text[FloatTextChars];
    const int length = std::snprintf(text, sizeof(text), "%.*f", FloatDecimals, static_cast<double>(_value));
    const bool whole_when_rounded = length > FloatDecimals + 1 && std::strcmp(text + length - 4, ".000") == 0;
    return whole_when_rounded ? 0 : FloatDecimals;
}

const char* FormatFloat(float _value)
{
    thread_local char buffer[FloatsBufferChars(1)];
    const float values[] = {_value};
    return FormatFloats(buffer, values);
}

const char* FormatFloatPair(const Vector<float>& _value)
{
    thread_local char buffer[FloatsBufferChars(2)];
    const float values[] = {_value.X, _value.Y};
    return FormatFloats(buffer, values);
}

const char* FormatRect(const Rect<float>& _value)
{
    thread_local char buffer[FloatsBufferChars(4)];
    const float values[] = {_value.X, _value.Y, _value.Width, _value.Height};
    return FormatFloats(buffer, values);
}

const char* FormatInsets(const gui::Insets<float>& _value)
{
    thread_local char buffer[FloatsBufferChars(4)];
    const float values[] = {_value.Left, _value.Top, _value.Right, _value.Bottom};
    return FormatFloats(buffer, values);
}

const char* FormatPoly(const Poly<4>& _value)
{
    thread_local char buffer[FloatsBufferChars(8)];
    const float values[] = {_value.Points[0].X, _value.Points[0].Y, _value.Points[1].X, _value.Points[1].Y,
                            _value.Points[2].X, _value.Points[2].Y, _value.Points[3].X, _value.Points[3].Y};
    return FormatFloats(buffer, values);
}

const char* FormatBool(bool _value)
{
    return _value ? "true" : "false";
}

const char* FormatColor(const graphics::Color& _value)
{
    return anim::IntToText(_value.ToARGB());
}

namespace anim {

const char* IntToText(int32_t _value)
{
    thread_local char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(_value));
    return buffer;
}

const char* UIntToText(uint32_t _value)
{
    thread_local char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(static_cast<int32_t>(_value)));
    return buffer;
}

}  // namespace anim

}  // namespace oxel::misc
