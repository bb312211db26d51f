// The message queue: SDL events become window messages, posted messages join them, and
// registered messages broadcast to the user's other running programs through Unix sockets.
#include "platform/win32/Messages.h"

#include "platform/win32/Automation.h"
#include "platform/win32/Input.h"
#include "platform/win32/KeyTable.h"
#include "platform/win32/Signals.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Text.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowState.h"

#include <SDL.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::detail;

namespace {

constexpr const char* BroadcastSocketPrefix = "oxel-broadcast-";
// Bounds what PollBroadcasts gathers from one sender: a name of exactly 1024 bytes passes, a
// longer one is dropped whole.
constexpr size_t MaxMessageNameBytes = 1024;

// The socket on which other programs of this user reach our registered messages.
struct BroadcastListener
{
    // Stays -1 until bind and listen have both succeeded. Path is filled in earlier, so this
    // field, not Path, tells whether there is a socket to close and a file to remove.
    int Socket = -1;
    std::string Path;

    ~BroadcastListener()
    {
        if (Socket >= 0)
        {
            close(Socket);
            unlink(Path.c_str());
        }
    }
};

// This process's socket in the runtime folder; its id tells it from the others.
std::string OwnSocketPath(const std::string& _folder)
{
    return _folder + "/" + BroadcastSocketPrefix + std::to_string(getpid()) + ".sock";
}

BroadcastListener& Listener()
{
    // Built on first use and destroyed at normal process exit, which removes the socket file.
    // After a crash the file stays until a broadcasting program finds it refusing connections.
    static BroadcastListener listener;
    return listener;
}

bool MakeAddress(const std::string& _path, sockaddr_un& _address)
{
    std::memset(&_address, 0, sizeof(_address));
    _address.sun_family = AF_UNIX;
    if (_path.size() >= sizeof(_address.sun_path))
        return false;
    std::memcpy(_address.sun_path, _path.c_str(), _path.size() + 1);
    return true;
}

// Failure is silent: Socket stays -1, PollBroadcasts then does nothing, and the next newly
// registered message name tries again.
void StartListening()
{
    BroadcastListener& listener = Listener();
    if (listener.Socket >= 0)
        return;
    const std::string folder = platform::GetRuntimeOsFolder();
    if (folder.empty())
        return;
    listener.Path = OwnSocketPath(folder);
    sockaddr_un address;
    if (!MakeAddress(listener.Path, address))
        return;
    // The listening socket must not block, because PollBroadcasts calls accept in the message loop
    // until nobody is waiting.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    unlink(listener.Path.c_str());              // a leftover of an earlier process with our id
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0)
    {
        close(fd);
        return;
    }
    listener.Socket = fd;
}

// Gives 0 for a name this program has not registered, by which PollBroadcasts knows to ignore it.
UINT RegisteredId(const std::wstring& _name)
{
    const auto found = State().RegisteredMessages.find(_name);
    return found == State().RegisteredMessages.end() ? 0 : found->second;
}

// Searches by value, since the map is keyed by name. The result points at the key inside the map,
// and null means the message is not a registered one.
const std::wstring* RegisteredName(UINT _message)
{
    for (const auto& entry : State().RegisteredMessages)
        if (entry.second == _message)
            return &entry.first;
    return nullptr;
}

// Stamps each message with the time and the cursor position in screen coordinates. Callers that
// handle a mouse event must set CursorClient first, or the message carries the previous position.
void Enqueue(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam)
{
    WindowSystem& state = State();
    POINT point = state.CursorClient;
    if (state.Window)
        ClientToScreen(state.Window, &point);
    state.Queue.push_back(MSG{_window, _message, _wparam, _lparam, SDL_GetTicks(), point});
}

