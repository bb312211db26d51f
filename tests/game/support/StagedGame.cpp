/*
 * Runs the game program as a child process and judges it from outside, by its screenshots, its
 * sound file, its printed output and its exit status. Tests that change data first make a copy of
 * the staged folder, edit files there and only then start the program from the copy. While it
 * runs, a level test appends lines to an input script and waits for the picture files those lines
 * ask for, which are decoded and compared with expected colours at fixed points of a 1024 by 768
 * screen. The current folder must be the staged one, since both the program and the files to copy
 * are looked up there.
 */
#include "tests/game/support/StagedGame.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>

namespace brim::test {

std::filesystem::path Program()
{
    return std::filesystem::current_path() / "brim";
}

std::vector<std::string> GameEnvironment(const std::vector<std::string>& _more)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The caller's own sanitizer options are kept and detect_leaks=0 is put behind them, because
    // the last setting of an option wins; with the variable unset the value is just
    // ":detect_leaks=0".
    std::vector<std::string> environment{std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
    environment.insert(environment.end(), _more.begin(), _more.end());
    return environment;
}

std::string ReadText(const std::filesystem::path& _file)
{
    // A file that is missing or cannot be opened reads as an empty string, so callers that poll or
    // print need no check of their own.
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ExpectCleanEndOnSignal(oxel::test::CChildProcess& _game, const std::filesystem::path& _output, int _signal)
{
    _game.Signal(_signal);
    const int status = _game.WaitForExit("the game to end after the signal", ExitTimeoutMs);
    // A failed ASSERT leaves only this function: the caller carries on after it.
    ASSERT_NE(-1, status) << "the game did not end";
    EXPECT_EQ(0, status) << ReadText(_output);
}

double CMixFile::Ms()
{
    constexpr uintmax_t FrameBytes = 2 * sizeof(float);
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(m_File, error);
    // The division drops a frame that is only partly written and leaves it for a later call: with
    // 20 bytes in the file and one frame read, two whole frames exist and one is new. A file that
    // does not exist yet gives an error and adds nothing.
    if (!error && bytes / FrameBytes > m_Read)
    {
        const size_t frames = size_t(bytes / FrameBytes - m_Read);
        std::vector<float> added(2 * frames);
        std::ifstream in(m_File, std::ios::binary);
        in.seekg(std::streamoff(m_Read * FrameBytes));
        if (in.read(reinterpret_cast<char*>(added.data()), std::streamsize(added.size() * sizeof(float))))
        {
            // The samples and the frame count grow together and only after a complete read, so
            // m_Samples holds exactly two floats for each frame in m_Read; after a short read the
            // same stretch is tried again on the next call.
            m_Samples.insert(m_Samples.end(), added.begin(), added.end());
            m_Read += frames;
        }
    }
    // At 44100 Hz a millisecond is 44.1 frames, so 441 frames are 10 ms.
    return double(m_Read) / 44.1;
}

bool CMixFile::WaitFor(double _ms, oxel::test::CChildProcess& _game)
{
    oxel::test::WaitUntil([&] { return Ms() >= _ms || !_game.IsRunning(); }, StartTimeoutMs);
    // The length is read once more, so that the result depends on the sound itself and not on why
    // the wait stopped: a game that ended after writing enough still counts.
    return Ms() >= _ms;
}

double CMixFile::Level(double _from_ms, double _ms) const
{
    constexpr double SamplesPerMs = 44.1 * 2;
    // Clearing the lowest bit keeps the stretch on whole stereo frames: 5 ms is 441 samples and
    // becomes 440. A negative start counts as 0, and both ends are held within what has been read.
    const size_t begin = std::min(m_Samples.size(), size_t(std::max(0.0, _from_ms) * SamplesPerMs) & ~size_t(1));
    const size_t end = std::min(m_Samples.size(), begin + (size_t(_ms * SamplesPerMs) & ~size_t(1)));
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += double(m_Samples[i]) * m_Samples[i];
    // The mean is taken over the samples really there, so a stretch cut short by the end of the
    // data is not diluted; one wholly past the end gives 0.
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

double CMixFile::Find(double _from_ms, double _until_ms, double _window, const std::function<bool(double)>& _wanted,
                      oxel::test::CChildProcess& _game)
{
    // Each window is waited for before it is measured, so Level sees it whole. Windows do not
    // overlap, and the last may reach past _until_ms: from 0 until 100 with a window of 40, those
    // at 0, 40 and 80 are tried. _window must be above 0, or the search would not move on.
    for (double at = _from_ms; at < _until_ms && WaitFor(at + _window, _game); at += _window)
        if (_wanted(Level(at, _window)))
            return at;
    return -1.0;
}

Picture ReadPicture(const std::filesystem::path& _file)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, _file.c_str()))
        return picture;
    // The format is set between the two calls because the first fills in the file's own; libpng
    // then converts to three bytes a pixel, with no padding between rows, which ScreenshotPixel's
    // index relies on.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    {
        png_image_free(&image);
        return picture;
    }
    // The size is set only after the whole image is decoded, so a Width other than 0 means that
    // Rgb is complete.
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Rgb = std::move(rgb);
    return picture;
}

