// The framework window: template and element keys, tile snapping, dragging, opening and
// closing, the tooltip, and the Lua handler table that takes over its events.
#include "framework/gui/Window.h"

#include "binding/CallLuaFunction.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/TextRender.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/Effect.h"
#include "framework/gui/ImageBoxWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ProgressBarWidget.h"
#include "framework/gui/RadioButtonGroupWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/SliderWidget.h"
#include "framework/gui/ToolTipHelperWidget.h"
#include "framework/gui/ToolbarWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/StringTable.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Folders.h"
#include "tests/support/RecordingWidget.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace oxel::gui {
namespace {

using misc::Vector;

// An effect that does nothing but count its constructions, so a test can tell whether the window
// asked the factory for one.
class CCountedEffect : public CEffect
{
public:
    CCountedEffect() { ++Made; }
    static int Made;
};
int CCountedEffect::Made = 0;

// Runs during static initialisation, before a test body can name the effect type. The result is
// kept so that the test using it can assert that the registration succeeded. The cast gives the
// lambda the base pointer as its return type.
const bool EffectRegistered = EffectFactory::Instance().Register(
    L"test_show_effect", [] { return static_cast<CEffect*>(new CCountedEffect()); });

class Window : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the files, manager and application used below are
        // its own. Files are written before the manager loads them.
        CResourceFixture::SetUp();
        // A 96 by 96 background, and a font whose letters a to e are 8 wide and 16 high.
        WritePng("bg.png", 96, 96);
        WritePng("tip_bg.png", 30, 30);
        WritePng("glyphs.png", 64, 32);
        std::string glyphs;
        // The letters lie side by side in the glyph image, 8 apart: for i = 1 this writes the
        // letter b with the rectangle "8 0 16 15". Texts in these tests must keep to a to e to
        // have a known width.
        for (int i = 0; i < 5; ++i)
            glyphs += "<Char Code=\"" + std::string(1, static_cast<char>('a' + i)) + "\" Rect=\"" +
                      std::to_string(i * 8) + " 0 " + std::to_string(i * 8 + 8) + " 15\" Width=\"8\"/>";
        Folder.Write("tip.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><Font PixHeight=\"16\" Space=\"4\"/>" +
                                    glyphs + "</data>");
        MakeManager();
        Manager->LoadResources(LoadSettings(R"(<Resources>
  <image id="bg" file="bg.png"/><image id="tip_bg" file="tip_bg.png"/><image id="glyphs" file="glyphs.png"/>
</Resources>)"));
        // Loaded after the images, because the font refers to the image "glyphs" by its id.
        Manager->LoadResources(LoadSettings(R"(<Fonts><font id="tip" file="tip.xml" image="glyphs"/></Fonts>)"));
        ASSERT_NE(nullptr, Manager->GetFont(L"tip"));
        Application->SetAudioManager(std::make_unique<sound::CAudioManager>(
            Application->GetTimeManager().AttachTimer(std::wstring(), nullptr)));
        ASSERT_TRUE(test::WriteTone((Folder.Path() / "tone.wav").string(), test::SoundWav, 22050, 1, 2205));
        // Both types play the same file, so the tests tell opening from closing by the sound type
        // and not by the file.
        for (const wchar_t* type : {L"whoosh", L"thud"})
            ASSERT_TRUE(Application->GetAudioManager()->AddSoundType(type, L"sound", L"tone.wav", -1, false));
    }

    // A window loaded from its element with the templates given.
    boost::intrusive_ptr<CWindow> LoadWindow(const std::string& _element, const std::string& _templates = "<GUITemplates/>")
    {
        // Both groups must stay alive until Load returns: the window reads its own keys from the
        // element and looks up the template it names in the other group. With the default empty
        // set no template is found.
        const core::CSettingsGroup& templates = LoadSettings(_templates);
        const core::CSettingsGroup& element = LoadSettings(_element);
        boost::intrusive_ptr<CWindow> window(new CWindow());
        window->Load(element, templates);
        return window;
    }

    // Sounds of the type playing now.
    int32_t Playing(const std::wstring& _type) const
    {
        // The type has to be one that SetUp registered, "whoosh" or "thud", because the result of
        // the lookup is used without a check.
        return Application->GetAudioManager()->FindType(_type)->GetPlaying();
    }
};

// Walks the window's effect iterator to its end to get the number of effects it holds.
size_t CountEffects(CWindow& _window)
{
    size_t count = 0;
    for (auto effects = _window.GetEffects(); !effects.IsEnd(); effects.Next())
        ++count;
    return count;
}

