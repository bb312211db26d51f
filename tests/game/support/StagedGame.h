// The staged game program run as a player runs it: started with its switches, driven through
// OXEL_INPUT, watched through its screenshots and ended as closing its window ends it.
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace brim::test {

// For a loaded machine and the sanitizer build, where the game may take minutes to show its first
// frame or to end while its loader runs: the waits last until the test's one deadline
// (oxel::test::WithinTestDeadline), which all its waits share, so that a test of many waits ends
// with its own message inside ctest's limit.
constexpr uint32_t StartTimeoutMs = oxel::test::ChildTimeoutMs;
constexpr uint32_t ExitTimeoutMs = oxel::test::ChildTimeoutMs;
// The game clock of a staged level: every presented frame is a step of this many milliseconds.
constexpr int LevelFrameMs = 16;

// The pixels of a screenshot as red, green, blue bytes; empty when it cannot be read.
struct Picture
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Rgb;
};

// The start field of the first classic level as the game shows it, [row][column], read from the
// data folder: each cap's type (-2 for a cell the start field leaves empty, where some new cap
// shows), the caps of each column settled at its bottom as they fall.
using Field = std::array<std::array<int, 8>, 8>;
constexpr int Empty = -2;
// A gem cap: drawn with its gem image, whatever its colour.
// An empty cell's new cap may be a gem too.
constexpr int Gem = -3;
constexpr int Unread = -3;

std::filesystem::path Program();

// The environment for a run of the game: the OpenGL driver leaks at exit, which is not the game's.
std::vector<std::string> GameEnvironment(const std::vector<std::string>& _more);

std::string ReadText(const std::filesystem::path& _file);

// Sends the signal and expects the game to end as closing its window ends it.
void ExpectCleanEndOnSignal(oxel::test::CChildProcess& _game, const std::filesystem::path& _output, int _signal);

Picture ReadPicture(const std::filesystem::path& _file);

// The game's sound as it writes it a frame at a time (OXEL_AUDIO_FILE, with OXEL_AUDIO_MANUAL=1 on
// the frame clock): interleaved stereo floats at 44100 Hz, read as the file grows.
class CMixFile
{
public:
    explicit CMixFile(const std::filesystem::path& _file) : m_File(_file) {}

    // Reads what was added since the last read; the milliseconds of sound so far.
    double Ms();
    // Waits until the sound so far holds _ms; false when the game ended or the wait's limit passed.
    bool WaitFor(double _ms, oxel::test::CChildProcess& _game);
    // The root mean square of the samples of a stretch read so far.
    double Level(double _from_ms, double _ms) const;
    // The start of the first stretch of _window ms from _from_ms on, starting before _until_ms,
    // whose level satisfies _wanted, reading on as the game plays; -1 for none.
    double Find(double _from_ms, double _until_ms, double _window, const std::function<bool(double)>& _wanted,
                oxel::test::CChildProcess& _game);

private:
    std::filesystem::path m_File;
    uintmax_t m_Read = 0;                       // stereo frames
    std::vector<float> m_Samples;
};

// The screenshot's pixel at a point of the game's 1024 by 768 screen, which is fitted into the
// window with bars, as red, green, blue; all -1 when the file could not be read.
std::array<int, 3> ScreenshotPixel(const Picture& _picture, float _x, float _y);

Field ExpectedField(const std::filesystem::path& _folder);

// The cells whose middle the screenshot does not show in the colour of the expected cap. The
// field is 664 pixels square at (180, 52).
std::vector<std::string> FieldMismatches(const Picture& _picture, const Field& _field);

// Watches the game's screenshots until they show the field, however long loading takes; the
// cells still wrong when it ends or the time is up.
std::vector<std::string> WaitForTheField(oxel::test::CChildProcess& _game, const std::filesystem::path& _shot,
                                         const Field& _field);

bool Near(const std::array<int, 3>& _got, const std::array<int, 3>& _want, int _tolerance);

