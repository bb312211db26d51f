// The program's entry: the framework application on the standalone shell, run on the data
// beside the executable until its window closes.
#include "framework/core/Application.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/StringTable.h"
#include "platform/win32/Folders.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int FramesPerSecond = 60;
constexpr unsigned WindowWidth = 1024;
constexpr unsigned WindowHeight = 768;

}  // namespace

int main()
{
    using namespace oxel;

    // Nothing is reloaded while the game runs.
    misc::CFileWatcher::SetWatchingDisabled(true);
    SetCurrentDirectoryW(platform::GetProgramFolder().c_str());

    auto application = std::make_unique<core::CApplication>();
    misc::CStringTable::Instance().SetFileName(L"properties\\strings.xml");
    // Created here and never deleted by the application; it outlives it.
    core::CStandaloneApplication shell(false, false);
    application->SetSystemIntegration(&shell);
    application->LimitFPS(FramesPerSecond);
    if (application->Init())
    {
        application->GetRenderer()->SetSourceResolution(WindowWidth, WindowHeight);
        application->ChangeScreenMode(false, true, WindowWidth, WindowHeight);
        application->Run();
    }
    application->Deinit();
    std::fflush(stdout);
    std::fflush(stderr);
    application.reset();
    return 0;
}
