// The level's focus and hint, its removal of objects and its two scripts, with the scene cursor
// and the thread manager they report to.
#include "framework/core/TimeManager.h"
#include "framework/gui/Cursor.h"
#include "framework/misc/StringTable.h"
#include "tests/scene/SceneWidgetFixture.h"
#include "tests/support/RecordingDX.h"

#include <algorithm>

namespace {

using namespace zorn;
using zorn::test::CBox;
using oxel::misc::Vector;

using LevelFocus = zorn::test::CSceneWidgetFixture;

// Takes a level through changes of focus, removal of objects and its own scripts, then tries the
// scene cursor and the Lua thread manager by themselves. The scripts write notes, and Log() hands
// back those gathered since it was last called, joined by bars, so the order of the checks
// matters. Hints of focused objects go to the shared scene cursor and are read back there. The
// cursor's drawing is tested on a separate cursor, through the vertices a recording device
// receives.
TEST_F(LevelFocus, TheOldFocusLeavesBeforeTheNewEntersAndAHintlessChildShowsItsGroupsHint)
{
    const auto first = AddBox(L"first", 0, 0, 50, 50, "", Noting("enter"), Noting("leave"));
    first->SetHint(L"First");
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup());
    group->SetId(L"group");
    group->SetHint(L"The group");
    boost::intrusive_ptr<CBox> child(new CBox(L"child", 100, 0, 50, 50));
    SetScripts(*child, "", Noting("enter"), Noting("leave"));
    // The links are made one by one: the child learns its group, whose hint stands in for its own
    // missing one, and the group takes the child in.
    child->SetParentGroup(group.get());
    group->InsertChild(child, nullptr);
    Scene->InsertObject(group, nullptr);
    Scene->UpdateContentObjects();

    Level->UpdateFocusedObject(first.get());
    EXPECT_EQ(L"First", CCursor::Instance().GetHintText());
    // A script is created under a numbered name just before it first runs. The number counts
    // scripts and not objects: entering and leaving the first box take 0 and 1, entering the child
    // takes 2.
    EXPECT_EQ("CreateScript __object_script_0 first|enter first", Log());
    Level->UpdateFocusedObject(first.get());
    EXPECT_EQ("", Log()) << "the same focus again runs nothing";
    Level->UpdateFocusedObject(child.get());
    EXPECT_EQ("CreateScript __object_script_1 first|leave first|CreateScript __object_script_2 child|enter child",
              Log());
    EXPECT_EQ(L"The group", CCursor::Instance().GetHintText());
    child->SetHint(L"Own");
    // A text planted by hand shows whether UpdateHint wrote anything: for the unfocused box it
    // must survive, for the focused child it must give way.
    CCursor::Instance().SetHintText(L"stale", false);
    Level->UpdateHint(first.get());
    EXPECT_EQ(L"stale", CCursor::Instance().GetHintText()) << "only the focused object's hint is shown";
    Level->UpdateHint(child.get());
    EXPECT_EQ(L"Own", CCursor::Instance().GetHintText());
}

TEST_F(LevelFocus, RemovingTheFocusedObjectsGroupClearsFocusAndHintWithoutItsLeaveScript)
{
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup());
    group->SetId(L"chest");
    group->SetHint(L"A chest");
    boost::intrusive_ptr<CBox> child(new CBox(L"lid", 0, 0, 50, 50));
    // The leave script is the only one set, so any note in the log would mean that the removal or
    // the later move ran it.
    SetScripts(*child, "", "", Noting("leave"));
    child->SetParentGroup(group.get());
    group->InsertChild(child, nullptr);
    Scene->InsertObject(group, nullptr);
    AddBox(L"other", 100, 0, 50, 50);
    MoveToScene(10, 10);
    EXPECT_EQ("lid", Focused());
    EXPECT_EQ(L"A chest", CCursor::Instance().GetHintText());

    Level->RemoveObject(L"nothing");
    EXPECT_EQ("lid", Focused());
    // The id is the group's while the focus is on its child, so the level has to notice that the
    // focused object goes along with its parent.
    Level->RemoveObject(L"chest");
    EXPECT_EQ("none", Focused());
    EXPECT_EQ(L"", CCursor::Instance().GetHintText());
    EXPECT_EQ(1u, Scene->EnumObjects());
    EXPECT_EQ(1u, Scene->EnumContentObjects()) << "the content list follows";
    // Moving away is when a focus left behind would run its leave script; the log must stay empty.
    MoveToScene(200, 150);
    EXPECT_EQ("", Log());
}

