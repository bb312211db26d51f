// The staged game, run headless from the build's bin folder as a player starts it, a few times
// on each drawing device (OpenGL through llvmpipe, and the software device). The game writes the
// start and the presenting time of each frame (OXEL_FRAME_TIMES) and marks its first screen; it
// ends itself after a fixed count of frames (OXEL_FRAMES). No screenshot is written. The demo
// switch (OXEL_DEMO) puts the first level's field on the first screen instead of the menu.
//
// Figures (medians over the runs, with the lowest and highest):
//   - the idle field's frame time (from the frame's start to its present), mean and 99th
//     percentile, in ms, over the frames after the first screen has settled;
//   - the same during a cascade: once the field has settled, swaps are played into the window
//     (OXEL_INPUT, appended as the game runs) every CascadeGap frames, two of them making a run
//     on the staged start field, and the frames from the first swap to the end are measured;
//   - start-up on each device: seconds from the start of the process to the first presented frame
//     and to the first frame of the first screen (the menu, which the demo's field then covers).
// Each frame figure has its largest frame too.
//   - resident memory after resizes: in a level (the demo's field), the window is resized once a
//     frame through odd sizes, the last back to the first, 20 times in one run and 400 in
//     another; the game's resident set once it has drawn the frame after the last, in MB, and how
//     far the 400 lie above the 20. Window-sized surfaces made anew at each size and let go must
//     leave the process no larger (the allocator's handling of large blocks shows here).
//
//   game_bench [--figures] [--runs=N] [--memory]   (--memory: only the resident memory figures)
#include "bench/support/Interleaved.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Polls _done until it holds (true) or _seconds have passed (false).
bool WaitFor(const std::function<bool()>& _done, double _seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(_seconds);
    while (!_done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

constexpr int FramesPerRun = 420;               // the game ends itself after these
constexpr int SettleFrames = 30;                // after the first screen, not measured

struct Run
{
    bool Ok = false;
    double FirstFrameSeconds = 0.0;
    double FirstScreenSeconds = 0.0;
    double MeanMs = 0.0;
    double P99Ms = 0.0;
    double MaxMs = 0.0;
    size_t Measured = 0;
};

// The cascade: swaps dragged from one cap to its neighbour, in cells of the staged start field.
constexpr int CascadeGap = 90;                  // frames between swaps
constexpr int CascadeTail = 60;                 // frames after the last swap
constexpr float FieldX = 180.0f;                // the field's top-left on the 1024 x 768 screen
constexpr float FieldY = 52.0f;
constexpr float CellPixels = 83.0f;
struct Swap
{
    int FromX, FromY, ToX, ToY;
};
// The first two make runs on the start field (green along the top row, orange across the middle);
// the rest are tried wherever the new caps have landed, a swap back when they make no run.
constexpr Swap CascadeSwaps[] = {{2, 0, 3, 0}, {4, 5, 4, 4}, {1, 2, 1, 3}, {5, 5, 6, 5},
                                 {2, 6, 3, 6}, {6, 2, 6, 3}, {0, 4, 1, 4}, {3, 3, 3, 2}};

uint64_t MonotonicMicroseconds()
{
    // The game's times are CLOCK_MONOTONIC, which steady_clock is on this system.
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The mean, 99th percentile and largest of the frames' work times.
void SummariseFrames(std::vector<double> _work, Run& _run)
{
    if (_work.empty())
        return;
    std::sort(_work.begin(), _work.end());
    double sum = 0.0;
    for (double ms : _work)
        sum += ms;
    _run.MeanMs = sum / double(_work.size());
    _run.P99Ms = _work[std::min(_work.size() - 1, size_t(double(_work.size()) * 0.99))];
    _run.MaxMs = _work.back();
    _run.Measured = _work.size();
    _run.Ok = true;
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
    SummariseFrames(work, run);
    return run;
}

// Frame work times in ms: start to present of each frame from the given frame on.
struct FrameLines
{
    std::vector<std::pair<uint64_t, uint64_t>> Frames;  // start, present (µs)
    long FirstScreen = -1;                      // index of the first frame of the first screen
};

FrameLines ReadFrames(const fs::path& _file)
{
    FrameLines lines;
    std::ifstream in(_file);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("# first screen", 0) == 0)
        {
            lines.FirstScreen = long(lines.Frames.size());
            continue;
        }
        std::istringstream fields(line);
        unsigned long long start = 0, presented = 0;
        if (fields >> start >> presented)
            lines.Frames.emplace_back(start, presented);
    }
    return lines;
}


// The game runs in the background while the swaps are appended to its input once its field has
// settled; every wait is bounded.
Run RunCascade(const fs::path& _folder, bool _software, int _index)
{
    Run run;
    const std::string tag = "cascade" + std::to_string(_index);
    const fs::path times = _folder / (tag + "-frames.txt");
    const fs::path input = _folder / (tag + "-input.txt");
    const fs::path status = _folder / (tag + "-status.txt");
    const fs::path home = _folder / ("home-" + tag);
    fs::create_directories(home / "data");
    fs::create_directories(home / "cache");
    std::ofstream(input).close();
    const long settle_frames = SettleFrames;
    const long frames = 2000;                   // an upper bound: the script quits the game
    std::string command = "(OXEL_FRAMES=" + std::to_string(frames) + " OXEL_FRAME_TIMES='" + times.string() +
                          "' OXEL_INPUT='" + input.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
                          "' XDG_CACHE_HOME='" + (home / "cache").string() + "'" +
                          (_software ? " OXEL_NO_GL=1" : "") + " OXEL_DEMO=1 ./brim > '" +
                          (_folder / (tag + "-output.txt")).string() + "' 2>&1; echo $? > '" + status.string() +
                          "') &";
    if (std::system(command.c_str()) != 0)
        return run;
    long first_swap = 0;
    const bool settled = WaitFor(
        [&] {
            const FrameLines lines = ReadFrames(times);
            if (lines.FirstScreen < 0 || long(lines.Frames.size()) < lines.FirstScreen + settle_frames)
                return false;
            first_swap = long(lines.Frames.size()) + 10;
            return true;
        },
        120.0);
    std::ofstream script(input, std::ios::app);
    long at = first_swap;
    for (const Swap& swap : CascadeSwaps)
    {
        const auto x = [](int _cell) { return int(FieldX + CellPixels * float(_cell) + 41.0f); };
        const auto y = [](int _cell) { return int(FieldY + CellPixels * float(_cell) + 41.0f); };
        script << at << " press left " << x(swap.FromX) << " " << y(swap.FromY) << "\n"
               << at + 2 << " move " << x(swap.ToX) << " " << y(swap.ToY) << "\n"
               << at + 4 << " release left " << x(swap.ToX) << " " << y(swap.ToY) << "\n";
        at += CascadeGap;
    }
    script << at + CascadeTail - CascadeGap << " quit\n";
    script.close();
    if (!settled || !WaitFor([&] { return fs::exists(status) && fs::file_size(status) > 0; }, 300.0))
    {
        std::fprintf(stderr, "the game did not %s in time\n", settled ? "end" : "show its field");
        return run;
    }
    const FrameLines lines = ReadFrames(times);
    std::vector<double> work;
    for (size_t i = size_t(first_swap); i < lines.Frames.size(); ++i)
        work.push_back(double(lines.Frames[i].second - lines.Frames[i].first) / 1000.0);
    SummariseFrames(work, run);
    return run;
}

// The resizes: odd sizes, narrower, wider and taller than the start, each visited many times.
constexpr int FewResizes = 20;
constexpr int ManyResizes = 400;
constexpr int ResizeSizes[][2] = {{1023, 767}, {801, 603}, {1281, 721}, {641, 799}, {999, 555}};
constexpr int StartSize[2] = {1024, 768};

std::string ReadAll(const fs::path& _file)
{
    std::ifstream in(_file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process's resident set in MB (VmRSS), 0 when it cannot be read.
double ResidentMb(const std::string& _pid)
{
    std::istringstream status(ReadAll("/proc/" + _pid + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// The game's resident set after _resizes resizes in a level, in MB; 0 when the run failed.
double ResidentAfterResizes(const fs::path& _folder, bool _software, int _resizes, int _index)
{
    const std::string tag = "resize" + std::to_string(_index);
    const fs::path times = _folder / (tag + "-frames.txt");
    const fs::path input = _folder / (tag + "-input.txt");
    const fs::path status = _folder / (tag + "-status.txt");
    const fs::path pid = _folder / (tag + "-pid.txt");
    const fs::path shot = _folder / (tag + "-shot.png");
    const fs::path output = _folder / (tag + "-output.txt");
    const fs::path home = _folder / ("home-" + tag);
    fs::create_directories(home / "data");
    fs::create_directories(home / "cache");
    std::ofstream(input).close();
    const int frames = 5000;                    // an upper bound: the script quits the game
    const std::string command = "(OXEL_FRAMES=" + std::to_string(frames) + " OXEL_FRAME_TIMES='" + times.string() +
                                "' OXEL_INPUT='" + input.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
                                "' XDG_CACHE_HOME='" + (home / "cache").string() + "'" +
                                (_software ? " OXEL_NO_GL=1" : "") + " OXEL_DEMO=1 ./brim > '" + output.string() +
                                "' 2>&1 & echo $! > '" + pid.string() + "'; wait $!; echo $? > '" +
                                status.string() + "') &";
    if (std::system(command.c_str()) != 0)
        return 0.0;
    const auto ended = [&] { return fs::exists(status) && fs::file_size(status) > 0; };
    const bool settled = WaitFor(
        [&] {
            const FrameLines lines = ReadFrames(times);
            return ended() || (lines.FirstScreen >= 0 && long(lines.Frames.size()) >= lines.FirstScreen + SettleFrames);
        },
        120.0);
    std::string lines;
    for (int i = 0; i < _resizes; ++i)
    {
        const int* size = i + 1 == _resizes ? StartSize : ResizeSizes[size_t(i) % std::size(ResizeSizes)];
        lines += (i == 0 ? "0" : "+1") + std::string(" size ") + std::to_string(size[0]) + " " +
                 std::to_string(size[1]) + "\n";
    }
    lines += "+1 shot " + shot.string() + "\n";
    std::ofstream(input, std::ios::app) << lines << std::flush;
    double resident = 0.0;
    if (settled && !ended() && WaitFor([&] { return fs::exists(shot) || ended(); }, 300.0) && !ended())
        resident = ResidentMb(ReadAll(pid).substr(0, ReadAll(pid).find('\n')));
    std::ofstream(input, std::ios::app) << "0 quit\n" << std::flush;
    if (!WaitFor(ended, 60.0) || resident <= 0.0)
    {
        std::fprintf(stderr, "the game's %d resizes on the %s did not end as they should; it printed:\n%s\n",
                     _resizes, _software ? "software device" : "OpenGL", ReadAll(output).c_str());
        return 0.0;
    }
    return resident;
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
    bool memory_only = false;
    for (int i = 1; i < _argc; ++i)
    {
        if (std::strncmp(_argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(_argv[i] + 7));
        memory_only = memory_only || std::strcmp(_argv[i], "--memory") == 0;
    }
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
        if (memory_only)
            break;
        std::vector<double> means, p99s, maxima, first_frames, first_screens;
        for (int i = 0; i < runs; ++i)
        {
            const Run run = RunGame(folder, software, index++);
            if (!run.Ok)
                continue;
            means.push_back(run.MeanMs);
            p99s.push_back(run.P99Ms);
            maxima.push_back(run.MaxMs);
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
        PrintFigure(FigureOf("frame: idle field, " + device + ", max ms", "<=50", maxima));
        PrintFigure(FigureOf("start-up: first frame s, " + device, "<=0.5", first_frames));
        PrintFigure(FigureOf("start-up: menu (first screen) s, " + device, "<=1.5", first_screens));
    }
    for (const bool software : {false, true})
    {
        if (memory_only)
            break;
        std::vector<double> means, p99s, maxima;
        for (int i = 0; i < runs; ++i)
        {
            const Run run = RunCascade(folder, software, index++);
            if (!run.Ok)
                continue;
            means.push_back(run.MeanMs);
            p99s.push_back(run.P99Ms);
            maxima.push_back(run.MaxMs);
            std::printf("%s cascade run %d: %zu frames measured, mean %.2f ms, 99th percentile %.2f ms\n",
                        software ? "software" : "OpenGL", i + 1, run.Measured, run.MeanMs, run.P99Ms);
        }
        const std::string device = software ? "software device" : "OpenGL";
        if (means.empty())
        {
            std::printf("@figure\tframe: cascade, %s: no run\t-\t-\t-\n", device.c_str());
            continue;
        }
        using oxel::bench::PrintFigure;
        PrintFigure(FigureOf("frame: cascade, " + device + ", mean ms", "<=16.7", means));
        PrintFigure(FigureOf("frame: cascade, " + device + ", p99 ms", "<=16.7", p99s));
        PrintFigure(FigureOf("frame: cascade, " + device + ", max ms", "<=50", maxima));
    }
    // One run of each count: the resident set hardly varies from run to run.
    for (const bool software : {false, true})
    {
        const std::string device = software ? "software device" : "OpenGL";
        const double few = ResidentAfterResizes(folder, software, FewResizes, index++);
        const double many = ResidentAfterResizes(folder, software, ManyResizes, index++);
        std::printf("%s: resident %.1f MB after %d resizes, %.1f MB after %d\n", device.c_str(), few, FewResizes,
                    many, ManyResizes);
        using oxel::bench::PrintFigure;
        if (few <= 0.0 || many <= 0.0)
        {
            std::printf("@figure\tmemory: resizes in a level, %s: no run\t-\t-\t<=10\tno\n", device.c_str());
            continue;
        }
        PrintFigure(FigureOf("memory: resident MB after " + std::to_string(FewResizes) + " resizes, " + device, "-",
                             {few}));
        PrintFigure(FigureOf("memory: resident MB after " + std::to_string(ManyResizes) + " resizes, " + device,
                             "-", {many}));
        PrintFigure(FigureOf("memory: MB more after " + std::to_string(ManyResizes) + " resizes than " +
                                 std::to_string(FewResizes) + ", " + device,
                             "<=10", {many - few}));
    }
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
