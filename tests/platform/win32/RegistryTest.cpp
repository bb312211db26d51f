// The Internet Settings key, fed from the environment.
#include "platform/win32/Registry.h"

#include "platform/win32/Error.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

const wchar_t InternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The ProxyServer value for the given environment, or "<missing>" when the key cannot be opened.
std::wstring ProxyServerFor(const char* _lower, const char* _upper)
{
    oxel::test::CScopedVariable lower("http_proxy", _lower);
    oxel::test::CScopedVariable upper("HTTP_PROXY", _upper);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, InternetSettings, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return L"<missing>";
    wchar_t server[256] = {};
    DWORD type = 0, size = sizeof(server);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"ProxyServer", nullptr, &type,
                                              reinterpret_cast<BYTE*>(server), &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ((std::wcslen(server) + 1) * sizeof(wchar_t), size);
    RegCloseKey(key);
    return server;
}

}  // namespace

TEST(Registry, ProxyServerComesFromTheEnvironment)
{
    struct Case { const char* Lower; const char* Upper; const wchar_t* Expected; };
    const Case cases[] = {
        {"http://proxy:3128/", nullptr, L"http=proxy:3128"},
        {nullptr, "http://proxy.example.org:8080", L"http=proxy.example.org:8080"},
        {"http://first:1/", "http://second:2/", L"http=first:1"},
        {"http://user:secret@proxy:3128/", nullptr, L"http=proxy:3128"},   // no credentials
        {"proxy:81", nullptr, L"http=proxy:81"},
        {"http://proxy/", nullptr, L"http=proxy"},
        {"", nullptr, L"<missing>"},
        {"http://:3128/", nullptr, L"<missing>"},
        {nullptr, nullptr, L"<missing>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "http_proxy " << (c.Lower ? c.Lower : "unset") << ", HTTP_PROXY "
                                        << (c.Upper ? c.Upper : "unset"));
        EXPECT_EQ(std::wstring(c.Expected), ProxyServerFor(c.Lower, c.Upper));
    }
}

TEST(Registry, ProxyEnableIsADwordOfOne)
{
    oxel::test::CScopedVariable proxy("http_proxy", "http://proxy:3128/");
    oxel::test::CScopedVariable upper("HTTP_PROXY", nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, InternetSettings, 0, KEY_QUERY_VALUE, &key));
    BYTE data[8] = {};
    DWORD type = 0, size = sizeof(data);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"ProxyEnable", nullptr, &type, data, &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(4u, size);
    EXPECT_EQ(1, data[0]);

    wchar_t small[2];
    size = sizeof(small);
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key, L"ProxyServer", nullptr, &type,
                                                reinterpret_cast<BYTE*>(small), &size));
    EXPECT_EQ(std::wcslen(L"http=proxy:3128") + 1, size / sizeof(wchar_t));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, L"AutoConfigURL", nullptr, &type, data, &size));
    RegCloseKey(key);

    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Other", 0, KEY_QUERY_VALUE, &key));
}