// "plain" has no tooltip background, "framed" has one with insets, and "loose" repeats the label
// keys of "framed" without a background, to show that they then have no effect. The negative
// insets push the background outwards beyond the label.
const char* const TipTemplates = R"(<GUITemplates>
  <label_template id="tip" font="tip"/>
  <window_template id="plain" label_template="tip"/>
  <window_template id="framed" label_template="tip" tool_tip_background="tip_bg" label_justification="left top"
                   multi_string_flag="true" label_width="120">
    <named_object name="tool_tip_background_insets"><insets left="-4" top="-2" right="-4" bottom="-2"/></named_object>
  </window_template>
  <window_template id="loose" label_template="tip" label_justification="left top" multi_string_flag="true"
                   label_width="120"/>
</GUITemplates>)";

TEST_F(Window, ReadsTemplateKeysOnlyFromTheTemplateAndElementKeysOnlyFromTheElement)
{
    // Keys are placed on the wrong side on purpose. The template carries "moveable" and
    // "lua_overload_table", which belong to the element; the element below carries the sounds and
    // "tile_step_y", which belong to the template. The misplaced ones must leave the defaults
    // standing, so the tile step is 4 from the template and 0, not 8, for Y.
    const std::string templates = R"(<GUITemplates>
  <window_template id="t" open_sound="from_template" show_effect="template_effect" moveable="false"
                   lua_overload_table="template_table" tile_step_x="4">
    <named_object name="insets"><insets left="1" top="2" right="3" bottom="4"/></named_object>
  </window_template>
</GUITemplates>)";
    const auto window = LoadWindow(R"(<window window_template="t" open_sound="from_element" close_sound="x"
        tile_step_y="8" on_action_script="clicked"/>)", templates);
    EXPECT_EQ(L"from_template", window->GetOpenSound());
    EXPECT_EQ(L"", window->GetCloseSound());
    EXPECT_EQ(L"template_effect", window->GetShowEffect());
    EXPECT_EQ(Vector<int>(4, 0), window->GetTileStep());
    EXPECT_TRUE(window->IsCanDrag());                   // "moveable" of a template counts for nothing
    EXPECT_EQ("", window->GetOverloadTable());
    EXPECT_EQ("clicked", window->GetActionScript());
    EXPECT_EQ(Insets<float>(1, 2, 3, 4), window->GetInsets());

    // No template has the id "none", so the template's values stay at their defaults while the
    // element's own "moveable" still counts.
    const auto fixed = LoadWindow(R"(<window window_template="none" moveable="false"/>)", templates);
    EXPECT_FALSE(fixed->IsCanDrag());
    EXPECT_EQ(L"", fixed->GetOpenSound());
    // An empty "background" still gives a background widget, without an image.
    ASSERT_NE(nullptr, fixed->GetBackground());
    EXPECT_EQ(nullptr, fixed->GetBackground()->GetImage().GetTexture());
    EXPECT_EQ(nullptr, fixed->GetToolTipLabel());
}

TEST_F(Window, TakesTheBackgroundsSizeAndSnapsItToWholeTiles)
{
    const std::string templates = R"(<GUITemplates>
  <window_template id="tiled" background="bg" tile_step_x="16"/>
  <window_template id="plain" background="bg"/>
</GUITemplates>)";
    const auto plain = LoadWindow(R"(<window window_template="plain"/>)", templates);
    EXPECT_EQ(Vector<float>(96, 96), plain->GetSize());
    EXPECT_EQ(Vector<float>(96, 96), plain->GetPreferredSize());
    EXPECT_EQ(Vector<float>(96, 96), plain->GetBackground()->GetSize());
    // Only these two flags are compared; others that the image may carry are masked out.
    const uint32_t flags = graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest;
    EXPECT_EQ(flags, plain->GetBackground()->GetImage().GetFlags() & flags);

    // Border 64 (two thirds of 96); an inner width of 36 grows to 48.
    const auto tiled = LoadWindow(R"(<window window_template="tiled"/>)", templates);
    // The inner part is 100 - 64 = 36, which rounds up to three tiles of 16, so the width becomes
    // 64 + 48 = 112. No vertical step is given, so the height of 100 stays.
    tiled->SetSize(100, 100);
    EXPECT_EQ(Vector<float>(112, 100), tiled->GetSize());
    EXPECT_EQ(Vector<float>(112, 100), tiled->GetBackground()->GetSize());
    // Here the inner part is 128 - 64 = 64, exactly four tiles, and must not grow by another one.
    tiled->SetSize(128, 50);                            // already whole tiles
    EXPECT_EQ(Vector<float>(128, 50), tiled->GetSize());

    // No whole number of tiles exists past the floats' exact integers, nor for NaN: the size
    // stays as set, and the snapping neither overflows nor calls itself without end.
    const float inf = std::numeric_limits<float>::infinity();
    // Around 3e9 neighbouring floats are 256 apart, so a step of 16 can't be expressed, and the
    // value is also past the range of a 32-bit int. The negative values check the same limits on
    // the other side.
    for (const float width : {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3e9f, -3e9f})
    {
        SCOPED_TRACE(width);
        tiled->SetSize(width, 50);
        // NaN never compares equal, not even to itself, so that case needs its own test on both
        // values.
        EXPECT_TRUE(tiled->GetSize().X == width || (std::isnan(width) && std::isnan(tiled->GetSize().X)));
        EXPECT_EQ(50.0f, tiled->GetSize().Y);
    }
}

