// Files through handles and read-only mappings.
#include "platform/win32/File.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

using oxel::test::CTempDir;

namespace {

// Runs the file calls against real files in temporary folders: opening, reading, attributes,
// mapping and times. Paths go through Wide to get the backslash form the calls take, and most
// tests then open with OpenForReading and map the handle. A view may be a copy of a small file or
// a true mapping, decided by a process-wide limit that CSmallFileLimit changes for a scope.
// WholeView maps a file from start to end and reports its bytes and which of the two kinds it got,
// so the tests can compare them.
std::wstring Wide(const std::filesystem::path& _path)
{
    return platform::FromOsPath(_path.string());
}

// Opens only what exists: a missing file gives INVALID_HANDLE_VALUE and is not created. Writing is
// shared as well as reading, which suits the test that rewrites a file while its handle is open.
HANDLE OpenForReading(const std::wstring& _path)
{
    return CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A view's offset must be a multiple of this value. It is asked of the system, since it can differ
// between machines.
DWORD Granularity()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

}  // namespace

TEST(File, OpensReadsAndSizesAFile)
{
    CTempDir temp;
    temp.Write("data/hello.txt", "hello world");
    // The file was written as data/hello.txt, so the open succeeds only if both the folder and the
    // name are found without regard to case.
    const HANDLE file = OpenForReading(Wide(temp.Path()) + L"\\DATA\\Hello.txt");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Starts nonzero, so a zero afterwards shows that the call wrote the high half of the size.
    DWORD high = 7;
    EXPECT_EQ(11u, GetFileSize(file, &high));
    EXPECT_EQ(0u, high);
    // Zero-filled and longer than the 11 bytes read, so the text is terminated for the string
    // comparison below.
    char buffer[32] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(11u, read);
    EXPECT_STREQ("hello world", buffer);
    // Reading at the end succeeds with a count of zero, so a read loop must stop on the count and
    // not on the result.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(0u, read);                        // the end of the file
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file));            // a closed handle is refused, not reused
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST(File, ReportsMissingFilesAndFolders)
{
    CTempDir temp;
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenForReading(Wide(temp.Path()) + L"\\missing.txt"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((Wide(temp.Path()) + L"\\missing").c_str()));
    // A folder opens only when asked for with backup semantics.
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenForReading(Wide(temp.Path())));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

TEST(File, OpensAFolderOnlyForReadingWithBackupSemantics)
{
    CTempDir temp;
    temp.Write("Sub/file.bin", "x");
    struct Case { const char* Label; DWORD Access; DWORD Disposition; DWORD Flags; bool Opens; };
    // Only the first row opens: a folder needs backup semantics and read access together. The
    // other rows each lack one of these, and must fail with access denied.
    const Case cases[] = {
        {"read, backup semantics", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true},
        {"read", GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false},
        {"write, backup semantics", GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, false},
        {"truncate", GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, false},
    };
    for (const Case& c : cases)
    {
        for (const wchar_t* name : {L"\\Sub", L"\\sub"})  // the exact name, and one found without case
        {
            // The character after the backslash tells the two spellings apart.
            SCOPED_TRACE(testing::Message() << c.Label << " " << (name[1] == L'S' ? "exact" : "other case"));
            const std::wstring path = Wide(temp.Path()) + name;
            const HANDLE folder = CreateFileW(path.c_str(), c.Access, 0, nullptr, c.Disposition, c.Flags, nullptr);
            EXPECT_EQ(c.Opens, folder != INVALID_HANDLE_VALUE);
            if (folder != INVALID_HANDLE_VALUE)
                CloseHandle(folder);
            else
                EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
        }
    }
    // The truncating and writing attempts above left the folder's content in place.
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW((Wide(temp.Path()) + L"\\Sub\\file.bin").c_str()));
}

TEST(File, AttributesTellFilesFromFolders)
{
    CTempDir temp;
    temp.Write("sub/file.bin", "x");
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW((Wide(temp.Path()) + L"\\Sub").c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW((Wide(temp.Path()) + L"\\sub\\file.bin").c_str()));
}

TEST(File, CreatesFilesForWriting)
{
    CTempDir temp;
    const std::wstring path = Wide(temp.Path()) + L"\\new.bin";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    // CREATE_NEW refuses a file that is already there, even one the same program made.
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    // CREATE_ALWAYS succeeds here and still sets the last error, so success has to be judged by
    // the handle and not by GetLastError.
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());   // succeeded over an existing file
    CloseHandle(file);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

