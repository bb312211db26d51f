// The whole application on the standalone shell with a window of 1024 by 768 (client pixels are
// virtual-screen pixels), a staged font, images and widget templates, and a window made from an
// XML string as the main window. Tests click, drag, turn the wheel, press keys and type through
// the platform's injected input, so every event takes the real path: SDL, the message pump, the
// application's window procedure, the GUI root and both dispatch passes.
#pragma once

#include "framework/core/Application.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/gui/Window.h"
#include "tests/support/TestEnvironment.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::core { class CSettingsGroup; }
namespace oxel::graphics { struct CFont; }

namespace oxel::test {

// One child action as the window saw it.
struct RecordedAction
{
    std::string Action;
    gui::CWidget* Child = nullptr;              // not held
    std::string Note;                           // what the window's Note hook said at the time
};

// A framework window that logs the child actions reaching it, in order, before handling them.
class CRecordingWindow : public gui::CWindow
{
public:
    void OnChildAction(const std::wstring& _action, gui::CWidget* _child) override;

    // The actions named so, in order; all of them for an empty name.
    std::vector<RecordedAction> Find(const std::string& _action = std::string()) const;

    std::vector<RecordedAction> Actions;
    // Called for each action as it arrives; its text is kept as the action's note.
    std::function<std::string(const std::wstring&, gui::CWidget*)> Note;
};

class CGuiFixture : public testing::Test
{
protected:
    // Staged: the font "test" (PixHeight 20, line gap 10, advance 10 for a..z, 0..9, "é", "«",
    // "!", ".", space 5) and the images "white" (16 × 16), "caret" (2 × 20), "arrow" (64 × 16,
    // four 16-pixel states) and "thumb" (64 × 16). Templates of the id "test": a list (font,
    // colours, scroll bar "test"), a combo box, an edit field, a label and a button.
    static const char* const StagedTemplates;

    void SetUp() override { Start(false); }
    void TearDown() override;

    // With a real device, drawing reaches OpenGL; otherwise a recording device stands in.
    void Start(bool _real_device);
    // The game's staged data instead of the test's: the folder the tests run in, its game.xml,
    // strings, images and fonts (loaded here, on this thread), on a real device.
    void StartStaged();
    // The window of that id from the staged "properties/gui.xml" with its templates, as the
    // main window.
    CRecordingWindow& ShowStagedWindow(const std::wstring& _id);
    // StartStaged and ShowStagedWindow on the OpenGL device; the test is skipped where there is
    // none. For a fixture's SetUp.
    void ShowStagedWindowOnOpenGL(const std::wstring& _id);

    // Loads the window element (XML text of a "window" element) with the staged templates and
    // any extra templates (XML text of elements to add to them), lays it out and makes it the
    // main window at the next update, which runs here.
    CRecordingWindow& ShowWindow(const std::string& _window_xml, const std::string& _extra_templates = std::string());
    // A widget of the main window by id, cast to its type.
    template <typename T>
    T* Find(const std::wstring& _id) const
    {
        return m_Window ? dynamic_cast<T*>(m_Window->GetWidget(_id, true).get()) : nullptr;
    }

    // Input in client pixels; each call pumps the messages it makes. Buttons: 1 left, 2 middle,
    // 3 right. Modifiers are platform::InjectedShift and the like, held around the event.
    void MoveTo(int _x, int _y);
    void Press(int _x, int _y, int _button = 1, uint32_t _modifiers = 0);
    void Release(int _x, int _y, int _button = 1, uint32_t _modifiers = 0);
    void Click(int _x, int _y, int _button = 1, uint32_t _modifiers = 0);
    // A click, then a second press that the window system reports as a double click, and its
    // release.
    void DoubleClick(int _x, int _y);
    // Press at the first point, move to the second, release there.
    void Drag(int _from_x, int _from_y, int _to_x, int _to_y);
    // Positive steps turn the wheel away from the user.
    void Wheel(int _steps, int _x, int _y);
    // Down and up of a virtual key (with the character messages it makes).
    void Key(int _virtual_key, uint32_t _modifiers = 0);
    void Type(const std::wstring& _text);
    // Holds (true) or lets go (false) modifier keys between other input calls, e.g. over a drag.
    void HoldModifierKeys(uint32_t _modifiers, bool _down) { HoldModifiers(_modifiers, _down); }
    // Dispatches every queued message, then runs one update of the application.
    void Pump();
    // Dispatches every queued message.
    void Dispatch();

    // Writes a PNG of one colour (0xAARRGGBB) and loads it as the image of that id, cut into the
    // given number of frames side by side.
    void AddImage(const std::string& _id, uint32_t _width, uint32_t _height, uint32_t _color, int _frames = 1);
    // The staged font, as the resource manager holds it.
    graphics::CFont* Font() const;
    // Loads XML text as one more file of the application's settings; its root element.
    const core::CSettingsGroup& LoadSettings(const std::string& _xml);
    // The Play calls of the audio manager that named a sound, as "Play(<type>)".
    std::vector<std::wstring> SoundsPlayed() const;
    // The sound types the staged templates name, registered at start.
    static constexpr const wchar_t* SoundTypes[] = {L"list_select", L"combo_open", L"combo_select"};

    // The back buffer of a real device after the application drew one frame, rows top to
    // bottom, and the pixel at a point.
    void DrawAndReadBack();
    uint32_t PixelAt(int _x, int _y) const;
    // How many pixels of the rectangle of the read-back frame pass the test.
    int CountPixels(const misc::Rect<int>& _rect, const std::function<bool(uint32_t)>& _test) const;
    // A widget's rectangle in client pixels, which are virtual-screen pixels here.
    static misc::Rect<int> ClientRect(const gui::CWidget& _widget);

    CTempDir m_Folder;
    std::unique_ptr<CCurrentDir> m_Current;
    core::CStandaloneApplication m_Shell{false, false};
    std::unique_ptr<core::CApplication> m_Application;
    boost::intrusive_ptr<CRecordingWindow> m_Window;
    std::vector<uint32_t> m_Pixels;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;

private:
    void HoldModifiers(uint32_t _modifiers, bool _down);
    void StartApplication(bool _real_device);
    void ShowLoadedWindow(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates);

    int m_SettingsFiles = 0;
    const core::CSettingsGroup* m_Templates = nullptr;
};

}  // namespace oxel::test
