// A program started by a test.
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace oxel::test {

CChildProcess::CChildProcess(const std::filesystem::path& _program, const std::vector<std::string>& _arguments,
                             const std::filesystem::path& _output, const std::vector<std::string>& _environment,
                             bool _errors_too)
{
    std::vector<std::string> words{_program.string()};
    words.insert(words.end(), _arguments.begin(), _arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // This process's environment with the given entries in place of those of the same name.
    std::vector<std::string> entries = _environment;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : _environment)
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        if (!replaced)
            entries.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, _output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (_errors_too)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, _program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        m_Pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

CChildProcess::~CChildProcess()
{
    if (m_Pid <= 0)
        return;
    // A program that only notes the request may take a moment; one that ignores it is killed.
    constexpr int StopTimeoutMs = 5000;
    kill(m_Pid, SIGTERM);
    int status = 0;
    if (WaitForExit(StopTimeoutMs, status))
        return;
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, &status, 0);
}

void CChildProcess::Signal(int _signal) const
{
    if (m_Pid > 0)
        kill(m_Pid, _signal);
}

bool CChildProcess::WaitForExit(int _timeout_ms, int& _status)
{
    if (m_Pid <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timeout_ms);
    for (;;)
    {
        int status = 0;
        if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
        {
            m_Pid = -1;
            _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string WaitForText(const std::filesystem::path& _file, const std::string& _text, int _timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timeout_ms);
    for (;;)
    {
        std::ifstream in(_file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(_text) != std::string::npos || std::chrono::steady_clock::now() > deadline)
            return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace oxel::test
