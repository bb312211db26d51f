// The demo window and its panels.
#include "game/shell/Demo.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/gui/TransformationWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/gui/Window.h"
#include "framework/misc/MathUtils.h"
#include "game/DemoTree.h"
#include "game/SampleGame.h"
#include "platform/win32/Input.h"

#include <cmath>
#include <functional>
#include <string>

namespace brim {

namespace {

using PanelList = std::vector<boost::intrusive_ptr<oxel::gui::CWindow>>;

// The tools panel: the time line's close button sends the main window back to the first panel.
class CToolsPanel : public oxel::gui::CWindow
{
public:
    void OnChildAction(const std::wstring& _action, oxel::gui::CWidget* _child) override
    {
        oxel::gui::CWindow::OnChildAction(_action, _child);
        if (_action == L"timeline_close" && OnClose)
            OnClose();
    }

    std::function<void()> OnClose;
};

// A picture drawn into the editing frame's quadrilateral, under the frame's lines and handles:
// a child of the frame widget, in its coordinates.
class CFramedPicture : public oxel::gui::CWidget
{
public:
    CFramedPicture(const oxel::gui::CTransformationWidget& _frame, oxel::graphics::CAnimatedTexture* _texture)
        : CWidget(L"framed_picture", 0, 0), m_Frame(_frame), m_Texture(_texture)
    {
    }

    void DoDraw(oxel::graphics::CRenderer* _renderer) const override
    {
        if (m_Texture)
            _renderer->RenderTexturePoly4(m_Texture->GetTexture(0.0f), m_Frame.GetLocation().GetPoly(),
                                          oxel::graphics::Color());
    }

private:
    const oxel::gui::CTransformationWidget& m_Frame;  // the parent, which outlives its children
    oxel::graphics::CAnimatedTexture* m_Texture;      // a resource, not owned
};

// Fills the tools panel: three bars on the time line, one span assigned and one key point
// locked; the editing frame set to the picture's rectangle, which it then draws.
void FillToolsPanel(oxel::gui::CWindow& _panel)
{
    using namespace oxel;
    if (auto* time_line = dynamic_cast<gui::CTimeLineWidget*>(_panel.GetWidget(L"timeline", true).get()))
    {
        const struct
        {
            const wchar_t* Name;
            std::vector<int32_t> Frames;
        } bars[] = {{L"Position", {0, 20, 45, 80}}, {L"Rotation", {10, 40, 65}}, {L"Colour", {0, 30, 99}}};
        int32_t user_data = 0;
        for (const auto& bar : bars)
        {
            gui::CTimeLineWidget::CAnimationBarWidget* added = time_line->AddAnimationBar(bar.Name, user_data++);
            if (!added)
                break;
            for (int32_t frame : bar.Frames)
                added->InsertKeyPoint(frame, false, 0);
        }
        if (gui::CTimeLineWidget::CAnimationBarWidget* first = time_line->GetAnimationBarByUserData(0))
        {
            gui::CTimeLineWidget::CAnimationBarWidget::AnimationIteratorT spans = first->GetAnimations();
            if (!spans.IsEnd())
                spans.Get()->SetAssigned(true);
        }
        if (gui::CTimeLineWidget::CAnimationBarWidget* second = time_line->GetAnimationBarByUserData(1))
        {
            if (gui::CTimeLineWidget::CKeyPointWidget* locked = second->GetKeyPointByFrame(40))
                locked->SetLock(true);
        }
    }
    auto* frame = dynamic_cast<gui::CTransformationWidget*>(_panel.GetWidget(L"tools_frame", true).get());
    auto* picture = dynamic_cast<gui::CImageWidget*>(_panel.GetWidget(L"tools_picture", true).get());
    if (frame && picture)
    {
        picture->AddFlags(gui::CBaseWidget::FlagHidden);
        const oxel::misc::Vector<float> place = picture->GetOffset() - frame->GetOffset();
        const oxel::misc::Vector<float>& size = picture->GetSize();
        frame->SetLocation(oxel::misc::Location(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(place.X, place.Y, size.X, size.Y))));
        frame->PivotToCenter();
        frame->AddWidget(boost::intrusive_ptr<gui::CWidget>(new CFramedPicture(*frame, picture->GetImage().GetTexture())));
    }
}


}  // namespace

// Particles over the first screen: a trail that follows a figure of eight and a burst of sparks
// somewhere on the screen now and then. Made once loading has ended (their sprites load with it).
class CParticleDemo
{
public:
    static constexpr float BurstPeriodMs = 1800.0f;

    explicit CParticleDemo(const oxel::core::CSettingsGroup& _library)
    {
        m_Trail.Load(_library.GetChildByAttribute(L"particle", L"id", L"trail"));
        m_Burst.Load(_library.GetChildByAttribute(L"particle", L"id", L"burst"));
    }

    void Update()
    {
        const oxel::core::CTimer* timer = m_Trail.GetTimer();
        const float t = timer ? timer->GetTime() / 1000.0f : 0.0f;
        m_Trail.SetLocation(512.0f + 330.0f * std::sin(0.9f * t), 400.0f + 150.0f * std::sin(1.8f * t));
        m_Trail.Update();
        const oxel::core::CTimer* burst_timer = m_Burst.GetTimer();
        if (!burst_timer || burst_timer->GetTime() > BurstPeriodMs)
        {
            m_Burst.DropOldPos();
            m_Burst.SetLocation(200.0f + 624.0f * oxel::misc::Random(), 150.0f + 300.0f * oxel::misc::Random());
            m_Burst.Reset();
        }
        m_Burst.Update();
    }

