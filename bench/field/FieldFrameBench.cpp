// The game's frame time on a field that plays itself: the first classic level in its window,
// with the game's data and scripts, under the benchmark strategy of the constants' "benchmark"
// (bench/field/FieldStage.h). A simulated clock moves exactly 1000/60 ms a frame, so the game
// played is the same on every device and machine; the steady clock times each frame's update,
// draw and present. Run in the program's folder (the staged data), as bench/run-all.sh does.
//
//   field_frame_bench [--frames N] [--device opengl|software]
//
// The run ends with the frame in which the benchmark ends (its total delay, the pre-start delay
// included), or after N frames when that comes first.
//
// Prints one line:
//   benchmark <device> frames N mean <ms> ms p99 <ms> ms max <ms> ms budget 16.7 ms over <frames>
//   alloc <per frame> rest_alloc <per frame at rest> rest_lua_alloc <per frame at rest>
//   score <score> hash <field hash>
// and on standard error how update, draw and present split the mean, and the frames over three
// budgets. A frame at rest starts and ends with no effect on the field and leaves its caps as they
// were (no bonus placed, nothing moved): the player is idle. rest_alloc counts operator new,
// rest_lua_alloc the blocks the scripts' Lua state makes or grows. The score (of the data the
// field scores into) and the hash are the game's when the benchmark ends, or after the last frame
// of a shorter run.
//
// A run in which the benchmark made no move or scored nothing measured no game: it still prints
// its line, says so on standard error and exits with 4. The first SIGINT or SIGTERM ends the run
// after the frame it came in: the line shows the frames played so far, and the exit is 5 (a
// second signal before then ends the process at once).
#include "bench/field/FieldStage.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/DeviceBench.h"
#include "bench/support/LuaBlockCounter.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/Renderer.h"
#include "game/gameplay/GameField.h"
#include "game/misc/MD5.h"
#include "platform/win32/Signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using brim::bench::CFieldStage;
using brim::bench::Outcome;

constexpr double BudgetMs = 16.7;
constexpr int StoppedBySignal = 5;

struct Options
{
    int Frames = -1;                            // -1: until the benchmark ends
    bool Software = false;
};

bool ParseOptions(int _argc, char** _argv, Options& _options)
{
    for (int i = 1; i < _argc; ++i)
    {
        const std::string argument = _argv[i];
        if (argument == "--frames" && i + 1 < _argc)
        {
            // A whole number above 0, nothing else: a count read as 0 or less would run the
            // whole benchmark instead.
            const char* count = _argv[++i];
            char* end = nullptr;
            errno = 0;
            const long frames = std::strtol(count, &end, 10);
            if (end == count || *end != '\0' || errno != 0 || frames <= 0 || frames > INT_MAX)
                return false;
            _options.Frames = static_cast<int>(frames);
        }
        else if (argument == "--device" && i + 1 < _argc)
        {
            const std::string device = _argv[++i];
            if (device != "software" && device != "opengl")
                return false;
            _options.Software = device == "software";
        }
        else
            return false;
    }
    return true;
}

double Ms(Clock::duration _duration)
{
    return std::chrono::duration<double, std::milli>(_duration).count();
}

double Percentile(std::vector<double> _values, double _part)
{
    if (_values.empty())
        return 0.0;
    std::sort(_values.begin(), _values.end());
    const size_t index = std::min(_values.size() - 1, static_cast<size_t>(std::ceil(_part * _values.size())) - 1);
    return _values[index];
}

}  // namespace

