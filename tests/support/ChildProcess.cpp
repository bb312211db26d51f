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
                             const std::filesystem::path& _output)
{
    std::vector<std::string> words{_program.string()};
    words.insert(words.end(), _arguments.begin(), _arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, _output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, _program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        m_Pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

CChildProcess::~CChildProcess()
{
    if (m_Pid <= 0)
        return;
    kill(m_Pid, SIGTERM);
    int status = 0;
    waitpid(m_Pid, &status, 0);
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