std::array<int, 3> ScreenshotPixel(const Picture& _picture, float _x, float _y)
{
    if (_picture.Width == 0)
        return {-1, -1, -1};
    // The smaller scale fits the whole screen into the window, and the space left over is split
    // evenly into bars. In a 1280 by 768 picture the scale is 1 and the side bars are 128 wide, so
    // the point (180, 52) is read at (308, 52).
    const float scale = std::min(_picture.Width / 1024.0f, _picture.Height / 768.0f);
    const auto x = static_cast<uint32_t>((_picture.Width - 1024.0f * scale) / 2.0f + _x * scale);
    const auto y = static_cast<uint32_t>((_picture.Height - 768.0f * scale) / 2.0f + _y * scale);
    if (x >= _picture.Width || y >= _picture.Height)
        return {-1, -1, -1};
    const size_t at = (size_t(y) * _picture.Width + x) * 3;
    return {_picture.Rgb[at], _picture.Rgb[at + 1], _picture.Rgb[at + 2]};
}

Field ExpectedField(const std::filesystem::path& _folder)
{
    Field field;
    for (auto& row : field)
        row.fill(Unread);
    const std::string start = ReadText(_folder / "properties/common_settings/level_info/sample_full.xml");
    const std::regex row_pattern(R"re(<row index="(\d)">(.*?)</row>)re");
    const std::regex cap_pattern(R"re(<cap index="(\d)" type="(-?\d+)"( gem="true")?)re");
    for (std::sregex_iterator row(start.begin(), start.end(), row_pattern), end; row != end; ++row)
    {
        // The row's text needs a variable of its own, as the cap iterators point into it for the
        // whole inner loop.
        const std::string caps = (*row)[2];
        // The gem mark outranks the type, and the pattern sees it only directly after the type
        // attribute.
        for (std::sregex_iterator cap(caps.begin(), caps.end(), cap_pattern); cap != end; ++cap)
            field[std::stoi((*row)[1])][std::stoi((*cap)[1])] = (*cap)[3].matched ? Gem : std::stoi((*cap)[2]);
    }
    for (const auto& row : field)
        for (int type : row)
            EXPECT_TRUE(type == Empty || type == Gem || (type >= 0 && type < 8)) << "the start field names every cell";
    // The caps of each column settle at its bottom; what is left above them is new.
    for (int x = 0; x < 8; ++x)
    {
        // bottom is the lowest cell not yet filled. It is never above y, so no cap is overwritten
        // before it has been moved. A column ending in 3, -2, 5, -2, with nothing higher up,
        // becomes 3, 5 in its two lowest cells and -2 above.
        int bottom = 7;
        for (int y = 7; y >= 0; --y)
            if (field[y][x] != Empty)
                field[bottom--][x] = field[y][x];
        for (; bottom >= 0; --bottom)
            field[bottom][x] = Empty;
    }
    return field;
}