// Takes the names other programs sent and queues each registered one for our window.
void PollBroadcasts()
{
    BroadcastListener& listener = Listener();
    if (listener.Socket < 0)
        return;
    for (;;)
    {
        // On Linux an accepted socket does not inherit the non-blocking mode of the listener, so
        // reads from it wait and need the time limit set below.
        const int peer = accept4(listener.Socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return;
        timeval timeout{0, 200000};             // the sender writes at once and closes
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        std::string bytes;
        char buffer[256];
        for (;;)
        {
            const ssize_t count = read(peer, buffer, sizeof(buffer));
            // The end of the stream marks the end of the name; there is no length or terminator. A
            // read that times out ends it the same way, with what has arrived so far.
            if (count <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(count));
            if (bytes.size() > MaxMessageNameBytes)
                break;
        }
        close(peer);
        if (bytes.size() > MaxMessageNameBytes)
            continue;
        // Message ids are handed out by each process in its own order of registration, so the name
        // travels and is turned into the local id here. The parameters do not travel and arrive as
        // zeros.
        const UINT id = RegisteredId(platform::FromUtf8(bytes));
        if (id != 0 && State().Window)
            Enqueue(State().Window, id, 0, 0);
    }
}

// Sends a registered message's name to every other program of this user that listens.
void BroadcastToOthers(const std::wstring& _name)
{
    const std::string folder = platform::GetRuntimeOsFolder();
    if (folder.empty())
        return;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    // Our own socket is skipped by process id, so a forked copy of this program is another one.
    const std::string own = OwnSocketPath(folder);
    const std::string bytes = platform::ToUtf8(_name);
    // The paths are gathered before any socket is contacted, because the loop below may delete
    // files from the folder being listed.
    std::vector<std::string> paths;
    while (dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, BroadcastSocketPrefix, std::strlen(BroadcastSocketPrefix)) == 0)
            paths.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    for (const std::string& path : paths)
    {
        if (path == own)
            continue;
        sockaddr_un address;
        if (!MakeAddress(path, address))
            continue;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        {
            ssize_t written = write(fd, bytes.data(), bytes.size());
            (void)written;                      // a program that went away simply misses it
        }
        else if (errno == ECONNREFUSED)
            unlink(path.c_str());               // nobody listens: left by a program that died
        close(fd);
    }
}

// Builds the key state sent with mouse messages: the held buttons, kept by TranslateButton, plus
// Shift and Ctrl from the modifiers that TranslateKey stores.
WPARAM MouseKeys()
{
    const WindowSystem& state = State();
    WPARAM keys = state.Buttons;
    if (state.Modifiers & KMOD_SHIFT)
        keys |= MK_SHIFT;
    if (state.Modifiers & KMOD_CTRL)
        keys |= MK_CONTROL;
    return keys;
}

// Other buttons, such as the side buttons, give 0, and TranslateButton then ignores the event.
WPARAM ButtonFlag(Uint8 _button)
{
    switch (_button)
    {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    default: return 0;
    }
}

void TranslateButton(HWND _window, const SDL_MouseButtonEvent& _event)
{
    WindowSystem& state = State();
    const WPARAM flag = ButtonFlag(_event.button);
    if (!flag)
        return;
    state.CursorClient = POINT{_event.x, _event.y};
    UINT message = 0;
    if (_event.state == SDL_PRESSED)
    {
        // Set before MouseKeys is called, so a press reports its own button: the left button with
        // Shift held gives MK_LBUTTON | MK_SHIFT, which is 0x0005.
        state.Buttons |= flag;
        // Every second click of a run is the double click, as the system counts them.
        const bool double_click = (_event.clicks >= 2 && _event.clicks % 2 == 0) &&
                                  (Record(_window)->Class.Style & CS_DBLCLKS);
        // With CS_DBLCLKS four quick clicks give down, double, down, double; without it they are
        // four plain presses. Each is still followed by its own button-up message.
        if (flag == MK_LBUTTON)
            message = double_click ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        else if (flag == MK_RBUTTON)
            message = double_click ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        else
            message = double_click ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
    }
    else
    {
        // Cleared before MouseKeys is called, so a release lists only the buttons that are still
        // held.
        state.Buttons &= ~flag;
        message = flag == MK_LBUTTON ? WM_LBUTTONUP : flag == MK_RBUTTON ? WM_RBUTTONUP : WM_MBUTTONUP;
    }
    Enqueue(_window, message, MouseKeys(), MAKELPARAM(_event.x, _event.y));
}

