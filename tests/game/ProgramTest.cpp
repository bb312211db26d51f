// The staged game program as a player starts and ends it.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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

// The start field of the first classic level as the game shows it, [row][column], read from the
// data folder: each cap's type (-2 for a cell the start field leaves empty, where some new cap
// shows), the caps of each column settled at its bottom as they fall.
using Field = std::array<std::array<int, 8>, 8>;
constexpr int Empty = -2;
constexpr int Unread = -3;

Field ExpectedField(const std::filesystem::path& _folder)
{
    Field field;
    for (auto& row : field)
        row.fill(Unread);
    const std::string start = ReadText(_folder / "properties/common_settings/level_info/sample_full.xml");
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
            EXPECT_TRUE(type == Empty || (type >= 0 && type < 8)) << "the start field names every cell";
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
    return field;
}

// The cells whose middle the screenshot does not show in the colour of the expected cap. The
// field is 664 pixels square at (180, 52).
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
            const std::array<int, 3> got = ScreenshotPixel(_picture, 180 + x * 83 + 41.5f, 52 + y * 83 + 41.5f);
            const auto shows = [&](int _type) {
                for (int c = 0; c < 3; ++c)
                    if (std::abs(got[c] - colors[_type][c]) > Tolerance)
                        return false;
                return true;
            };
            bool right = false;
            for (int type = 0; type < 8; ++type)
                right = right || ((_field[y][x] == Empty || _field[y][x] == type) && shows(type));
            if (!right)
                wrong.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                                std::to_string(got[0]) + ", " + std::to_string(got[1]) + ", " +
                                std::to_string(got[2]));
        }
    return wrong;
}

// Watches the game's screenshots until they show the field, however long loading takes; the
// cells still wrong when it ends or the time is up.
std::vector<std::string> WaitForTheField(oxel::test::CChildProcess& _game, const std::filesystem::path& _shot,
                                         const Field& _field)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::ChildTimeoutMs);
    std::vector<std::string> wrong = FieldMismatches(ReadPicture(_shot), _field);
    while (!wrong.empty() && _game.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wrong = FieldMismatches(ReadPicture(_shot), _field);
    }
    return wrong;
}

// With OXEL_DEMO=1 the first screen after loading is the demo window, which shows the field of
// the first classic level with all 64 caps: those of its start field in their colours, each seen
// at its middle, fallen down over any cell the start field leaves empty, with a new cap of some
// colour on top of their column.
TEST(Program, TheDemoWindowShowsTheLevelsField)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    const std::filesystem::path shot = temp.Path() / "shot.png";
    const Field field = ExpectedField(std::filesystem::current_path());
    oxel::test::CChildProcess game(Program(), {}, output,
                                   GameEnvironment({"OXEL_SCREENSHOT=" + shot.string(), "OXEL_DEMO=1"}));
    ASSERT_TRUE(game.IsRunning());
    const std::vector<std::string> wrong = WaitForTheField(game, shot, field);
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

// The shipped scripts' main menu: its buttons "play" (412, 320) and "quit" (412, 420), 200 by 60,
// are blue over the background.
bool ShowsMenu(const Picture& _shot)
{
    const auto blue = [](const std::array<int, 3>& _pixel) { return _pixel[2] > 150 && _pixel[2] > _pixel[0] + 80; };
    return blue(ScreenshotPixel(_shot, 440, 350)) && blue(ScreenshotPixel(_shot, 440, 450)) &&
           !blue(ScreenshotPixel(_shot, 440, 395));
}

// The shipped scripts' menu: a click on "play" opens the field of the first level, and closing
// the game keeps the options.
TEST(Program, PlayInTheMenuOpensTheFieldAndTheCloseKeepsTheOptions)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never showed; the game printed:\n"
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

