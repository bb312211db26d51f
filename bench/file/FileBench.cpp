// A whole file opened through CMappedFile and every byte read, by file size: with the view read
// into a buffer against mapped. Measured alone and beside busy threads (as the game runs beside
// the OpenGL driver's), since an unmap must reach every processor the program's threads run on.
// The cost ratio (read over mapped) shows where mapping starts to pay, which is what the
// small-file limit of the file layer is set from.
//
//   file_bench [--sizes=KB,KB,...]
#include "bench/support/Interleaved.h"
#include "framework/misc/MappedFile.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint64_t g_Sink = 0;

void ReadWhole(const std::wstring& _path, uint64_t _limit)
{
    platform::SetSmallFileBytes(_limit);
    oxel::misc::CMappedFile file;
    if (!file.Open(_path))
        std::abort();
    const uint8_t* data = file.GetData();
    uint64_t sum = 0;
    for (uint32_t i = 0; i < file.GetSize(); i += 64)
        sum += data[i];
    g_Sink += sum;
}

void Compare(const fs::path& _folder, uint64_t _kilobytes, const char* _beside)
{
    const fs::path path = _folder / ("f" + std::to_string(_kilobytes) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        std::string bytes(_kilobytes * 1024, 'x');
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    const std::wstring wide = platform::FromOsPath(path.string());
    const std::string name = "file " + std::to_string(_kilobytes) + " KB read/mapped" + _beside;
    oxel::bench::PrintFigure(oxel::bench::CostRatio(
        name, "", [&] { ReadWhole(wide, ~uint64_t(0)); }, [&] { ReadWhole(wide, 0); }));
}

}  // namespace

int main(int _argc, char** _argv)
{
    std::vector<uint64_t> sizes{3, 16, 80, 256, 1024, 4096};
    if (_argc > 1 && std::strncmp(_argv[1], "--sizes=", 8) == 0)
    {
        sizes.clear();
        for (const char* at = _argv[1] + 8; *at;)
        {
            char* end = nullptr;
            sizes.push_back(std::strtoull(at, &end, 10));
            at = *end == ',' ? end + 1 : end;
            if (end == at && *at)
                break;
        }
    }
    const fs::path folder = fs::temp_directory_path() / ("oxel-file-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);   // the log client's own, not a developer's service
    for (uint64_t size : sizes)
        Compare(folder, size, "");
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i)
        busy.emplace_back([&] {
            volatile uint64_t spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    for (uint64_t size : sizes)
        Compare(folder, size, ", 3 busy threads");
    stop = true;
    for (std::thread& thread : busy)
        thread.join();
    platform::SetSmallFileBytes(platform::SmallFileBytes);
    std::error_code error;
    fs::remove_all(folder, error);
    return g_Sink == 42 ? 1 : 0;
}