TEST_F(Window, IsDraggedByAPressInsideAndStaysOnTheVirtualScreen)
{
    // The drag limits follow from this size: a window of 200 by 100 can go no further than 1024 -
    // 200 = 824 and 768 - 100 = 668.
    Application->GetRenderer()->SetSourceResolution(1024, 768);
    const auto window = LoadWindow(R"(<window width="200" height="100" x="10" y="10"/>)");
    ASSERT_EQ(Vector<float>(200, 100), window->GetSize());

    // The last argument marks the broadcast pass, in which a press must not start a drag. Only the
    // direct pass below does.
    EXPECT_FALSE(window->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, true));  // broadcast pass
    EXPECT_FALSE(window->IsDragging());
    // Points are relative to the window, so with a width of 200 the last x inside is 199, although
    // the window itself stands at x 10.
    EXPECT_FALSE(window->OnMouseDown(Vector<int>(200, 5), CBaseWidget::LeftButton, 0, false));  // right edge is out
    EXPECT_TRUE(window->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, false));
    EXPECT_TRUE(window->IsDragging());

    // The pointer went from (5, 5) to (25, 15), so the window moves by (20, 10) from its place at
    // (10, 10).
    EXPECT_TRUE(window->OnMouseMove(Vector<int>(25, 15), 0, false));
    EXPECT_EQ(Vector<float>(30, 20), window->GetOffset());
    window->OnMouseMove(Vector<int>(5000, 5000), 0, false);
    EXPECT_EQ(Vector<float>(824, 668), window->GetOffset());
    window->OnMouseMove(Vector<int>(-5000, -5000), 0, false);
    EXPECT_EQ(Vector<float>(0, 0), window->GetOffset());

    // The drag began with the left button, yet a right release in the broadcast pass ends it, so a
    // window can't stay stuck to the pointer when the release reaches it another way.
    window->OnMouseUp(Vector<int>(0, 0), CBaseWidget::RightButton, 0, true);   // any release ends it
    EXPECT_FALSE(window->IsDragging());
    window->OnMouseMove(Vector<int>(40, 40), 0, false);
    EXPECT_EQ(Vector<float>(0, 0), window->GetOffset());

    // A window as large as the virtual screen has no room to move.
    const auto screen = LoadWindow(R"(<window width="1024" height="768"/>)");
    // The press is still taken and starts a drag; the range is 1024 - 1024 = 0 wide and 768 - 768
    // = 0 high, so the move is clamped back to the origin.
    EXPECT_TRUE(screen->OnMouseDown(Vector<int>(500, 400), CBaseWidget::LeftButton, 0, false));
    screen->OnMouseMove(Vector<int>(600, 300), 0, false);
    EXPECT_EQ(Vector<float>(0, 0), screen->GetOffset());

    const auto fixed = LoadWindow(R"(<window width="200" height="100" moveable="false"/>)");
    // A press that a fixed window can't use for dragging is reported as unhandled, although it
    // lies inside.
    EXPECT_FALSE(fixed->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, false));
}

TEST_F(Window, PlaysTheOpenSoundAtEveryOpeningAndRunsTheShowEffectOnce)
{
    ASSERT_TRUE(EffectRegistered);
    const std::string templates = R"(<GUITemplates>
  <window_template id="t" open_sound="whoosh" close_sound="thud" show_effect="test_show_effect"
                   hide_effect="no_such_effect"/>
</GUITemplates>)";
    const auto window = LoadWindow(R"(<window window_template="t"/>)", templates);
    // The counter is static and outlives a single test, so it is set back before the openings are
    // counted.
    CCountedEffect::Made = 0;
    // The first opening runs the show effect and clears its name, so the second finds nothing to
    // run. The sound's name is kept, and the second sound starts beside the first without cutting
    // it off, hence two playing but one effect.
    window->OnOpen();
    window->OnOpen();
    EXPECT_EQ(2, Playing(L"whoosh"));
    EXPECT_EQ(1, CCountedEffect::Made);
    EXPECT_EQ(1u, CountEffects(*window));
    EXPECT_EQ(L"", window->GetShowEffect());

    // An effect type nobody registered is passed over, and forgotten.
    EXPECT_TRUE(window->OnClose());
    // The close sound plays even though the hide effect can't be made. The effect count stays at
    // the one left from the opening.
    EXPECT_EQ(1, Playing(L"thud"));
    EXPECT_EQ(L"", window->GetHideEffect());
    EXPECT_EQ(1u, CountEffects(*window));
}