// The first level through the menu's "play", the pointer beside a plain cap: the cursor light makes
// that cap shine, while a cap of its colour out of the light's reach stays as it was.
TEST(Program, CapsNearThePointerShine)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    const Field field = ExpectedField(std::filesystem::current_path());
    // Cell (3, 4) and cell (0, 2), 300 pixels from it, hold plain caps of one colour.
    constexpr int NearX = 3, NearY = 4, FarX = 0, FarY = 2;
    ASSERT_EQ(field[NearY][NearX], field[FarY][FarX]) << "the sample's start field has changed";
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never showed; the game printed:\n"
                                               << ReadText(game.Output());
    // One click on "play"; the field at rest, the pointer first out of every cap's light, then
    // beside the near cap.
    game.Append("0 click 512 350\n");
    const auto at_rest = [&](const Picture& _shot) { return FieldMismatches(_shot, field).empty(); };
    ASSERT_TRUE(game.ShotUntil("0 move 20 20\n", at_rest))
        << "the field never showed at rest; the game printed:\n" << ReadText(game.Output());
    game.Append("0 shot " + game.Shot("dark").string() + "\n0 move 470 462\n0 shot " + game.Shot("lit").string() +
                "\n0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    const Picture before = ReadPicture(game.Shot("dark"));
    const Picture after = ReadPicture(game.Shot("lit"));
    ASSERT_GT(before.Width, 0u);
    ASSERT_GT(after.Width, 0u);
    // The largest change of a channel over the middle of a cell's cap.
    const auto change = [&](int _x, int _y) {
        int largest = 0;
        for (int dy = -24; dy <= 24; dy += 4)
            for (int dx = -24; dx <= 24; dx += 4)
            {
                const float x = 180 + _x * 83 + 41.5f + dx, y = 52 + _y * 83 + 41.5f + dy;
                const std::array<int, 3> a = ScreenshotPixel(before, x, y), b = ScreenshotPixel(after, x, y);
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(a[c] - b[c]));
            }
        return largest;
    };
    EXPECT_GT(change(NearX, NearY), 40) << "the cap beside the pointer does not shine";
    EXPECT_LT(change(FarX, FarY), 8) << "a cap out of the light's reach changed";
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

// What the game runs from, copied from the staged folder: the program, its modules and its data;
// the test and tool programs beside it stay behind. The files are linked where the file system
// allows, since the game changes none of them and the program is large in the sanitizer build.
void CopyStagedGame(const std::filesystem::path& _copy)
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path()))
    {
        const fs::path name = entry.path().filename();
        const std::string extension = name.extension().string();
        if (entry.is_directory())
            fs::copy(entry.path(), _copy / name, fs::copy_options::recursive);
        else if (name == "brim" || extension == ".so" || extension == ".xml" || extension == ".dat" ||
                 extension == ".ini" || extension == ".pak")
        {
            std::error_code error;
            fs::create_hard_link(entry.path(), _copy / name, error);
            if (error)
                fs::copy_file(entry.path(), _copy / name);
        }
    }
}

// Replaces the first _from in a copied file by _to; false when the file does not hold it.
bool EditFile(const std::filesystem::path& _file, const std::string& _from, const std::string& _to)
{
    std::string text = ReadText(_file);
    const size_t at = text.find(_from);
    if (at == std::string::npos)
        return false;
    text.replace(at, _from.size(), _to);
    std::ofstream(_file, std::ios::binary) << text;
    return true;
}

// A FLAC file of its 42-byte header alone, claiming 2^32 mono frames at 44.1 kHz.
std::string FlacHeaderClaimingFourBillionFrames()
{
    std::string bytes = "fLaC";
    bytes += {char(0x80), 0, 0, 34};
    bytes += {0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
    const uint64_t packed = (uint64_t(44100) << 44) | (uint64_t(15) << 36) | (uint64_t(1) << 32);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char((packed >> shift) & 0xFF);
    return bytes + std::string(16, '\0');
}

// Starts the game in a copy of the staged folder whose data _damage has changed: the game shows its
// first screen, ends cleanly and its sanitizers find nothing. Such files are what a player or a
// modder could put into the data folder, each damaged the way that once overflowed or asked for
// unbounded memory or time.
void ExpectTheGameToRunWith(const std::function<bool(const std::filesystem::path&)>& _damage)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directory(copy);
    CopyStagedGame(copy);
    ASSERT_TRUE(_damage(copy)) << "the staged data has changed; the damage no longer applies";
    const fs::path output = temp.Path() / "output.txt";
    const fs::path shot = temp.Path() / "shot.png";
    // The demo window shows the field, the clip, the particles and the time line the damage reaches.
    oxel::test::CChildProcess game(copy / "brim", {}, output,
                                   GameEnvironment({"OXEL_SCREENSHOT=" + shot.string(), "OXEL_DEMO=1"}));
    ASSERT_TRUE(game.IsRunning());
    const std::vector<std::string> wrong = WaitForTheField(game, shot, ExpectedField(copy));
    EXPECT_TRUE(wrong.empty()) << "the first screen did not show; the game printed:\n" << ReadText(output);
    ExpectCleanEndOnSignal(game, output, SIGTERM);
    const std::string printed = ReadText(output);
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

const char* const LevelInfo = "properties/common_settings/level_info/";

TEST(Program, PrizeTimesPastTheIntegerRangeLeaveTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / LevelInfo / "level_struct.xml", R"(gold_time="2:30" silver_time="3:00")",
                        R"(gold_time="99999999999999999999:1" silver_time="0:99999999999999999999")");
    });
}

