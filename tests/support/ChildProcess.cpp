// Programs started by a test.
#include "tests/support/ChildProcess.h"

#include "tests/support/AssertReports.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Starts programs for tests, polls for their end and reads what they wrote from a file that takes
// both output streams. Reap is the one place that learns of a program's end: it fixes the exit
// code, forgets the pid and passes on assertion reports, and IsRunning, WaitForExit and Stop all
// go through it. CChildRun uses this to run the current test again in a second process. Beside
// that stand a temporary program on PATH, a wait for text in a file and a look-up of file locks.
extern char** environ;

namespace oxel::test {

namespace {

constexpr uint32_t PollMs = 5;
// What a program gets between SIGTERM and SIGKILL, on top of any time already spent waiting for
// it.
constexpr uint32_t StopGraceMs = 5000;

std::string NameOf(const std::string& _assignment)
{
    // "A=b=c" gives "A"; a text without '=' comes back whole.
    return _assignment.substr(0, _assignment.find('='));
}

// Drops an inherited variable that a change names, as two entries of one name would leave open
// which one the program reads. With HOME=/a and X=1 inherited, the change X=2 gives HOME=/a and
// X=2.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& _changes)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string assignment(*entry);
        bool replaced = false;
        for (const std::string& change : _changes)
            replaced = replaced || NameOf(change) == NameOf(assignment);
        if (!replaced)
            merged.push_back(assignment);
    }
    merged.insert(merged.end(), _changes.begin(), _changes.end());
    return merged;
}

// The pointers lead into _words, which must outlive them and stay unchanged until the program has
// been spawned. The closing null is how argv and envp mark their end.
std::vector<char*> Pointers(std::vector<std::string>& _words)
{
    std::vector<char*> pointers;
    for (std::string& word : _words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the "Suite.Name" form that --gtest_filter takes; empty while no test runs.
std::string CurrentTestName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
}

// A program started under the short limit fails the test: on a loaded machine a sanitizer build
// of a program may take minutes to start and end, and ctest would kill the test midway.
bool UnderProcessLimit(const std::string& _program)
{
    if (TestLimitMs() >= ProcessTestLimitMs())
        return true;
    ADD_FAILURE() << CurrentTestName() << " starts a program (" << _program << ") but runs under the short limit of "
                  << TestLimitMs() / 1000 << " s, not the process limit of " << ProcessTestLimitMs() / 1000
                  << " s. Start programs through tests/support/ChildProcess.h, included by the test's source or"
                     " by a header of the support it uses (or by that header's source): CMake gives every test"
                     " of such a source the process limit (cmake/Layers.cmake).";
    return false;
}

}  // namespace

