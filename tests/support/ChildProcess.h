// A program started by a test, its standard output going to a file, stopped when the object dies.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace oxel::test {

class CChildProcess
{
public:
    // Starts the program with the arguments; its standard output goes to _output, and so does
    // its standard error when _errors_too. _environment holds "NAME=value" entries that are
    // added to (or replace those of) this process's environment.
    CChildProcess(const std::filesystem::path& _program, const std::vector<std::string>& _arguments,
                  const std::filesystem::path& _output, const std::vector<std::string>& _environment = {},
                  bool _errors_too = false);
    ~CChildProcess();                           // stops the program and waits for it
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool IsRunning() const { return m_Pid > 0; }
    void Signal(int _signal) const;
    // Waits up to _timeout_ms for the program to end. True when it did; _status then holds its
    // exit code, or 128 + the signal that ended it.
    bool WaitForExit(int _timeout_ms, int& _status);

private:
    int m_Pid = -1;
};

// Waits up to _timeout_ms for the file to contain the text; returns the file's content then.
std::string WaitForText(const std::filesystem::path& _file, const std::string& _text, int _timeout_ms);

}  // namespace oxel::test
