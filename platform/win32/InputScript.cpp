// The OXEL_INPUT switch.
#include "platform/win32/InputScript.h"

#include "platform/screen/ScreenFit.h"
#include "platform/win32/Automation.h"
#include "platform/win32/KeyTable.h"
#include "platform/win32/Screenshot.h"
#include "platform/win32/Text.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// The game's virtual screen, as the renderer last heard of it; none (0 by 0) leaves the points
// unscaled, as it leaves the picture. Atomic: a renderer may be set up off the main thread.
std::atomic<int> g_ScreenWidth{0};
// Width and height are two separate atomics, so each is read whole but the pair is not updated as
// one.
std::atomic<int> g_ScreenHeight{0};

// The monotonic clock does not jump when the system time is set. 2 s and 500000000 ns give 2500.
uint64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

// The program's start, as near as the platform layer sees it: when the layer was loaded.
const uint64_t g_StartMs = NowMs();

std::string Lower(std::string _text)
{
    // The characters pass through unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(_text.begin(), _text.end(), _text.begin(),
                   [](unsigned char _c) { return static_cast<char>(std::tolower(_c)); });
    return _text;
}

bool ParseCount(const std::string& _word, uint64_t& _value)
{
    // Only digits are let through, since strtoull would take signs and leading spaces too and turn
    // "-1" into a huge count.
    if (_word.empty() || !std::all_of(_word.begin(), _word.end(), [](unsigned char _c) { return std::isdigit(_c); }))
        return false;
    // strtoull reports overflow only through errno and leaves it alone on success, so an old
    // ERANGE has to be cleared first.
    errno = 0;
    const unsigned long long value = std::strtoull(_word.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    _value = value;
    return true;
}

bool ParseInt(const std::string& _word, int& _value)
{
    if (_word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(_word.c_str(), &end, 10);
    // The end check refuses "12px". The explicit limits are needed because long is wider than int
    // on 64-bit Linux. Negative numbers are allowed.
    if (errno == ERANGE || *end != '\0' || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return false;
    _value = static_cast<int>(value);
    return true;
}

bool ParseButton(const std::string& _word, int& _button)
{
    const std::string word = Lower(_word);
    if (word == "left")
        _button = 1;
    else if (word == "middle")
        _button = 2;
    else if (word == "right")
        _button = 3;
    else
        return false;
    return true;
}

// "ctrl+shift+Left": the modifiers, then a key by SDL's name.
bool ParseKey(const std::string& _word, int& _virtual_key, uint32_t& _modifiers, std::string& _error)
{
    // Each round cuts one modifier off the front: "ctrl+shift+Left" leaves "shift+Left", then
    // "Left", which has no plus and ends the loop. Case does not matter for modifiers.
    std::string rest = _word;
    _modifiers = 0;
    for (;;)
    {
        const size_t plus = rest.find('+');
        // A lone "+" or a name ending in "+" is the key itself ("Keypad +").
        if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size())
            break;
        const std::string modifier = Lower(rest.substr(0, plus));
        if (modifier == "ctrl")
            _modifiers |= InjectedControl;
        else if (modifier == "shift")
            _modifiers |= InjectedShift;
        else if (modifier == "alt")
            _modifiers |= InjectedAlt;
        else
        {
            _error = "unknown modifier \"" + rest.substr(0, plus) + "\"";
            return false;
        }
        rest = rest.substr(plus + 1);
    }
    const SDL_Keycode sdl = SDL_GetKeyFromName(rest.c_str());
    // A key can fail in two ways, unknown to SDL or absent from the key table. Both give the same
    // message.
    const detail::KeyEntry* key = sdl == SDLK_UNKNOWN ? nullptr : detail::FindBySdl(sdl);
    if (key == nullptr)
    {
        _error = "unknown key \"" + rest + "\"";
        return false;
    }
    _virtual_key = key->Virtual;
    return true;
}

}  // namespace

InputLineKind ParseInputLine(const std::string& _line, InputStep& _step, std::string& _error)
{
    // The comment goes first, then the spaces before it, so a line with nothing but a comment is
    // Blank. A "#" cuts inside typed text as well.
    std::string line = _line.substr(0, _line.find('#'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    std::istringstream in(line);
    std::string when;
    if (!(in >> when))
        return InputLineKind::Blank;

    // Fields left over from an earlier line must not leak into this step. On Bad the step may be
    // half filled, so use it only when Step is returned.
    _step = InputStep();
    std::string count = when;
    // "120" is a frame number, "+5" counts from the step before, and "1500ms" is time since the
    // start. The forms do not mix: "+500ms" leaves "500ms", which ParseCount refuses.
    if (when.size() > 1 && when[0] == '+')
    {
        _step.AfterPrevious = true;
        count = when.substr(1);
    }
    else if (when.size() > 2 && Lower(when.substr(when.size() - 2)) == "ms")
    {
        _step.InMilliseconds = true;
        count = when.substr(0, when.size() - 2);
    }
    if (!ParseCount(count, _step.When))
    {
        _error = "bad time \"" + when + "\" (a frame count, +N frames after the step before or NNNms)";
        return InputLineKind::Bad;
    }

    std::string action;
    if (!(in >> action))
    {
        _error = "no action";
        return InputLineKind::Bad;
    }
    action = Lower(action);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    // The helpers below write the message themselves when they fail. point reads two words without
    // checking that they exist, so expect must come before it in each condition.
    const auto expect = [&](size_t _count, const char* _form) {
        if (words.size() == _count)
            return true;
        _error = std::string("\"") + action + "\" takes " + _form;
        return false;
    };
    const auto point = [&](size_t _first) {
        if (ParseInt(words[_first], _step.X) && ParseInt(words[_first + 1], _step.Y))
            return true;
        _error = "bad coordinates \"" + words[_first] + " " + words[_first + 1] + "\"";
        return false;
    };

    bool ok = false;
    if (action == "move")
    {
        _step.What = InputStep::Move;
        ok = expect(2, "x y") && point(0);
    }
    else if (action == "press" || action == "release")
    {
        _step.What = action == "press" ? InputStep::Press : InputStep::Release;
        ok = expect(3, "left|right|middle x y");
        // Tested only after the word count held, so words[0] exists. After a bad button ok is
        // false, and point does not replace the message.
        if (ok && !ParseButton(words[0], _step.Button))
        {
            _error = "unknown button \"" + words[0] + "\"";
            ok = false;
        }
        ok = ok && point(1);
    }
    else if (action == "click")
    {
        _step.What = InputStep::Click;
        ok = expect(2, "x y") && point(0);
    }
    else if (action == "key")
    {
        _step.What = InputStep::Key;
        ok = expect(1, "a key name") && ParseKey(words[0], _step.VirtualKey, _step.Modifiers, _error);
    }
    else if (action == "text")
    {
        _step.What = InputStep::Text;
        // The characters after the action word, inner spaces included.
        size_t start = line.find_first_of(" \t", line.find_first_not_of(" \t"));  // after the time
        // The raw line is searched because splitting into words would lose runs of spaces. In "120
        // text Hello  you" the search stops at 3, then at 8, and the text starts at 9.
        start = line.find_first_of(" \t", line.find_first_not_of(" \t", start));  // after the action
        // npos has to be carried on as it is: it means that nothing follows the action word.
        start = start == std::string::npos ? start : line.find_first_not_of(" \t", start);
        if (start == std::string::npos)
            _error = "\"text\" takes the characters to type";
        else
        {
            _step.Chars = line.substr(start);
            ok = true;
        }
    }
    else if (action == "wheel")
    {
        _step.What = InputStep::Wheel;
        ok = expect(1, "a step count");
        if (ok && !ParseInt(words[0], _step.Steps))
        {
            _error = "bad step count \"" + words[0] + "\"";
            ok = false;
        }
    }
    else if (action == "shot")
    {
        _step.What = InputStep::Shot;
        ok = expect(1, "a file name");
        if (ok)
            _step.File = words[0];
    }
    else if (action == "size")
    {
        _step.What = InputStep::Size;
        ok = expect(2, "width height") && ParseInt(words[0], _step.Width) && ParseInt(words[1], _step.Height) &&
             _step.Width > 0 && _step.Height > 0;
        // With a wrong number of words expect has already written its message, so this one is only
        // for two words that are no usable size.
        if (words.size() == 2 && !ok)
            _error = "bad size \"" + words[0] + " " + words[1] + "\" (two whole numbers above 0)";
    }
    else if (action == "quit")
    {
        _step.What = InputStep::Quit;
        ok = expect(0, "nothing");
    }
    else
        _error = "unknown action \"" + action + "\"";
    return ok ? InputLineKind::Step : InputLineKind::Bad;
}

void SetInputScriptScreen(int _width, int _height)
{
    g_ScreenWidth = _width;
    g_ScreenHeight = _height;
}

void MapSourcePoint(int _x, int _y, int _client_width, int _client_height, int& _client_x, int& _client_y)
{
    // The script gives points on the virtual screen. The fit is worked out anew for each point, so
    // a step after a resize lands by the new client size.
    const ScreenFit fit = FitScreen(g_ScreenWidth.load(), g_ScreenHeight.load(), _client_width, _client_height);
    // At a pixel the GUI maps back to the point itself.
    _client_x = WindowPixelFor(_x, fit.OffsetX, fit.ScaleX, _client_width);
    _client_y = WindowPixelFor(_y, fit.OffsetY, fit.ScaleY, _client_height);
}

namespace detail {

namespace {

// The script as it is read: lines appended while the program runs are played too, so that a
// test can give its input once it has seen the screen it waits for.
class CInputScript
{
public:
    explicit CInputScript(const char* _file) : m_Name(_file)
    {
        // O_NONBLOCK keeps a pipe with nothing to read from stopping the frame. When opening fails
        // the script stays empty and playing it does nothing.
        m_File = open(_file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_File < 0)
            std::fprintf(stderr, "OXEL_INPUT: %s cannot be read: %s\n", _file, std::strerror(errno));
    }

    ~CInputScript()
    {
        if (m_File >= 0)
            close(m_File);
    }

    // Plays the steps that are due, strictly in file order: a step that is not due holds back
    // those behind it, even if their own time has come.
    void Play(uint64_t _presented_frames, bool _input_held)
    {
        ReadMore();
        const uint64_t elapsed = NowMs() - g_StartMs;
        while (!m_Steps.empty())
        {
            InputStep& step = m_Steps.front();
            // Resolved only once the step is at the front, when the frame of the step before is
            // known: "+3" after a step played at frame 120 becomes 123. Clearing the flag keeps
            // the next call from adding again.
            if (step.AfterPrevious)
            {
                step.When += m_LastPlayed;
                step.AfterPrevious = false;
            }
            if (step.When > (step.InMilliseconds ? elapsed : _presented_frames))
                break;
            // Input the game would not take waits, and keeps its place before what follows.
            if (_input_held && GivesInput(step))
            {
                // Remembered across calls, so that the waiting steps are spread out later. Three
                // steps held until frame 12 play at 12, 13 and 14 rather than all at once.
                m_Waited = true;
                return;
            }
            // Noted beforehand, because step refers to the front of the queue and is gone after
            // pop_front.
            const bool shot = step.What == InputStep::Shot;
            Perform(step);
            m_Steps.pop_front();
            m_LastPlayed = _presented_frames;
            // What follows waits until the frame that shows everything before it is written. Steps
            // that waited play one a frame, as the game would have taken them.
            if (shot || m_Waited)
                return;
        }
        // Reached when the queue is empty or its first step is not yet due, so nothing is left
        // over from the wait and steps may share a frame again.
        m_Waited = false;
    }

private:
    // Screenshots, resizing and quitting are not input to the game, so they play even while input
    // is held, once they reach the front.
    static bool GivesInput(const InputStep& _step)
    {
        return _step.What != InputStep::Shot && _step.What != InputStep::Quit && _step.What != InputStep::Size;
    }

    void ReadMore()
    {
        if (m_File < 0)
            return;
        char buffer[4096];
        bool more = false;
        for (;;)
        {
            const ssize_t got = read(m_File, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            // 0 is the end of the file for now, and a negative result includes an empty pipe. The
            // file stays open at its position, so the next call goes on with whatever has been
            // added.
            if (got <= 0)
                break;
            m_Pending.append(buffer, size_t(got));
            more = true;
        }
        size_t end;
        // Whole lines are taken out and the rest stays in m_Pending, so a line that arrives in two
        // reads is parsed once, complete.
        while ((end = m_Pending.find('\n')) != std::string::npos)
        {
            AddLine(m_Pending.substr(0, end));
            m_Pending.erase(0, end + 1);
        }
        // A last line without its line end is taken once a frame has passed without it growing.
        if (!more && !m_Pending.empty())
        {
            AddLine(m_Pending);
            m_Pending.clear();
        }
    }

    void AddLine(std::string _line)
    {
        // Blank and bad lines count too, so the number in a message matches the file.
        ++m_LineNumber;
        // Files with Windows line ends would otherwise print the carriage return in the message
        // below.
        if (!_line.empty() && _line.back() == '\r')
            _line.pop_back();
        InputStep step;
        std::string error;
        switch (ParseInputLine(_line, step, error))
        {
        case InputLineKind::Step: m_Steps.push_back(step); break;
        case InputLineKind::Blank: break;
        // A bad line is reported and dropped, and the steps around it still play. A "+N" step
        // after it then counts from the last step that did play.
        case InputLineKind::Bad:
            std::fprintf(stderr, "OXEL_INPUT: %s, line %u: %s: %s\n", m_Name.c_str(), m_LineNumber, error.c_str(),
                         _line.c_str());
            break;
        }
    }

    void Perform(const InputStep& _step)
    {
        int x = 0, y = 0;
        if (_step.What == InputStep::Move || _step.What == InputStep::Press || _step.What == InputStep::Release ||
            _step.What == InputStep::Click)
        {
            RECT client{0, 0, 0, 0};
            // Without a main window the client area stays 0 by 0 and the point is mapped against
            // that.
            if (HWND window = GetMainWindowHandle())
                GetClientRect(window, &client);
            MapSourcePoint(_step.X, _step.Y, client.right - client.left, client.bottom - client.top, x, y);
            // A player's pointer gets to a button before pressing it.
            InjectMouseMove(x, y);
            // Kept in client pixels, after mapping: a wheel step names no point and turns at the
            // last one, or at 0,0 when there was none.
            m_PointerX = x;
            m_PointerY = y;
        }
        switch (_step.What)
        {
        // The move itself was already sent above, with the mapping shared by all pointer steps.
        case InputStep::Move: break;
        case InputStep::Press: InjectMouseButton(_step.Button, true, 1, x, y); break;
        case InputStep::Release: InjectMouseButton(_step.Button, false, 1, x, y); break;
        case InputStep::Click:
            InjectMouseButton(1, true, 1, x, y);
            InjectMouseButton(1, false, 1, x, y);
            break;
        case InputStep::Key:
            // Down and up go out together, so a script cannot hold a key across frames, while a
            // mouse button can be held with press and release.
            InjectKey(_step.VirtualKey, true, _step.Modifiers);
            InjectKey(_step.VirtualKey, false, _step.Modifiers);
            break;
        case InputStep::Text:
            // One event a character: an SDL text event holds few bytes.
            for (const wchar_t character : FromUtf8(_step.Chars))
                InjectText(std::wstring(1, character));
            break;
        case InputStep::Wheel: InjectMouseWheel(_step.Steps, m_PointerX, m_PointerY); break;
        case InputStep::Shot: RequestScreenshot(_step.File); break;
        case InputStep::Quit: InjectWindowEvent(InjectedClose); break;
        case InputStep::Size: ResizeWindowFromOutside(_step.Width, _step.Height); break;
        }
    }

    std::string m_Name;
    int m_File = -1;
    std::string m_Pending;                      // read, not yet a whole line
    unsigned m_LineNumber = 0;
    std::deque<InputStep> m_Steps;
    uint64_t m_LastPlayed = 0;                  // the frame the last step played at
    bool m_Waited = false;                      // steps that fell due while input was held are left
    int m_PointerX = 0;
    int m_PointerY = 0;
};

}  // namespace

void PlayInputScript(uint64_t _presented_frames, bool _input_held)
{
    // The variable is read once, on the first call; changing it later has no effect. Unset or
    // empty, each call ends at the null test.
    static CInputScript* script = [] {
        const char* file = std::getenv("OXEL_INPUT");
        // Kept to the end of the process: the last frame may come from a static's destructor.
        return file != nullptr && *file != '\0' ? new CInputScript(file) : nullptr;
    }();
    if (script != nullptr)
        script->Play(_presented_frames, _input_held);
}

}  // namespace detail

}  // namespace platform
