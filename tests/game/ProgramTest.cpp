// The staged game program as a player starts and ends it.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bounds for a loaded machine and the sanitizer build, where the game may take most of a minute to
// show its first frame or to end while its loader runs.
constexpr int StartTimeoutMs = int(oxel::test::ChildTimeoutMs);
constexpr int ExitTimeoutMs = int(oxel::test::ChildTimeoutMs);

std::filesystem::path Program()
{
    return std::filesystem::current_path() / "brim";
}

// The environment for a run of the game: the OpenGL driver leaks at exit, which is not the game's.
std::vector<std::string> GameEnvironment(const std::vector<std::string>& _more)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> environment{std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
    environment.insert(environment.end(), _more.begin(), _more.end());
    return environment;
}

std::string ReadText(const std::filesystem::path& _file)
{
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sends the signal and expects the game to end as closing its window ends it.
void ExpectCleanEndOnSignal(oxel::test::CChildProcess& _game, const std::filesystem::path& _output, int _signal)
{
    _game.Signal(_signal);
    const int status = _game.WaitForExit("the game to end after the signal", ExitTimeoutMs);
    ASSERT_NE(-1, status) << "the game did not end";
    EXPECT_EQ(0, status) << ReadText(_output);
}

// The pixels of a screenshot as red, green, blue bytes; empty when it cannot be read.
struct Picture
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Rgb;
};

Picture ReadPicture(const std::filesystem::path& _file)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, _file.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    {
        png_image_free(&image);
        return picture;
    }
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Rgb = std::move(rgb);
    return picture;
}

TEST(Program, AStartWithoutAWindowEndsAtOnceAndSaysWhy)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    // No such video driver: the window cannot be made whatever drawing devices exist.
    oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"SDL_VIDEODRIVER=no_such_driver"}));
    ASSERT_TRUE(game.IsRunning());
    const int status = game.WaitForExit("the game that cannot make its window", StartTimeoutMs);
    ASSERT_NE(-1, status) << "the game hangs";
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, ReadText(output).find("brim: The main window could not be made")) << ReadText(output);
}

TEST(Program, TerminationSignalsEndTheGameAsClosingItsWindowDoes)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        oxel::test::CTempDir temp;
        const std::filesystem::path output = temp.Path() / "output.txt";
        const std::filesystem::path shot = temp.Path() / "shot.png";
        // The screenshot written after each frame shows that the frame loop runs.
        oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"OXEL_SCREENSHOT=" + shot.string()}));
        ASSERT_TRUE(game.IsRunning());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
        while (!std::filesystem::exists(shot) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(std::filesystem::exists(shot)) << "no frame was shown; the game printed:\n" << ReadText(output);
        ExpectCleanEndOnSignal(game, output, signal);
    }
}

// The screenshot's pixel at a point of the game's 1024 by 768 screen, which is fitted into the
// window with bars, as red, green, blue; all -1 when the file could not be read.
std::array<int, 3> ScreenshotPixel(const Picture& _picture, float _x, float _y)
{
    if (_picture.Width == 0)
        return {-1, -1, -1};
    const float scale = std::min(_picture.Width / 1024.0f, _picture.Height / 768.0f);
    const auto x = static_cast<uint32_t>((_picture.Width - 1024.0f * scale) / 2.0f + _x * scale);
    const auto y = static_cast<uint32_t>((_picture.Height - 768.0f * scale) / 2.0f + _y * scale);
    if (x >= _picture.Width || y >= _picture.Height)
        return {-1, -1, -1};
    const size_t at = (size_t(y) * _picture.Width + x) * 3;
    return {_picture.Rgb[at], _picture.Rgb[at + 1], _picture.Rgb[at + 2]};
}

