// The OpenGL probe behind "d3d9.dll": once OpenGL is found usable, its driver stays loaded for
// the device made next, rather than being unloaded and loaded again.
#include "platform/win32/Library.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <string>

namespace {

// Whether Mesa's driver (the big library that draws) is mapped into the process.
bool DriverLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* _info, size_t, void* _found) {
            const std::string name = _info->dlpi_name ? _info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos || name.find("libgallium") != std::string::npos)
                *static_cast<bool*>(_found) = true;
            return 0;
        },
        &found);
    return found;
}

TEST(LibraryGL, TheProbeKeepsTheOpenGLDriverLoadedForTheDevice)
{
    if (!platform::IsOpenGLUsable())
        GTEST_SKIP() << "no OpenGL here";
    EXPECT_TRUE(DriverLoaded());
    // The module loads and goes as the renderer's start and end do: the driver stays.
    HMODULE module = LoadLibraryW(L"d3d9.dll");
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(TRUE, FreeLibrary(module));
    EXPECT_TRUE(platform::IsOpenGLUsable());
    EXPECT_TRUE(DriverLoaded());
}

TEST(LibraryGL, SwitchedOffOpenGLIsNotUsable)
{
    setenv("OXEL_NO_GL", "1", 1);
    EXPECT_FALSE(platform::IsOpenGLUsable());
    EXPECT_EQ(nullptr, LoadLibraryW(L"d3d9.dll"));
    unsetenv("OXEL_NO_GL");
}

}  // namespace
