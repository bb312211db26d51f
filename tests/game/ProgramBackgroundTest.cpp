// The staged game's living background and full-screen window buttons, as a player sees them:
// the menu over the background, the debug key that hides it, and the close button that only the
// full screen shows.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using brim::test::CMixFile;
using brim::test::Near;
using brim::test::Picture;
using brim::test::ReadPicture;
using brim::test::ReadText;
using brim::test::ScreenshotPixel;
using brim::test::ShowsMenu;

// The sky of the first background above the menu, and a spot of the second button's picture.
constexpr float SkyX = 100.0f;
constexpr float SkyY = 380.0f;
constexpr float CloseX = 1006.0f;
constexpr float CloseY = 12.0f;

// A copy of the staged game whose files the test may change, run with OXEL_INPUT.
class CGameCopy
{
public:
    explicit CGameCopy(const std::function<void(const fs::path&)>& _edit)
    {
        fs::create_directories(m_Folder.Path() / "game");
        brim::test::CopyStagedGame(m_Folder.Path() / "game");
        _edit(m_Folder.Path() / "game");
    }

    // With a data folder of its own: no saved options of an earlier run apply.
    void Start(const std::vector<std::string>& _environment = {})
    {
        std::ofstream(Script()) << "";
        std::vector<std::string> environment{"OXEL_INPUT=" + Script().string(),
                                             "XDG_DATA_HOME=" + (m_Folder.Path() / "data").string()};
        environment.insert(environment.end(), _environment.begin(), _environment.end());
        m_Game = std::make_unique<oxel::test::CChildProcess>(m_Folder.Path() / "game" / "brim",
                                                             std::vector<std::string>{}, Output(),
                                                             brim::test::GameEnvironment(environment));
    }

    fs::path Script() const { return m_Folder.Path() / "input.txt"; }
    // The options file the scripts' "OnClose" writes.
    fs::path Options() const { return m_Folder.Path() / "data" / "Korvel Lumen" / "Brim" / "saves" / "options.xml"; }
    fs::path Output() const { return m_Folder.Path() / "output.txt"; }
    oxel::test::CChildProcess& Game() { return *m_Game; }

    void Append(const std::string& _lines) { std::ofstream(Script(), std::ios::app) << _lines << std::flush; }

    // Pictures of the next frames until one satisfies the condition; false when the game ends or
    // the time runs out first.
    bool ShotUntil(const std::string& _before, const std::function<bool(const Picture&)>& _condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::WithinTestDeadline(brim::test::StartTimeoutMs));
        for (int attempt = 0; std::chrono::steady_clock::now() < deadline && m_Game->IsRunning(); ++attempt)
        {
            const fs::path shot = m_Folder.Path() / ("shot" + std::to_string(m_Shots++) + ".png");
            Append((attempt == 0 ? _before : std::string()) + "0 shot " + shot.string() + "\n");
            while (!fs::exists(shot) && m_Game->IsRunning() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (fs::exists(shot))
            {
                // The file is complete once it can be read.
                Picture picture = ReadPicture(shot);
                for (int retry = 0; picture.Width == 0 && retry < 50; ++retry)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    picture = ReadPicture(shot);
                }
                if (_condition(picture))
                    return true;
            }
        }
        return false;
    }

    // Ends the game as closing its window does; it ends cleanly, its sanitizers finding nothing.
    void Close()
    {
        Append("0 quit\n");
        EXPECT_EQ(0, m_Game->WaitForExit("the game to end", brim::test::ExitTimeoutMs)) << ReadText(Output());
    }

private:
    oxel::test::CTempDir m_Folder;
    std::unique_ptr<oxel::test::CChildProcess> m_Game;
    int m_Shots = 0;
};

// The sky of the first background: dusk, from violet at the top to amber at the hills.
bool ShowsDusk(const Picture& _shot)
{
    const std::array<int, 3> sky = ScreenshotPixel(_shot, SkyX, SkyY);
    return sky[0] > 120 && sky[0] > sky[2] + 40;
}

bool IsBlack(const std::array<int, 3>& _pixel)
{
    return Near(_pixel, {0, 0, 0}, 8);
}