// With OXEL_DEMO=1 the first screen after loading is the demo window, which shows the field of
// the first classic level, 664 pixels square at (180, 52),
// with all 64 caps: those of its start field in their colours, each seen at its middle, fallen
// down over any cell the start field leaves empty, with a new cap of some colour on top of their
// column. The game is watched until its screenshots show all of them, however long loading takes.
TEST(Program, TheDemoWindowShowsTheLevelsField)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    const std::filesystem::path shot = temp.Path() / "shot.png";
    // The colours at the middle of a cap by its type (the sample art's shading).
    const std::array<int, 3> colors[] = {{54, 173, 65},   {205, 183, 43}, {195, 43, 43},  {54, 98, 205},
                                         {211, 119, 33},  {199, 199, 206}, {134, 65, 183}, {119, 124, 130}};
    constexpr int Empty = -2;
    constexpr int Unread = -3;
    // The start field of the first classic level as staged, [row][column]; -2 marks an empty cell,
    // and then a new cap.
    int field[8][8];
    for (auto& row : field)
        std::fill(std::begin(row), std::end(row), Unread);
    const std::string start = ReadText("properties/common_settings/level_info/sample_full.xml");
    const std::regex row_pattern(R"re(<row index="(\d)">(.*?)</row>)re");
    const std::regex cap_pattern(R"re(<cap index="(\d)" type="(-?\d+)")re");
    for (std::sregex_iterator row(start.begin(), start.end(), row_pattern), end; row != end; ++row)
    {
        const std::string caps = (*row)[2];
        for (std::sregex_iterator cap(caps.begin(), caps.end(), cap_pattern); cap != end; ++cap)
            field[std::stoi((*row)[1])][std::stoi((*cap)[1])] = std::stoi((*cap)[2]);
    }
    for (const auto& row : field)
        for (int type : row)
            ASSERT_TRUE(type == Empty || (type >= 0 && type < 8)) << "the start field names every cell";
    // The caps of each column settle at its bottom; what is left above them is new.
    for (int x = 0; x < 8; ++x)
    {
        int bottom = 7;
        for (int y = 7; y >= 0; --y)
            if (field[y][x] != Empty)
                field[bottom--][x] = field[y][x];
        for (; bottom >= 0; --bottom)
            field[bottom][x] = Empty;
    }
    oxel::test::CChildProcess game(Program(), {}, output,
                                   GameEnvironment({"OXEL_SCREENSHOT=" + shot.string(), "OXEL_DEMO=1"}));
    ASSERT_TRUE(game.IsRunning());
    constexpr int Tolerance = 12;
    const auto mismatches = [&] {
        const Picture picture = ReadPicture(shot);
        std::vector<std::string> wrong;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const std::array<int, 3> got = ScreenshotPixel(picture, 180 + x * 83 + 41.5f, 52 + y * 83 + 41.5f);
                const auto shows = [&](int _type) {
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(got[c] - colors[_type][c]) > Tolerance)
                            return false;
                    return true;
                };
                bool right = false;
                for (int type = 0; type < 8; ++type)
                    right = right || ((field[y][x] == Empty || field[y][x] == type) && shows(type));
                if (!right)
                    wrong.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                                    std::to_string(got[0]) + ", " + std::to_string(got[1]) + ", " +
                                    std::to_string(got[2]));
            }
        return wrong;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::ChildTimeoutMs);
    std::vector<std::string> wrong = mismatches();
    while (!wrong.empty() && game.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wrong = mismatches();
    }
    for (const std::string& cell : wrong)
        ADD_FAILURE() << "cell " << cell;
    EXPECT_TRUE(wrong.empty()) << "the game printed:\n" << ReadText(output);
    ExpectCleanEndOnSignal(game, output, SIGTERM);
}

