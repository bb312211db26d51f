// Private profile files.
#include "platform/win32/Profile.h"

#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using oxel::test::CTempDir;

TEST(Profile, ReadsValuesOfASection)
{
    CTempDir temp;
    const auto path = temp.Write("log.ini",
                                 "; settings of the logging client\r\n"
                                 "[other]\r\n"
                                 "project=wrong\r\n"
                                 "  [ General ]  \r\n"
                                 "Project =  \"brim\"  \r\n"
                                 "recepient= 'alice' \n"
                                 "  ; project=commented\n"
                                 "plain = a value ; not a comment\n"
                                 "empty=\n"
                                 "project=second\n"
                                 "\xc3\xa9t\xc3\xa9=summer\n");
    const std::wstring file = platform::FromOsPath(path.string());
    struct Case { const wchar_t* Section; const wchar_t* Key; const wchar_t* Expected; };
    const Case cases[] = {
        {L"general", L"project", L"brim"},                  // quotes and blanks go, the first wins
        {L"GENERAL", L"RECEPIENT", L"alice"},
        {L"general", L"plain", L"a value ; not a comment"},
        {L"general", L"empty", L""},
        {L"general", L"\u00e9t\u00e9", L"summer"},
        {L"general", L"missing", L"fallback"},
        {L"missing", L"project", L"fallback"},
        {L"other", L"project", L"wrong"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.Section << "] " << c.Key);
        wchar_t buffer[256];
        const DWORD length = GetPrivateProfileStringW(c.Section, c.Key, L"fallback", buffer, 256, file.c_str());
        EXPECT_EQ(std::wstring(c.Expected), buffer);
        EXPECT_EQ(std::wstring(c.Expected).size(), length);
    }
}

TEST(Profile, MissingFileGivesTheDefault)
{
    CTempDir temp;
    wchar_t buffer[16] = L"junk";
    const std::wstring file = platform::FromOsPath(temp.Path().string()) + L"\\log.ini";
    EXPECT_EQ(0u, GetPrivateProfileStringW(L"general", L"project", L"", buffer, 16, file.c_str()));
    EXPECT_EQ(std::wstring(), buffer);
    EXPECT_EQ(L"untitled", platform::ReadProfileString(file, L"general", L"project", L"untitled"));
}

TEST(Profile, CutsAValueToTheBuffer)
{
    CTempDir temp;
    const auto path = temp.Write("a.ini", "[s]\nk=abcdefgh\n");
    wchar_t buffer[4];
    EXPECT_EQ(3u, GetPrivateProfileStringW(L"s", L"k", L"", buffer, 4, platform::FromOsPath(path.string()).c_str()));
    EXPECT_EQ(std::wstring(L"abc"), buffer);
}

TEST(Profile, ReadsUtf16Files)
{
    CTempDir temp;
    const std::string text = "[s]\r\nk=v\u00e9\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : std::u16string(u"[s]\r\nk=v\u00e9\r\n"))
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const auto path = temp.Write("u.ini", bytes);
    EXPECT_EQ(L"v\u00e9", platform::ReadProfileString(platform::FromOsPath(path.string()), L"s", L"k", L""));
}
