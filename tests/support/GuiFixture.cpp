// The application with a staged font, images and templates, and input injected through the
// platform layer.
#include "tests/support/GuiFixture.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/Widget.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/animation/Clip.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Automation.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/SoundFiles.h"

#include <png.h>

#include <cstring>

namespace oxel::test {

namespace {

// Runs the application with one recording window, feeds it injected mouse and key events, and
// reads back actions, sounds and pixels. Start or StartStaged comes first, as the rest works
// through m_Application; a window is then shown from XML text or from the staged files. Injected
// events pass through the message queue in Dispatch, and Pump adds one application update.
// DrawAndReadBack fills the pixel copy that PixelAt and CountPixels look at. TearDown takes it all
// apart in reverse.
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int GlyphCellWidth = 12;
constexpr int GlyphCellHeight = 25;
constexpr int GlyphAdvance = 10;
// A character's place here is its cell in the glyph sheet, for both the picture and the font file.
// The 40 characters take 40 * 12 = 480 pixels of the 512 that Start gives the sheet; there is room
// for 42.
const wchar_t* const GlyphCharacters = L"abcdefghijklmnopqrstuvwxyz0123456789\u00e9\u00ab!.";

// Handles codes up to 0x7FF, which need at most two bytes. U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 |
// 0x29 = 0xA9.
std::string Utf8(wchar_t _character)
{
    const auto code = static_cast<uint32_t>(_character);
    std::string bytes;
    if (code < 0x80)
        bytes += static_cast<char>(code);
    else
    {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

// A PNG of one colour (0xAARRGGBB).
std::string SolidPng(uint32_t _width, uint32_t _height, uint32_t _color)
{
    PngFile png{_width, _height, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
    // The file wants its bytes in the order red, green, blue, alpha: 0xFFFF0000 becomes FF 00 00
    // FF.
    const uint8_t pixel[4] = {uint8_t(_color >> 16), uint8_t(_color >> 8), uint8_t(_color), uint8_t(_color >> 24)};
    for (uint32_t i = 0; i < _width * _height; ++i)
        png.Rows.insert(png.Rows.end(), pixel, pixel + 4);
    return EncodePng(png);
}

// The glyph sheet: every cell opaque white in its glyph's advance, so drawn text shows as
// blocks of the text colour.
std::string GlyphSheetPng(uint32_t _width, uint32_t _height)
{
    PngFile png{_width, _height, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
    // Starts fully transparent, so whatever the loop skips stays invisible when drawn.
    png.Rows.assign(size_t(_width) * _height * 4, 0);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < _width; ++x)
        {
            // The last two columns of a cell stay clear: cell 1 is white from x = 12 to 21 and
            // clear at 22 and 23. Neighbouring glyphs therefore do not touch in the sheet.
            if (x % GlyphCellWidth >= GlyphAdvance)
                continue;
            uint8_t* pixel = &png.Rows[(size_t(y) * _width + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
        }
    return EncodePng(png);
}

std::string FontXml()
{
    std::string chars;
    for (int i = 0; GlyphCharacters[i] != 0; ++i)
    {
        // The rectangle is left, top, right, bottom: "b", at index 1, gets "12 0 24 25". The
        // characters go into the attribute unescaped, so a quote, an ampersand or a less-than sign
        // cannot simply be added to the list.
        const int x = i * GlyphCellWidth;
        chars += "<Char Code=\"" + Utf8(GlyphCharacters[i]) + "\" Rect=\"" + std::to_string(x) + " 0 " +
                 std::to_string(x + GlyphCellWidth) + " " + std::to_string(GlyphCellHeight) + "\" Width=\"" +
                 std::to_string(GlyphAdvance) + "\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><Font PixHeight=\"20\" LineGap=\"10\" Space=\"5\"/>" +
           chars + "</data>";
}

}  // namespace

// The font and image names are ids that Start loads, so these templates go with Start and not with
// StartStaged. The combo box builds on the button, label and list templates of the same text, and
// the edit box on both scroll templates.
const char* const CGuiFixture::StagedTemplates = R"(
  <label_template id="test" font="test"/>
  <button_template id="test" image="arrow"/>
  <scroll_template id="test" vertical="true" back_image="white" thumb_image="thumb" top_image="arrow"
                   bottom_image="arrow"/>
  <scroll_template id="test_h" vertical="false" back_image="white" thumb_image="thumb" top_image="arrow"
                   bottom_image="arrow"/>
  <list_template id="test" font="test" background="white" scroll_template="test" sound_on_select="list_select"
                 color_text_normal="#255 200 200 200" color_text_selected="#255 255 255 0"
                 color_text_over="#255 0 255 255" color_selection="#255 0 0 128"/>
  <combobox_template id="test" button_template="test" label_template="test" list_template="test"
                     back_image="white" list_height="3" sound_on_open="combo_open" sound_on_select="combo_select"/>
  <edit_template id="test" font="test" back_image="white" cursor_image="caret" color_text="#255 0 0 0"
                 color_selected_text="#255 255 255 255" color_selection="#255 0 0 255">
    <named_object name="horizontal_scroll"><horizontal_scroll scroll_template="test_h"/></named_object>
    <named_object name="vertical_scroll"><vertical_scroll scroll_template="test"/></named_object>
  </edit_template>
)";

void CGuiFixture::Start(bool _real_device)
{
    m_Folder.Write("game.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"GuiTest\"/>\n");
    const uint32_t sheet_width = 512;
    m_Folder.Write("glyphs.png", GlyphSheetPng(sheet_width, 32));
    m_Folder.Write("font.xml", FontXml());
    m_Folder.Write("white.png", SolidPng(16, 16, 0xFFFFFFFFu));
    m_Folder.Write("caret.png", SolidPng(2, 20, 0xFFFF0000u));
    m_Folder.Write("arrow.png", SolidPng(80, 20, 0xFF808080u));
    m_Folder.Write("thumb.png", SolidPng(64, 16, 0xFF404040u));
    // From here on relative file names lead into the temporary folder, so this comes after the
    // files are written and before the application starts.
    m_Current = std::make_unique<CCurrentDir>(m_Folder.Path());
    StartApplication(_real_device);
    // An ASSERT in StartApplication returns from that function alone, so the failure has to be
    // asked for here before m_Application is used further.
    if (HasFatalFailure())
        return;
    // The sounds the staged templates name, so that their plays are counted.
    ASSERT_TRUE(WriteTone((m_Folder.Path() / "gui_sound.wav").string(), SoundWav, 22050, 1, 2205));
    sound::CAudioManager* audio = m_Application->GetAudioManager();
    ASSERT_NE(nullptr, audio);
    for (const wchar_t* type : SoundTypes)
    {
        // The types share one sound file; SoundsPlayed tells them apart by type.
        ASSERT_TRUE(audio->AddSoundType(type, L"gui", L"gui_sound.wav", -1, false));
        audio->SetSpeed(type, 1.0f);
    }

    core::CResourceManager& resources = *m_Application->GetResourceManager();
    resources.LoadResources(LoadSettings(R"(<Resources>
  <image id="glyphs" file="glyphs.png"/>
  <image id="white" file="white.png"/>
  <image id="caret" file="caret.png"/>
  <image id="arrow" file="arrow.png"/>
  <image id="thumb" file="thumb.png"/>
</Resources>)"));
    // Loaded after the images, because the font refers to the image "glyphs" by its id.
    resources.LoadResources(LoadSettings(R"(<Fonts><font id="test" file="font.xml" image="glyphs"/></Fonts>)"));
    ASSERT_NE(nullptr, Font());
    Pump();
}

// The device, the work area and the shell are all set before Init, so they are in place when the
// application comes up. Failures are fatal assertions, which callers must check with
// HasFatalFailure.
void CGuiFixture::StartApplication(bool _real_device)
{
    if (!_real_device)
        (new CRecordingDX())->Install();       // the renderer keeps it and deletes it
    // Room for the window's frame around a client area of the virtual screen's size, so client
    // pixels are virtual pixels.
    const RECT work_area{0, 0, 2 * ScreenWidth, 2 * ScreenHeight};
    platform::SetWorkAreaOverride(&work_area);
    m_Application = std::make_unique<core::CApplication>();
    m_Application->SetSystemIntegration(&m_Shell);
    ASSERT_TRUE(m_Application->Init());
    m_Application->GetRenderer()->SetSourceResolution(ScreenWidth, ScreenHeight);
    ASSERT_TRUE(m_Application->ChangeScreenMode(false, true, ScreenWidth, ScreenHeight));
    ASSERT_NE(nullptr, m_Shell.GetWindow());
    // Tests inject and read back client pixels but lay widgets out in virtual ones. At a scale of
    // 1 the same numbers serve for both.
    ASSERT_EQ(misc::Vector<float>(1.0f, 1.0f), m_Application->GetGUI().GetScale()) << "client pixels are virtual ones";
}

// Leaves the current folder alone, unlike Start: the "properties" paths are relative to wherever
// the test program runs. It also asks for the real device.
void CGuiFixture::StartStaged()
{
    misc::CStringTable::Instance().SetFileName(L"properties\\strings.xml");
    StartApplication(true);
    if (HasFatalFailure())
        return;
    core::CSettings& settings = m_Application->GetSettings();
    ASSERT_TRUE(settings.LoadXml(L"properties\\resources.xml"));
    ASSERT_TRUE(settings.LoadXml(L"properties\\fonts.xml"));
    // The process's clip library may hold an earlier test's folder; the game reads the staged clips.
    misc::anim::g_ClipLibrary.Load();
    m_Application->Load();                     // on this thread
    Pump();
}

CRecordingWindow& CGuiFixture::ShowStagedWindow(const std::wstring& _id)
{
    core::CSettings& settings = m_Application->GetSettings();
    // EXPECT, because the fatal assertions cannot be used in a function that returns a value.
    EXPECT_TRUE(settings.LoadXml(L"properties\\gui.xml"));
    EXPECT_TRUE(settings.LoadXml(L"properties\\guitemplates.xml"));
    ShowLoadedWindow(settings.GetChildByAttribute(L"window", L"id", _id, true), settings.GetChild(L"GUITemplates"));
    return *m_Window;
}

// Both the skip and a fatal failure end this function but not the test body that called it. After
// either one there may be no window, so a caller must check before it touches m_Window.
void CGuiFixture::ShowStagedWindowOnOpenGL(const std::wstring& _id)
{
    StartStaged();
    if (HasFatalFailure())
        return;
    // The device is known only once the application has started, so the check cannot come earlier.
    if (graphics::g_DX == nullptr || graphics::g_DX->GetVersion() != 9)
        GTEST_SKIP() << "no OpenGL device here";
    ShowStagedWindow(_id);
}

void CGuiFixture::TearDown()
{
    // The fixture's hold on the window and the GUI's windows go before the application they belong
    // to, and the current folder is restored after the application is gone. The application may be
    // null when a start failed early.
    m_Window.reset();
    if (m_Application)
        m_Application->GetGUI().ReleaseWindows();
    m_Application.reset();
    platform::SetWorkAreaOverride(nullptr);
    m_Current.reset();
}

// Each call writes a file of its own, settings0.xml, settings1.xml and so on, and returns the last
// child of the settings. The text should therefore hold one root element; with several, the caller
// would get the last.
const core::CSettingsGroup& CGuiFixture::LoadSettings(const std::string& _xml)
{
    const std::string name = "settings" + std::to_string(m_SettingsFiles++) + ".xml";
    m_Folder.Write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + _xml);
    EXPECT_TRUE(m_Application->GetSettings().LoadXml(std::wstring(name.begin(), name.end())));
    return *m_Application->GetSettings().GetChildren().back();
}

// The size is that of the whole picture, with the frames as columns in it: a width of 80 with 4
// frames writes a picture 80 wide and cols="4".
void CGuiFixture::AddImage(const std::string& _id, uint32_t _width, uint32_t _height, uint32_t _color, int _frames)
{
    m_Folder.Write(_id + ".png", SolidPng(_width, _height, _color));
    m_Application->GetResourceManager()->LoadResources(
        LoadSettings("<Resources><image id=\"" + _id + "\" file=\"" + _id + ".png\" cols=\"" + std::to_string(_frames) +
                     "\" rows=\"1\"/></Resources>"));
}

graphics::CFont* CGuiFixture::Font() const
{
    return m_Application->GetResourceManager()->GetFont(L"test");
}

CRecordingWindow& CGuiFixture::ShowWindow(const std::string& _window_xml, const std::string& _extra_templates)
{
    // The reference is still used after the second LoadSettings below. It refers to the group
    // itself and not to a slot of the list of children, so a growing list does not move it.
    const core::CSettingsGroup& templates =
        LoadSettings("<GUITemplates>" + std::string(StagedTemplates) + _extra_templates + "</GUITemplates>");
    ShowLoadedWindow(LoadSettings(_window_xml), templates);
    return *m_Window;
}

// Replaces the window shown before, and with it the recorded actions. The closing Pump gives the
// new window one update before the test sends input.
void CGuiFixture::ShowLoadedWindow(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    m_Window.reset(new CRecordingWindow());
    m_Window->Load(_element, _templates);
    m_Window->SetCanDrag(false);                // a press on a free spot stays a press
    m_Window->UpdateLayout();
    m_Application->SetMainWindow(m_Window);
    Pump();
}

void CGuiFixture::Dispatch()
{
    MSG msg;
    // Runs until the queue is empty and does not wait. TranslateMessage posts the character
    // messages of a key press to the same queue, so this loop delivers them too.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CGuiFixture::Pump()
{
    // Messages go first, so the update already sees what they changed.
    Dispatch();
    m_Application->Update();
}

// The key state is the platform's at dispatch time, so every event is dispatched before the next
// one is made.
void CGuiFixture::HoldModifiers(uint32_t _modifiers, bool _down)
{
    const std::pair<uint32_t, int> keys[] = {{platform::InjectedShift, VK_SHIFT},
                                             {platform::InjectedControl, VK_CONTROL},
                                             {platform::InjectedAlt, VK_MENU}};
    // Tracks the modifiers down after each event. For Shift with Control, pressing sends Shift,
    // then both; releasing starts from both and sends Control alone, then none.
    uint32_t held = _down ? 0 : _modifiers;
    for (const auto& [bit, key] : keys)
    {
        if (!(_modifiers & bit))
            continue;
        held = _down ? held | bit : held & ~bit;
        platform::InjectKey(key, _down, held);
        Dispatch();
    }
}

void CGuiFixture::MoveTo(int _x, int _y)
{
    platform::InjectMouseMove(_x, _y);
    Pump();
}

// The pointer is moved first, so the button goes down where the pointer already is. The modifiers
// are up again before the one update in Pump: handlers of the messages see them held, the update
// does not.
void CGuiFixture::Press(int _x, int _y, int _button, uint32_t _modifiers)
{
    HoldModifiers(_modifiers, true);
    platform::InjectMouseMove(_x, _y);
    Dispatch();
    platform::InjectMouseButton(_button, true, 1, _x, _y);
    Dispatch();
    HoldModifiers(_modifiers, false);
    Pump();
}

// Holds the modifiers afresh, since Press has let them go, and moves the pointer, so a release may
// come at another place than the press.
void CGuiFixture::Release(int _x, int _y, int _button, uint32_t _modifiers)
{
    HoldModifiers(_modifiers, true);
    platform::InjectMouseMove(_x, _y);
    Dispatch();
    platform::InjectMouseButton(_button, false, 1, _x, _y);
    Dispatch();
    HoldModifiers(_modifiers, false);
    Pump();
}

void CGuiFixture::Click(int _x, int _y, int _button, uint32_t _modifiers)
{
    Press(_x, _y, _button, _modifiers);
    Release(_x, _y, _button, _modifiers);
}

// An ordinary click, then a press and release carrying a click count of 2. No update runs between
// that second press and its release.
void CGuiFixture::DoubleClick(int _x, int _y)
{
    Click(_x, _y);
    platform::InjectMouseButton(1, true, 2, _x, _y);
    Dispatch();
    platform::InjectMouseButton(1, false, 2, _x, _y);
    Pump();
}

// Updates once after the press, once after the move and once after the release. The move is a
// single jump, so no points between the two ends are reported.
void CGuiFixture::Drag(int _from_x, int _from_y, int _to_x, int _to_y)
{
    Press(_from_x, _from_y);
    MoveTo(_to_x, _to_y);
    Release(_to_x, _to_y);
}

void CGuiFixture::Wheel(int _steps, int _x, int _y)
{
    // Moves the pointer to the spot first and has that delivered, so the wheel turns over the
    // widget there.
    platform::InjectMouseMove(_x, _y);
    Dispatch();
    platform::InjectMouseWheel(_steps, _x, _y);
    Pump();
}

// Key down and key up are dispatched separately while the modifiers are held; the single update
// follows after they are released.
void CGuiFixture::Key(int _virtual_key, uint32_t _modifiers)
{
    HoldModifiers(_modifiers, true);
    EXPECT_TRUE(platform::InjectKey(_virtual_key, true, _modifiers)) << "no key for " << _virtual_key;
    Dispatch();
    platform::InjectKey(_virtual_key, false, _modifiers);
    Dispatch();
    HoldModifiers(_modifiers, false);
    Pump();
}

void CGuiFixture::Type(const std::wstring& _text)
{
    platform::InjectText(_text);
    Pump();
}

std::vector<std::wstring> CGuiFixture::SoundsPlayed() const
{
    // Handles count up from 1 and no output is pumped in the test mode, so every sound started
    // is still there, in the order of its handle.
    std::vector<std::wstring> played;
    const sound::CAudioManager* audio = m_Application->GetAudioManager();
    const size_t count = static_cast<size_t>(audio->GetSoundsCount());
    // Handles with no sound are skipped. A sound whose type is not in SoundTypes is counted but
    // not listed, so the list then stays shorter than the count and the upper bound ends the loop.
    for (uint32_t handle = 1; played.size() < count && handle < 100000; ++handle)
    {
        const sound::CAudioManager::CSound* sound = audio->FindSound(handle);
        if (!sound)
            continue;
        for (const wchar_t* type : SoundTypes)
            if (audio->FindType(type) == sound->GetType())
                played.push_back(L"Play(" + std::wstring(type) + L")");
    }
    return played;
}

void CGuiFixture::DrawAndReadBack()
{
    graphics::CRenderer* renderer = m_Application->GetRenderer();
    ASSERT_NE(nullptr, graphics::g_DX);
    ASSERT_TRUE(renderer->BeginScene());
    m_Application->Draw(renderer);
    // Sends out the draws still waiting in the batch, which would otherwise be absent from the
    // back buffer when it is locked.
    renderer->GetBatch()->Flush();
    graphics::DXSurface* back_buffer = graphics::g_DX->GetBackBuffer();
    ASSERT_NE(nullptr, back_buffer);
    void* bits = nullptr;
    int32_t pitch = 0;
    graphics::g_DX->LockSurface(back_buffer, &bits, &m_Width, &m_Height, &pitch);
    ASSERT_NE(nullptr, bits);
    // Packed without the pitch's padding, so pixel (x, y) is at y * m_Width + x. The size is the
    // one the lock reported.
    m_Pixels.resize(size_t(m_Width) * m_Height);
    for (uint32_t y = 0; y < m_Height; ++y)
        std::memcpy(&m_Pixels[size_t(y) * m_Width], static_cast<const uint8_t*>(bits) + ptrdiff_t(y) * pitch,
                    m_Width * 4);
    graphics::g_DX->UnlockSurface(back_buffer);
    graphics::g_DX->ReleaseSurface(back_buffer);
    renderer->EndScene();
}

uint32_t CGuiFixture::PixelAt(int _x, int _y) const
{
    // Negative values are ruled out before the casts, which would turn them into huge numbers.
    // Outside the picture, or before anything was read back, the answer is 0.
    if (_x < 0 || _y < 0 || static_cast<uint32_t>(_x) >= m_Width || static_cast<uint32_t>(_y) >= m_Height)
        return 0;
    return m_Pixels[size_t(_y) * m_Width + static_cast<size_t>(_x)];
}

int CGuiFixture::CountPixels(const misc::Rect<int>& _rect, const std::function<bool(uint32_t)>& _test) const
{
    int count = 0;
    // The right and bottom edges are excluded: X = 10 with Width = 3 visits 10, 11 and 12. Points
    // outside the picture reach the test as 0, so a test that accepts 0 counts them as well.
    for (int y = _rect.Y; y < _rect.Y + _rect.Height; ++y)
        for (int x = _rect.X; x < _rect.X + _rect.Width; ++x)
            count += _test(PixelAt(x, y)) ? 1 : 0;
    return count;
}

misc::Rect<int> CGuiFixture::ClientRect(const gui::CWidget& _widget)
{
    // The casts cut fractions off towards zero: a position of 10.7 becomes 10.
    const misc::Vector<float> position = _widget.GetAbsPos(true);
    return misc::Rect<int>(static_cast<int>(position.X), static_cast<int>(position.Y),
                           static_cast<int>(_widget.GetSize().X), static_cast<int>(_widget.GetSize().Y));
}

// ---- CRecordingWindow ----

void CRecordingWindow::OnChildAction(const std::wstring& _action, gui::CWidget* _child)
{
    RecordedAction recorded;
    // Narrows character by character, which keeps plain ASCII names intact.
    recorded.Action.assign(_action.begin(), _action.end());
    recorded.Child = _child;
    if (Note)
        recorded.Note = Note(_action, _child);
    // Recorded before the base class handles the action, so the note describes the state at the
    // time the action arrived, and actions raised during that handling come later in the list.
    Actions.push_back(recorded);
    CWindow::OnChildAction(_action, _child);
}

// Returns copies in the order the actions came; an empty name matches them all.
std::vector<RecordedAction> CRecordingWindow::Find(const std::string& _action) const
{
    std::vector<RecordedAction> found;
    for (const RecordedAction& action : Actions)
    {
        if (_action.empty() || action.Action == _action)
            found.push_back(action);
    }
    return found;
}

}  // namespace oxel::test
