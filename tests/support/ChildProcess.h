// A program started by a test, its standard output going to a file, stopped when the object dies.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace oxel::test {

class CChildProcess
{
public:
    // Starts the program with the arguments; its standard output goes to _output.
    CChildProcess(const std::filesystem::path& _program, const std::vector<std::string>& _arguments,
                  const std::filesystem::path& _output);
    ~CChildProcess();                           // stops the program and waits for it
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool IsRunning() const { return m_Pid > 0; }

private:
    int m_Pid = -1;
};

// Waits up to _timeout_ms for the file to contain the text; returns the file's content then.
std::string WaitForText(const std::filesystem::path& _file, const std::string& _text, int _timeout_ms);

}  // namespace oxel::test
