// The program's entry: the framework application on the standalone shell, run on the data
// beside the executable until its window closes.
#include "framework/core/Application.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/StringTable.h"
#include "platform/win32/Folders.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int FramesPerSecond = 60;
constexpr unsigned WindowWidth = 1024;
constexpr unsigned WindowHeight = 768;

void ShowDemoWindow(oxel::core::CApplication& _application);

// The program shows a test picture drawn through the renderer (every kind of draw once, on the
// letterboxed virtual screen) and, once the loading thread has loaded the images of
// "properties/resources.xml", the main window of the widget tree on top of it.
class CTestPictureApplication : public oxel::core::CApplication
{
public:
    void OnUpdate() override
    {
        if (!m_WindowShown && GetLoadingState() == LoadingFinished)
        {
            ShowDemoWindow(*this);
            m_WindowShown = true;
        }
    }

    void Draw(oxel::graphics::CRenderer* _renderer) override
    {
        DrawTestPicture(_renderer);
        CApplication::Draw(_renderer);
    }

    void DrawTestPicture(oxel::graphics::CRenderer* _renderer)
    {
        using namespace oxel;
        using graphics::Color;
        using misc::Rect;
        using misc::Vector;
        if (!m_Sprite)
            MakeSurfaces(_renderer);

        _renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 1024, 768)), Color(0xFF1C2833u));
        for (int i = 0; i <= 16; ++i)
        {
            const float x = 64.0f * static_cast<float>(i);
            _renderer->RenderLine(Vector<float>(x, 0), Vector<float>(x, 768), Color(0xFF2E4053u));
        }
        graphics::RenderRect(_renderer, Rect<float>(2, 2, 1020, 764), Color(0xFFF4D03Fu));
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(96, 96, 160, 160)), Color(0xFFC0392Bu));
        _renderer->RenderTexture(m_SpriteTexture.get(), 320.0f, 96.0f, Color(0xFFFFFFFFu));
        _renderer->RenderTexture(m_SpriteTexture.get(), Rect<float>(320, 256, 256, 128), Rect<int>(), Color(0xC0FFFFFFu));
        _renderer->RenderTextureBox(m_FrameTexture.get(), Rect<float>(640, 96, 288, 224), Rect<int>(0, 0, 48, 48),
                                    Color(0xFFFFFFFFu));

        const float angle = static_cast<float>(++m_Frame % 720) * 3.14159265f / 360.0f;
        graphics::CRenderStateGuard guard(_renderer);
        _renderer->SetClipPoly(misc::Poly4FromRect(Rect<float>(96, 448, 832, 224)));
        _renderer->ApplyMatrix(misc::MatrixRotation(angle, 512.0f, 560.0f));
        _renderer->RenderTexturePoly4(m_SpriteTexture.get(), misc::Poly4FromRect(Rect<float>(352, 400, 320, 320)),
                                      Color(0xFFFFFFFFu));
        _renderer->SetBlendMode(graphics::BlendAdditive);
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(432, 480, 160, 160)), Color(0x802E86C1u));
    }

    void Deinit() override
    {
        // The textures go before the renderer that made them.
        m_SpriteTexture.reset();
        m_FrameTexture.reset();
        m_Sprite.reset();
        m_Frame9.reset();
        CApplication::Deinit();
    }

