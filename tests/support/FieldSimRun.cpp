// The staged field runner started by a test.
#include "tests/support/FieldSimRun.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace oxel::test {

namespace {

// Runs field_sim from the current folder through /bin/sh, its two output streams going to separate
// files, and reads both files back after it has exited; a file that cannot be opened reads as
// empty text.
std::string ReadText(const std::filesystem::path& _file)
{
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

FieldSimRun RunFieldSimProgram(const std::vector<std::string>& _arguments)
{
    namespace fs = std::filesystem;
    CTempDir folder;
    const fs::path output = folder.Path() / "transcript.txt";
    const fs::path errors = folder.Path() / "errors.txt";
    // Through the shell, so that the transcript comes without the reports on standard error.
    std::vector<std::string> shell = {"-c", "exec \"$@\" 2>\"$0\"", errors.string(),
                                      (fs::current_path() / "field_sim").string()};
    // After "-c" and the script, the shell takes the next word as $0, here the error file, and the
    // rest as "$@", the program and its arguments, so spaces in them survive. The exec puts the
    // program in the shell's place, so the exit code is its own.
    shell.insert(shell.end(), _arguments.begin(), _arguments.end());
    FieldSimRun run;
    {
        CChildProcess child("/bin/sh", shell, output);
        run.ExitCode = child.WaitForExit("the field runner");
    }
    run.Transcript = ReadText(output);
    run.Errors = ReadText(errors);
    EXPECT_EQ(std::string::npos, run.Errors.find("Assertion failed")) << run.Errors;
    return run;
}

}  // namespace oxel::test
