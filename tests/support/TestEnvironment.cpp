// The environment every test process runs in, and temporary folders for single tests.
#include "tests/support/TestEnvironment.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

// Gives the test process its own folders and settings, and keeps tests from leaking state into
// each other. CTestEnvironment must exist before the tests run: it registers a gtest listener that
// takes a snapshot of the current folder and the variables before each test and compares them
// afterwards. The scoped classes below change one such thing and undo it in their destructors, so
// a test that uses them passes that comparison.
extern char** environ;

namespace oxel::test {

namespace fs = std::filesystem;

namespace {

// create_directory returns true only when it made the folder itself, so a name that is already
// taken leads to another try with the next counter value. The random part keeps processes apart,
// the counter the calls within one.
fs::path MakeUniqueFolder(const char* _prefix)
{
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const fs::path base = fs::temp_directory_path();
    for (;;)
    {
        const fs::path candidate = base / (std::string(_prefix) + std::to_string(device()) + "-" +
                                           std::to_string(counter++));
        std::error_code error;
        if (fs::create_directory(candidate, error))
        {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            return candidate;
        }
    }
}

std::vector<std::string> Environment()
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    // Sorted so that two snapshots compare equal whatever the order in environ, and because
    // OnTestEnd searches them with binary_search.
    std::sort(variables.begin(), variables.end());
    return variables;
}

// Fails a test that leaves the current folder or the environment changed, and puts them back so
// that the tests after it run as they would alone.
class CStateGuard : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        std::error_code error;
        m_Folder = fs::current_path(error);
        m_Environment = Environment();
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::error_code error;
        const fs::path folder = fs::current_path(error);
        if (folder != m_Folder)
        {
            ADD_FAILURE() << "the test left the current folder at " << folder << " instead of " << m_Folder;
            // Restored after the failure is recorded, with an error code, so a folder that has
            // vanished does not throw out of the listener.
            fs::current_path(m_Folder, error);
        }
        const std::vector<std::string> now = Environment();
        if (now == m_Environment)
            return;
        std::string changes;
        // Finds entries that are new or have a new value. The loop after it finds those removed or
        // with an old value. A=1 changed to A=2 turns up in both, and the second skips the name
        // already listed.
        for (const std::string& variable : now)
            if (!std::binary_search(m_Environment.begin(), m_Environment.end(), variable))
                changes += " " + variable.substr(0, variable.find('='));
        for (const std::string& variable : m_Environment)
            if (!std::binary_search(now.begin(), now.end(), variable))
            {
                const std::string name = variable.substr(0, variable.find('='));
                if (changes.find(" " + name) == std::string::npos)
                    changes += " " + name;
            }
        ADD_FAILURE() << "the test left environment variables changed:" << changes;
        // Everything is removed before the old entries are set again; otherwise variables the test
        // added would remain. Looping is possible because now holds copies, not pointers into
        // environ.
        for (const std::string& variable : now)
            unsetenv(variable.substr(0, variable.find('=')).c_str());
        for (const std::string& variable : m_Environment)
        {
            // Split at the first equals sign only, so X=a=b gives the name X and the value a=b.
            const size_t equals = variable.find('=');
            setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
    }

private:
    fs::path m_Folder;
    std::vector<std::string> m_Environment;     // sorted "NAME=value"
};

}  // namespace

bool IsChildRun()
{
    const char* flag = std::getenv(ChildRunVariable);
    return flag && std::strcmp(flag, "1") == 0;
}

CTestEnvironment::CTestEnvironment()
{
    // Registered before the child check, so tests in a child run are guarded too.
    testing::UnitTest::GetInstance()->listeners().Append(new CStateGuard);     // owned by gtest
    // m_Root stays empty here, which tells the destructor that there is nothing to remove; the
    // folders belong to the parent.
    if (IsChildRun())
        return;
    m_Root = MakeUniqueFolder("oxel-test-");
    // These are set before the first test starts, so they are part of every snapshot and do not
    // count as changes.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
    // Sounds move only when a test pumps them; tests of the real output switch this off.
    setenv("OXEL_AUDIO_MANUAL", "1", 1);
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    {
        const fs::path folder = m_Root / name;
        fs::create_directory(folder);
        // Owner-only access is what the XDG rules demand of XDG_RUNTIME_DIR; the other two get the
        // same.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        setenv(name, folder.c_str(), 1);
    }
}

CTestEnvironment::~CTestEnvironment()
{
    if (m_Root.empty())
        return;
    std::error_code error;
    fs::remove_all(m_Root, error);
}

CTempDir::CTempDir()
    : m_Path(MakeUniqueFolder("oxel-tmp-"))
{
}

CTempDir::~CTempDir()
{
    std::error_code error;
    fs::remove_all(m_Path, error);
}

fs::path CTempDir::Write(const std::string& _relative, const std::string& _bytes) const
{
    const fs::path file = m_Path / _relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(_bytes.data(), static_cast<std::streamsize>(_bytes.size()));
    // The stream closes as the function returns, so the bytes have left its buffer before the
    // caller uses the path.
    return file;
}

CScopedVariable::CScopedVariable(const char* _name, const char* _value)
    : m_Name(_name)
{
    if (const char* old = std::getenv(_name))
    {
        m_Had = true;
        // Copied before the change below, since setenv may invalidate the pointer from getenv.
        // m_Had tells a variable that was empty from one that did not exist.
        m_Old = old;
    }
    if (_value)
        setenv(_name, _value, 1);
    else
        unsetenv(_name);
}

CScopedVariable::~CScopedVariable()
{
    if (m_Had)
        setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}

CCurrentDir::CCurrentDir(const fs::path& _folder)
    : m_Previous(fs::current_path())
{
    // Throws if the folder cannot be entered; the destructor then does not run, and the current
    // folder is still the old one.
    fs::current_path(_folder);
}

CCurrentDir::~CCurrentDir()
{
    std::error_code error;
    // Nested objects must die in reverse order, as each restores the folder it found. The error
    // code keeps the destructor from throwing.
    fs::current_path(m_Previous, error);
}

}  // namespace oxel::test
