// Programs started by a test: another program, or this test program again running one test.
// Every wait is bounded; what is still running at the end is killed.
#pragma once

#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace oxel::test {

// How long a test waits for a program it started before it gives up and kills it: until the
// test's deadline, since a loaded machine may take minutes to start a sanitizer build (on a
// machine with several tests to a core, a sanitizer child that works for 20 s took over 2); a
// passing run never waits that long.
//
// Such tests get the longer process limit: CMake gives it to every test of a source that includes
// this header, or a header under tests/ that does or whose source does (cmake/Layers.cmake). A
// program started under the short limit fails the test at once, saying so; a test source that
// starts one by itself (posix_spawn, std::system...) stops the configuration.
constexpr uint32_t ChildTimeoutMs = UntilTestDeadline;

// Whose the assertion reports are that a started program prints (AssertReports.h).
enum class ChildAssertReports
{
    CountAsTheTests,                            // read from its output when it has ended: the test must expect them
    LeftToTheChild,                             // a program that judges its own, as a test program does
};

class CChildProcess
{
public:
    // Starts the program with the arguments and with the environment of this process plus
    // _environment ("NAME=value", replacing a variable of that name). Its standard output and
    // error go to _output.
    CChildProcess(const std::filesystem::path& _program, const std::vector<std::string>& _arguments,
                  const std::filesystem::path& _output, const std::vector<std::string>& _environment = {},
                  ChildAssertReports _reports = ChildAssertReports::CountAsTheTests);
    ~CChildProcess();                           // kills the program if it still runs, and reaps it
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Started and not yet seen to end.
    bool IsRunning();
    int Pid() const { return m_Pid; }
    // Sends the signal to the running program.
    void Signal(int _signal) const;
    // Waits at most _timeout_ms, and never past the test's deadline (Wait.h), for the program to
    // end and returns its exit code (128 + the signal's number when a signal ended it). On time-out
    // it kills the program, records a test failure that names _what was awaited and shows the
    // program's output, and returns -1.
    int WaitForExit(const std::string& _what, uint32_t _timeout_ms = ChildTimeoutMs);
    // Ends the program (SIGTERM, then SIGKILL when it does not go) and returns its exit code.
    int Stop();
    // What the program has written so far.
    std::string Output() const;

private:
    bool Reap(bool _block);

    ChildAssertReports m_Reports;
    int m_Pid = -1;
    int m_ExitCode = -1;                        // once reaped
    std::filesystem::path m_Output;
};

// For code under test that starts a program by its name, as found on PATH: a shell script of the
// test's own stands in for it, first on PATH while this lives. Guards the limit as CChildProcess
// does.
class CProgramOnPath
{
public:
    // Writes the script as _folder/_name and puts _folder first on PATH.
    CProgramOnPath(const std::filesystem::path& _folder, const std::string& _name, const std::string& _script);
    ~CProgramOnPath();                          // PATH as it was
    CProgramOnPath(const CProgramOnPath&) = delete;
    CProgramOnPath& operator=(const CProgramOnPath&) = delete;

private:
    bool m_HadPath = false;
    std::string m_Path;
};

// Whether the process holds an flock on the file, as the kernel lists it in /proc/locks.
bool HoldsFileLock(int _pid, const std::filesystem::path& _file);

// Waits up to _timeout_ms, and never past the test's deadline, for the file to contain the text;
// returns the file's content then.
std::string WaitForText(const std::filesystem::path& _file, const std::string& _text, uint32_t _timeout_ms);

// A test may run part of itself in a second process that shares no thread, lock or open file
// with it: CChildRun starts this test program again with only the running test selected, in the
// same runtime, data and cache folders and the same current folder, and IsChildRun()
// (TestEnvironment.h) is true there. The test branches on IsChildRun(); the child's exit code is
// 0 when its part passed.
class CChildRun : public CChildProcess
{
public:
    // _output receives the child's report; _environment as for CChildProcess.
    CChildRun(const std::filesystem::path& _output, const std::vector<std::string>& _environment = {});

    // Waits for the child and records a failure, with its output, unless its part ran and passed.
    void ExpectPassed(const std::string& _what, uint32_t _timeout_ms = ChildTimeoutMs);
};

// For a test that needs a process of its own (state read once per process, a driver chosen at
// start): in the test program, runs the test in a child with the extra environment, records a
// failure unless it passed there, and returns true; in the child, returns false so that the
// test goes on.   if (test::RunThisTestInChild("...")) return;
bool RunThisTestInChild(const std::string& _what, const std::vector<std::string>& _environment = {});

}  // namespace oxel::test