TEST_F(LevelFocus, RemovalTakesTheLastObjectOfThatIdOverAllScenes)
{
    CScenePtr second(new CScene());
    Level->InsertScene(second, nullptr);
    const auto here = AddBox(L"twin", 0, 0, 10, 10);
    boost::intrusive_ptr<CBox> there(new CBox(L"twin", 0, 0, 10, 10));
    second->InsertObject(there, nullptr);
    // Both scenes hold a "twin"; the one in the scene inserted last goes and the first scene keeps
    // its own.
    Level->RemoveObject(L"twin");
    EXPECT_EQ(1u, Scene->EnumObjects());
    EXPECT_EQ(0u, second->EnumObjects());
}

TEST_F(LevelFocus, AnObjectLeftByItsSceneWhileFocusedIsAliveForItsLeaveScript)
{
    auto box = AddBox(L"box", 0, 0, 50, 50, "", "", Noting("leave"));
    MoveToScene(10, 10);
    EXPECT_EQ("box", Focused());
    Scene->RemoveObject(*box);
    Scene->UpdateContentObjects();
    // The scene and the test have now both let go of the box, so whatever keeps the focus must
    // also keep the object alive until the next move runs its leave script.
    box.reset();
    MoveToScene(200, 150);
    EXPECT_EQ("CreateScript __object_script_0 box|leave box", Log());
    EXPECT_EQ("none", Focused());
}

TEST_F(LevelFocus, TheLevelScriptsAreDefinedAndCalledEachTimeAndAnEmptyOneDoesNothing)
{
    // No script has been set yet, so both calls must pass without a note.
    Level->RunLevelScript();
    Level->RunStartLevelScript();
    EXPECT_EQ("", Log());
    Level->SetLuaScript("Note(\"level\")", CLevel::ScriptLevel);
    Level->SetLuaScript("Note(\"start\")", CLevel::ScriptStart);
    Level->RunLevelScript();
    Level->RunLevelScript();
    Level->RunStartLevelScript();
    EXPECT_EQ("level|level|start", Log());
    // The script's text becomes the body of a named function. The line break before "end" matters:
    // a script closing with a Lua line comment would otherwise swallow it.
    EXPECT_EQ("function quest.run_level_script()\nNote(\"level\")\nend",
              tether::CallLuaFunction<std::string>(*m_Lua, "SourceOf", 1, std::string("quest.run_level_script")));
    // Changed, it is compiled again.
    Level->SetLuaScript("Note(\"again\")", CLevel::ScriptLevel);
    Level->RunLevelScript();
    EXPECT_EQ("again", Log());
}

TEST_F(LevelFocus, ALevelScriptThatDoesNotCompileAloneRunsNothing)
{
    // Running a good script first leaves a compiled function behind, which must not be run in
    // place of the broken ones that follow.
    Level->SetLuaScript("Note(\"older\")", CLevel::ScriptLevel);
    Level->RunLevelScript();
    EXPECT_EQ("older", Log());
    testing::internal::CaptureStderr();
    // Wrapped as a function body this text would compile: its first "end" closes the wrapper, the
    // note stands outside, and the added "end" closes quest.other. Only compiling the script by
    // itself reveals the error.
    Level->SetLuaScript("end Note(\"outside\") function quest.other()", CLevel::ScriptLevel);
    Level->RunLevelScript();
    // This one fails either way, since the bracket is never closed.
    Level->SetLuaScript("Note(", CLevel::ScriptLevel);
    Level->RunLevelScript();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", Log()) << "neither the outside code nor the older function ran";
    EXPECT_NE(std::string::npos, errors.find("quest script")) << errors;
}

