// The environment every test process runs in, and temporary folders for single tests.
#pragma once

#include <filesystem>
#include <string>

namespace oxel::test {

// Sets the headless SDL drivers and the automation switches, and points XDG_RUNTIME_DIR,
// XDG_DATA_HOME and XDG_CACHE_HOME at fresh folders, so parallel tests never share a lock,
// a socket or a save. A child run of a test (see ChildProcess.h) keeps its parent's folders.
// Each test must leave the current folder and the environment as it found them: one that does
// not fails, and both are put back before the next test.
class CTestEnvironment
{
public:
    CTestEnvironment();
    ~CTestEnvironment();
    CTestEnvironment(const CTestEnvironment&) = delete;
    CTestEnvironment& operator=(const CTestEnvironment&) = delete;

private:
    std::filesystem::path m_Root;               // holds the three XDG folders; empty in a child run
};

// A test may run part of itself in a child process (ChildProcess.h's CChildRun), which this
// variable tells so; whether this process is such a child.
constexpr char ChildRunVariable[] = "OXEL_TEST_CHILD_RUN";
bool IsChildRun();

// A fresh empty folder, removed with everything in it when the object dies.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    // Writes a file below the folder (creating its folders) and returns its full path.
    std::filesystem::path Write(const std::string& _relative, const std::string& _bytes) const;

private:
    std::filesystem::path m_Path;
};

// Sets an environment variable (or removes it, for a null value) for its lifetime and puts the
// old value back afterwards.
class CScopedVariable
{
public:
    CScopedVariable(const char* _name, const char* _value);
    ~CScopedVariable();
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    std::string m_Name;
    bool m_Had = false;                         // whether the variable existed before
    std::string m_Old;
};

// Makes a folder current for its lifetime and restores the previous one afterwards.
class CCurrentDir
{
public:
    explicit CCurrentDir(const std::filesystem::path& _folder);
    ~CCurrentDir();
    CCurrentDir(const CCurrentDir&) = delete;
    CCurrentDir& operator=(const CCurrentDir&) = delete;

    // The folder that was current before.
    const std::filesystem::path& Previous() const { return m_Previous; }

private:
    std::filesystem::path m_Previous;
};

}  // namespace oxel::test