// The shipped scripts' main menu: its buttons "play" (412, 320) and "quit" (412, 420), 200 by 60,
// are blue over the background.
bool ShowsMenu(const Picture& _shot);

// What the game runs from, copied from the staged folder: the program, its modules and its data;
// the test and tool programs beside it stay behind. The files are linked where the file system
// allows, since the game changes none of them and the program is large in the sanitizer build.
void CopyStagedGame(const std::filesystem::path& _copy);

// Replaces the first _from in a copied file by _to; false when the file does not hold it.
bool EditFile(const std::filesystem::path& _file, const std::string& _from, const std::string& _to);

// Starts the game in a copy of the staged folder whose data _damage has changed: the game shows its
// first screen, ends cleanly and its sanitizers find nothing. Such files are what a player or a
// modder could put into the data folder, each damaged the way that once overflowed or asked for
// unbounded memory or time.
void ExpectTheGameToRunWith(const std::function<bool(const std::filesystem::path&)>& _damage);

// Lua for the start of a main script of a test's own: WindowHandlers() makes a window's handler
// table whose hooks hand every input event and every widget action to the window's own handling,
// as the shipped scripts' windows do. The script sets its own hooks on the table afterwards.
extern const char* const WindowHandlersScript;

// The start of a main script of a test's own, after WindowHandlersScript: Note(text) writes a line
// to the file named by LIFETIME_LOG, LoadWindow(id) loads a window of the staged interface, and Run
// shows the window "first", whose hooks hand every event to the window's own handling. The test's
// part follows and defines first_window.DoUpdate.
extern const char* const NotingScriptStart;

// Lua for a main script of a test's own that plays fields: the field's hooks and the widgets the
// game's field calls, each doing nothing (Ignore, a local of the chunk, stays usable after it).
extern const char* const QuietFieldScript;

// Puts a window "field_game" holding only a field widget (id "field", 664 by 664 at 180, 52)
// before the game's window in a copy's interface, its hooks those of "first_window"; false when the
// copy's interface has no game window.
bool AddFieldWindow(const std::filesystem::path& _copy);

// What a run of the staged game with a main script of the test's own left behind.
struct ScriptRun
{
    int ExitCode = -1;
    std::string Noted;     // the lines of Note
    std::string Printed;   // standard output and error
};

// Runs a copy of the staged game whose main script is WindowHandlersScript, NotingScriptStart and
// _script, until the script ends the game; _edit, when given, changes the copy's data first
// (false: it could not, and nothing runs).
ScriptRun RunWithMainScript(const std::string& _script,
                            const std::function<bool(const std::filesystem::path&)>& _edit = nullptr);

// A game driven through OXEL_INPUT. The script file grows as the test goes: the game plays the
// lines appended while it runs, so the test gives its input once it has seen the screen it needs.
class CScriptedGame
{
public:
    // With _demo the demo window follows the shipped scripts' main menu; _more adds to the
    // game's environment.
    explicit CScriptedGame(const std::string& _first_lines, bool _demo = true,
                           const std::vector<std::string>& _more = {})
    {
        std::ofstream(Script()) << _first_lines;
        std::vector<std::string> environment{"OXEL_INPUT=" + Script().string()};
        if (_demo)
            environment.push_back("OXEL_DEMO=1");
        environment.insert(environment.end(), _more.begin(), _more.end());
        m_Game = std::make_unique<oxel::test::CChildProcess>(Program(), std::vector<std::string>{}, Output(),
                                                             GameEnvironment(environment));
    }

    std::filesystem::path Script() const { return m_Temp.Path() / "input.txt"; }
    std::filesystem::path Output() const { return m_Temp.Path() / "output.txt"; }
    std::filesystem::path Shot(const std::string& _name) const { return m_Temp.Path() / (_name + ".png"); }
    oxel::test::CChildProcess& Game() { return *m_Game; }

    // Lines whose time has passed play at the next frame.
    void Append(const std::string& _lines)
    {
        std::ofstream(Script(), std::ios::app) << _lines << std::flush;
    }

