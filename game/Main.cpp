// The program's entry: the game's start-up, the loading window on the data beside the executable,
// the frame loop until the game quits, and the shutdown.
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/misc/FileWatcher.h"
#include "game/shell/App.h"
#include "game/shell/LoadWindow.h"
#include "platform/memory/LargeBlocks.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Signals.h"

#include <cstdio>
#include <memory>

namespace {

constexpr DWORD FolderChars = 260;

}  // namespace

int main()
{
    using namespace oxel;

    // Lines the scripts print are read by runs without a person while the game still runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The program's own folder becomes current; on any failure the folder stays as it was.
    const std::wstring program_folder = platform::GetProgramFolder();
    if (!program_folder.empty())
        SetCurrentDirectoryW(program_folder.c_str());
    // Nothing is reloaded while the game runs.
    misc::CFileWatcher::SetWatchingDisabled(true);
    // Ctrl+C and SIGTERM close the game as its window's close box does.
    platform::CloseOnTerminationSignals();
    // A window resized again and again frees and makes window-sized textures of other sizes.
    platform::ReturnLargeFreedBlocks();

    auto application = std::make_unique<brim::CApp>();
    wchar_t folder[FolderChars] = {};
    const DWORD length = GetCurrentDirectoryW(FolderChars, folder);
    application->SetStartFolder(length > 0 && length < FolderChars ? folder : L"");

    const bool started = application->Init();
    // Without a window or a drawing device nothing could ever end the frame loop. A start-up
    // that found another copy of the game running (and told it to show itself) ends quietly.
    const wchar_t* failure = application->ScreenFailure();
    if (failure)
    {
        application->GetLog().LogString(core::CLogClient::Error, failure);
        std::fprintf(stderr, "brim: %ls\n", failure);
    }
    else if (started)
    {
        boost::intrusive_ptr<brim::CLoadWindow> window(new brim::CLoadWindow());
        const core::CSettings& settings = application->GetSettings();
        window->Load(settings.GetChildByAttribute(L"window", L"id", L"loading", true),
                     settings.GetChild(L"GUITemplates"));
        application->SetMainWindow(window);
        window.reset();
        application->Run();
    }
    application->Deinit();
    std::fflush(stdout);
    std::fflush(stderr);
    application.reset();
    return failure ? 1 : 0;
}