std::vector<std::string> FieldMismatches(const Picture& _picture, const Field& _field)
{
    // The colours at the middle of a cap by its type (the sample art's shading).
    const std::array<int, 3> colors[] = {{54, 173, 65},   {205, 183, 43}, {195, 43, 43},  {54, 98, 205},
                                         {211, 119, 33},  {199, 199, 206}, {134, 65, 183}, {119, 124, 130}};
    constexpr int Tolerance = 12;
    std::vector<std::string> wrong;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The middle of an 83 pixel cell: (2, 1) is sampled at (387.5, 176.5) on the game's
            // screen.
            const std::array<int, 3> got = ScreenshotPixel(_picture, 180 + x * 83 + 41.5f, 52 + y * 83 + 41.5f);
            const auto shows = [&](int _type) {
                for (int c = 0; c < 3; ++c)
                    if (std::abs(got[c] - colors[_type][c]) > Tolerance)
                        return false;
                return true;
            };
            // A gem's cut stone, whatever the cap's colour: its middle is a bright pale blue.
            const bool gem_stone = got[2] >= 243 && got[1] >= 205 && got[0] >= 128;
            bool right = (_field[y][x] == Gem || _field[y][x] == Empty) && gem_stone;
            // A cell expected to be empty takes the colour of any type, or a gem, since its new
            // cap is not known beforehand. An unreadable picture gives -1 for each channel, which
            // matches nothing, so all 64 cells are reported.
            for (int type = 0; type < 8; ++type)
                right = right || ((_field[y][x] == Empty || _field[y][x] == type) && shows(type));
            if (!right)
                wrong.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                                std::to_string(got[0]) + ", " + std::to_string(got[1]) + ", " +
                                std::to_string(got[2]));
        }
    return wrong;
}

std::vector<std::string> WaitForTheField(oxel::test::CChildProcess& _game, const std::filesystem::path& _shot,
                                         const Field& _field)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::WithinTestDeadline(oxel::test::ChildTimeoutMs));
    std::vector<std::string> wrong = FieldMismatches(ReadPicture(_shot), _field);
    // A screenshot that is missing or not yet readable counts as wholly wrong and is simply tried
    // again; when the game ends or time runs out, the last list of mismatches goes to the caller.
    while (!wrong.empty() && _game.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wrong = FieldMismatches(ReadPicture(_shot), _field);
    }
    return wrong;
}

bool Near(const std::array<int, 3>& _got, const std::array<int, 3>& _want, int _tolerance)
{
    // Each channel is judged by itself, and a difference of exactly _tolerance still passes.
    for (int c = 0; c < 3; ++c)
        if (std::abs(_got[c] - _want[c]) > _tolerance)
            return false;
    return true;
}

bool ShowsMenu(const Picture& _shot)
{
    const auto blue = [](const std::array<int, 3>& _pixel) { return _pixel[2] > 150 && _pixel[2] > _pixel[0] + 80; };
    // The first two points lie on the two buttons and the third in the gap between them, from y
    // 380 to 420, so a screen that is blue all over is not taken for the menu. An unreadable
    // picture is not blue anywhere and gives false.
    return blue(ScreenshotPixel(_shot, 440, 350)) && blue(ScreenshotPixel(_shot, 440, 450)) &&
           !blue(ScreenshotPixel(_shot, 440, 395));
}

void CopyStagedGame(const std::filesystem::path& _copy)
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path()))
    {
        const fs::path name = entry.path().filename();
        const std::string extension = name.extension().string();
        // Folders are copied with their contents, so files below them belong to the copy; only
        // top-level files may share their data with the staged folder. The program is matched by
        // name, having no extension.
        if (entry.is_directory())
            fs::copy(entry.path(), _copy / name, fs::copy_options::recursive);
        else if (name == "brim" || extension == ".so" || extension == ".xml" || extension == ".dat" ||
                 extension == ".ini" || extension == ".pak")
        {
            std::error_code error;
            // With the error code a refused link, as across file systems, does not throw but falls
            // through to a real copy.
            fs::create_hard_link(entry.path(), _copy / name, error);
            if (error)
                fs::copy_file(entry.path(), _copy / name);
        }
    }
}

bool EditFile(const std::filesystem::path& _file, const std::string& _from, const std::string& _to)
{
    // The text is in memory before the file is removed, and a file without _from is left
    // untouched.
    std::string text = ReadText(_file);
    const size_t at = text.find(_from);
    if (at == std::string::npos)
        return false;
    text.replace(at, _from.size(), _to);
    // The copy's top-level files are links to the staged ones: the edit gets a file of its own.
    std::filesystem::remove(_file);
    std::ofstream(_file, std::ios::binary) << text;
    return true;
}