TEST_F(Window, KeepsTheTooltipInsideTheWindow)
{
    const auto window = LoadWindow(R"(<window window_template="plain" width="300" height="200"/>)", TipTemplates);
    CLabelWidget* label = window->GetToolTipLabel();
    ASSERT_NE(nullptr, label);
    // The label exists from loading on, but stays hidden until ShowToolTip is called.
    EXPECT_EQ(CBaseWidget::FlagHidden, label->GetFlags());
    EXPECT_EQ(nullptr, window->GetToolTipBackground());
    // Without a tooltip background the justification, word break and width keys are not read.
    EXPECT_EQ(graphics::TextCenterH | graphics::TextTop, label->GetJustification());

    struct Case { Vector<int> Point; Vector<float> Offset; };
    // The five letters are 40 wide and 16 high. A point at x 100 gives 100 - 20 = 80. At x 290 the
    // label would run from 270 to 310, so it is pulled back to 300 - 40 = 260; at x 5 it would
    // start at -15 and is held at 0. At y 195 it is lifted to 200 - 16 = 184.
    const Case cases[] = {
        {{100, 50}, {80, 50}},          // centred under the point
        {{290, 50}, {260, 50}},         // pushed left to end at the right edge
        {{5, 50}, {0, 50}},
        {{100, 195}, {80, 184}},        // pushed up to end at the bottom
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "point " << c.Point.X << ", " << c.Point.Y);
        // The same label is shown again at the next point without being hidden in between, so a
        // position must not depend on the one before.
        window->ShowToolTip(c.Point, L"abcde");
        EXPECT_EQ(0, label->GetFlags());
        EXPECT_EQ(L"abcde", label->GetText());
        EXPECT_EQ(Vector<float>(40, 16), label->GetSize());
        EXPECT_EQ(c.Offset, label->GetOffset());
    }
    window->HideToolTip();
    EXPECT_EQ(CBaseWidget::FlagHidden, label->GetFlags());

    const auto loose = LoadWindow(R"(<window window_template="loose"/>)", TipTemplates);
    // The template asks for "left top", but with no tooltip background the label keeps its centred
    // default.
    EXPECT_EQ(graphics::TextCenterH | graphics::TextTop, loose->GetToolTipLabel()->GetJustification());
    EXPECT_NE(120.0f, loose->GetToolTipLabel()->GetSize().X);
}

TEST_F(Window, FitsTheTooltipBackgroundAroundTheLabelByItsInsets)
{
    const auto window = LoadWindow(R"(<window window_template="framed" width="300" height="200"/>)", TipTemplates);
    CLabelWidget* label = window->GetToolTipLabel();
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, window->GetToolTipBackground());
    EXPECT_EQ(graphics::TextLeft | graphics::TextTop, label->GetJustification());
    EXPECT_TRUE(label->IsWordBreak());

    // The label is 120 wide (its "label_width"); the background reaches 4 beyond each side.
    window->ShowToolTip(Vector<int>(290, 50), L"abcde");
    EXPECT_FLOAT_EQ(120.0f, label->GetSize().X);
    EXPECT_FLOAT_EQ(300.0f - 4.0f - 120.0f, label->GetOffset().X);
    // The background is checked only after an update, which fits it to the label. It then starts
    // at 176 - 4 = 172, is 4 + 120 + 4 = 128 wide and so ends exactly at the window's edge of 300.
    // In height it gains 2 above and 2 below.
    window->Update();
    const CImageWidget* background = window->GetToolTipBackground();
    EXPECT_FLOAT_EQ(300.0f - 128.0f, background->GetOffset().X);
    EXPECT_FLOAT_EQ(label->GetOffset().Y - 2.0f, background->GetOffset().Y);
    EXPECT_FLOAT_EQ(128.0f, background->GetSize().X);
    EXPECT_FLOAT_EQ(label->GetSize().Y + 4.0f, background->GetSize().Y);
}

