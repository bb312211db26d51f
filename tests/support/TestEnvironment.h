// The environment every test process runs in, and temporary folders for single tests.
#pragma once

#include <filesystem>
#include <string>

namespace oxel::test {

// Sets the headless SDL drivers and the automation switches, and points XDG_RUNTIME_DIR,
// XDG_DATA_HOME and XDG_CACHE_HOME at fresh folders, so parallel tests never share a lock,
// a socket or a save.
class CTestEnvironment
{
public:
    CTestEnvironment();
    ~CTestEnvironment();
    CTestEnvironment(const CTestEnvironment&) = delete;
    CTestEnvironment& operator=(const CTestEnvironment&) = delete;

private:
    std::filesystem::path m_Root;               // holds the three XDG folders
};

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

// Makes a folder current for its lifetime and restores the previous one afterwards.
class CCurrentDir
{
public:
    explicit CCurrentDir(const std::filesystem::path& _folder);
    ~CCurrentDir();
    CCurrentDir(const CCurrentDir&) = delete;
    CCurrentDir& operator=(const CCurrentDir&) = delete;

private:
    std::filesystem::path m_Previous;
};

}  // namespace oxel::test
