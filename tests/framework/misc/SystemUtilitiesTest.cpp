// System utilities.
#include "framework/misc/SystemUtilities.h"

#include "platform/win32/Path.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using oxel::test::CCurrentDir;
using oxel::test::CTempDir;
namespace fs = std::filesystem;
namespace misc = oxel::misc;

namespace {

std::string Read(const fs::path& _path)
{
    // Binary mode keeps carriage returns and zero bytes as they are on disk. A file that cannot be
    // opened reads as an empty string, so a check against other content also proves that the file
    // exists.
    std::ifstream file(_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The functions under test take wide strings with Windows-style separators, while the fixtures
// work with std::filesystem paths; this joins the two.
std::wstring Wide(const fs::path& _path)
{
    return platform::FromOsPath(_path.string());
}

// XDG_DATA_HOME must be set, since a path cannot be built from a null pointer. Trashed items are
// then looked up in the "files" folder below this one.
fs::path HomeTrash()
{
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
}

// Bytes that compress a little but not to nothing.
std::string SampleBytes(size_t _count)
{
    std::string bytes(_count, '\0');
    // The fixed start value gives the same bytes on every run. The unsigned arithmetic below wraps
    // modulo 2 to the 32nd, which is well defined.
    uint32_t state = 12345;
    for (char& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        // Three bits choose a letter from a to h and a fourth may move it up by one, so only the
        // nine letters a to i occur. That is what leaves room for compression.
        byte = static_cast<char>("abcdefgh"[(state >> 16) & 7] + ((state >> 24) & 1));
    }
    return bytes;
}

}  // namespace

TEST(SystemUtilities, VersionIsNtAboveSixWithoutServicePack)
{
    EXPECT_EQ(10u, misc::GetOSVersion());
}

TEST(SystemUtilities, ChecksumStartsAtZeroWithoutFinalInversion)
{
    CTempDir temp;
    struct Case { const char* Label; std::string Bytes; uint32_t Expected; };
    // The usual CRC-32 of "123456789" is 0xCBF43926. This variant gives 0x2DFD2D88, so a
    // ready-made CRC-32 cannot simply take its place, and sums already stored would no longer
    // match.
    const Case cases[] = {
        {"abc", "abc", 0xCA6598D0},
        {"empty", "", 0},
        {"check string", "123456789", 0x2DFD2D88},
        {"beyond one read block", std::string(100000, 'a'), 0xCFF36FFA},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const auto path = temp.Write("crc.bin", c.Bytes);
        // The sum is computed a second time only to show it in hexadecimal when the check fails.
        EXPECT_EQ(c.Expected, misc::CalcFileCRC(Wide(path))) << std::hex << misc::CalcFileCRC(Wide(path));
    }
    // A file that cannot be opened gives all ones, which keeps it apart from an empty file with
    // its sum of 0.
    EXPECT_EQ(0xFFFFFFFFu, misc::CalcFileCRC(Wide(temp.Path() / "missing.bin")));
}

TEST(SystemUtilities, WriteFileWritesTextInEachMode)
{
    CTempDir temp;
    const std::wstring path = Wide(temp.Path() / "out.txt");
    struct Case { const char* Label; const wchar_t* Text; bool Append, Unicode; std::string Expected; };
    // The cases share one file and build on each other, so their order matters. The Unicode form
    // is little-endian UTF-16: a mark of 2 bytes and three characters of 2 bytes make 8, and the
    // appended "b" makes 10. The lengths are given because the text contains zero bytes. Text mode
    // writes UTF-8 and turns each line feed into CR LF.
    const Case cases[] = {
        {"unicode, empty", L"", false, true, std::string("\xFF\xFE")},
        {"unicode", L"a\u00e9\n", false, true, std::string("\xFF\xFE" "a\0\xE9\0\n\0", 8)},
        {"unicode, appended without a mark", L"b", true, true, std::string("\xFF\xFE" "a\0\xE9\0\n\0b\0", 10)},
        {"text mode", L"line\n\u00e9\n", false, false, "line\r\n\xC3\xA9\r\n"},
        {"text mode, appended", L"more\n", true, false, "line\r\n\xC3\xA9\r\nmore\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_TRUE(misc::WriteFile(path, c.Text, c.Append, c.Unicode));
        EXPECT_EQ(c.Expected, Read(temp.Path() / "out.txt"));
    }
}

TEST(SystemUtilities, WriteFileWritesBytes)
{
    CTempDir temp;
    const std::wstring path = Wide(temp.Path() / "data\\blob.bin");
    const char bytes[] = {'\n', '\0', '\r', 'x'};
    // The byte form goes by the count it is given, so the zero does not end the data, and the line
    // feed is not expanded.
    EXPECT_TRUE(misc::WriteFile(path, bytes, 4, false));
    EXPECT_TRUE(misc::WriteFile(path, bytes, 2, true));
    // All four bytes are followed by the first two again from the appending call. The "data"
    // folder did not exist, so the write had to create it.
    EXPECT_EQ(std::string("\n\0\rx\n\0", 6), Read(temp.Path() / "data/blob.bin"));
}

TEST(SystemUtilities, WriteFileCreatesTheFoldersOfARelativePath)
{
    CTempDir temp;
    // The relative paths below resolve against the current folder, which is moved into the
    // temporary one for the length of the test.
    CCurrentDir current(temp.Path());
    EXPECT_TRUE(misc::WriteFile(L"saves\\x\\y.txt", L"y", false, false));
    EXPECT_EQ("y", Read(temp.Path() / "saves/x/y.txt"));
    // A bare name has no folder part, so there is nothing to create before the write.
    EXPECT_TRUE(misc::WriteFile(L"bare.txt", L"z", false, false));
    EXPECT_EQ("z", Read(temp.Path() / "bare.txt"));
}

TEST(SystemUtilities, WriteFileRefusesWhatItCannotWrite)
{
    CTempDir temp;
    temp.Write("file", "x");
    // "file" is an ordinary file, so no folder of that name can be made to hold the text.
    EXPECT_FALSE(misc::WriteFile(Wide(temp.Path() / "file") + L"\\below.txt", L"y", false, false));
    // A path too long for the folder step is refused whole; nothing is made.
    const std::wstring long_path = Wide(temp.Path()) + L"\\" + std::wstring(200, L'a') + L"\\" +
                                   std::wstring(200, L'b') + L"\\" + std::wstring(200, L'c') + L".txt";
    EXPECT_FALSE(misc::WriteFile(long_path, L"y", false, true));
    // Each name is short enough by itself, so it is the whole path of more than 600 characters
    // that is refused. The missing first folder shows that the length is checked before anything
    // is created.
    EXPECT_FALSE(fs::exists(temp.Path() / std::string(200, 'a')));
}

TEST(SystemUtilities, AppendPathJoinsOrRefuses)
{
    EXPECT_EQ(L"saves\\options.xml", misc::AppendPath(L"saves", L"options.xml"));
    // The parts are joined and then simplified: "data\.." cancels out, ".\" disappears, and the
    // trailing separator is not doubled.
    EXPECT_EQ(L"\\game\\saves\\options.xml", misc::AppendPath(L"\\game\\data\\..\\saves\\", L".\\options.xml"));
    // 511 characters is the longest path accepted, and 512 is already refused.
    const std::wstring longest(511, L'a'), too_long(512, L'a');
    EXPECT_EQ(std::wstring(), misc::AppendPath(too_long, L"x"));      // never cut to a parent
    // 511 characters, a separator and "x" would make 513.
    EXPECT_EQ(std::wstring(), misc::AppendPath(longest, L"x"));       // the result would not fit
    // An empty second part adds no separator either, so the 511 characters come back unchanged.
    EXPECT_EQ(longest, misc::AppendPath(longest, L""));
}

TEST(SystemUtilities, CheckExistPathSeesFilesAndFolders)
{
    CTempDir temp;
    temp.Write("Sub/f.txt", "x");
    EXPECT_TRUE(misc::CheckExistPath(Wide(temp.Path() / "Sub")));
    // The folder was written as "Sub" and the file as "f.txt", so the lookup must ignore case.
    EXPECT_TRUE(misc::CheckExistPath(Wide(temp.Path()) + L"\\sub\\F.TXT"));
    EXPECT_FALSE(misc::CheckExistPath(Wide(temp.Path() / "missing")));
}

TEST(SystemUtilities, ShDeleteFileMovesToTheTrash)
{
    CTempDir temp;
    temp.Write("saves/old/profile.xml", "p");
    temp.Write("log.txt", "l");
    CCurrentDir current(temp.Path());
    EXPECT_TRUE(misc::ShDeleteFile(L"saves\\old"));
    EXPECT_FALSE(fs::exists(temp.Path() / "saves/old"));
    // The folder goes to the trash whole, under its last name only: "files/old", not
    // "files/saves/old".
    EXPECT_EQ("p", Read(HomeTrash() / "files/old/profile.xml"));
    EXPECT_TRUE(misc::ShDeleteFile(Wide(temp.Path() / "log.txt")));
    EXPECT_EQ("l", Read(HomeTrash() / "files/log.txt"));
    EXPECT_FALSE(misc::ShDeleteFile(L"missing.txt"));
}

TEST(SystemUtilities, ShDeleteFileRefusesPathsThatWouldNameAnotherFolder)
{
    CTempDir temp;
    temp.Write("keep/file.txt", "k");
    CCurrentDir current(temp.Path());
    struct Case { const char* Label; std::wstring Path; };
    // Once made absolute, each of the first three paths would name the current folder itself.
    // "keep\.." shows that the path must be simplified before it is judged, and the last one must
    // not be shortened into the name of something else.
    const Case cases[] = {
        {"empty", L""},
        {"the current folder", L"."},
        {"the current folder again", L"keep\\.."},
        {"too long to hold", L"keep\\" + std::wstring(600, L'x')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_FALSE(misc::ShDeleteFile(c.Path));
        // The file is looked for after every case, because a wrongly accepted path would take the
        // "keep" folder with it.
        EXPECT_TRUE(fs::exists(temp.Path() / "keep/file.txt"));
    }
}

TEST(SystemUtilities, CompressWritesGzipThatUncompressReads)
{
    CTempDir temp;
    const std::string bytes = SampleBytes(100000);
    const auto source = temp.Write("level.xml", bytes);
    const std::wstring packed = Wide(temp.Path() / "level.gz");
    ASSERT_TRUE(misc::Compress(Wide(source), packed));
    const std::string gzip = Read(temp.Path() / "level.gz");
    ASSERT_GT(gzip.size(), 2u);
    // 1F 8B are the two bytes that open every gzip file.
    EXPECT_EQ("\x1f\x8b", gzip.substr(0, 2));
    EXPECT_LT(gzip.size(), bytes.size());
    // gzip itself finds the file whole.
    oxel::test::CChildProcess check("/bin/sh", {"-c", "gzip -t \"$0\"", (temp.Path() / "level.gz").string()},
                                    temp.Path() / "gzip.txt");
    // The shell takes the argument after the script as $0, so the path needs no quoting inside the
    // script text. The exit code is 0 only if the data and its stored checksum agree.
    EXPECT_EQ(0, check.WaitForExit("gzip -t")) << check.Output();

    ASSERT_TRUE(misc::Uncompress(packed, Wide(temp.Path() / "copy.xml")));
    // EXPECT_TRUE keeps a mismatch from printing 100000 bytes twice.
    EXPECT_TRUE(bytes == Read(temp.Path() / "copy.xml"));
}

TEST(SystemUtilities, CompressionFailsOnMissingOrDamagedFiles)
{
    CTempDir temp;
    EXPECT_FALSE(misc::Compress(Wide(temp.Path() / "missing"), Wide(temp.Path() / "out.gz")));
    EXPECT_FALSE(misc::Uncompress(Wide(temp.Path() / "missing.gz"), Wide(temp.Path() / "out")));

    const auto source = temp.Write("data.bin", SampleBytes(50000));
    ASSERT_TRUE(misc::Compress(Wide(source), Wide(temp.Path() / "data.gz")));
    const std::string gzip = Read(temp.Path() / "data.gz");
    // Half an archive still has a good header and a good first part, so the damage shows only
    // after some data has been unpacked.
    const auto cut = temp.Write("cut.gz", gzip.substr(0, gzip.size() / 2));
    const auto target = temp.Write("target.bin", "previous");
    EXPECT_FALSE(misc::Uncompress(Wide(cut), Wide(target)));
    // The target keeps its old content, so unpacked data may take its place only after the whole
    // archive has been read without error.
    EXPECT_EQ("previous", Read(target));

    // A source that opens but cannot be read (a folder) leaves the old archive byte for byte.
    std::filesystem::create_directory(temp.Path() / "folder");
    EXPECT_FALSE(misc::Compress(Wide(temp.Path() / "folder"), Wide(temp.Path() / "data.gz")));
    EXPECT_TRUE(gzip == Read(temp.Path() / "data.gz"));
    // A missing source must also fail before the existing archive is touched.
    EXPECT_FALSE(misc::Compress(Wide(temp.Path() / "missing"), Wide(temp.Path() / "data.gz")));
    EXPECT_TRUE(gzip == Read(temp.Path() / "data.gz"));
}

TEST(SystemUtilities, ProxySettingsComeFromTheEnvironment)
{
    misc::ProxySettings settings;
    {
        oxel::test::CScopedVariable proxy("http_proxy", "http://proxy:3128/");
        ASSERT_TRUE(misc::GetProxySettings(settings));
    }
    // The scheme and the trailing slash of the variable are dropped: only host and port reach the
    // record.
    EXPECT_TRUE(settings.Enable);
    EXPECT_EQ(L"proxy", settings.Host);
    EXPECT_EQ(3128, settings.Port);

    // Both spellings are cleared, so that a proxy set on the machine running the tests cannot be
    // found instead.
    oxel::test::CScopedVariable lower("http_proxy", nullptr);
    oxel::test::CScopedVariable upper("HTTP_PROXY", nullptr);
    misc::ProxySettings none;
    EXPECT_FALSE(misc::GetProxySettings(none));
    EXPECT_FALSE(none.Enable);
}

TEST(SystemUtilities, ProxyServerTakesTheFirstWebEntry)
{
    struct Case { const wchar_t* Server; bool Found; const wchar_t* Host; int32_t Port; };
    // Entries are separated by semicolons, and one counts if it is marked "http=" or has no mark.
    // "ftp=" and "https=" entries are passed over, so "https=secure:443;plain:81" gives plain and
    // 81. The search ends at the first entry that has a host.
    const Case cases[] = {
        {L"ftp=ftpproxy:21;http=proxy:3128", true, L"proxy", 3128},
        {L"proxy:8080", true, L"proxy", 8080},
        {L"ftp=ftpproxy:21", false, L"", 80},
        {L"http=proxy", true, L"proxy", 80},            // no port keeps the record's port
        {L"http=proxy:", true, L"proxy", 80},
        {L";;http=a:1;", true, L"a", 1},
        {L"http=:80;b:2", true, L"b", 2},               // an entry without a host fails
        {L"https=secure:443;plain:81", true, L"plain", 81},
        {L"http=first:1;http=second:2", true, L"first", 1},
        {L"", false, L"", 80},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "server \"" << c.Server << "\"");
        // Each case starts with a fresh record, so the port 80 in the rows without a port or a
        // match is the record's own initial value.
        misc::ProxySettings settings;
        EXPECT_EQ(c.Found, misc::ParseProxyServer(c.Server, settings));
        EXPECT_EQ(std::wstring(c.Host), settings.Host);
        EXPECT_EQ(c.Port, settings.Port);
    }
}

TEST(SystemUtilities, SetNamedFullAccessOpensNothingToOthers)
{
    CTempDir temp;
    const auto file = temp.Write("company/saves/p.xml", "x");
    // The permissions are set outright, so the starting point does not depend on the umask of the
    // test run.
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
    fs::permissions(temp.Path() / "company", fs::perms::owner_all, fs::perm_options::replace);
    misc::SetNamedFullAccess(Wide(temp.Path() / "company"), true);
    // The file two levels down gains the owner's write permission, so the call reaches through
    // subfolders. Group and others still have no permission at all.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(file).permissions() & fs::perms::all);
    EXPECT_EQ(fs::perms::owner_all, fs::status(temp.Path() / "company").permissions() & fs::perms::all);
}