    // Asks for a picture of the next frame until one satisfies the condition; false when the game
    // ends or the time runs out first.
    template <class Condition>
    bool ShotUntil(const std::string& _before, Condition&& _condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::WithinTestDeadline(StartTimeoutMs));
        // Each picture has a name of its own for the whole game, so no call reads an earlier one's.
        for (; std::chrono::steady_clock::now() < deadline && m_Game->IsRunning(); ++m_Waits)
        {
            const std::filesystem::path shot = Shot("wait" + std::to_string(m_Waits));
            Append(_before + "0 shot " + shot.string() + "\n");
            while (!std::filesystem::exists(shot) && m_Game->IsRunning() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::filesystem::exists(shot) && _condition(ReadPicture(shot)))
                return true;
        }
        return false;
    }

private:
    oxel::test::CTempDir m_Temp;
    std::unique_ptr<oxel::test::CChildProcess> m_Game;
    int m_Waits = 0;
};

// A start field without a match or a move: no two neighbours share a colour and no swap lines up
// three, (x + 2y) mod 6.
Field QuietField();

// The first level's file holding _field as its start field; the cap at (_x, _y), if any, carries
// _attributes as well.
std::string StartFieldXml(const Field& _field, int _x = -1, int _y = -1, const std::string& _attributes = "");

// A copy of the staged game whose first level starts on the given field, played through its
// menu: a click on "play", then what the test appends. Its clock steps LevelFrameMs a frame and
// its random numbers start from a fixed seed, so a run plays the same at any machine speed. _more
// adds to the game's environment.
class CStagedLevel
{
public:
    explicit CStagedLevel(const std::string& _start_field, const std::vector<std::string>& _more = {});

    std::filesystem::path Copy() const { return m_Temp.Path() / "game"; }
    std::filesystem::path Script() const { return m_Temp.Path() / "input.txt"; }
    std::filesystem::path Output() const { return m_Temp.Path() / "output.txt"; }
    std::filesystem::path Shot(int _index) const
    {
        return m_Temp.Path() / ("shot" + std::to_string(_index) + ".png");
    }
    oxel::test::CChildProcess& Game() { return *m_Game; }

    void Append(const std::string& _lines) { std::ofstream(Script(), std::ios::app) << _lines << std::flush; }

    // A picture of the next frame; empty when the game ends or the time runs out first.
    Picture NextShot();

    // The pictures of frames _spacing apart from the next frame on, asked for at once; empty ones
    // past the game's end or the time.
    std::vector<Picture> NextShots(int _count, const std::string& _spacing, const std::string& _before = "");

    // Hands the next frames' pictures (empty ones too) to _accept until it takes one: false when
    // none is taken in 400 frames or before the game ends.
    bool WatchShots(const std::function<bool(const Picture&)>& _accept);

    // Shows the menu, then clicks "play".
    bool Play();

    void Quit();
    // Quits, then checks that the game printed no failed check and no sanitizer report.
    void QuitWithoutReports();

private:
    oxel::test::CTempDir m_Temp;
    std::unique_ptr<oxel::test::CChildProcess> m_Game;
    int m_Shots = 0;
};

// The developers' logging service, staged beside the game, in a runtime folder of its own below
// _folder: the service and a game started with RuntimeVariable() meet there and nowhere else.
class CStagedLogService
{
public:
    explicit CStagedLogService(const std::filesystem::path& _folder);

    // Starts the service and waits until it listens (the game's client looks for it once, when it
    // first logs); a failure says what the service printed.
    ::testing::AssertionResult Start();
    void Stop();
    // "XDG_RUNTIME_DIR=..." for the game's environment.
    const std::string& RuntimeVariable() const { return m_RuntimeVariable; }
    // Where the service prints the records it receives.
    const std::filesystem::path& Printed() const { return m_Printed; }

private:
    std::filesystem::path m_Runtime;
    std::string m_RuntimeVariable;
    std::filesystem::path m_Printed;
    std::unique_ptr<oxel::test::CChildProcess> m_Service;
};

}  // namespace brim::test
