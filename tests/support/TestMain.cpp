// Test entry: every test process runs headless, in folders of its own.
#include "tests/support/AssertReports.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

#if defined(__SANITIZE_ADDRESS__)
namespace {

// The OpenGL driver keeps some of what it allocates in its own data until it is unloaded, which
// SDL does with the last window. The leak check at exit would then report those blocks, from code
// that is gone and has no name to suppress it by. So the driver is loaded once here and every
// library then loaded is made permanent: its data still points to its blocks at exit, and the
// check sees our leaks only. Costs one load of the driver per sanitizer test process.
void KeepTheOpenGLDriverLoaded()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    if (SDL_GL_LoadLibrary(nullptr) == 0)
    {
        std::vector<std::string> loaded;
        dl_iterate_phdr(
            [](dl_phdr_info* _info, size_t, void* _names) {
                if (_info->dlpi_name != nullptr && _info->dlpi_name[0] != '\0')
                    static_cast<std::vector<std::string>*>(_names)->push_back(_info->dlpi_name);
                return 0;
            },
            &loaded);
        for (const std::string& name : loaded)
            dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        SDL_GL_UnloadLibrary();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    oxel::test::KeepTestDeadlines();
    oxel::test::WatchAssertReports();           // a report a test does not declare fails it
    int result = 0;
    {
        oxel::test::CTestEnvironment environment;   // removes its folders when the run ends
#if defined(__SANITIZE_ADDRESS__)
        KeepTheOpenGLDriverLoaded();            // after the environment has chosen the video driver
#endif
        result = RUN_ALL_TESTS();
    }
    return oxel::test::EndAssertReports(result);
}
