// Widgets under a main window of the application's GUI root, over a recording device, with
// images and templates made by the test, a clock moved by hand and the sounds asked for.
#pragma once

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/GUIRoot.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Messages.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::test {

// How many times the application's audio manager was asked to play the sound type. Every sound
// check of the widget tests goes through here.
inline size_t CountSoundPlays(const std::wstring& _type)
{
    sound::CAudioManager* audio = core::g_Application ? core::g_Application->GetAudioManager() : nullptr;
    if (audio == nullptr)
        return 0;
    const std::vector<std::wstring>& calls = audio->GetCalls();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), L"Play(" + _type + L")"));
}

// A window that writes the actions of its children into a list.
class CActionWindow : public gui::CBaseWindow
{
public:
    CActionWindow() : CBaseWindow(L"main") {}
    void OnChildAction(const std::wstring& _action, gui::CWidget* _child) override
    {
        Actions.push_back(_action);
        Sources.push_back(_child);
        if (OnAction)
            OnAction(_action);
    }

    std::vector<std::wstring> Actions;
    std::vector<gui::CWidget*> Sources;
    std::function<void(const std::wstring&)> OnAction;  // called at each action, when set
};

class CWidgetFixture : public CResourceFixture
{
protected:
    void SetUp() override
    {
        s_NowMs = 1000.0;
        core::CTimeSource::SetClock(&Clock);
        core::CTimeSource::Init();
        CResourceFixture::SetUp();
        gui::RegisterStandardWidgets();
        Application->SetAudioManager(std::make_unique<sound::CAudioManager>(nullptr));
        Window = boost::intrusive_ptr<CActionWindow>(new CActionWindow());
        Window->SetSize(1024, 768);
        Application->GetGUI().SetViewport(misc::Rect<float>(0, 0, 1024, 768), misc::Vector<float>(1.0f, 1.0f));
        Application->GetGUI().SetMainWindow(Window);
        Application->GetGUI().Update();
        gui::CCursor::Instance() = gui::CCursor();
    }

    void TearDown() override
    {
        // The cursor outlives the test; it must not keep this test's pictures.
        gui::CCursor::Instance() = gui::CCursor();
        Application->GetGUI().ReleaseWindows();
        Window.reset();
        CResourceFixture::TearDown();
        core::CTimeSource::SetClock(nullptr);
    }

    // Writes the images (id, width, height, colour) and loads them as resources.
    struct ImageFile
    {
        std::string Id;
        uint32_t Width;
        uint32_t Height;
        uint32_t Color = 0xFF336699;
    };
    void MakeImages(const std::vector<ImageFile>& _images)
    {
        std::string xml = "<Resources>";
        for (const ImageFile& image : _images)
        {
            WritePng(image.Id + ".png", image.Width, image.Height, image.Color);
            xml += "<image id=\"" + image.Id + "\" file=\"" + image.Id + ".png\"/>";
        }
        if (Manager == nullptr)
            MakeManager();
        Manager->LoadResources(LoadSettings(xml + "</Resources>"));
    }

    // Loads a widget of the type from its element, with the templates given, and adds it to the
    // main window.
    template <class Widget>
    boost::intrusive_ptr<Widget> Load(Widget* _widget, const std::string& _element,
                                      const std::string& _templates = "<GUITemplates/>", bool _add = true)
    {
        boost::intrusive_ptr<Widget> widget(_widget);
        const core::CSettingsGroup& templates = LoadSettings(_templates);
        widget->Load(LoadSettings(_element), templates);
        if (_add)
            Window->AddWidget(widget);
        return widget;
    }

    // Messages as the window sends them, in window pixels (the virtual screen at scale 1).
    void Send(uint32_t _message, WPARAM _wparam, int _x, int _y)
    {
        const LPARAM point = static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(_y)) << 16) |
                                                 static_cast<uint16_t>(_x));
        Application->GetGUI().HandleMessage(nullptr, _message, _wparam, point);
    }
    void Move(int _x, int _y) { Send(WM_MOUSEMOVE, 0, _x, _y); }
    void Press(int _x, int _y) { Send(WM_LBUTTONDOWN, MK_LBUTTON, _x, _y); }
    void Release(int _x, int _y) { Send(WM_LBUTTONUP, 0, _x, _y); }
    void Click(int _x, int _y)
    {
        Press(_x, _y);
        Release(_x, _y);
    }
    // Notches away from the user are positive.
    void Wheel(int _notches, int _x, int _y)
    {
        Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(_notches * 120)) << 16), _x,
             _y);
    }

    // Moves the clock on and runs the timers and the GUI, in steps below the 200 ms cap.
    void Advance(double _ms)
    {
        for (double left = _ms; left > 0.0; left -= 50.0)
        {
            s_NowMs += left < 50.0 ? left : 50.0;
            Application->GetTimeManager().Update();
        }
        Application->GetGUI().Update();
    }

    size_t CountActions(const std::wstring& _action) const
    {
        return static_cast<size_t>(std::count(Window->Actions.begin(), Window->Actions.end(), _action));
    }

    static double Clock() { return s_NowMs; }
    static inline double s_NowMs = 0.0;

    boost::intrusive_ptr<CActionWindow> Window;
};

}  // namespace oxel::test
