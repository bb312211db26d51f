// An application that holds a renderer without running its own set-up, for tests that need the
// renderer's real path through the application (its lock, its shell window, its frame).
#pragma once

#include "framework/core/Application.h"
#include "framework/graphics/Renderer.h"

#include <memory>

namespace oxel::test {

class CRendererApplication : public core::CApplication
{
public:
    // The renderer is made at once; the shell, when given, must outlive the application.
    explicit CRendererApplication(core::CSystemIntegration* _shell = nullptr)
    {
        SetSystemIntegration(_shell);
        m_Renderer = std::make_unique<graphics::CRenderer>(this);
    }

    // As the loading thread's owner sets it, for instance LoadingAbort at shutdown.
    void SetLoadingState(uint32_t _state) { m_LoadingState = _state; }
};

}  // namespace oxel::test
