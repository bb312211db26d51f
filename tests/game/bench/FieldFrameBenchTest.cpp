// The field frame benchmark's switches and its end: a frame count that is not a whole number above
// 0 is refused with the usage, and the first SIGTERM or SIGINT ends the run at once with the frames
// played so far and an exit that says it was cut short. The benchmark is built only with the
// benchmarks; without them these tests skip.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& _file)
{
    std::ifstream in(_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path Benchmark()
{
#ifdef BRIM_FIELD_FRAME_BENCH
    return BRIM_FIELD_FRAME_BENCH;
#else
    return {};
#endif
}

TEST(FieldFrameBench, RefusesAFrameCountThatIsNotAWholeNumberAboveZero)
{
    if (Benchmark().empty())
        GTEST_SKIP() << "the benchmarks are not built";
    for (const char* count : {"-5", "0", "-1", "ten", "10x", ""})
    {
        SCOPED_TRACE(std::string("--frames \"") + count + "\"");
        oxel::test::CTempDir folder;
        const fs::path output = folder.Path() / "output.txt";
        oxel::test::CChildProcess bench(Benchmark(), {"--frames", count, "--device", "software"}, output);
        EXPECT_EQ(1, bench.WaitForExit("the benchmark to refuse the count"));
        EXPECT_NE(std::string::npos, ReadAll(output).find("usage: field_frame_bench")) << ReadAll(output);
    }
}

TEST(FieldFrameBench, TheFirstSignalEndsTheRunWithTheFramesSoFar)
{
    if (Benchmark().empty())
        GTEST_SKIP() << "the benchmarks are not built";
    constexpr int PlayedBefore = 20;
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        oxel::test::CTempDir folder;
        const fs::path output = folder.Path() / "output.txt";
        const fs::path frames = folder.Path() / "frames.txt";
        // Run from the staged folder, as the tests are: the benchmark reads the data there.
        oxel::test::CChildProcess bench(Benchmark(), {"--device", "software"}, output,
                                        {"OXEL_FRAME_TIMES=" + frames.string()});
        // A line a presented frame.
        const auto presented = [&] {
            const std::string text = ReadAll(frames);
            return int(std::count(text.begin(), text.end(), '\n'));
        };
        ASSERT_TRUE(oxel::test::WaitUntil([&] { return presented() >= PlayedBefore || !bench.IsRunning(); },
                                          oxel::test::ChildTimeoutMs) &&
                    bench.IsRunning())
            << "the benchmark never played " << PlayedBefore << " frames:\n" << ReadAll(output);
        bench.Signal(signal);
        const int status = bench.WaitForExit("the benchmark to stop at the signal");
        EXPECT_NE(0, status);
        EXPECT_NE(-1, status);
        EXPECT_NE(128 + signal, status) << "the signal ended the process instead of the run";
        const std::string printed = ReadAll(output);
        std::smatch line;
        ASSERT_TRUE(std::regex_search(printed, line, std::regex(R"(benchmark software frames (\d+) )"))) << printed;
        const int played = std::stoi(line[1].str());
        EXPECT_GE(played, PlayedBefore) << printed;
        // The frames so far are the frames it presented.
        EXPECT_EQ(presented(), played) << printed;
    }
}

}  // namespace