    void Draw(oxel::graphics::CRenderer* _renderer) const
    {
        m_Trail.Render(_renderer);
        m_Burst.Render(_renderer);
    }

private:
    oxel::graphics::CParticleSystem m_Trail;
    oxel::graphics::CParticleSystem m_Burst;
};

namespace {

// The demo window's last widget: the particles over its own pictures and under the panel shown
// in it, which they never cover.
class CParticleLayer : public oxel::gui::CWidget
{
public:
    explicit CParticleLayer(const CDemo& _demo) : CWidget(L"particles", 0, 0), m_Demo(_demo) {}

    void DoDraw(oxel::graphics::CRenderer* _renderer) const override { m_Demo.DrawParticles(_renderer); }

private:
    const CDemo& m_Demo;                        // lets the particles go before the windows go
};

// Loads the window "demo" of the GUI file, lays it out and makes it the main window, with the
// field's window "game" as its child window; returns the panels in function-key order, the
// field's last.
PanelList ShowDemoWindow(oxel::core::CApplication& _application, const CDemo& _demo)
{
    using namespace oxel;
    core::CSettings& settings = _application.GetSettings();
    const core::CSettingsGroup& templates = settings.GetChild(L"GUITemplates");
    const core::CSettingsGroup& element = settings.GetChildByAttribute(L"window", L"id", L"demo", true);
    boost::intrusive_ptr<gui::CBaseWindow> window(new gui::CBaseWindow(L"demo"));
    window->Load(element, templates);
    window->UpdateLayout();
    window->AddWidget(boost::intrusive_ptr<gui::CWidget>(new CParticleLayer(_demo)));

    PanelList panels;
    for (const wchar_t* id : {L"first", L"editors", L"containers", L"tools", L"game"})
    {
        const bool tools = std::wstring(id) == L"tools";
        boost::intrusive_ptr<gui::CWindow> panel(tools ? new CToolsPanel() : new gui::CWindow());
        panel->Load(settings.GetChildByAttribute(L"window", L"id", id, true), templates);
        panel->UpdateLayout();
        if (tools)
            FillToolsPanel(*panel);
        panels.push_back(panel);
    }
    for (const boost::intrusive_ptr<gui::CWindow>& panel : panels)
    {
        if (auto* tree = dynamic_cast<gui::CTreeWidget*>(panel->GetWidget(L"files", true).get()))
            brim::FillDemoTree(*tree);
    }
    window->AddChildWindow(panels.back());
    if (auto* tools = dynamic_cast<CToolsPanel*>(panels[3].get()))
    {
        gui::CBaseWindow* main = window.get();
        gui::CWindow* first = panels.front().get();
        tools->OnClose = [main, first] { main->AddChildWindow(first); };
    }
    _application.SetMainWindow(window);
    return panels;
}

}  // namespace

CDemo::CDemo() = default;

CDemo::~CDemo()
{
    Release();
}

void CDemo::Show(oxel::core::CApplication& _application)
{
    m_Application = &_application;
    m_Panels = ShowDemoWindow(_application, *this);
    m_Game = std::make_unique<CSampleGame>();
    if (!m_Game->Start(*m_Panels.back()))
        _application.GetLog().LogString(oxel::core::CLogClient::Error, L"The first level could not start.");
    m_Particles = std::make_unique<CParticleDemo>(_application.GetSettings().GetChild(L"Particles"));
}

void CDemo::Update()
{
    if (m_Particles)
        m_Particles->Update();
}

void CDemo::DrawParticles(oxel::graphics::CRenderer* _renderer) const
{
    // The particles belong to the panels, not to the field.
    if (m_Particles && m_Application && !IsFieldShown(*m_Application))
        m_Particles->Draw(_renderer);
}

void CDemo::OnKeyDown(oxel::core::CApplication& _application, WPARAM _key)
{
    const auto key = static_cast<size_t>(_key);
    const auto first_key = static_cast<size_t>(VK_F1);
    if (key < first_key || key >= first_key + m_Panels.size())
        return;
    const boost::intrusive_ptr<oxel::gui::CBaseWindow> main = _application.GetMainWindow();
    const boost::intrusive_ptr<oxel::gui::CWindow>& panel = m_Panels[key - first_key];
    if (main && main->GetChildWindow() != panel)
        main->AddChildWindow(panel);
}

void CDemo::Release()
{
    m_Particles.reset();                        // its timers go before the time manager
    if (m_Game)
        CSampleGame::TakeFieldFromScripts();
    m_Panels.clear();
}

bool CDemo::IsFieldShown(const oxel::core::CApplication& _application) const
{
    // The field window is the last panel.
    const boost::intrusive_ptr<oxel::gui::CBaseWindow> main = _application.GetMainWindow();
    return main && !m_Panels.empty() && main->GetChildWindow() == m_Panels.back();
}

}  // namespace brim