int main(int _argc, char** _argv)
{
    Options options;
    if (!ParseOptions(_argc, _argv, options))
    {
        std::fprintf(stderr, "usage: field_frame_bench [--frames N] [--device opengl|software]\n");
        return 1;
    }
    // Before the video library starts: its own handler would turn a signal into a quit event
    // that no loop here reads.
    platform::CloseOnTerminationSignals();
    // The software device: the module loader reports the OpenGL device's module absent.
    if (options.Software)
        setenv("OXEL_NO_GL", "1", 1);
    brim::bench::StartSimulatedClock();
    const char* device_name = options.Software ? "software" : "opengl";
    int result = 0;
    {
        oxel::bench::CDeviceStage device;
        if (!device.Open(options.Software ? 7 : 9))
        {
            std::fprintf(stderr, "field_frame_bench: %s\n", device.GetError().c_str());
            brim::bench::StopSimulatedClock();
            return 2;
        }
        oxel::graphics::CRenderer* renderer = device.GetRenderer();
        // The scripts' state counts its blocks for as long as it lives.
        oxel::bench::CLuaBlockCounter lua_blocks;
        oxel::bench::CBenchApplication& application = device.GetApplication();
        CFieldStage stage(
            application,
            [&](std::unique_ptr<oxel::core::CResourceManager> _resources) {
                application.SetResourceManager(std::move(_resources));
            },
            [&](lua_State* _state) { lua_blocks.Install(_state); });
        if (!stage.Start())
        {
            std::fprintf(stderr, "field_frame_bench: the first classic level does not start\n");
            result = 3;
        }
        else
        {
            const int frames = options.Frames > 0 ? options.Frames : stage.GetPlannedFrames();
            std::vector<double> totals, updates, draws, presents;
            totals.reserve(size_t(frames));
            updates.reserve(size_t(frames));
            draws.reserve(size_t(frames));
            presents.reserve(size_t(frames));
            const uint64_t allocations_before = oxel::bench::AllocationCount();
            // Frames at rest: the field without effects before and after, its caps unchanged.
            uint64_t rest_frames = 0, rest_allocations = 0, rest_lua_allocations = 0;
            uint8_t caps_before[256], caps_after[256];
            int frame = 0;
            bool stopped = false;
            for (; frame < frames && !stage.HasEnded(); ++frame)
            {
                if (platform::IsTerminationRequested())
                {
                    stopped = true;
                    break;
                }
                const bool rest_before = stage.Field() && !stage.Field()->IsEffectsOnField();
                if (rest_before)
                    stage.Field()->GetHashBytes(caps_before);
                const uint64_t frame_lua_allocations = lua_blocks.MadeOrGrown();
                const uint64_t frame_allocations = oxel::bench::AllocationCount();
                const Clock::time_point start = Clock::now();
                stage.Update();
                const Clock::time_point updated = Clock::now();
                if (renderer->BeginScene())
                {
                    stage.Draw(renderer);
                    const Clock::time_point drawn = Clock::now();
                    renderer->EndScene();
                    const Clock::time_point presented = Clock::now();
                    draws.push_back(Ms(drawn - updated));
                    presents.push_back(Ms(presented - drawn));
                    totals.push_back(Ms(presented - start));
                }
                else
                {
                    draws.push_back(0.0);
                    presents.push_back(0.0);
                    totals.push_back(Ms(updated - start));
                }
                updates.push_back(Ms(updated - start));
                const uint64_t allocated = oxel::bench::AllocationCount() - frame_allocations;
                const uint64_t lua_allocated = lua_blocks.MadeOrGrown() - frame_lua_allocations;
                if (rest_before && stage.Field() && !stage.Field()->IsEffectsOnField())
                {
                    stage.Field()->GetHashBytes(caps_after);
                    if (std::memcmp(caps_before, caps_after, sizeof(caps_before)) == 0)
                    {
                        ++rest_frames;
                        rest_allocations += allocated;
                        rest_lua_allocations += lua_allocated;
                    }
                }
            }
            if (frame == 0)
            {
                std::fprintf(stderr, "field_frame_bench: stopped by a signal before the first frame\n");
                brim::bench::StopSimulatedClock();
                return StoppedBySignal;
            }
            const double allocations = double(oxel::bench::AllocationCount() - allocations_before) / frame;
            const auto mean = [](const std::vector<double>& _values) {
                double sum = 0.0;
                for (double value : _values)
                    sum += value;
                return _values.empty() ? 0.0 : sum / double(_values.size());
            };
            const int over = static_cast<int>(
                std::count_if(totals.begin(), totals.end(), [](double _ms) { return _ms > BudgetMs; }));
            const Outcome outcome = stage.GetOutcome();
            const std::string hash = brim::misc::CMD5().GetHashString(outcome.HashBytes, sizeof(outcome.HashBytes));
            const double rest = rest_frames ? double(rest_allocations) / double(rest_frames) : 0.0;
            const double rest_lua = rest_frames ? double(rest_lua_allocations) / double(rest_frames) : 0.0;
            std::printf("benchmark %s frames %d mean %.3f ms p99 %.3f ms max %.3f ms budget %.1f ms over %d alloc %.2f "
                        "rest_alloc %.2f rest_lua_alloc %.2f score %d hash %s\n",
                        device_name, frame, mean(totals), Percentile(totals, 0.99),
                        *std::max_element(totals.begin(), totals.end()), BudgetMs, over, allocations, rest, rest_lua,
                        outcome.Score, hash.c_str());
            std::fprintf(stderr,
                         "split %s mean update %.3f draw %.3f present %.3f ms; p99 update %.3f draw %.3f present %.3f "
                         "ms; at rest %llu frames\n",
                         device_name, mean(updates), mean(draws), mean(presents), Percentile(updates, 0.99),
                         Percentile(draws, 0.99), Percentile(presents, 0.99),
                         static_cast<unsigned long long>(rest_frames));
            // Which frames go over the budget's three times, to tell a first-use stall from a
            // heavy stretch of play.
            std::fprintf(stderr, "slow %s:", device_name);
            for (size_t index = 0; index < totals.size(); ++index)
                if (totals[index] > 3.0 * BudgetMs)
                    std::fprintf(stderr, " frame %zu %.1f ms (update %.1f draw %.1f present %.1f);", index,
                                 totals[index], updates[index], draws[index], presents[index]);
            std::fprintf(stderr, "\n");
            std::fflush(stdout);
            if (stopped)
            {
                std::fprintf(stderr, "field_frame_bench: stopped by a signal after %d frames\n", frame);
                result = StoppedBySignal;
            }
            // A run that made no move or scored nothing played no game to measure.
            else if (outcome.Moves == 0 || outcome.Score <= 0)
            {
                std::fprintf(stderr,
                             "field_frame_bench: the benchmark strategy made %d moves and scored %d on %s: the run "
                             "played no game to measure\n",
                             outcome.Moves, outcome.Score, device_name);
                result = 4;
            }
        }
    }
    brim::bench::StopSimulatedClock();
    return result;
}