// The scene cursor draws its hint beside the framework cursor with the font "test" (10 pixels a
// letter).
class SceneCursor : public oxel::test::CGuiFixture
{
protected:
    void SetUp() override
    {
        CGuiFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before building on the fixture.
        if (HasFatalFailure())
            return;
        m_Cursor.reset(new CCursor());
        m_Cursor->SetHintFont(L"test");
    }

    // The leftmost and topmost drawn vertex, or nothing drawn.
    struct Drawn
    {
        bool Any = false;
        // The start values lie far beyond the screen so that the first vertex replaces them; they
        // mean something only when Any is set.
        float Left = 1e9f, Top = 1e9f;
        uint32_t Colour = 0;
    };
    Drawn Draw(int _x, int _y)
    {
        // The scene cursor takes its place from the framework cursor, so that one is moved first.
        oxel::gui::CCursor::Instance().SetPosition(Vector<int>(_x, _y));
        auto* device = dynamic_cast<oxel::test::CRecordingDX*>(oxel::graphics::g_DX);
        EXPECT_NE(nullptr, device);
        oxel::graphics::CRenderer* renderer = m_Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        // Cleared after BeginScene, so that only what is drawn from here on is counted.
        device->ClearRecords();
        m_Cursor->Draw(renderer);
        renderer->EndScene();
        Drawn drawn;
        for (const auto& draw : device->Draws)
            for (const auto& vertex : draw.Vertices)
            {
                drawn.Any = true;
                drawn.Left = std::min(drawn.Left, vertex.X);
                drawn.Top = std::min(drawn.Top, vertex.Y);
                // Each vertex overwrites the last, so the colour checked is that of the final one.
                drawn.Colour = vertex.Diffuse;
            }
        return drawn;
    }

    boost::intrusive_ptr<CCursor> m_Cursor;
};

TEST_F(SceneCursor, TheHintStaysLeftOfTheWorkAreasRightEdgeOnlyInWhite)
{
    EXPECT_EQ(Vector<float>(10, 10), m_Cursor->GetHintOffset());
    EXPECT_TRUE(m_Cursor->GetShowHints());
    EXPECT_FALSE(m_Cursor->GetDisableHints());
    struct Case
    {
        const wchar_t* Text;
        int X, Y;
        float Left, Top;
    };
    // The hint starts at the cursor plus the offset (10, 10). Ten letters from 1010 would end at
    // 1110, past 1024, so they start at 1024 - 100 = 924; one letter ends at 1020 and stays. The
    // other edges move nothing: -50 + 10 = -40.
    const Case cases[] = {
        {L"aaaaaaaaaa", 1000, 300, 924, 310},   // 100 pixels, moved in to end at 1024
        {L"a", 1000, 300, 1010, 310},           // 10 pixels fit
        {L"a", 500, 900, 510, 910},             // below the work area, still drawn
        {L"aaaaaaaaaa", -50, 300, -40, 310},    // left of it, not moved
    };
    for (const Case& c : cases)
    {
        m_Cursor->SetHintText(c.Text, true);
        const Drawn drawn = Draw(c.X, c.Y);
        ASSERT_TRUE(drawn.Any) << c.X;
        // The renderer moves vertices half a pixel onto the pixel centres.
        EXPECT_NEAR(c.Left, drawn.Left, 0.5f) << c.X << ", " << c.Y;
        EXPECT_NEAR(c.Top, drawn.Top, 0.5f) << c.X << ", " << c.Y;
        EXPECT_EQ(0xFFFFFFFFu, drawn.Colour);
    }
    m_Cursor->SetDisableHints(true);
    EXPECT_FALSE(Draw(500, 300).Any) << "disabled";
    // Each switch is put back before the next is tried, so that every empty drawing has a single
    // cause.
    m_Cursor->SetDisableHints(false);
    m_Cursor->SetShowHints(false);
    EXPECT_FALSE(Draw(500, 300).Any) << "not shown";
    m_Cursor->SetShowHints(true);
    m_Cursor->SetHintFont(L"no such font");
    EXPECT_FALSE(Draw(500, 300).Any) << "no font";
}

