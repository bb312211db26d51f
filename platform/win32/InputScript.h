// The OXEL_INPUT switch: a text file of timed input that is played into the window as a player
// would give it, through the same synthetic events the tests inject.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One line of an input script: "<when> <action> [arguments]".
struct InputStep
{
    enum Action
    {
        Move,                                   // X, Y
        Press,                                  // Button, X, Y
        Release,                                // Button, X, Y
        Click,                                  // left button down and up at X, Y
        Key,                                    // VirtualKey with Modifiers, down and up
        Text,                                   // Chars (UTF-8)
        Wheel,                                  // Steps at the pointer
        Shot,                                   // the next presented frame goes to File
        Quit,                                   // as closing the window
        Size,                                   // the client area becomes Width by Height from outside
    };

    bool InMilliseconds = false;                // When counts milliseconds since start, not frames
    bool AfterPrevious = false;                 // "+N": When counts frames after the step before it played
    uint64_t When = 0;
    Action What = Move;
    int X = 0;                                  // in the game's virtual screen
    int Y = 0;
    int Button = 1;                             // 1 left, 2 middle, 3 right
    int VirtualKey = 0;
    uint32_t Modifiers = 0;                     // InjectedModifiers
    int Steps = 0;
    int Width = 0;                              // in client pixels
    int Height = 0;
    std::string Chars;
    std::string File;
};

enum class InputLineKind
{
    Step,
    Blank,                                      // empty or only a comment
    Bad,
};

// Reads one line of a script. For a bad line _error says what is wrong with it.
InputLineKind ParseInputLine(const std::string& _line, InputStep& _step, std::string& _error);

// The game's virtual screen, which the script's points are given in; the renderer hands it over
// when the game sets it. Until then the points are client coordinates.
void SetInputScriptScreen(int _width, int _height);

// A point of that virtual screen in client coordinates of a client area of that size: a pixel the
// GUI maps back to the point itself, or to the nearest point when none does.
void MapSourcePoint(int _x, int _y, int _client_width, int _client_height, int& _client_x, int& _client_y);

namespace detail {

// Called once per presented frame: plays the steps of the OXEL_INPUT file that are due. While
// _input_held, a step that gives input waits with every step after it.
void PlayInputScript(uint64_t _presented_frames, bool _input_held);

}  // namespace detail

}  // namespace platform