// Turns an SDL key event into a key message whose lParam is laid out as Windows does it. Text does
// not come from here but from TranslateText and TranslateMessage.
void TranslateKey(HWND _window, const SDL_KeyboardEvent& _event)
{
    WindowSystem& state = State();
    // Stored before the key is looked up, so the modifiers stay right for mouse messages even when
    // the key itself is unknown and dropped.
    state.Modifiers = _event.keysym.mod;
    const KeyEntry* key = FindBySdl(_event.keysym.sym);
    if (!key && _event.keysym.scancode >= SDL_SCANCODE_A && _event.keysym.scancode <= SDL_SCANCODE_Z)
        key = FindBySdl(SDLK_a + (_event.keysym.scancode - SDL_SCANCODE_A));    // layouts without Latin letters
    if (!key)
        return;
    const bool down = _event.state == SDL_PRESSED;
    const bool alt = (_event.keysym.mod & KMOD_ALT) != 0;
    const bool control = (_event.keysym.mod & KMOD_CTRL) != 0;
    // Alt without Ctrl makes a system key, and so does F10; Ctrl+Alt keys stay ordinary.
    const bool system = (alt && !control) || key->Virtual == VK_F10;
    // The low word is the repeat count, always 1 here, and the scan code starts at bit 16.
    // Pressing the right arrow (scan 0x4D, extended) gives 0x014D0001, and releasing it gives
    // 0xC14D0001.
    uint32_t bits = 1u | (uint32_t(key->Scan) << 16);
    if (key->Extended)
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    // Bit 30 says the key was down before this message, which is true of every release and of
    // automatic repeats, but not of a first press.
    if (!down || _event.repeat)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    // Going through int32_t carries bit 31 into the upper half where LPARAM is wider than 32 bits,
    // so a key release is negative there too.
    const LPARAM lparam = static_cast<LPARAM>(static_cast<int32_t>(bits));
    // SDL text events carry no key data, so TranslateText gives its WM_CHAR messages this value of
    // the latest key event.
    state.LastKeyLParam = lparam;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Enqueue(_window, message, static_cast<WPARAM>(key->Virtual), lparam);
}

// Queues one WM_CHAR per UTF-16 unit. A character beyond the basic plane takes two messages:
// U+1F600 arrives as 0xD83D and then 0xDE00.
void TranslateText(HWND _window, const SDL_TextInputEvent& _event)
{
    const std::u16string units = platform::ToUtf16(platform::FromUtf8(_event.text, std::strlen(_event.text)));
    for (char16_t unit : units)
        Enqueue(_window, WM_CHAR, static_cast<WPARAM>(unit), State().LastKeyLParam);
}