// Edits a file of the copy. The copy links the staged folder's files where it can, so the link is
// replaced by a file of its own first: the edit must not reach the staged game.
bool EditCopy(const fs::path& _file, const std::string& _from, const std::string& _to)
{
    const std::string text = ReadText(_file);
    fs::remove(_file);
    std::ofstream(_file, std::ios::binary) << text;
    return brim::test::EditFile(_file, _from, _to);
}

void SetDebugLevel(const fs::path& _game, int _level)
{
    ASSERT_TRUE(EditCopy(_game / "game.xml", "debug=\"0\"", "debug=\"" + std::to_string(_level) + "\""));
}

TEST(ProgramBackground, TheMenuShowsTheLivingBackgroundAndTheDebugKeyHidesIt)
{
    CGameCopy copy([](const fs::path& _game) { SetDebugLevel(_game, 1); });
    copy.Start();
    ASSERT_TRUE(copy.ShotUntil("", [](const Picture& _shot) { return ShowsMenu(_shot) && ShowsDusk(_shot); }))
        << ReadText(copy.Output());
    // F12: the menu stays, with nothing behind it.
    ASSERT_TRUE(copy.ShotUntil("0 key F12\n", [](const Picture& _shot) {
        return ShowsMenu(_shot) && IsBlack(ScreenshotPixel(_shot, SkyX, SkyY));
    })) << ReadText(copy.Output());
    ASSERT_TRUE(copy.ShotUntil("0 key F12\n", [](const Picture& _shot) { return ShowsMenu(_shot) && ShowsDusk(_shot); }))
        << ReadText(copy.Output());
    copy.Close();
}

TEST(ProgramBackground, WithoutTheDebugLevelTheKeyChangesNothing)
{
    CGameCopy copy([](const fs::path&) {});
    copy.Start();
    ASSERT_TRUE(copy.ShotUntil("", [](const Picture& _shot) { return ShowsMenu(_shot) && ShowsDusk(_shot); }))
        << ReadText(copy.Output());
    // Several frames after the key the background is still there.
    copy.Append("0 key F12\n");
    int frames = 0;
    EXPECT_TRUE(copy.ShotUntil("", [&](const Picture& _shot) { return !ShowsDusk(_shot) || ++frames >= 5; }));
    EXPECT_EQ(5, frames);
    copy.Close();
}

TEST(ProgramBackground, OnlyTheFullScreenShowsTheWindowButtonsAndItsCloseButtonEndsTheGame)
{
    CGameCopy windowed([](const fs::path&) {});
    windowed.Start();
    ASSERT_TRUE(windowed.ShotUntil("", ShowsMenu)) << ReadText(windowed.Output());
    // In a window the spot of the close button shows the sky, and a click there does nothing.
    ASSERT_TRUE(windowed.ShotUntil("0 click 1006 12\n", [](const Picture& _shot) {
        return ShowsMenu(_shot) && !Near(ScreenshotPixel(_shot, CloseX, CloseY), {51, 128, 217}, 60);
    }));
    EXPECT_TRUE(windowed.Game().IsRunning());
    EXPECT_FALSE(fs::exists(windowed.Options()));
    windowed.Close();

    CGameCopy full([](const fs::path& _game) {
        ASSERT_TRUE(EditCopy(_game / "properties/constants.xml",
                                         "<option id=\"full_screen\" value=\"false\"/>",
                                         "<option id=\"full_screen\" value=\"true\"/>"));
    });
    full.Start();
    ASSERT_TRUE(full.ShotUntil("", [](const Picture& _shot) {
        const std::array<int, 3> button = ScreenshotPixel(_shot, CloseX, CloseY);
        return ShowsMenu(_shot) && button[2] > 150 && button[2] > button[0] + 60;
    })) << ReadText(full.Output());
    full.Append("0 click 1006 12\n");
    EXPECT_EQ(0, full.Game().WaitForExit("the close button to end the game", brim::test::ExitTimeoutMs))
        << ReadText(full.Output());
    EXPECT_TRUE(fs::exists(full.Options())) << "the game closed through \"OnClose\"";
}

