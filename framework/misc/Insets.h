// Insets of a rectangle: the widths of its left, right, top and bottom borders.
#pragma once

namespace oxel::gui {

// Stored as Left, Right, Top, Bottom (not clockwise). The four-value constructor takes them
// as left, top, right, bottom. A rectangle deflated by insets is
// (X + Left, Y + Top, Width - Left - Right, Height - Top - Bottom).
template <typename T>
struct Insets
{
    T Left = 0;
    T Right = 0;
    T Top = 0;
    T Bottom = 0;

    Insets() = default;
    Insets(T _left, T _top, T _right, T _bottom) : Left(_left), Right(_right), Top(_top), Bottom(_bottom) {}

    bool operator==(const Insets& _other) const
    {
        return Left == _other.Left && Right == _other.Right && Top == _other.Top && Bottom == _other.Bottom;
    }
    bool operator!=(const Insets& _other) const { return !(*this == _other); }
};

}  // namespace oxel::gui
