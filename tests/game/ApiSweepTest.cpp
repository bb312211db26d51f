// The sweep over the whole script API (tools/api_sweep), run as the suite runs it: a fixed seed
// and a call budget that ends well inside the test's limit in either build, also on a loaded
// machine. A fault prints the script of the steps that led to it.
//
// The sweep's own checks are checked too: it is fed calls at fault on purpose (its probes,
// registered only when OXEL_SWEEP_PROBES=1), one of each kind of fault it claims to find, and must
// fail on each with a step script that fails again when replayed alone.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two runs of calls, each in a worker of its own, so the hand-over between runs is swept too;
// the first begins with the pass over every entry. Shapes stay small: a chain or web of at most
// 12 objects.
constexpr const char* SweepCalls = "3000";
constexpr const char* SweepChunk = "1500";
constexpr const char* SweepShapeMax = "12";

std::string ReadText(const fs::path& _file)
{
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Ended
{
    int Code = -1;
    std::string Output;
};

// Runs the staged sweep with the arguments from the folder (where a failed run leaves its steps).
Ended RunSweep(const fs::path& _folder, const std::vector<std::string>& _arguments,
               const std::vector<std::string>& _environment = {})
{
    std::vector<std::string> shell = {"-c", "cd \"$0\" && exec \"$@\"", _folder.string(),
                                      (fs::current_path() / "oxel_api_sweep").string()};
    shell.insert(shell.end(), _arguments.begin(), _arguments.end());
    const fs::path output = _folder / ("sweep-" + std::to_string(_arguments.size()) + ".txt");
    Ended ended;
    {
        // The sweep's calls are refused by the thousand, each with its report; the sweep judges its
        // calls itself (a fault, a call past its limit, a refusal that leaves half a change).
        oxel::test::CChildProcess sweep("/bin/sh", shell, output, _environment,
                                        oxel::test::ChildAssertReports::LeftToTheChild);
        ended.Code = sweep.WaitForExit("the API sweep");
    }
    ended.Output = ReadText(output);
    return ended;
}

TEST(ApiSweep, EveryRegisteredCallTakesTheValuesScriptsCanPassWithoutAFault)
{
    oxel::test::CTempDir folder;
    const Ended sweep = RunSweep(folder.Path(), {"--seed", "1", "--calls", SweepCalls, "--chunk", SweepChunk,
                                                 "--shape-max", SweepShapeMax});
    EXPECT_EQ(0, sweep.Code) << sweep.Output;
    EXPECT_NE(std::string::npos, sweep.Output.find(std::string("sweep: ") + SweepCalls + " calls of seed 1 passed"))
        << sweep.Output;
    // The sweep's own account of what its runs made: every entry but those of the classes it
    // lists as not made.
    EXPECT_EQ(std::string::npos, sweep.Output.find("never reached")) << sweep.Output;
    EXPECT_NE(std::string::npos, sweep.Output.find("sweep: every registered call was made")) << sweep.Output;
}

// A probe, the sweep's verdict on it, and what its replay shows.
struct Probe
{
    const char* Name;
    std::vector<std::string> Arguments;         // besides the seed and the calls
    bool SanitizersOnly;                        // what only the sanitizers see
    const char* Fault;                          // in the sweep's output
    const char* Step;                           // in the printed steps
    const char* ReplayFault;                    // in the replay's output; null: only its exit code
};

// A failed row names its probe.
void PrintTo(const Probe& _probe, std::ostream* _out)
{
    *_out << _probe.Name;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

class ApiSweepProbes : public testing::TestWithParam<Probe>
{
};

TEST_P(ApiSweepProbes, TheSweepFailsOnTheFaultAndItsStepsFailAgainAlone)
{
    const Probe& probe = GetParam();
    if (probe.SanitizersOnly && !Sanitized)
        GTEST_SKIP() << "only the sanitizers see this fault: a plain build runs on past it";
    oxel::test::CTempDir folder;
    // The leak check is the sweep's to switch on (--leaks); whatever this test runs with, the
    // replay runs with it on.
    const std::vector<std::string> environment = {"OXEL_SWEEP_PROBES=1",
                                                  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"};
    std::vector<std::string> arguments = {"--seed", "1", "--calls", "200", "--chunk", "100"};
    arguments.insert(arguments.end(), probe.Arguments.begin(), probe.Arguments.end());
    const Ended sweep = RunSweep(folder.Path(), arguments, environment);
    EXPECT_EQ(1, sweep.Code) << sweep.Output;
    EXPECT_NE(std::string::npos, sweep.Output.find(probe.Fault)) << sweep.Output;
    EXPECT_EQ(std::string::npos, sweep.Output.find("calls of seed 1 passed\n")) << sweep.Output;

    const fs::path steps = folder.Path() / "api_sweep_failure.lua";
    ASSERT_TRUE(fs::exists(steps)) << sweep.Output;
    const std::string script = ReadText(steps);
    EXPECT_NE(std::string::npos, script.find(probe.Step)) << script;
    std::vector<std::string> replay_arguments = {"--replay", steps.string()};
    // the replay takes the limits the sweep ran with
    for (size_t i = 0; i + 1 < probe.Arguments.size(); ++i)
        if (probe.Arguments[i] == "--limit" || probe.Arguments[i] == "--hang")
            replay_arguments.insert(replay_arguments.end(), {probe.Arguments[i], probe.Arguments[i + 1]});
    const Ended replay = RunSweep(folder.Path(), replay_arguments, environment);
    EXPECT_NE(0, replay.Code) << replay.Output;
    if (probe.ReplayFault)
    {
        EXPECT_NE(std::string::npos, replay.Output.find(probe.ReplayFault)) << replay.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachKindOfFault, ApiSweepProbes,
    testing::Values(
        // A worker that dies on a signal: the run is a failure, whatever its log says.
        Probe{"ADyingWorker", {"--only", "sweep_probe.Dies"}, false, "failed (", "sweep_probe.Dies", nullptr},
        // A call that says no after it has changed its object.
        Probe{"AHalfRefusal",
              {"--only", "sweep_probe.CHalfRefusal"},
              false,
              "sweep_probe.CHalfRefusal.Take was refused (returned false) but",
              ".Take()",
              "sweep_probe.CHalfRefusal.Take was refused (returned false) but"},
        // A call past its limit (the probe takes three times the limit given).
        Probe{"ACallPastItsLimit",
              {"--only", "sweep_probe.Late", "--limit", "0.5"},
              false,
              "sweep_probe.Late took",
              "sweep_probe.Late",
              "sweep_probe.Late took"},
        // A call that never returns: the watchdog ends it (after 2 s here, to keep the row short).
        Probe{"ACallThatNeverReturns",
              {"--only", "sweep_probe.Hangs", "--limit", "0.5", "--hang", "2"},
              false,
              "a call has run for over 2 s",
              "sweep_probe.Hangs",
              "a call has run for over 2 s"},
        // A fault only a chain of many related calls reaches: the shapes build it.
        Probe{"AChainDeeperThanSingleCallsBuild",
              {"--only", "sweep_probe.CLink", "--shape-max", "40"},
              false,
              "failed (",
              "CHAIN(",
              nullptr},
        // A block never freed, with the leak check asked for.
        Probe{"ALeakWithTheLeakCheck",
              {"--only", "sweep_probe.Leaks", "--leaks"},
              true,
              "failed (",
              "sweep_probe.Leaks",
              "LeakSanitizer"},
        // A read of freed memory, which only the sanitizers report.
        Probe{"AReadOfFreedMemory",
              {"--only", "sweep_probe.ReadsFreed"},
              true,
              "heap-use-after-free",
              "sweep_probe.ReadsFreed",
              "heap-use-after-free"}),
    [](const testing::TestParamInfo<Probe>& _info) { return std::string(_info.param.Name); });

// A call that goes through and changes its object while a script handler it asks for is
// reported missing: the report is the handler's, not the call's refusal, so no fault.
TEST(ApiSweep, AHandlersReportIsNotTakenForARefusal)
{
    oxel::test::CTempDir folder;
    const Ended sweep = RunSweep(folder.Path(),
                                 {"--seed", "1", "--calls", "200", "--chunk", "100", "--only", "sweep_probe.CHandled",
                                  "--verbose"},
                                 {"OXEL_SWEEP_PROBES=1"});
    EXPECT_EQ(0, sweep.Code) << sweep.Output;
    EXPECT_NE(std::string::npos, sweep.Output.find("sweep: 200 calls of seed 1 passed")) << sweep.Output;
    // the handler was asked, and reported missing (--verbose shows the reports)
    EXPECT_NE(std::string::npos, sweep.Output.find("report: CallLuaFunction: error - can't find function "
                                                   "sweep_probe_handler"))
        << sweep.Output;
}

}  // namespace