CChildProcess::CChildProcess(const std::filesystem::path& _program, const std::vector<std::string>& _arguments,
                             const std::filesystem::path& _output, const std::vector<std::string>& _environment,
                             ChildAssertReports _reports)
    : m_Reports(_reports), m_Output(_output)
{
    if (!UnderProcessLimit(_program.string()))
        return;                                 // not started: every wait for it ends at once
    // By convention the first word is the program itself, and the arguments follow.
    std::vector<std::string> words{_program.string()};
    words.insert(words.end(), _arguments.begin(), _arguments.end());
    std::vector<char*> argv = Pointers(words);
    std::vector<std::string> variables = MergedEnvironment(_environment);
    std::vector<char*> envp = Pointers(variables);

    // posix_spawn, never fork: the child starts clean however many threads this process runs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, _output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // After the open of 1, so that both streams share one file offset and append to each other's
    // text instead of overwriting it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn returns an error number on failure; m_Pid then stays -1, which the other methods
    // read as nothing running.
    if (posix_spawn(&pid, _program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        m_Pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

CChildProcess::~CChildProcess()
{
    Stop();
}

// Returns true when there is nothing left to wait for, which includes a program that never
// started; m_ExitCode then keeps its -1.
bool CChildProcess::Reap(bool _block)
{
    if (m_Pid <= 0)
        return true;
    int status = 0;
    const pid_t done = waitpid(m_Pid, &status, _block ? 0 : WNOHANG);
    if (done != m_Pid)
        return false;
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Once reaped, the number may go to another process, so it must not be signalled again.
    // Clearing it also makes the step below happen once per program.
    m_Pid = -1;
    if (m_Reports == ChildAssertReports::CountAsTheTests)
        NoteAssertReportsIn(Output());
    return true;
}

bool CChildProcess::IsRunning()
{
    return !Reap(false);
}

int CChildProcess::WaitForExit(const std::string& _what, uint32_t _timeout_ms)
{
    const uint32_t wait_ms = WithinTestDeadline(_timeout_ms);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (!Reap(false))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            // Stopped before its output is read, so the message shows everything the program
            // wrote.
            Stop();
            ADD_FAILURE() << "gave up after " << wait_ms << " ms" << (wait_ms < _timeout_ms ? ", at the test's deadline," : "")
                          << " waiting for " << _what << " to end; killed it. Its output:\n" << Output();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    return m_ExitCode;
}

void CChildProcess::Signal(int _signal) const
{
    if (m_Pid > 0)
        kill(m_Pid, _signal);
}

int CChildProcess::Stop()
{
    if (Reap(false))
        return m_ExitCode;
    // m_Pid is positive here, since Reap returns true without a program. That matters: kill with
    // -1 would signal every process this one may reach.
    kill(m_Pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopGraceMs);
    while (!Reap(false))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(m_Pid, SIGKILL);               // cannot be caught: the wait below ends
            Reap(true);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    return m_ExitCode;
}

// Reads the file afresh on each call, also while the program is still writing; a file that cannot
// be opened gives an empty text.
std::string CChildProcess::Output() const
{
    std::ifstream in(m_Output);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WaitForText(const std::filesystem::path& _file, const std::string& _text, uint32_t _timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    for (;;)
    {
        std::ifstream in(_file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Tested after the read, so the file is looked at least once even when no time is left.
        // The caller has to search the result to tell success from time-out.
        if (content.find(_text) != std::string::npos || std::chrono::steady_clock::now() > deadline)
            return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

CProgramOnPath::CProgramOnPath(const std::filesystem::path& _folder, const std::string& _name,
                               const std::string& _script)
{
    const char* path = std::getenv("PATH");
    // Kept apart from the value, because an unset PATH and an empty one must be restored
    // differently.
    m_HadPath = path != nullptr;
    m_Path = path ? path : "";
    // The stand-in is put in place all the same: the code under test is not to reach a real one.
    UnderProcessLimit(_name);
    const std::filesystem::path program = _folder / _name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can be started.
    std::ofstream(program) << _script;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // With PATH=/usr/bin and the folder /tmp/a this gives /tmp/a:/usr/bin. An unset PATH gives the
    // folder alone, as a trailing colon would add the current folder to the search.
    setenv("PATH", (_folder.string() + (m_HadPath ? ":" + m_Path : std::string())).c_str(), 1);
}

CProgramOnPath::~CProgramOnPath()
{
    if (m_HadPath)
        setenv("PATH", m_Path.c_str(), 1);
    else
        unsetenv("PATH");
}

bool HoldsFileLock(int _pid, const std::filesystem::path& _file)
{
    struct stat status;
    if (_pid <= 0 || ::stat(_file.c_str(), &status) != 0)
        return false;
    // "1: FLOCK  ADVISORY  WRITE 472 fe:00:10952977 0 EOF": kind, pid, device:inode.
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
    {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid;
        words >> number >> kind >> mode >> access >> pid;
        // The colon before the inode and the space after it keep 52 from matching 152 or 520. A
        // process still waiting for the lock is listed with "->" ahead of the kind, so it does not
        // count as a holder.
        if (kind == "FLOCK" && pid == std::to_string(_pid) && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

// The link is resolved to this program's own path, and the filter selects just the running test.
// The added variable is what tells the child its role. The child judges its own assertion reports,
// so they are not counted here again.
CChildRun::CChildRun(const std::filesystem::path& _output, const std::vector<std::string>& _environment)
    : CChildProcess(std::filesystem::read_symlink("/proc/self/exe"), {"--gtest_filter=" + CurrentTestName()},
                    _output, [&] {
                        std::vector<std::string> environment = _environment;
                        environment.push_back(std::string(ChildRunVariable) + "=1");
                        return environment;
                    }(),
                    ChildAssertReports::LeftToTheChild)
{
}

bool RunThisTestInChild(const std::string& _what, const std::vector<std::string>& _environment)
{
    // Without this check the child would start a child of its own, and so on without end.
    if (IsChildRun())
        return false;
    // Declared before the child, so it is destroyed after it: the program has been stopped by the
    // time its output folder goes.
    CTempDir folder;
    CChildRun child(folder.Path() / "child.txt", _environment);
    child.ExpectPassed(_what);
    return true;
}

void CChildRun::ExpectPassed(const std::string& _what, uint32_t _timeout_ms)
{
    const int code = WaitForExit(_what, _timeout_ms);
    if (code < 0)
        return;                                 // already reported
    const std::string output = Output();
    EXPECT_EQ(0, code) << _what << " failed:\n" << output;
    // A filter that selects nothing passes too: make sure the test did run there.
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << _what << " did not run:\n" << output;
}

}  // namespace oxel::test