// A game driven through OXEL_INPUT. The script file grows as the test goes: the game plays the
// lines appended while it runs, so the test gives its input once it has seen the screen it needs.
class CScriptedGame
{
public:
    // With _demo the demo window follows the shipped scripts' main menu.
    explicit CScriptedGame(const std::string& _first_lines, bool _demo = true)
    {
        std::ofstream(Script()) << _first_lines;
        std::vector<std::string> environment{"OXEL_INPUT=" + Script().string()};
        if (_demo)
            environment.push_back("OXEL_DEMO=1");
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
        for (int attempt = 0; std::chrono::steady_clock::now() < deadline && m_Game->IsRunning(); ++attempt)
        {
            const std::filesystem::path shot = Shot("wait" + std::to_string(attempt));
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
};

bool Near(const std::array<int, 3>& _got, const std::array<int, 3>& _want, int _tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(_got[c] - _want[c]) > _tolerance)
            return false;
    return true;
}

// The editors panel (F2): its name field, and a point of the field where no text stands.
constexpr int NameFieldX = 750;
constexpr int NameFieldY = 155;
constexpr float NameFieldEmptyX = 790.0f;

// The middle of the edit fields' picture, which fills a field where no text stands.
std::array<int, 3> FieldBackground()
{
    const Picture field = ReadPicture("images/field.png");
    if (field.Width == 0)
        return {-1, -1, -1};
    const size_t at = (size_t(field.Height / 2) * field.Width + field.Width / 2) * 3;
    return {field.Rgb[at], field.Rgb[at + 1], field.Rgb[at + 2]};
}

bool ShowsEditors(const Picture& _shot)
{
    return Near(ScreenshotPixel(_shot, NameFieldEmptyX, float(NameFieldY)), FieldBackground(), 8);
}

// F2 until the editors panel shows: the game takes no keys while it loads.
bool ShowEditors(CScriptedGame& _game)
{
    return _game.ShotUntil("0 key F2\n", ShowsEditors);
}

TEST(Program, AnInputScriptDrivesTheGameAndABadLineIsReportedAndPassedOver)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    CScriptedGame game("# the test adds the rest\n0 jump 1 2\n");
    ASSERT_TRUE(ShowEditors(game)) << "the editors never showed; the game printed:\n" << ReadText(game.Output());
    EXPECT_NE(std::string::npos, ReadText(game.Output()).find("line 2: unknown action \"jump\""))
        << ReadText(game.Output());
    // F1 puts the first panel in place of the editors; the picture is of the frame after it.
    game.Append("0 key F1\n0 shot " + game.Shot("first").string() + "\n0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    const Picture first = ReadPicture(game.Shot("first"));
    ASSERT_GT(first.Width, 0u) << "no picture of the frame after F1";
    EXPECT_FALSE(ShowsEditors(first));
}

// The shipped scripts' menu: a click on "play" opens the field of the first level, and closing
// the game keeps the options.
TEST(Program, PlayInTheMenuOpensTheFieldAndTheCloseKeepsTheOptions)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    CScriptedGame game("", false);
    // The buttons "play" (412, 320) and "quit" (412, 420), 200 by 60, are blue over the background.
    const auto blue = [](const std::array<int, 3>& _pixel) { return _pixel[2] > 150 && _pixel[2] > _pixel[0] + 80; };
    const auto shows_menu = [&](const Picture& _shot) {
        return blue(ScreenshotPixel(_shot, 440, 350)) && blue(ScreenshotPixel(_shot, 440, 450)) &&
               !blue(ScreenshotPixel(_shot, 440, 395));
    };
    ASSERT_TRUE(game.ShotUntil("", shows_menu)) << "the menu never showed; the game printed:\n"
                                                << ReadText(game.Output());
    // Each cell of the field shows a cap in the middle: a saturated colour or the white cap's grey.
    const auto shows_field = [](const Picture& _shot) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const std::array<int, 3> got = ScreenshotPixel(_shot, 180 + x * 83 + 41.5f, 52 + y * 83 + 41.5f);
                const int high = std::max({got[0], got[1], got[2]});
                const int low = std::min({got[0], got[1], got[2]});
                if (high - low < 60 && high < 110)
                    return false;
            }
        return true;
    };
    EXPECT_FALSE(shows_field(ReadPicture(game.Shot("wait0")))) << "no field behind the menu";
    ASSERT_TRUE(game.ShotUntil("0 click 512 350\n", shows_field))
        << "the field never showed; the game printed:\n" << ReadText(game.Output());
    game.Append("0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string options = ReadText(std::filesystem::path(data ? data : "") / "Korvel Lumen" / "Brim" / "saves" /
                                         "options.xml");
    EXPECT_NE(std::string::npos, options.find("<option id=\"music_volume\" value=\"60\" />")) << options;
}

// The editors' name field after undo: what is selected and where the caret is must lie inside the
// shorter text, whatever the keys that follow.
TEST(Program, UndoInTheNameFieldLeavesNothingOutsideTheText)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    const char* const sequences[] = {
        // Copy of a selection the undo took away.
        "key End\ntext xyz\nkey shift+Left\nkey ctrl+z\nkey ctrl+z\nkey ctrl+z\nkey ctrl+c\n",
        // Typing over it.
        "key End\ntext xyz\nkey shift+Left\nkey ctrl+z\nkey ctrl+z\nkey ctrl+z\ntext q\n",
        // Typing over a selection of everything, longer than the text the undo gave back.
        "key End\ntext xyz\nkey ctrl+a\nkey ctrl+z\ntext x\n",
    };
    for (const char* sequence : sequences)
    {
        SCOPED_TRACE(sequence);
        CScriptedGame game("");
        ASSERT_TRUE(ShowEditors(game)) << "the editors never showed; the game printed:\n" << ReadText(game.Output());
        std::string lines = "0 click " + std::to_string(NameFieldX) + " " + std::to_string(NameFieldY) + "\n";
        std::istringstream keys(sequence);
        for (std::string line; std::getline(keys, line);)
            lines += "0 " + line + "\n";
        game.Append(lines + "0 shot " + game.Shot("after").string() + "\n0 quit\n");
        const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
        ASSERT_NE(-1, status);
        EXPECT_EQ(0, status) << ReadText(game.Output());
        EXPECT_TRUE(std::filesystem::exists(game.Shot("after")));
    }
}

}  // namespace