TEST(Program, AStartFieldsBonusAtTheIntegerRangesTopLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / LevelInfo / "sample_full.xml", R"(bonus="1" bonus_force="2")",
                        R"(bonus="2147483647" bonus_force="2")");
    });
}

TEST(Program, ATimeLineOfTenBillionFramesLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / "properties/gui.xml", "length=\"10\"\n                      frames_per_second=\"10\"",
                        "length=\"100000000\"\n                      frames_per_second=\"100\"");
    });
}

TEST(Program, AParticleSystemAskingForTwoBillionParticlesLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / "properties/particles/trail.xml", R"(emission="90" max_life_particles="160")",
                        R"(emission="1000000000" max_life_particles="2000000000")");
    });
}

// The clip "pulse" of the demo window's clip becomes the first of seven clips of eight views of
// the next.
TEST(Program, SevenClipsOfEightViewsOfTheNextLeaveTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        for (int level = 0; level < 7; ++level)
        {
            const std::string id = level == 0 ? "pulse" : "n" + std::to_string(level);
            std::string views;
            for (int k = 0; k < 8; ++k)
                views += R"(<clip id="v)" + std::to_string(k) + R"(" vis="true" clip_id="n)" +
                         std::to_string(level + 1) + R"("/>)";
            std::ofstream(_data / "clips" / (id + ".xml"))
                << R"(<Clip id=")" + id + R"(" x="0" y="0" w="80" h="80">)" + views + "</Clip>";
        }
        return true;
    });
}

TEST(Program, ASoundWhoseHeaderClaimsFourBillionFramesLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        std::ofstream(_data / "sounds/click.wav", std::ios::binary) << FlacHeaderClaimingFourBillionFrames();
        return std::filesystem::file_size(_data / "sounds/click.wav") == 42;
    });
}

// The number of processors in a "Cpus_allowed_list" value such as "0-3,6".
int CountProcessors(const std::string& _list)
{
    int count = 0;
    std::stringstream ranges(_list);
    for (std::string range; std::getline(ranges, range, ',');)
    {
        const size_t dash = range.find('-');
        const int first = std::stoi(range);
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        count += last - first + 1;
    }
    return count;
}

// The processors each thread of a process may run on, by thread id.
std::map<int, int> ThreadProcessors(int _pid)
{
    std::map<int, int> processors;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(_pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
    {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Cpus_allowed_list:", 0) == 0)
                processors[std::stoi(task.path().filename().string())] = CountProcessors(line.substr(18));
    }
    return processors;
}

TEST(Program, NoThreadButTheMainOneIsConfinedToOneProcessor)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    const std::map<int, int> ours = ThreadProcessors(getpid());
    ASSERT_FALSE(ours.empty());
    if (ours.begin()->second < 2)
        GTEST_SKIP() << "this test runs on one processor";
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    const std::filesystem::path shot = temp.Path() / "shot.png";
    oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"OXEL_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(game.IsRunning());
    // Once a frame is shown the device, its driver's threads and the loader exist.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    while (!std::filesystem::exists(shot) && game.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(shot)) << "no frame was shown; the game printed:\n" << ReadText(output);
    const std::map<int, int> threads = ThreadProcessors(game.Pid());
    EXPECT_GT(threads.size(), 1u) << "the game runs more than its main thread";
    for (const auto& [thread, processors] : threads)
    {
        if (thread == game.Pid())
            continue;                           // the main thread may be bound
        EXPECT_GT(processors, 1) << "thread " << thread << " is confined to one processor";
    }
    ExpectCleanEndOnSignal(game, output, SIGTERM);
}

}  // namespace