void ExpectTheGameToRunWith(const std::function<bool(const std::filesystem::path&)>& _damage)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // Declared before the child process, the folder is destroyed after it.
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directory(copy);
    CopyStagedGame(copy);
    // _damage may meet top-level files that are links, so it must replace them rather than write
    // into them, as EditFile does.
    ASSERT_TRUE(_damage(copy)) << "the staged data has changed; the damage no longer applies";
    const fs::path output = temp.Path() / "output.txt";
    const fs::path shot = temp.Path() / "shot.png";
    // The demo window shows the field, the clip, the particles and the time line the damage reaches.
    oxel::test::CChildProcess game(copy / "brim", {}, output,
                                   GameEnvironment({"OXEL_SCREENSHOT=" + shot.string(), "OXEL_DEMO=1"}));
    ASSERT_TRUE(game.IsRunning());
    // The expected field is read from the changed copy, so damage that alters the start field
    // alters the expectation too.
    const std::vector<std::string> wrong = WaitForTheField(game, shot, ExpectedField(copy));
    EXPECT_TRUE(wrong.empty()) << "the first screen did not show; the game printed:\n" << ReadText(output);
    ExpectCleanEndOnSignal(game, output, SIGTERM);
    // Read after the game has been told to end, so that reports printed on the way out are
    // included.
    const std::string printed = ReadText(output);
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

Field QuietField()
{
    Field field;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            field[y][x] = (x + 2 * y) % 6;
    return field;
}

std::string StartFieldXml(const Field& _field, int _x, int _y, const std::string& _attributes)
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LevelInfo>\n";
    for (int y = 0; y < 8; ++y)
    {
        // Each row stays on one line, with index before type, because ExpectedField's patterns
        // match only that form.
        xml << "  <row index=\"" << y << "\">";
        for (int x = 0; x < 8; ++x)
        {
            xml << "<cap index=\"" << x << "\" type=\"" << _field[y][x] << "\"";
            if (x == _x && y == _y)
                xml << _attributes;
            xml << "/>";
        }
        xml << "</row>\n";
    }
    xml << "</LevelInfo>\n";
    return xml.str();
}

CStagedLevel::CStagedLevel(const std::string& _start_field, const std::vector<std::string>& _more)
{
    // All the files are in place before the process starts at the end: the copy, the level written
    // over the staged one, and an empty script for later lines to be appended to.
    std::filesystem::create_directory(Copy());
    CopyStagedGame(Copy());
    const std::filesystem::path level = Copy() / "properties/common_settings/level_info/sample_full.xml";
    std::filesystem::remove(level);         // a link to the staged file: never write through it
    std::ofstream(level) << _start_field;
    std::ofstream(Script()) << "";
    std::vector<std::string> environment{"OXEL_INPUT=" + Script().string(),
                                         // A profile and saves of its own: no earlier game resumes over the level.
                                         "XDG_DATA_HOME=" + (m_Temp.Path() / "data").string(),
                                         // The level plays alike in frames at any machine speed.
                                         "OXEL_FRAME_CLOCK=" + std::to_string(LevelFrameMs), "OXEL_SEED=1"};
    environment.insert(environment.end(), _more.begin(), _more.end());
    m_Game = std::make_unique<oxel::test::CChildProcess>(Copy() / "brim", std::vector<std::string>{}, Output(),
                                                         GameEnvironment(environment));
}

std::vector<Picture> CStagedLevel::NextShots(int _count, const std::string& _spacing, const std::string& _before)
{
    std::vector<std::filesystem::path> shots;
    std::string lines = _before;
    for (int i = 0; i < _count; ++i)
    {
        // The number is shared with NextShot and never used twice, so a picture left by an earlier
        // call cannot end this wait.
        shots.push_back(Shot(m_Shots++));
        lines += (i == 0 ? std::string("0") : _spacing) + " shot " + shots.back().string() + "\n";
    }
    // All the lines go in at once, so the spacing between pictures does not depend on the test's
    // own speed. _before must end its last line itself.
    Append(lines);
    // Only the last picture is waited for, so _count must be at least 1.
    oxel::test::WaitUntil([&] { return std::filesystem::exists(shots.back()) || !m_Game->IsRunning(); },
                          StartTimeoutMs);
    std::vector<Picture> pictures;
    for (const std::filesystem::path& shot : shots)
        pictures.push_back(std::filesystem::exists(shot) ? ReadPicture(shot) : Picture());
    return pictures;
}

