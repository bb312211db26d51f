// The staged quest checker on the sample attic and on a quest of shapes: what a pointer hits, and
// the quest written back unchanged.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode hands the bytes over as they are, which the byte-for-byte comparison of saved quests
// relies on. A file that can't be opened gives an empty string rather than a failure, so a missing
// file shows up only in the checks made on the text.
std::string ReadText(const fs::path& _file)
{
    std::ifstream in(_file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What one run of the checker left behind. ExitCode keeps -1 until the child has been waited for.
struct CheckRun
{
    int ExitCode = -1;
    std::string Output;                         // standard output
    std::string Errors;                         // standard error
};

// The program is looked for in the current directory, so the tests have to be started from the
// folder that holds quest_check. Both streams are read into strings before the function returns,
// so a result doesn't depend on the temporary folder.
CheckRun RunQuestCheck(const std::vector<std::string>& _arguments)
{
    oxel::test::CTempDir folder;
    const fs::path output = folder.Path() / "output.txt";
    const fs::path errors = folder.Path() / "errors.txt";
    // Through the shell, so that the listing comes without the reports on standard error.
    std::vector<std::string> shell = {"-c", "exec \"$@\" 2>\"$0\"", errors.string(),
                                      (fs::current_path() / "quest_check").string()};
    // With sh -c, the first word after the command becomes $0 and the rest $@. Here $0 is the
    // errors file and $@ the program with these arguments; quoting "$@" keeps an argument with
    // spaces in one piece.
    shell.insert(shell.end(), _arguments.begin(), _arguments.end());
    CheckRun run;
    {
        // The child has a block of its own, so it is waited for and gone before its output is
        // read.
        oxel::test::CChildProcess child("/bin/sh", shell, output);
        run.ExitCode = child.WaitForExit("the quest checker");
    }
    run.Output = ReadText(output);
    run.Errors = ReadText(errors);
    return run;
}

// The key is a ring of radii 44 and 20 drawn at its size, centred on (300, 620).
TEST(QuestCheck, TheKeyIsHitOnItsRingAndNotInItsHole)
{
    // Three points in one run: (300, 620) is the centre, inside the hole; (332, 620) is 32 from
    // it, between the radii 20 and 44; (100, 700) is far outside the ring.
    const CheckRun run = RunQuestCheck({"--hit", "attic", "attic_scene", "300", "620", "--hit", "attic",
                                        "attic_scene", "332", "620", "--hit", "attic", "attic_scene", "100", "700"});
    ASSERT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_NE(std::string::npos, run.Output.find("level id=\"attic\"")) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("area id=\"exit\"")) << run.Output;
    // The newlines on both sides make this match a whole line, so one more name, or the same names
    // in another order, fails.
    EXPECT_NE(std::string::npos, run.Output.find("\nhit attic attic_scene 300 620: background\n")) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("\nhit attic attic_scene 332 620: key background\n")) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("\nhit attic attic_scene 100 700: background exit\n")) << run.Output;
}