void TranslateWindowEvent(HWND _window, const SDL_WindowEvent& _event)
{
    CWindowRecord* window = Record(_window);
    // The maximize and restore events bring no size of their own, so it is asked of the window.
    int width = 0, height = 0;
    SDL_GetWindowSize(window->SdlWindow, &width, &height);
    switch (_event.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        Enqueue(_window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        Enqueue(_window, WM_MOVE, 0, MAKELPARAM(_event.data1, _event.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Enqueue(_window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        Enqueue(_window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width, height));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        Enqueue(_window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        break;
    // SDL sends this for size changes made by the program as well as by the user. The separate
    // SDL_WINDOWEVENT_RESIZED falls to the default case, so one change is not reported twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        const bool maximized = (SDL_GetWindowFlags(window->SdlWindow) & SDL_WINDOW_MAXIMIZED) != 0;
        Enqueue(_window, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(_event.data1, _event.data2));
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
        Enqueue(_window, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Enqueue(_window, WM_ACTIVATEAPP, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Enqueue(_window, WM_ACTIVATEAPP, 0, 0);
        break;
    default:
        break;
    }
}

void Translate(const SDL_Event& _event)
{
    WindowSystem& state = State();
    HWND window = state.Window;
    // Handled apart from the other events: it only asks the window to close, and the window
    // procedure decides what follows.
    if (_event.type == SDL_QUIT)
    {
        // A termination request without a window event (a signal): close as the player would.
        if (window)
            Enqueue(window, WM_CLOSE, 0, 0);
        return;
    }
    if (!window)
        return;
    switch (_event.type)
    {
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(window, _event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(window, _event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(window, _event.text);
        break;
    case SDL_MOUSEMOTION:
    {
        // Updated before the Enqueue calls below, which read it for the position stamped on the
        // message.
        state.CursorClient = POINT{_event.motion.x, _event.motion.y};
        RECT client;
        GetClientRect(window, &client);
        // The pointer can be outside the client area, for instance during a drag. The window then
        // gets the move alone, without being asked to set a cursor.
        if (_event.motion.x >= 0 && _event.motion.y >= 0 && _event.motion.x < client.right &&
            _event.motion.y < client.bottom)
            Enqueue(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        Enqueue(window, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(_event.motion.x, _event.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(window, _event.button);
        break;
    case SDL_MOUSEWHEEL:
    {
        // A flipped wheel reports the opposite sign, which is undone so that positive always means
        // away from the user.
        const int steps = _event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -_event.wheel.y : _event.wheel.y;
        state.CursorClient = POINT{_event.wheel.mouseX, _event.wheel.mouseY};
        POINT screen = state.CursorClient;
        ClientToScreen(window, &screen);
        // One notch towards the user gives -120 in the high word, with the key state in the low
        // word. Unlike the other mouse messages, this one carries its position in screen
        // coordinates.
        Enqueue(window, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeys()), static_cast<short>(steps * WHEEL_DELTA)),
                MAKELPARAM(screen.x, screen.y));
        break;
    }
    default:
        break;
    }
}

void Pump()
{
    // Checked before the test for video, so a termination request also ends a program that has no
    // window or video yet.
    if (platform::TakeTerminationRequest())
    {
        // Closed as the player would close it; without a window the loop is told to quit.
        WindowSystem& state = State();
        Enqueue(state.Window, state.Window ? WM_CLOSE : WM_QUIT, 0, 0);
    }
    if (!State().VideoReady)
        return;
    SDL_Event event;
    // Empties SDL's queue in one go, so the resulting messages keep the order of their events, and
    // broadcasts from other programs come after them.
    while (SDL_PollEvent(&event))
        Translate(event);
    PollBroadcasts();
}

}  // namespace

// New events are fetched only when the queue has run dry, so waiting messages are delivered first.
// The window and message range arguments are ignored: the front message is returned whatever they
// ask for.
BOOL PeekMessageW(MSG* _msg, HWND, UINT, UINT, UINT _remove)
{
    WindowSystem& state = State();
    if (state.Queue.empty())
        Pump();
    if (state.Queue.empty() || !_msg)
        return FALSE;
    *_msg = state.Queue.front();
    // Without PM_REMOVE the message stays in front, and the next call returns it again.
    if (_remove & PM_REMOVE)
        state.Queue.pop_front();
    return TRUE;
}

// Makes WM_CHAR only for keys that SDL does not report as text: Backspace, Tab, Return, Escape and
// Ctrl with a letter. Printable characters come through TranslateText, so adding them here would
// double them.
BOOL TranslateMessage(const MSG* _msg)
{
    if (!_msg || _msg->message != WM_KEYDOWN)
        return FALSE;
    const WindowSystem& state = State();
    const int key = static_cast<int>(_msg->wParam);
    // For Ctrl with a letter this becomes the control code 1 to 26: Ctrl+C gives 'C' - 'A' + 1 =
    // 3. With Alt held as well no character is made.
    WPARAM character = 0;
    if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE)
        character = static_cast<WPARAM>(key);
    else if (key >= 'A' && key <= 'Z' && (state.Modifiers & KMOD_CTRL) && !(state.Modifiers & KMOD_ALT))
        character = static_cast<WPARAM>(key - 'A' + 1);
    if (!character)
        return FALSE;
    // Put in front so that the character directly follows its key press, ahead of messages already
    // waiting. This relies on the key message having been removed from the queue first.
    State().Queue.push_front(MSG{_msg->hwnd, WM_CHAR, character, _msg->lParam, _msg->time, _msg->pt});
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* _msg)
{
    if (!_msg)
        return 0;
    CWindowRecord* window = Record(_msg->hwnd);
    if (!window || !window->Class.Procedure)
        return 0;
    return window->Class.Procedure(_msg->hwnd, _msg->message, _msg->wParam, _msg->lParam);
}

BOOL PostMessageW(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam)
{
    WindowSystem& state = State();
    // Our own window gets the message with its parameters, while other programs receive only the
    // name. The result is TRUE even if nobody was reached.
    if (_window == HWND_BROADCAST)
    {
        if (state.Window)
            Enqueue(state.Window, _message, _wparam, _lparam);
        // Only registered messages mean the same to another program.
        if (const std::wstring* name = RegisteredName(_message))
            BroadcastToOthers(*name);
        return TRUE;
    }
    // A null window is allowed and queues a message that belongs to no window; a handle without a
    // record is refused.
    if (_window && !Record(_window))
        return FALSE;
    Enqueue(_window, _message, _wparam, _lparam);
    return TRUE;
}

// Calls the window procedure directly and returns its result, so the message overtakes everything
// in the queue. A procedure that sends to its own window is entered again before its first call
// ends.
LRESULT SendMessageW(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam)
{
    CWindowRecord* window = Record(_window);
    if (!window || !window->Class.Procedure)
        return 0;
    return window->Class.Procedure(_window, _message, _wparam, _lparam);
}

namespace {

WPARAM g_LastSystemCommand = 0;                 // main thread only

}  // namespace

// Acts on WM_SYSCOMMAND alone. Other messages, WM_CLOSE included, get 0 and no default action, so
// the program's own procedure must handle closing.
LRESULT DefWindowProcW(HWND _window, UINT _message, WPARAM _wparam, LPARAM)
{
    if (_message != WM_SYSCOMMAND)
        return 0;
    // The low four bits are not part of the command: 0xF012 is compared as 0xF010.
    const WPARAM command = _wparam & 0xFFF0;
    switch (command)
    {
    case SC_MINIMIZE:
        ShowWindow(_window, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(_window, SW_MAXIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(_window, SW_RESTORE);
        break;
    case SC_CLOSE:
        // Posted rather than sent, so the close is handled from the message loop after the current
        // procedure has returned.
        PostMessageW(_window, WM_CLOSE, 0, 0);
        break;
    default:
        std::fprintf(stderr, "WM_SYSCOMMAND: the system command 0x%lX is not supported\n",
                     static_cast<unsigned long>(command));
        return 0;
    }
    // Reached only by the supported commands, so an unsupported one leaves the earlier value in
    // place.
    g_LastSystemCommand = command;
    return 0;
}

WPARAM GetLastSystemCommand()
{
    return g_LastSystemCommand;
}

// The same name always gives the same id within this process, and 0 means failure. Ids of other
// processes may differ, which is why broadcasts carry the name.
UINT RegisterWindowMessageW(const wchar_t* _name)
{
    if (!_name || !*_name)
        return 0;
    WindowSystem& state = State();
    const auto found = state.RegisteredMessages.find(_name);
    if (found != state.RegisteredMessages.end())
        return found->second;
    // 0xFFFF is the last id in the range Windows keeps for registered messages.
    if (state.NextRegisteredMessage > 0xFFFF)
        return 0;
    const UINT id = state.NextRegisteredMessage++;
    state.RegisteredMessages[_name] = id;
    // Listening starts with the first registration, so a program that registers nothing creates no
    // socket file.
    StartListening();
    return id;
}

// Reports the whole client area as the part to paint, since no smaller damaged region is tracked.
// WM_PAINT is queued once per expose event, which leaves EndPaint nothing to mark as done.
HDC BeginPaint(HWND _window, PAINTSTRUCT* _paint)
{
    if (!_paint)
        return nullptr;
    _paint->fErase = FALSE;
    if (!GetClientRect(_window, &_paint->rcPaint))
        return nullptr;
    return GetDC(_window);
}

BOOL EndPaint(HWND, const PAINTSTRUCT*)
{
    return TRUE;
}