Picture CStagedLevel::NextShot()
{
    const std::filesystem::path shot = Shot(m_Shots++);
    Append("0 shot " + shot.string() + "\n");
    // The game's end also stops the wait, so a crash does not use up the whole time limit.
    oxel::test::WaitUntil([&] { return std::filesystem::exists(shot) || !m_Game->IsRunning(); }, StartTimeoutMs);
    return std::filesystem::exists(shot) ? ReadPicture(shot) : Picture();
}

bool CStagedLevel::Play()
{
    for (int attempt = 0; attempt < 400 && m_Game->IsRunning(); ++attempt)
        if (ShowsMenu(NextShot()))
        {
            // The middle of the "play" button, 412 + 100 and 320 + 30. Success means that the menu
            // was seen and the click written; the level may still have to appear.
            Append("0 click 512 350\n");
            return true;
        }
    return false;
}

void CStagedLevel::Quit()
{
    Append("0 quit\n");
    // A wrong exit status is recorded without stopping the test, so QuitWithoutReports still
    // searches the output afterwards.
    const int status = m_Game->WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    EXPECT_EQ(0, status) << ReadText(Output());
}

bool CStagedLevel::WatchShots(const std::function<bool(const Picture&)>& _accept)
{
    // Each attempt asks for one new frame, and _accept must cope with a picture of width 0.
    for (int attempt = 0; attempt < 400 && m_Game->IsRunning(); ++attempt)
        if (_accept(NextShot()))
            return true;
    return false;
}

void CStagedLevel::QuitWithoutReports()
{
    // The game has to end first, or the output might lack its last lines.
    Quit();
    const std::string printed = ReadText(Output());
    for (const char* report : {"Assertion failed", "runtime error:", "AddressSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

// The Super functions are called with a dot and without the window, so only the event's arguments
// are handed on. Input handlers return what the window's own handling returns; OnChildAction
// returns nothing and is therefore written apart. WindowHandlers is global, so the script parts
// that follow can call it.
const char* const WindowHandlersScript = R"lua(
function WindowHandlers()
    local handlers = {}
    for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                            "OnDoubleClick", "OnMouseWheel"}) do
        handlers[event] = function(window, ...)
            return window["Super" .. event](...)
        end
    end
    function handlers.OnChildAction(window, action, child) window.SuperOnChildAction(action, child) end
    return handlers
end
)lua";

// Each note is flushed at once, so it is in the file even if the game crashes later. LIFETIME_LOG
// must be set, because io.open raises an error on nil. app and log are locals that the test's part
// can still use, as all parts are joined into one chunk.
const char* const NotingScriptStart = R"lua(
local app = oxel.core.g_Application
local log = io.open(os.getenv("LIFETIME_LOG"), "w")
function Note(text)
    log:write(text, "\n")
    log:flush()
end

function LoadWindow(id)
    local settings = app.GetSettings()
    local window = oxel.gui.CWindow()
    window.Load(settings.GetChildByAttribute("window", "id", id, true), settings.GetChild("GUITemplates", false))
    return window
end

function Init() end
function OnActivate(active) end
function OnClose() end

function Run()
    app.SetMainWindow(oxel.gui.CBaseWindowPtrT(LoadWindow("first")))
end

first_window = WindowHandlers()
function first_window.DoDraw(window, renderer) end
)lua";

// Ignore returns nothing, so a hook asked for an answer gives nil, which Lua treats as false. A
// hook missing from these lists stays nil and cannot be called.
const char* const QuietFieldScript = R"lua(
local function Ignore() end
game = {}
for _, hook in ipairs({"IsLuaEffects", "OnAddScore", "OnAllGemsCollected", "OnBenchmarkUpdateGemBar",
                       "OnCreateSnapshot", "OnFinishBenchmark", "OnLoseGame", "OnNoEffects", "OnNoMoves",
                       "OnPlayerDestroyMatch"}) do
    game[hook] = Ignore
