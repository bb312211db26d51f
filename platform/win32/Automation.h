// Switches for runs without a person, and hooks that let tests drive the window layer through
// its real SDL event path.
#pragma once

#include "platform/win32/Types.h"

#include <string>

namespace platform {

// The presenting code calls this once per presented frame; it plays the OXEL_INPUT script. With
// OXEL_FRAMES=N in the environment, the N-th call posts WM_CLOSE to the window, as if the player
// had closed it.
void OnFramePresented();
// The frame loop calls this when a frame's work starts (after any wait for its turn). With
// OXEL_FRAME_TIMES=<file>, each presented frame writes a line "<start> <presented>" there, in
// microseconds of CLOCK_MONOTONIC, for the frame-time and start-up benchmarks.
void OnFrameStarted();
// Writes "# <mark>" between the frame lines of OXEL_FRAME_TIMES (nothing without it): the
// frame after it is the first that shows what the mark names.
void NoteFrameMark(const char* _mark);

// The game says while it takes no input (its branding, before anything on screen answers the
// player). Meanwhile the OXEL_INPUT lines that give input wait, and the lines after them too, so
// that none is lost: from the first frame that takes input they play one a frame, in order.
void SetInputHeld(bool _held);

// With OXEL_FRAME_CLOCK=N (milliseconds, above 0), the game's clock: N for each frame presented so
// far, so that a run plays the same in frames whatever the machine's speed. False without the
// switch, when the game keeps the wall clock.
bool ReadFrameClock(double& _ms);
// With OXEL_SEED=N, the seed that the random numbers start from at start-up and at every level's
// field. False without the switch.
bool ReadTestSeed(uint32_t& _seed);

// Replaces the display's work area (null restores the real one).
void SetWorkAreaOverride(const RECT* _area);
bool GetWorkAreaOverride(RECT& _area);

// Synthetic input, queued as SDL events for the window; the messages come out of
// PeekMessageW as for real input.
enum InjectedModifiers : uint32_t
{
    InjectedShift = 1,
    InjectedControl = 2,
    InjectedAlt = 4,
};
enum InjectedWindowEvents
{
    InjectedMinimized,
    InjectedRestored,
    InjectedFocusGained,
    InjectedFocusLost,
    InjectedClose,
    InjectedExposed,
};
// A key by its virtual-key code; false when the layer knows no key for it.
bool InjectKey(int _virtual_key, bool _down, uint32_t _modifiers, bool _repeat = false);
void InjectText(const std::wstring& _text);
// Buttons: 1 left, 2 middle, 3 right; positions in client coordinates.
void InjectMouseButton(int _button, bool _down, int _clicks, int _x, int _y);
void InjectMouseMove(int _x, int _y);
void InjectMouseWheel(int _steps, int _x, int _y);
void InjectWindowEvent(InjectedWindowEvents _event);
// Gives the main window's client area this size from outside the program, as a window manager
// may do whatever sizes the window offers; the program hears of it as of any resize.
void ResizeWindowFromOutside(int _width, int _height);

}  // namespace platform