// The branding while the game loads, on the OpenGL device and on the software one: its splash
// stands centred on the black screen. The splash is made to last, so that a slow start sees it.
TEST(ProgramBackground, TheBrandingShowsItsSplashCentredOnEitherDevice)
{
    for (const char* device : {"", "OXEL_NO_GL=1"})
    {
        SCOPED_TRACE(*device ? device : "OpenGL");
        CGameCopy copy([](const fs::path& _game) {
            ASSERT_TRUE(EditCopy(_game / "branch" / "branch.xml", "time=\"1000\" show_time=\"250\"",
                                 "time=\"600000\" show_time=\"100\""));
        });
        copy.Start(*device ? std::vector<std::string>{device} : std::vector<std::string>{});
        // The splash's diamond in the middle, its panel around it, and black beside the panel.
        EXPECT_TRUE(copy.ShotUntil("", [](const Picture& _shot) {
            const std::array<int, 3> diamond = ScreenshotPixel(_shot, 512, 384);
            const std::array<int, 3> panel = ScreenshotPixel(_shot, 512 - 200, 384 - 100);
            return Near(diamond, {250, 199, 76}, 24) && !IsBlack(panel) &&
                   IsBlack(ScreenshotPixel(_shot, 512 - 260, 384)) && IsBlack(ScreenshotPixel(_shot, 512 + 260, 384));
        })) << ReadText(copy.Output());
        copy.Close();
    }
}

// The game's own music: the menu's track rises after "Run" instead of starting at full strength,
// and Play fades it out before the game's track rises. The game runs on the frame clock with its
// sound mixed a frame's worth per frame, so what it plays depends on the frames alone.
TEST(ProgramBackground, TheMusicFadesInAndChangesTracksThroughSilence)
{
    // The music alone: the background's hum would fill the silence between the tracks.
    CGameCopy copy([](const fs::path& _game) {
        ASSERT_TRUE(EditCopy(_game / "properties/sounds.xml",
                             "max_concurrent_sound_play=\"1\"\n           volume=\"50\"",
                             "max_concurrent_sound_play=\"1\"\n           volume=\"0\""));
    });
    const fs::path file = copy.Script().parent_path() / "mix.raw";
    copy.Start({"OXEL_FRAME_CLOCK=" + std::to_string(brim::test::LevelFrameMs), "OXEL_SEED=1", "OXEL_AUDIO_MANUAL=1",
                "OXEL_AUDIO_FILE=" + file.string()});
    ASSERT_TRUE(copy.ShotUntil("", ShowsMenu)) << ReadText(copy.Output());
    CMixFile mix(file);

    // The menu's music: its first 50 ms loud enough to hear mark its start.
    constexpr double Window = 50.0;
    const double onset = mix.Find(0.0, mix.Ms() + 10000.0, Window, [](double _level) { return _level > 0.002; },
                                  copy.Game());
    ASSERT_GE(onset, 0.0) << "the menu stayed silent";
    ASSERT_TRUE(mix.WaitFor(onset + 2500.0, copy.Game())) << ReadText(copy.Output());
    const double menu = mix.Level(onset + 1500.0, 1000.0);
    EXPECT_LT(mix.Level(onset, 100.0), 0.5 * mix.Level(onset + 1000.0, 300.0)) << "no rise";

    // Play: the menu's track fades to silence, then the game's rises. The game takes the click at
    // a frame after its line was written, and the menu goes some frames after that.
    const double click = mix.Ms();
    ASSERT_TRUE(copy.ShotUntil("0 click 512 350\n", [](const Picture& _shot) { return !ShowsMenu(_shot); }))
        << "the menu never went; the game printed:\n" << ReadText(copy.Output());
    const double quiet = mix.Find(click, mix.Ms() + 4000.0, Window, [&](double _level) { return _level < 0.15 * menu; },
                                  copy.Game());
    ASSERT_GE(quiet, 0.0) << "no silence between the tracks";
    EXPECT_GT(mix.Level(click, 200.0), 0.3 * menu) << "the menu's track was cut, not faded";
    ASSERT_TRUE(mix.WaitFor(quiet + 3300.0, copy.Game())) << ReadText(copy.Output());
    double risen = 0.0;
    for (double at = quiet; at < quiet + 3000.0; at += Window)
        risen = std::max(risen, mix.Level(at, 300.0));
    EXPECT_GT(risen, 0.3 * menu) << "the game's track never rose";
    copy.Close();
}

}  // namespace