TEST(File, MapsAWholeFileReadOnly)
{
    CTempDir temp;
    temp.Write("a.xml", "<root/>");
    const HANDLE file = OpenForReading(Wide(temp.Path()) + L"\\a.xml");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // A maximum size of zero makes the mapping as large as the file is now.
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, mapping);
    CloseHandle(file);                          // the mapping keeps the file open
    // A length of zero asks for everything from the offset to the end.
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0, std::memcmp(view, "<root/>", 7));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address stopped being a view with the first call, so a second one is refused.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
}

TEST(File, RefusesToMapAnEmptyFile)
{
    CTempDir temp;
    temp.Write("empty.xml", "");
    const HANDLE file = OpenForReading(Wide(temp.Path()) + L"\\empty.xml");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // With a size of zero the mapping would take the file's own length, which is also zero, so
    // there is nothing to map. The failure is a null handle, not INVALID_HANDLE_VALUE as with
    // CreateFileW.
    EXPECT_EQ(nullptr, CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    EXPECT_EQ(ERROR_FILE_INVALID, GetLastError());
    CloseHandle(file);
}

TEST(File, MapsViewsOnlyInsideTheFile)
{
    CTempDir temp;
    const DWORD granularity = Granularity();
    // One full granule and 100 bytes more, so a second aligned view offset exists inside the file.
    // The differing byte stands at the start of the second granule and shows that the view begins
    // there.
    std::string bytes(granularity + 100, 'a');
    bytes[granularity] = 'B';
    temp.Write("pack.bin", bytes);
    const HANDLE file = OpenForReading(Wide(temp.Path()) + L"\\pack.bin");
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, mapping);

    // The 100 bytes reach exactly to the end of the file, the largest view allowed at this offset.
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, granularity, 100));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ('B', view[0]);
    EXPECT_EQ('a', view[99]);
    UnmapViewOfFile(view);

    struct Case { const char* Label; DWORD Offset; size_t Size; DWORD Error; };
    // With a granularity of 4096 the file has 4196 bytes. Offset 1 is refused for alignment
    // although bytes 1 to 10 exist, 4096 + 101 = 4197 is one byte too far, and 8192 is aligned but
    // lies past the end.
    const Case cases[] = {
        {"offset off the granularity", 1, 10, ERROR_MAPPED_ALIGNMENT},
        {"size past the end", granularity, 101, ERROR_INVALID_PARAMETER},
        {"offset past the end", 2 * granularity, 1, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, c.Offset, c.Size));
        EXPECT_EQ(c.Error, GetLastError());
    }
    CloseHandle(mapping);
    CloseHandle(file);
}

// Restores the small-file limit when a test that changed it ends.
class CSmallFileLimit
{
public:
    // The limit is shared by the whole process, so a view made while this object lives follows it,
    // whichever function makes it.
    explicit CSmallFileLimit(uint64_t _bytes) { platform::SetSmallFileBytes(_bytes); }
    // Goes back to the default and not to the value found at the start, so an inner object would
    // also end the effect of an outer one.
    ~CSmallFileLimit() { platform::SetSmallFileBytes(platform::SmallFileBytes); }
    // A copy would reset the limit a second time, at a moment of its own.
    CSmallFileLimit(const CSmallFileLimit&) = delete;
    CSmallFileLimit& operator=(const CSmallFileLimit&) = delete;
};

// The whole-file view of a file, or "<refused>" when the mapping or the view is refused.
std::string WholeView(const std::wstring& _path, bool* _copied = nullptr)
{
    // Cleared first, so the early returns below leave a definite answer.
    if (_copied)
        *_copied = false;
    const HANDLE file = OpenForReading(_path);
    if (file == INVALID_HANDLE_VALUE)
        return "<no file>";
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The mapping needs no open file handle, so this one can go before the result is checked, and
    // no path leaks it.
    CloseHandle(file);
    if (!mapping)
        return "<refused>";
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    // A view carries no length, so the size is taken from the file on disk. This holds only while
    // the file does not change between the mapping and this line.
    const DWORD size = view ? static_cast<DWORD>(std::filesystem::file_size(platform::ToOsPath(_path))) : 0;
    std::string bytes = view ? std::string(view, size) : "<refused>";
    // Has to be asked before the view is unmapped, while the address still belongs to it.
    if (_copied)
        *_copied = view && platform::IsCopiedView(view);
    if (view)
    {
        EXPECT_TRUE(UnmapViewOfFile(view));
    }
    CloseHandle(mapping);
    return bytes;
}