// The handler table: a Lua host "ui" with the framework's classes.
class WindowHooks : public Window
{
protected:
    void SetUp() override
    {
        // The application has to exist before the host. The name "ui" is what the windows below
        // give in their "lua" key to find this host.
        Window::SetUp();
        m_Lua = std::make_unique<lua::CLua>(L"ui", false);
        lua::RegisterFrameworkApi(*m_Lua);
    }
    void TearDown() override
    {
        // The host goes before the base fixture takes down the application it was registered with.
        m_Lua.reset();
        Window::TearDown();
    }

    // A window with a child that wants every key in the broadcast pass.
    boost::intrusive_ptr<CWindow> LoadHooked(const std::string& _element)
    {
        auto window = LoadWindow(_element);
        // A fixed size, so that the presses used in the tests fall inside the window.
        window->SetSize(200, 100);
        // The mask asks for keys and characters only. Mouse events are not in it, so they leave no
        // broadcast entry in m_Events.
        m_Child.reset(new test::CRecordingWidget("child", m_Events, CWidget::LayerTop,
                                                 CWidget::BroadcastOnKeyDown | CWidget::BroadcastOnChar));
        // Covers only the top left 50 by 50, which leaves the rest of the window free for presses
        // that start a drag.
        m_Child->At(0, 0, 50, 50);
        // A further call replaces m_Child, which then means the child of the window loaded last.
        window->AddWidget(m_Child);
        return window;
    }

    std::unique_ptr<lua::CLua> m_Lua;
    // Shared with the child, which writes the events it receives here.
    std::shared_ptr<test::CRecordingWidget::Log> m_Events = std::make_shared<test::CRecordingWidget::Log>();
    boost::intrusive_ptr<test::CRecordingWidget> m_Child;
};

TEST_F(WindowHooks, WithoutAHostTheTableIsIgnored)
{
    const auto window = LoadHooked(R"(<window lua="nobody" lua_overload_table="handlers"/>)");
    // No host is called "nobody", so the window has none and behaves as if it had no handler
    // table: the key reaches the child and a press starts a drag.
    EXPECT_EQ(nullptr, window->GetLua());
    window->OnKeyDown(65, 0, 0, false);
    EXPECT_EQ(1u, std::count(m_Events->begin(), m_Events->end(), "child key 65 broadcast"));
    EXPECT_TRUE(window->OnMouseDown(Vector<int>(100, 50), CBaseWidget::LeftButton, 0, false));   // a drag
    EXPECT_EQ(0u, Log.Count(L"CallLuaFunction: error - can't find function handlers.OnKeyDown."));
}

TEST_F(WindowHooks, AMissingHandlerIsReportedOnceOverAHundredPressesAndTheKeyGoesNowhere)
{
    // The table exists but is empty, so it is the function that can't be found and not the table.
    ASSERT_TRUE(m_Lua->Run("handlers = {}"));
    const auto window = LoadHooked(R"(<window lua="ui" lua_overload_table="handlers"/>)");
    // A missing handler must count as unhandled at every press, while the report is written at the
    // first one only.
    for (int press = 0; press < 100; ++press)
        EXPECT_FALSE(window->OnKeyDown(65, 0, 0, false));
    const std::wstring report = L"CallLuaFunction: error - can't find function handlers.OnKeyDown.";
    // The count is taken after the report has arrived and the log is in step, so that a second
    // report still on its way would be counted too.
    ASSERT_TRUE(Log.WaitFor(report));
    ASSERT_TRUE(Log.Sync());
    EXPECT_EQ(1u, Log.Count(report));
    // With a table in place a missing handler doesn't fall back to the window's own routing, so
    // the child hears nothing.
    EXPECT_TRUE(m_Events->empty());
}

TEST_F(WindowHooks, AHandlerThatGivesNoAnswerLeavesTheEventUnhandled)
{
    // The function is found and runs, but returns nothing; that has to read as false and not as an
    // error or a handled key.
    ASSERT_TRUE(m_Lua->Run("handlers = {} function handlers.OnKeyDown(window, key) end"));
    const auto window = LoadHooked(R"(<window lua="ui" lua_overload_table="handlers"/>)");
    EXPECT_FALSE(window->OnKeyDown(65, 0, 0, false));
    EXPECT_TRUE(m_Events->empty());            // the window's own routing did not run either
}

