// The environment every test process runs in, and temporary folders for single tests.
#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

namespace oxel::test {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

CTestEnvironment::CTestEnvironment()
    : m_Root(MakeUniqueFolder("oxel-test-"))
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
    setenv("OXEL_NO_AFFINITY", "1", 1);
    // Sounds move only when a test pumps them; tests of the real output switch this off.
    setenv("OXEL_AUDIO_MANUAL", "1", 1);
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    {
        const fs::path folder = m_Root / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        setenv(name, folder.c_str(), 1);
    }
}

CTestEnvironment::~CTestEnvironment()
{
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
    return file;
}

CCurrentDir::CCurrentDir(const fs::path& _folder)
    : m_Previous(fs::current_path())
{
    fs::current_path(_folder);
}

CCurrentDir::~CCurrentDir()
{
    std::error_code error;
    fs::current_path(m_Previous, error);
}

}  // namespace oxel::test