TEST_F(SceneCursor, AStringReferenceIsStoredResolved)
{
    m_Folder.Write("strings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<strings><string id=\"600\">A brass ring</string></strings>");
    oxel::misc::CStringTable::Instance().SetFileName(L"strings.xml");
    // The reference ends at the first character that is no digit: "$600" is replaced and the "!"
    // stays behind it.
    m_Cursor->SetHintText(L"$600!", false);
    EXPECT_EQ(L"A brass ring!", m_Cursor->GetHintText());
    EXPECT_EQ(&CCursor::Instance(), &CCursor::Instance());
}

TEST(LuaThreadManager, TheElapsedTimeIsTheSetTimersAndNoneWithoutOne)
{
    CLuaThreadManager manager;
    EXPECT_EQ(0.0f, manager.GetElapsedTime());
    oxel::core::CTimeManager time;
    oxel::core::CTimer* timer = time.AttachTimer(L"game_timer", nullptr);
    ASSERT_NE(nullptr, timer);
    // 1234.5 has an exact float value, so comparing for equality is sound.
    timer->SetTime(1234.5f);
    manager.SetTimer(timer);
    EXPECT_EQ(1234.5f, manager.GetElapsedTime());
    // The manager was given a plain pointer, and the time manager, declared later, is destroyed
    // first; resetting it leaves no reference to that timer.
    manager.SetTimer(nullptr);
    EXPECT_EQ(0.0f, manager.GetElapsedTime());
}

TEST(LuaThreadManager, ResumingCallsTheHostsManageThreadsAndNothingWithoutAHost)
{
    CLuaThreadManager manager;
    manager.ResumeLuaThreads();                 // no host: nothing to call
    oxel::lua::CLua lua(L"", false);
    oxel::lua::RegisterFrameworkApi(lua);
    // The script counts its own calls, and Resumed hands the count back as text for the checks
    // below.
    ASSERT_TRUE(lua.Run(std::string("resumed = 0 function ManageThreads() resumed = resumed + 1 end "
                                    "function Resumed() return tostring(resumed) end")));
    manager.SetLua(lua);
    manager.ResumeLuaThreads();
    manager.ResumeLuaThreads();
    EXPECT_EQ("2", tether::CallLuaFunction<std::string>(lua, "Resumed", 0));
    // Clear drops the host, so the third resume reaches no script and the count stays at 2.
    manager.Clear();
    manager.ResumeLuaThreads();
    EXPECT_EQ("2", tether::CallLuaFunction<std::string>(lua, "Resumed", 0));
}

TEST(LuaThreadManager, AnErrorGoesFirstToStandardErrorAsItIs)
{
    CLuaThreadManager manager;
    testing::internal::CaptureStderr();
    // The message holds format directives with no arguments to match; it must come out letter by
    // letter and never serve as a format string itself.
    manager.Error("50% done: %s %n");
    const std::string errors = testing::internal::GetCapturedStderr();
    // Position 0 means that nothing was written ahead of the message.
    EXPECT_EQ(0u, errors.find("50% done: %s %n\n")) << errors;
}

TEST(LuaThreadManager, AnErrorThenShowsABox)
{
    CLuaThreadManager manager;
    testing::internal::CaptureStderr();
    manager.Error("50% done: %s %n");
    const std::string errors = testing::internal::GetCapturedStderr();
    // Without a screen the box is written to standard error too, under its title.
    EXPECT_NE(std::string::npos, errors.find("Lua Error!")) << "the box: " << errors;
}

TEST(LuaThreadManager, TheProcessWideManagerKeepsWhatItWasGivenBetweenCalls)
{
    // The shared manager may already have a host, which is remembered here and put back at the
    // end.
    oxel::lua::CLua* const before = CLuaThreadManager::Instance().GetLua();
    {
        oxel::lua::CLua lua(L"", false);
        CLuaThreadManager::Instance().SetLua(lua);
        EXPECT_EQ(&lua, CLuaThreadManager::Instance().GetLua());
        // The Lua host is local to this block, so the manager has to forget it before the block
        // ends and destroys it.
        CLuaThreadManager::Instance().Clear();
        EXPECT_EQ(nullptr, CLuaThreadManager::Instance().GetLua());
    }
    if (before)
        CLuaThreadManager::Instance().SetLua(*before);
}

}  // namespace