#ifdef OXEL_TEST_SHAPES
// Shapes with corners on each other's rows: every point inside or on the outline hits its shape.
TEST(QuestCheck, EachShapeIsHitInsideAndOnItsOutline)
{
    struct Case
    {
        int X, Y;
        const char* Hit;
    };
    // The diamond holds the points with |x - 100| + |y - 100| <= 100: (150, 50) gives exactly 100
    // and hits, (151, 50) gives 101 and misses. The triangle's slanted side is at x = 320 on row
    // 90, so (320, 90) is on the outline.
    const Case cases[] = {
        // The diamond (100,0) (200,100) (100,200) (0,100).
        {100, 100, "diamond"}, {150, 100, "diamond"}, {1, 100, "diamond"}, {0, 100, "diamond"},
        {200, 100, "diamond"}, {100, 0, "diamond"}, {100, 200, "diamond"}, {150, 50, "diamond"},
        {50, 150, "diamond"}, {100, 101, "diamond"}, {100, 199, "diamond"}, {201, 100, "none"},
        {151, 50, "none"}, {101, 0, "none"},
        // The triangle (300,0) (400,50) (300,100).
        {350, 50, "triangle"}, {300, 50, "triangle"}, {400, 50, "triangle"}, {300, 0, "triangle"},
        {300, 100, "triangle"}, {350, 25, "triangle"}, {350, 75, "triangle"}, {320, 90, "triangle"},
        {401, 50, "none"}, {299, 50, "none"},
        // The notched block: legs 500..510 and 520..530 down to row 30, joined above row 10.
        {505, 20, "notch"}, {525, 20, "notch"}, {515, 5, "notch"}, {515, 10, "notch"}, {505, 10, "notch"},
        {525, 10, "notch"}, {500, 10, "notch"}, {530, 10, "notch"}, {510, 30, "notch"}, {520, 20, "notch"},
        {500, 30, "notch"}, {530, 0, "notch"}, {515, 20, "none"}, {515, 30, "none"}, {499, 10, "none"},
    };
    // One run answers all the cases; each adds five arguments: --hit, the level, the scene, x and
    // y.
    std::vector<std::string> arguments = {"--dir", OXEL_TEST_SHAPES};
    for (const Case& c : cases)
        for (const std::string& argument : {std::string("--hit"), std::string("shapes"), std::string("shapes_scene"),
                                            std::to_string(c.X), std::to_string(c.Y)})
            arguments.push_back(argument);
    const CheckRun run = RunQuestCheck(arguments);
    ASSERT_EQ(0, run.ExitCode) << run.Errors;
    for (const Case& c : cases)
    {
        const std::string line = "\nhit shapes shapes_scene " + std::to_string(c.X) + " " + std::to_string(c.Y) +
                                 ": " + c.Hit + "\n";
        EXPECT_NE(std::string::npos, run.Output.find(line)) << line << run.Output;
    }
}
#endif

TEST(QuestCheck, TheSampleSavedLoadedAndSavedAgainKeepsItsBytes)
{
    oxel::test::CTempDir folder;
    const fs::path first = folder.Path() / "first.xml";
    const CheckRun save = RunQuestCheck({"--save", first.string()});
    ASSERT_EQ(0, save.ExitCode) << save.Errors;
    // The saved quest as the data of a folder of its own.
    fs::create_directories(folder.Path() / "data" / "properties");
    // The copy takes the place under the folder where --dir makes the checker look for its quest.
    fs::copy_file(first, folder.Path() / "data" / "properties" / "quest.xml");
    const fs::path second = folder.Path() / "second.xml";
    const CheckRun again = RunQuestCheck({"--dir", (folder.Path() / "data").string(), "--save", second.string()});
    ASSERT_EQ(0, again.ExitCode) << again.Errors;
    const std::string text = ReadText(first);
    // A known point has to be in the text first; otherwise two empty reads would count as equal
    // below.
    EXPECT_NE(std::string::npos, text.find("<point offset=\"40 600\" />")) << text;
    EXPECT_EQ(text, ReadText(second));
}

TEST(QuestCheck, UnknownNamesAndAFolderWithoutLevelsFail)
{
    // Exit code 1 stands for a name or levels not found, 2 for a call with too few values, such as
    // --hit with a level alone.
    const CheckRun unknown = RunQuestCheck({"--hit", "attic", "cellar", "1", "1"});
    EXPECT_EQ(1, unknown.ExitCode);
    EXPECT_NE(std::string::npos, unknown.Errors.find("no scene \"cellar\"")) << unknown.Errors;
    oxel::test::CTempDir empty;
    const CheckRun none = RunQuestCheck({"--dir", empty.Path().string()});
    EXPECT_EQ(1, none.ExitCode) << none.Output;
    EXPECT_EQ(2, RunQuestCheck({"--hit", "attic"}).ExitCode) << "a wrong call";
}

}  // namespace
