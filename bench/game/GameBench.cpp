// The staged game, run headless from the build's bin folder as a player starts it, a few times
// on each drawing device (OpenGL through llvmpipe, and the software device). The game writes the
// start and the presenting time of each frame (OXEL_FRAME_TIMES) and marks its first screen; it
// ends itself after a fixed count of frames (OXEL_FRAMES). No screenshot is written. The demo
// switch (OXEL_DEMO) puts the first level's field on the first screen instead of the menu.
//
// Figures (medians over the runs, with the lowest and highest):
//   - the idle field's frame time (from the frame's start to its present), mean and 99th
//     percentile, in ms, over the frames after the first screen has settled;
//   - start-up on OpenGL: seconds from the start of the process to the first presented frame and
//     to the first frame of the first screen.
//
//   game_bench [--figures] [--runs=N]
#include "bench/support/Interleaved.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int FramesPerRun = 420;               // the game ends itself after these
constexpr int SettleFrames = 30;                // after the first screen, not measured

struct Run
{
    bool Ok = false;
    double FirstFrameSeconds = 0.0;
    double FirstScreenSeconds = 0.0;
    double MeanMs = 0.0;
    double P99Ms = 0.0;
    size_t Measured = 0;
};

uint64_t MonotonicMicroseconds()
{
    // The game's times are CLOCK_MONOTONIC, which steady_clock is on this system.
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

Run RunGame(const fs::path& _folder, bool _software, int _index)
{
    Run run;
    const fs::path times = _folder / ("frames" + std::to_string(_index) + ".txt");
    const fs::path home = _folder / ("home" + std::to_string(_index));
    fs::create_directories(home / "data");
    fs::create_directories(home / "cache");
    std::string command = "OXEL_FRAMES=" + std::to_string(FramesPerRun) + " OXEL_FRAME_TIMES='" + times.string() +
                          "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
                          (home / "cache").string() + "'" + (_software ? " OXEL_NO_GL=1" : "") +
                          " OXEL_DEMO=1 ./brim > '" + (_folder / "output.txt").string() + "' 2>&1";
    const uint64_t started = MonotonicMicroseconds();
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "the game failed; see its output:\n");
        std::ifstream output(_folder / "output.txt");
        std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(output), {}).c_str());
        return run;
    }
    std::ifstream in(times);
    bool screen = false;
    int after_screen = 0;
    bool first = true;
    std::vector<double> work;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("# first screen", 0) == 0)
        {
            screen = true;
            continue;
        }
        std::istringstream fields(line);
        unsigned long long start = 0, presented = 0;
        if (!(fields >> start >> presented))
            continue;
        if (first)
        {
            run.FirstFrameSeconds = double(presented - started) / 1e6;
            first = false;
        }
        if (!screen)
            continue;
        if (after_screen++ == 0)
            run.FirstScreenSeconds = double(presented - started) / 1e6;
        if (after_screen > SettleFrames)
            work.push_back(double(presented - start) / 1000.0);
    }
    if (work.empty())
        return run;
    std::sort(work.begin(), work.end());
    double sum = 0.0;
    for (double ms : work)
        sum += ms;
    run.MeanMs = sum / double(work.size());
    run.P99Ms = work[std::min(work.size() - 1, size_t(double(work.size()) * 0.99))];
    run.Measured = work.size();
    run.Ok = true;
    return run;
}

oxel::bench::Figure FigureOf(const std::string& _name, const std::string& _goal, const std::vector<double>& _values)
{
    oxel::bench::Figure figure;
    figure.Name = _name;
    figure.Goal = _goal;
    figure.Pairs = int(_values.size());
    figure.HasCpu = false;
    figure.Wall = oxel::bench::SpreadOf(_values);
    return figure;
}

}  // namespace

int main(int _argc, char** _argv)
{
    int runs = 3;
    for (int i = 1; i < _argc; ++i)
        if (std::strncmp(_argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(_argv[i] + 7));
    if (!fs::exists("brim"))
    {
        std::fprintf(stderr, "run from the build's bin folder, where the game is staged\n");
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("oxel-game-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
    int index = 0;
    for (const bool software : {false, true})
    {
        std::vector<double> means, p99s, first_frames, first_screens;
        for (int i = 0; i < runs; ++i)
        {
            const Run run = RunGame(folder, software, index++);
            if (!run.Ok)
                continue;
            means.push_back(run.MeanMs);
            p99s.push_back(run.P99Ms);
            first_frames.push_back(run.FirstFrameSeconds);
            first_screens.push_back(run.FirstScreenSeconds);
            std::printf("%s run %d: %zu frames measured, mean %.2f ms, 99th percentile %.2f ms; first frame "
                        "%.3f s, first screen %.3f s\n",
                        software ? "software" : "OpenGL", i + 1, run.Measured, run.MeanMs, run.P99Ms,
                        run.FirstFrameSeconds, run.FirstScreenSeconds);
        }
        const std::string device = software ? "software device" : "OpenGL";
        if (means.empty())
        {
            std::printf("@figure\tframe: idle field, %s: no run\t-\t-\t-\n", device.c_str());
            continue;
        }
        using oxel::bench::PrintFigure;
        PrintFigure(FigureOf("frame: idle field, " + device + ", mean ms", software ? "<=12" : "<=8", means));
        PrintFigure(FigureOf("frame: idle field, " + device + ", p99 ms", "<=16.7", p99s));
        if (!software)
        {
            PrintFigure(FigureOf("start-up: first frame s, OpenGL", "<=0.5", first_frames));
            PrintFigure(FigureOf("start-up: first screen s, OpenGL", "<=1.5", first_screens));
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
