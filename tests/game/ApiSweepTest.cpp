// The sweep over the whole script API (tools/api_sweep), run as the suite runs it: a fixed seed
// and a call budget that ends well inside the test's limit in either build, also on a loaded
// machine. A fault prints the script of the steps that led to it.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Two runs of calls, each in a worker of its own, so the hand-over between runs is swept too.
constexpr const char* SweepCalls = "3000";
constexpr const char* SweepChunk = "1500";

std::string ReadText(const std::filesystem::path& _file)
{
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ApiSweep, EveryRegisteredCallTakesTheValuesScriptsCanPassWithoutAFault)
{
    namespace fs = std::filesystem;
    oxel::test::CTempDir folder;
    const fs::path output = folder.Path() / "sweep.txt";
    // From a folder of its own: a failed run leaves its steps there.
    const std::vector<std::string> shell = {"-c",
                                            "cd \"$0\" && exec \"$@\"",
                                            folder.Path().string(),
                                            (fs::current_path() / "oxel_api_sweep").string(),
                                            "--seed",
                                            "1",
                                            "--calls",
                                            SweepCalls,
                                            "--chunk",
                                            SweepChunk};
    int code = -1;
    {
        // The sweep's calls are refused by the thousand, each with its report; the sweep judges its
        // calls itself (a fault, a call past its limit, a refusal that leaves half a change).
        oxel::test::CChildProcess sweep("/bin/sh", shell, output, {}, oxel::test::ChildAssertReports::LeftToTheChild);
        code = sweep.WaitForExit("the API sweep");
    }
    const std::string text = ReadText(output);
    EXPECT_EQ(0, code) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("sweep: ") + SweepCalls + " calls of seed 1 passed")) << text;
}

}  // namespace