TEST(File, SmallFilesAreReadAndGiveTheBytesAMappingGives)
{
    CTempDir temp;
    const uint64_t limit = platform::SmallFileBytes;
    struct Case { uint64_t Size; bool Copied; };
    // The limit itself is excluded: a file one byte below it is copied, one of exactly that size
    // is mapped. The empty file counts as not copied because it gives no view at all.
    const Case cases[] = {{0, false}, {1, true}, {limit - 1, true}, {limit, false}, {limit + 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Size);
        std::string bytes(c.Size, '\0');
        // The first term repeats every 256 bytes, and the second shifts the pattern by one for
        // each 4096-byte block, so neighbouring blocks differ. Byte 0 is 0, while byte 4096 is
        // 28672 + 1, whose low byte is 1.
        for (uint64_t i = 0; i < c.Size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 4096);
        const std::wstring path = Wide(temp.Write("f" + std::to_string(c.Size) + ".bin", bytes));
        bool copied = false;
        const std::string read = WholeView(path, &copied);
        EXPECT_EQ(c.Copied, copied);
        std::string mapped;
        {
            // No size is below zero, so each file takes the mapping path until this block ends and
            // the default returns for the next case.
            CSmallFileLimit all_mapped(0);
            // Starts true, so the false expected below must have been written by the call.
            bool mapped_copied = true;
            mapped = WholeView(path, &mapped_copied);
            EXPECT_FALSE(mapped_copied);
        }
        // An empty file cannot be mapped either way.
        EXPECT_EQ(c.Size == 0 ? "<refused>" : bytes, read);
        EXPECT_TRUE(read == mapped);
    }
}

TEST(File, AReadViewKeepsToTheMappingsSizeWhenTheFileGrowsOrShrinks)
{
    // The same steps run once with copied views and once with true mappings, and both must show
    // the same limits.
    for (const uint64_t limit : {platform::SmallFileBytes, uint64_t(0)})
    {
        SCOPED_TRACE(limit == 0 ? "mapped" : "read");
        // Set before the views are made, since this decides which kind they are.
        CSmallFileLimit chosen(limit);
        CTempDir temp;
        const auto path = temp.Write("grows.bin", "abcdef");
        // Stays open through both rewrites, so the views are made from a file that changed under
        // its handle.
        const HANDLE file = OpenForReading(Wide(path));
        const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        ASSERT_NE(nullptr, mapping);

        // Grown after the mapping was made: a view covers what the mapping covers.
        temp.Write("grows.bin", "abcdefghij");
        const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(nullptr, view);
        // The four added bytes are not part of the view's promise, so only the first six are read.
        EXPECT_EQ("abcdef", std::string(view, 6));
        EXPECT_EQ(limit != 0, platform::IsCopiedView(view));
        UnmapViewOfFile(view);

        // Cut short: a view past the file's end now is refused; a view to the end covers what is left.
        temp.Write("grows.bin", "xyz");
        // Six bytes fit the mapping, made when the file had six, but the file now has three.
        EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 6));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
        view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(nullptr, view);
        // Only three bytes may be read here: the mapping's old size no longer describes the file.
        EXPECT_EQ("xyz", std::string(view, 3));
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        CloseHandle(file);
    }
}

TEST(File, FileTimesCountFrom1601)
{
    CTempDir temp;
    const auto path = temp.Write("t.txt", "x");
    // One second after the Unix epoch; the epoch is 116444736000000000 in FILETIME units.
    const timespec times[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    const HANDLE file = OpenForReading(Wide(path));
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    // The two halves are joined by hand, the high one shifted up by 32 bits.
    const uint64_t ticks = (uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    // One second is 10,000,000 units of 100 nanoseconds, added to the epoch's value.
    EXPECT_EQ(116444736010000000ULL, ticks);

    // One unit earlier, split back into low and high halves in the order the structure declares
    // them. It is the smallest difference the comparison can be asked to see.
    const FILETIME earlier{static_cast<DWORD>(ticks - 1), static_cast<DWORD>((ticks - 1) >> 32)};
    EXPECT_EQ(1, CompareFileTime(&written, &earlier));
    EXPECT_EQ(-1, CompareFileTime(&earlier, &written));
    EXPECT_EQ(0, CompareFileTime(&written, &written));
}