private:
    void MakeSurfaces(oxel::graphics::CRenderer* _renderer)
    {
        using oxel::graphics::CSurface;
        m_Sprite = std::make_unique<CSurface>(128, 128, oxel::graphics::PF_A8R8G8B8, 0);
        m_Frame9 = std::make_unique<CSurface>(48, 48, oxel::graphics::PF_A8R8G8B8, 0);
        _renderer->CreateSurface(m_Sprite.get(), false);
        _renderer->CreateSurface(m_Frame9.get(), false);
        m_Sprite->CreateBuffer();
        m_Frame9->CreateBuffer();
        for (uint32_t y = 0; y < 128; ++y)
            for (uint32_t x = 0; x < 128; ++x)
                m_Sprite->GetBuffer()[y * 128 + x] =
                    ((x / 16 + y / 16) % 2 != 0 ? 0xFF17A589u : 0xFFF5B041u) ^ ((x * 2) << 8 | y);
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 48; ++x)
            {
                const bool edge = x < 16 || x >= 32 || y < 16 || y >= 32;
                const bool rim = x < 3 || x >= 45 || y < 3 || y >= 45;
                m_Frame9->GetBuffer()[y * 48 + x] = rim ? 0xFFFDFEFEu : edge ? 0xFF5B2C6Fu : 0xC0A569BDu;
            }
        m_Sprite->CommitBits();
        m_Frame9->CommitBits();
        m_SpriteTexture = std::make_unique<oxel::graphics::CTexture>(m_Sprite.get());
        m_FrameTexture = std::make_unique<oxel::graphics::CTexture>(m_Frame9.get());
    }

    std::unique_ptr<oxel::graphics::CSurface> m_Sprite;
    std::unique_ptr<oxel::graphics::CSurface> m_Frame9;
    std::unique_ptr<oxel::graphics::CTexture> m_SpriteTexture;
    std::unique_ptr<oxel::graphics::CTexture> m_FrameTexture;
    uint32_t m_Frame = 0;
    bool m_WindowShown = false;
};

// Loads the window "demo" of the GUI file, lays it out and makes it the main window, with the
// first screen's panel as its child window.
void ShowDemoWindow(oxel::core::CApplication& _application)
{
    using namespace oxel;
    core::CSettings& settings = _application.GetSettings();
    settings.LoadXml(L"properties/gui.xml");
    settings.LoadXml(L"properties/guitemplates.xml");
    const core::CSettingsGroup& templates = settings.GetChild(L"GUITemplates");
    const core::CSettingsGroup& element = settings.GetChildByAttribute(L"window", L"id", L"demo", true);
    boost::intrusive_ptr<gui::CBaseWindow> window(new gui::CBaseWindow(L"demo"));
    window->Load(element, templates);
    window->UpdateLayout();

    boost::intrusive_ptr<gui::CWindow> first(new gui::CWindow());
    first->Load(settings.GetChildByAttribute(L"window", L"id", L"first", true), templates);
    first->UpdateLayout();
    window->AddChildWindow(first);
    _application.SetMainWindow(window);
}

}  // namespace

int main()
{
    using namespace oxel;

    // Nothing is reloaded while the game runs.
    misc::CFileWatcher::SetWatchingDisabled(true);
    SetCurrentDirectoryW(platform::GetProgramFolder().c_str());

    auto application = std::make_unique<CTestPictureApplication>();
    misc::CStringTable::Instance().SetFileName(L"properties\\strings.xml");
    // Created here and never deleted by the application; it outlives it.
    core::CStandaloneApplication shell(false, false);
    application->SetSystemIntegration(&shell);
    application->LimitFPS(FramesPerSecond);
    std::unique_ptr<lua::CLua> scripts;     // the host "main"; goes before the application
    if (application->Init())
    {
        scripts = std::make_unique<lua::CLua>(L"main", true);
        lua::RegisterFrameworkApi(*scripts);
        scripts->LoadScript(L"scripts\\main.lua");
        application->GetRenderer()->SetSourceResolution(WindowWidth, WindowHeight);
        application->ChangeScreenMode(false, true, WindowWidth, WindowHeight);
        application->GetSettings().LoadXml(L"properties\\sounds.xml");
        application->GetSettings().LoadXml(L"properties\\resources.xml");
        application->GetSettings().LoadXml(L"properties\\fonts.xml");
        application->StartLoading();
        application->Run();
    }
    application->Deinit();
    std::fflush(stdout);
    std::fflush(stderr);
    scripts.reset();
    application.reset();
    return 0;
}