TEST_F(WindowHooks, HandlersDecideTheEventsAndHandBackThroughTheSuperMethods)
{
    // The script adds an entry to "calls" as its functions run, apart from OnMouseUp, which only
    // answers true. The key and character handlers pass the event back through the Super methods,
    // so it still reaches the child. OnMouseDown answers for itself: true left of x 10, false
    // elsewhere. __read_probe hands the collected text back to the test.
    ASSERT_TRUE(m_Lua->Run(R"(
        calls = ""
        handlers = {}
        function handlers.OnKeyDown(window, key, modifiers, data, broadcast)
            calls = calls .. "keydown " .. key .. ";"
            return window.SuperOnKeyDown(key, modifiers, data, broadcast)
        end
        function handlers.OnChar(window, char, modifiers, data, broadcast)
            calls = calls .. "char " .. char .. ";"
            return window.SuperOnChar(char, modifiers, data, broadcast)
        end
        function handlers.OnMouseDown(window, point, button, modifiers, broadcast)
            calls = calls .. "down " .. point.X .. " " .. point.Y .. " " .. button .. ";"
            return point.X < 10
        end
        function handlers.OnMouseUp(window, point, button, modifiers, broadcast) return true end
        function handlers.OnChildAction(window, action, child)
            calls = calls .. "action " .. tostring(action) .. " " .. tostring(child.GetId()) .. ";"
        end
        function handlers.DoUpdate(window) calls = calls .. "update;" end
        function clicked(window, action, child) calls = calls .. "script;" end
        function __read_probe() return calls end
    )"));
    const auto window = LoadHooked(R"(<window lua="ui" lua_overload_table="handlers" on_action_script="clicked"/>)");

    window->OnKeyDown(65, 0, 0, false);
    // The script receives the character as text and passes it back the same way; the child must
    // still get the code 233, so the conversion has to hold in both directions beyond ASCII.
    window->OnChar(L'é', 0, 0, false);
    EXPECT_EQ(1u, std::count(m_Events->begin(), m_Events->end(), "child key 65 broadcast"));
    EXPECT_EQ(1u, std::count(m_Events->begin(), m_Events->end(), "child char 233 broadcast"));

    // A press the handler takes starts no drag; one it leaves may.
    EXPECT_TRUE(window->OnMouseDown(Vector<int>(5, 6), CBaseWidget::RightButton, 0, false));
    EXPECT_FALSE(window->IsDragging());
    EXPECT_TRUE(window->OnMouseDown(Vector<int>(50, 6), CBaseWidget::LeftButton, 0, false));
    EXPECT_TRUE(window->IsDragging());
    // Released so that the drag doesn't last into the steps below.
    window->OnMouseUp(Vector<int>(50, 6), CBaseWidget::LeftButton, 0, false);

    // The table takes the action; the action script is for windows without one.
    window->OnChildAction(L"pressed", m_Child.get());
    window->Update();
    // One string checks both the set of calls and their order. The last number of a "down" entry
    // is the button, 1 for the right and 0 for the left. There is no "script;" although the
    // element names an action script, because the table took the action.
    EXPECT_EQ("keydown 65;char é;down 5 6 1;down 50 6 0;action pressed child;update;",
              tether::CallLuaFunction<std::string>(*m_Lua, "__read_probe", 0));

    // Emptied so that the next check sees only what the second window causes.
    ASSERT_TRUE(m_Lua->Run("calls = ''"));
    // The same action script, now without a table, so this time it is the script that runs.
    const auto scripted = LoadHooked(R"(<window lua="ui" on_action_script="clicked"/>)");
    scripted->OnChildAction(L"pressed", m_Child.get());
    EXPECT_EQ("script;", tether::CallLuaFunction<std::string>(*m_Lua, "__read_probe", 0));
}

// The first screen of the sample data, staged beside the test programs, as the program loads it.
class WindowSamples : public testing::Test
{
protected:
    void SetUp() override
    {
        std::wstring folder = platform::GetProgramFolder();    // in the program's backslash form
        for (wchar_t& c : folder)
            if (c == L'\\')
                c = L'/';
        // The settings, strings and scripts below are named by relative paths, so the current
        // directory has to be set before the first of them is read.
        m_Current = std::make_unique<test::CCurrentDir>(std::filesystem::path(folder));

        // Installed before InitWindow, so that the renderer works with the recording device and
        // not with a real one.
        m_Device = new test::CRecordingDX();                    // deleted with the renderer
        m_Device->Install();
        m_Application = std::make_unique<test::CResourceApplication>();
        ASSERT_TRUE(m_Application->GetRenderer()->InitWindow(false, true, 1024, 768));
        m_Application->GetRenderer()->SetSourceResolution(1024, 768);
        m_Application->SetResourceManager(std::make_unique<core::CResourceManager>());
        core::CResourceManager* resources = m_Application->GetResourceManager();
        core::CSettings& settings = m_Application->GetSettings();
        // All settings are loaded before they are used: the images and fonts come from them first,
        // then the window and its templates.
        for (const wchar_t* file : {L"properties\\resources.xml", L"properties\\fonts.xml", L"properties\\gui.xml",
                                    L"properties\\guitemplates.xml"})
            ASSERT_TRUE(settings.LoadXml(file));
        resources->LoadResources(settings.GetChild(L"Resources"));
        resources->LoadResources(settings.GetChild(L"Fonts"));
        misc::CStringTable::Instance().SetFileName(L"properties\\strings.xml");

        // The host and its script have to be there before the window loads, since the window looks
        // up its Lua host and handler table.
        m_Lua = std::make_unique<lua::CLua>(L"main", false);
        lua::RegisterFrameworkApi(*m_Lua);
        m_Lua->LoadScript(L"scripts\\main.lua");

        // Has to come before Load, which builds the child widgets by the types registered here.
        RegisterStandardWidgets();                  // as the application's Init does
        m_Window.reset(new CWindow());
        m_Window->Load(settings.GetChildByAttribute(L"window", L"id", L"first", true), settings.GetChild(L"GUITemplates"));
        // The layout is brought up to date before the window becomes the main one and gets its
        // first update.
        m_Window->UpdateLayout();
        m_Application->GetGUI().SetMainWindow(m_Window);
        m_Application->GetGUI().Update();
    }
    void TearDown() override
    {
        // The GUI lets go of its windows before the fixture drops its own reference, so the window
        // is gone before the Lua host and the resources it uses. The application follows, and the
        // current directory is given up last. TearDown also runs when an assertion stops SetUp,
        // hence the checks for null.
        if (m_Application)
            m_Application->GetGUI().ReleaseWindows();
        m_Window.reset();
        m_Lua.reset();
        if (m_Application)
            m_Application->SetResourceManager(nullptr);
        m_Application.reset();
        m_Current.reset();
    }

    boost::intrusive_ptr<CLabelWidget> Label(const wchar_t* _id) const
    {
        // A widget of another type comes back as null, so a test can check the kind of widget
        // along with its presence.
        return boost::dynamic_pointer_cast<CLabelWidget>(m_Window->GetWidget(_id, true));
    }

    // Declared first and so destroyed last, which lets it record to the end of the fixture's life.
    test::CLogRecorder m_Log;
    std::unique_ptr<test::CCurrentDir> m_Current;
    // Not owned here; deleting it in the fixture would free it twice.
    test::CRecordingDX* m_Device = nullptr;
    std::unique_ptr<test::CResourceApplication> m_Application;
    std::unique_ptr<lua::CLua> m_Lua;
    boost::intrusive_ptr<CWindow> m_Window;
};

// A clock that the test sets by hand, so that resting the mouse takes no real time. It is a plain
// function and a global because the tick source is passed as a function pointer.
uint32_t g_SampleNow = 0;
uint32_t SampleTicks() { return g_SampleNow; }

TEST_F(WindowSamples, TheFirstScreenShowsItsTextsDragsAndShowsItsTooltip)
{
    EXPECT_EQ(Vector<float>(440, 600), m_Window->GetSize());
    ASSERT_NE(nullptr, m_Window->GetBackground());
    EXPECT_NE(nullptr, m_Window->GetBackground()->GetImage().GetTexture());
    EXPECT_EQ("first_window", m_Window->GetOverloadTable());
    // Tells that the window found the very host made in SetUp; without it the handler checks below
    // would only test the window's own behaviour.
    ASSERT_EQ(m_Lua.get(), m_Window->GetLua());

    const auto title = Label(L"title");
    const auto paragraph = Label(L"paragraph");
    const auto hint = Label(L"hint");
    ASSERT_TRUE(title && paragraph && hint);
    EXPECT_EQ(m_Application->GetResourceManager()->GetFont(L"title"), title->GetFont());
    EXPECT_EQ(L"Welcome to Brim", title->GetText());
    ASSERT_NE(nullptr, paragraph->GetFont());
    EXPECT_TRUE(paragraph->IsWordBreak());
    // More than three line heights shows that the text was really broken into several lines,
    // without tying the test to an exact count.
    EXPECT_GT(paragraph->GetPreferredSize().Y, 3.0f * static_cast<float>(paragraph->GetFont()->PixHeight));

    // A press on a free spot goes through the script's handler, which hands it to the window.
    EXPECT_TRUE(m_Window->OnMouseDown(Vector<int>(430, 150), CBaseWidget::LeftButton, 0, false));
    EXPECT_TRUE(m_Window->IsDragging());
    m_Window->OnMouseMove(Vector<int>(410, 170), 0, false);
    // The pointer moved by (-20, 20), so the window came from (560, 40). The result stays inside
    // the limits of 1024 - 440 = 584 and 768 - 600 = 168, so no clamping hides a wrong distance.
    EXPECT_EQ(Vector<float>(540, 60), m_Window->GetOffset());
    m_Window->OnMouseUp(Vector<int>(410, 170), CBaseWidget::LeftButton, 0, false);
    EXPECT_FALSE(m_Window->IsDragging());

    // Resting over the hint shows string 9.
    const auto helper =
        boost::dynamic_pointer_cast<CToolTipHelperWidget>(hint->GetWidget(L"ToolTipHelperWidget", false));
    ASSERT_TRUE(helper);
    // Set before the first move, so that the start of the rest is already measured on the test's
    // clock.
    helper->SetTickSource(&SampleTicks);
    const Vector<int> over(static_cast<int>(hint->GetOffset().X + 20), static_cast<int>(hint->GetOffset().Y + 5));
    g_SampleNow = 1000;
    // The move is sent in both passes, direct and broadcast, at tick 1000. The clock then jumps to
    // 1600, and the update after 600 ticks of rest is what brings the tooltip up.
    m_Window->OnMouseMove(over, 0, false);
    m_Window->OnMouseMove(over, 0, true);
    g_SampleNow = 1600;
    m_Window->Update();
    CLabelWidget* tool_tip = m_Window->GetToolTipLabel();
    ASSERT_NE(nullptr, tool_tip);
    EXPECT_EQ(0, tool_tip->GetFlags());
    EXPECT_EQ(L"Caps fall into the gaps that cleared rows leave.", tool_tip->GetText());

    // Script trouble may leave the widgets looking right, so a record on the "lua" channel fails
    // the test and its text is printed.
    for (const auto& record : m_Log.Records())
        EXPECT_NE(L"lua", record.Channel) << std::string(record.Text.begin(), record.Text.end());
}

TEST_F(WindowSamples, TheFirstScreensSimpleWidgetsDriveEachOtherThroughTheScript)
{
    const auto find = [this](const wchar_t* _id) { return m_Window->GetWidget(_id, true); };
    const auto fill = boost::dynamic_pointer_cast<CButtonWidget>(find(L"fill"));
    const auto slider = boost::dynamic_pointer_cast<CSliderWidget>(find(L"volume"));
    const auto progress = boost::dynamic_pointer_cast<CProgressBarWidget>(find(L"progress"));
    const auto cursors = boost::dynamic_pointer_cast<CCheckboxWidget>(find(L"cursors"));
    const auto choice = boost::dynamic_pointer_cast<CRadioButtonGroupWidget>(find(L"choice"));
    const auto scroll = boost::dynamic_pointer_cast<CScrollWidget>(find(L"scroll"));
    // The casts give null for a missing widget or one of the wrong class, so this checks the types
    // before the pointers are used.
    ASSERT_TRUE(fill && slider && progress && cursors && choice && scroll);
    EXPECT_TRUE(boost::dynamic_pointer_cast<CImageBoxWidget>(find(L"picture")));
    EXPECT_TRUE(boost::dynamic_pointer_cast<CToolbarWidget>(find(L"tools")));
    EXPECT_TRUE(boost::dynamic_pointer_cast<CButtonWidget>(find(L"tool_dot")));
    ASSERT_NE(nullptr, fill->GetStateImage(CButtonWidget::StateNormal));
    EXPECT_NE(nullptr, fill->GetStateImage(CButtonWidget::StateNormal)->GetImage().GetTexture());
    EXPECT_EQ(L"Fill", fill->GetText());
    EXPECT_EQ(4u, choice->GetButtons().size());
    EXPECT_TRUE(cursors->IsChecked());

    // The button doesn't know the slider or the progress bar. Both reach 1 only if the press goes
    // through the window's script.
    fill->OnButtonPressed();
    EXPECT_EQ(1.0f, slider->GetValue());
    EXPECT_EQ(1.0f, progress->GetValue());
    // The label text is put together by the script from the choice, and the same goes for the
    // scroll position below.
    choice->Check(2);
    EXPECT_EQ(L"Colour: Blue", Label(L"choice_label")->GetText());
    scroll->SetValue(4);
    EXPECT_EQ(L"Scroll: 4", Label(L"scroll_label")->GetText());
    // Switched on first, so that the false expected below can only come from unchecking the box.
    CCursor::Instance().EnableCustomCursors(true);
    cursors->Check(false, true);
    EXPECT_FALSE(CCursor::Instance().IsCustomCursorsEnabled());
    // The cursor is a single object shared by the whole program, so it is set back to a fresh
    // state for the tests that follow.
    CCursor::Instance() = CCursor();

    for (const auto& record : m_Log.Records())
        EXPECT_NE(L"lua", record.Channel) << std::string(record.Text.begin(), record.Text.end());
}

}  // namespace
}  // namespace oxel::gui