end
avatar_widget = {ChangeMood = Ignore}
effects_widget = {AddBonusToCellByMatch = Ignore, AddFlyGem = Ignore, AddTimeBonus = Ignore, AddMovesHint = Ignore}
achievements = {_ShowPopup = Ignore}
start_level_effect = {OnFormFieldCaps = Ignore}
)lua";

bool AddFieldWindow(const std::filesystem::path& _copy)
{
    // The replacement ends with the text that was searched for, so the game's own window stays
    // whole behind the new one. The search is plain text and needs id as the window's first
    // attribute.
    return EditFile(_copy / "properties" / "gui.xml", "<window id=\"game\"",
                    "<window id=\"field_game\" width=\"1024\" height=\"768\" moveable=\"false\" lua=\"main\""
                    " lua_overload_table=\"first_window\">\n"
                    "    <game_widget id=\"field\" abs_pos=\"true\" x=\"180\" y=\"52\" width=\"664\" height=\"664\"/>\n"
                    "  </window>\n"
                    "  <window id=\"game\"");
}

ScriptRun RunWithMainScript(const std::string& _script,
                            const std::function<bool(const std::filesystem::path&)>& _edit)
{
    namespace fs = std::filesystem;
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directory(copy);
    CopyStagedGame(copy);
    ScriptRun run;
    if (_edit && !_edit(copy))
    {
        // The test is marked as failed here, and the caller gets a run with ExitCode still -1 and
        // no text.
        ADD_FAILURE() << "the copy's data could not be changed";
        return run;
    }
    const fs::path main = copy / "scripts" / "main.lua";
    fs::remove(main);   // a link to the staged file: never write through it
    // The order matters: NotingScriptStart calls WindowHandlers, and _script builds on the names
    // both define.
    std::ofstream(main, std::ios::binary) << WindowHandlersScript << NotingScriptStart << _script;
    const fs::path log = temp.Path() / "script.txt";
    const fs::path output = temp.Path() / "output.txt";

    oxel::test::CChildProcess game(copy / "brim", {}, output, GameEnvironment({"LIFETIME_LOG=" + log.string()}));
    if (game.IsRunning())
        run.ExitCode = game.WaitForExit("the script to end the game", ExitTimeoutMs);
    // Both files are copied into strings, as the temporary folder does not outlast this function.
    run.Noted = ReadText(log);
    run.Printed = ReadText(output);
    return run;
}

CStagedLogService::CStagedLogService(const std::filesystem::path& _folder)
    : m_Runtime(_folder / "run"), m_RuntimeVariable("XDG_RUNTIME_DIR=" + m_Runtime.string()),
      m_Printed(_folder / "service.txt")
{
}

::testing::AssertionResult CStagedLogService::Start()
{
    namespace fs = std::filesystem;
    // Where the service listens, below the runtime folder it and its clients share.
    constexpr char Socket[] = "oxel_logging_service_mailslot";
    const fs::path program = fs::current_path() / "oxel_log_service";
    if (!fs::exists(program))
        return ::testing::AssertionFailure() << program << " is missing";
    fs::create_directory(m_Runtime);
    // Replacing the permissions removes whatever the umask left to group and others; a runtime
    // folder is meant for its owner alone.
    fs::permissions(m_Runtime, fs::perms::owner_all, fs::perm_options::replace);
    m_Service = std::make_unique<oxel::test::CChildProcess>(program, std::vector<std::string>{}, m_Printed,
                                                             std::vector<std::string>{m_RuntimeVariable});
    // The socket's appearance is the sign that the service is ready; returning earlier would let a
    // game look for it too soon.
    if (!oxel::test::WaitUntil([&] { return fs::exists(m_Runtime / Socket); }, oxel::test::ChildTimeoutMs))
        return ::testing::AssertionFailure() << "the service never listened:\n" << m_Service->Output();
    return ::testing::AssertionSuccess();
}

void CStagedLogService::Stop()
{
    // Stopping a service that was never started does nothing.
    if (m_Service)
        m_Service->Stop();
}

}  // namespace brim::test
