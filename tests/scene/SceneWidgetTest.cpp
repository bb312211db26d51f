// The scene widget on a window, driven by injected input: its size and drawing, what the pointer
// focuses and which object scripts start, compiled how and handed to the scripts in which order.
#include "framework/graphics/dx/DX.h"
#include "scene/AlphaImageWidget.h"
#include "tests/scene/SceneWidgetFixture.h"
#include "tests/support/RecordingDX.h"

#include <algorithm>

namespace {

using namespace zorn;
using zorn::test::CBox;
using oxel::misc::Vector;

using SceneWidget = zorn::test::CSceneWidgetFixture;

// The scene is 300 by 200 and its place in the window is (110, 55), so each expected edge below is
// that origin plus a scene coordinate. The test draws one frame by hand and judges place, clipping
// and order from the recorded vertices.
TEST_F(SceneWidget, TheWidgetIsTheSceneAndItsInsetsAndDrawsTheSceneClippedOnBlackUnderItsChildren)
{
    // 300 plus the insets 10 and 20 is 330 wide; 200 plus 5 and 15 is 220 high.
    EXPECT_EQ(Vector<float>(330, 220), Widget->GetSize());
    EXPECT_EQ(L"", Widget->GetSceneId());
    Scene->SetId(L"attic");
    EXPECT_EQ(L"attic", Widget->GetSceneId());
    // A red box wider than the scene, and a child image beyond the scene's right edge.
    const auto box = AddBox(L"wide", 100, 20, 400, 30);
    // The components go alpha first, so this is the 0xFFFF0000 looked up among the vertices below.
    box->SetColor(oxel::graphics::Color(255, 255, 0, 0));
    boost::intrusive_ptr<oxel::gui::CImageWidget> child(new oxel::gui::CImageWidget(L"white", L"child", 0, 0));
    // The offset counts from the widget's corner, not from the scene's: 100 + 300 puts the child's
    // left edge at window x 400, so it crosses the scene's right edge at 410.
    child->SetOffset(300, 100);
    Widget->AddWidget(child);

    auto* device = dynamic_cast<oxel::test::CRecordingDX*>(oxel::graphics::g_DX);
    ASSERT_NE(nullptr, device);
    oxel::graphics::CRenderer* renderer = m_Application->GetRenderer();
    ASSERT_TRUE(renderer->BeginScene());
    // Cleared after BeginScene and read after EndScene, so that the records hold the window's
    // drawing and nothing from earlier frames.
    device->ClearRecords();
    m_Window->Draw(renderer);
    renderer->EndScene();

    // The extent of the vertices of each colour, in the order the colours were first drawn
    // (the renderer batches draws of one texture together).
    struct Extent
    {
        // The limits start inverted, so the first vertex of a colour replaces all four of them.
        float Left = 1e9f, Top = 1e9f, Right = -1e9f, Bottom = -1e9f;
        uint32_t Colour = 0;
    };
    std::vector<Extent> extents;
    for (const auto& draw : device->Draws)
        for (const auto& vertex : draw.Vertices)
        {
            // A linear search over a vector keeps the colours in order of first appearance; the
            // order checks further down depend on that, which a sorted or hashed container would
            // lose.
            auto extent = std::find_if(extents.begin(), extents.end(),
                                       [&](const Extent& _e) { return _e.Colour == vertex.Diffuse; });
            if (extent == extents.end())
            {
                extents.push_back(Extent());
                extents.back().Colour = vertex.Diffuse;
                // push_back may move the elements and invalidate the iterator, so it is taken
                // again from the end.
                extent = extents.end() - 1;
            }
            extent->Left = std::min(extent->Left, vertex.X);
            extent->Top = std::min(extent->Top, vertex.Y);
            extent->Right = std::max(extent->Right, vertex.X);
            extent->Bottom = std::max(extent->Bottom, vertex.Y);
        }
    // A colour that was not drawn gives extents.end(), so each result is asserted before it is
    // dereferenced.
    const auto find = [&](uint32_t _colour) {
        return std::find_if(extents.begin(), extents.end(), [&](const Extent& _e) { return _e.Colour == _colour; });
    };
    const auto black = find(0xFF000000u);
    ASSERT_NE(extents.end(), black) << "no black fill";
    // Vertices lie on pixel centres, half a pixel off.
    EXPECT_NEAR(110, black->Left, 0.5f);
    EXPECT_NEAR(55, black->Top, 0.5f);
    // 110 + 300 and 55 + 200: the black fills the scene's area and leaves the insets uncovered.
    EXPECT_NEAR(410, black->Right, 0.5f);
    EXPECT_NEAR(255, black->Bottom, 0.5f);
    const auto red = find(0xFFFF0000u);
    ASSERT_NE(extents.end(), red) << "the scene's box was not drawn";
    // Both are iterators into the same vector, so the greater one is the colour that was first
    // drawn later.
    EXPECT_GT(red, black) << "the box lies over the black";
    // 110 + 100 across and 55 + 20 down. Unclipped, the box would reach 110 + 500 = 610 instead of
    // 410.
    EXPECT_NEAR(210, red->Left, 0.5f) << "the scene is moved to the insets";
    EXPECT_NEAR(75, red->Top, 0.5f);
    EXPECT_NEAR(410, red->Right, 0.5f) << "clipped at the scene's right edge";
    const auto white = find(0xFFFFFFFFu);
    ASSERT_NE(extents.end(), white) << "the child was not drawn";
    EXPECT_GT(white, red) << "the child lies over the scene";
    EXPECT_NEAR(416, white->Right, 0.5f) << "the child is not clipped to the scene";

    // Without a scene the widget keeps only its insets.
    Widget->SetScene(nullptr);
    EXPECT_EQ(Vector<float>(30, 20), Widget->GetSize());
    EXPECT_EQ(nullptr, Widget->GetScene());
}

TEST_F(SceneWidget, TheFirstReachableObjectOfTheContentListTakesTheFocusAndAreasComeAfterObjects)
{
    // The two boxes share the square from (50, 50) to (100, 100): (60, 60) lies in both, (120,
    // 120) in the second alone. AddBox appends, so "top" comes first in the content list.
    const auto top = AddBox(L"top", 0, 0, 100, 100);
    AddBox(L"under", 50, 50, 100, 100);
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup());
    group->SetId(L"group");
    boost::intrusive_ptr<CBox> child(new CBox(L"child", 200, 0, 50, 50));
    // The child's link to its group and the group's own list are set by separate calls, and the
    // test makes both.
    child->SetParentGroup(group.get());
    group->InsertChild(child, nullptr);
    Scene->InsertObject(group, nullptr);
    Scene->UpdateContentObjects();
    // An area under the top box and across the child, in the group too.
    boost::intrusive_ptr<CArea> area(new CArea());
    // The corners span x 20 to 290 and y 20 to 40. So (30, 30) is also in the top box, (210, 30)
    // also in the group's child, and (170, 30) in the area alone.
    area->SetId(L"area");
    for (const Vector<float> corner : {Vector<float>(20, 20), Vector<float>(290, 20), Vector<float>(290, 40),
                                       Vector<float>(20, 40)})
        area->AddPoint(corner);
    area->SetParentGroup(group.get());
    Scene->InsertArea(area, nullptr);

    struct Case
    {
        const char* Name;
        int X, Y;
        const char* Focus;
        std::function<void()> Change;
    };
    // The returned function keeps a reference to the object, which must outlive the case table;
    // the pointers declared above see to that. SetObjectFlags replaces the whole set of flags, so
    // a case has exactly the one it names.
    const auto raise = [](CBaseSceneObject& _object, CBaseSceneObject::SceneObjectFlags _flag) {
        return [&_object, _flag] { _object.SetObjectFlags(_flag); };
    };
    const Case cases[] = {
        {"where two overlap, the first", 60, 60, "top", nullptr},
        {"the second alone", 120, 120, "under", nullptr},
        {"objects before the area", 30, 30, "top", nullptr},
        {"the group's child before the area", 210, 30, "child", nullptr},
        {"the area where no object is", 170, 30, "area", nullptr},
        {"a hidden group's child is not hit; its area is", 210, 30, "area",
         raise(*group, CBaseSceneObject::ObjectFlagHidden)},
        {"nor a removed group's", 210, 30, "area", raise(*group, CBaseSceneObject::ObjectFlagRemoved)},
        {"nor a disabled group's", 210, 30, "area", raise(*group, CBaseSceneObject::ObjectFlagDisable)},
        {"a hidden object is passed over", 60, 60, "under", raise(*top, CBaseSceneObject::ObjectFlagHidden)},
        {"a disabled area is not hit", 170, 30, "none", raise(*area, CBaseSceneObject::ObjectFlagDisable)},
    };
    for (const Case& c : cases)
    {
        // This is the last point inside the 300 by 200 scene, clear of the boxes and the area. It
        // has to be within the widget, because moving off the widget would leave the old focus in
        // place, and a case could then pass on its predecessor's result.
        MoveToScene(299, 199);                  // on nothing: the focus goes
        // The flag is set between the two moves, so the move to the case's point is the first to
        // be tested against it.
        if (c.Change)
            c.Change();
        MoveToScene(c.X, c.Y);
        EXPECT_EQ(c.Focus, Focused()) << c.Name;
        // Back to no flags, so that cases don't build on each other. The casts give the list a
        // single element type; the group's child is missing because no case flags it.
        for (CBaseSceneObject* object : {static_cast<CBaseSceneObject*>(group.get()),
                                         static_cast<CBaseSceneObject*>(top.get()),
                                         static_cast<CBaseSceneObject*>(area.get())})
            object->SetObjectFlags(0);
    }
}

TEST_F(SceneWidget, OffEveryObjectTheFocusGoesWithinTheWidgetOnlyAndTheLeaveScriptRuns)
{
    AddBox(L"box", 0, 0, 100, 100, "", Noting("enter"), Noting("leave"));
    MoveToScene(10, 10);
    EXPECT_EQ("box", Focused());
    // The CreateScript hook notes its call and then runs the function at once, so the script's own
    // note follows directly. Log also empties the log, so each later expectation covers just the
    // steps since this one.
    EXPECT_EQ("CreateScript __object_script_0 box|enter box", Log());
    // Right of the widget and below it the focus stays: the window's own pixels there.
    for (const auto& point : {Vector<int>(100 + 330 + 5, 80), Vector<int>(150, 50 + 220 + 5)})
    {
        MoveTo(point.X, point.Y);
        EXPECT_EQ("box", Focused()) << point.X << ", " << point.Y;
    }
    EXPECT_EQ("", Log());
    // Inside the widget but beyond the box's 100 by 100, so this time the focus is dropped. The
    // leave script is compiled only now and takes the next number, 1.
    MoveToScene(200, 150);
    EXPECT_EQ("none", Focused());
    EXPECT_EQ("CreateScript __object_script_1 box|leave box", Log());
    EXPECT_EQ(L"", CCursor::Instance().GetHintText());
}

TEST_F(SceneWidget, WhileAClickThreadRunsNoObjectScriptStartsButTheFocusStillMoves)
{
    AddBox(L"box", 0, 0, 100, 100, Noting("click"), Noting("enter"), Noting("leave"));
    // The IsClikThread hook returns this global, so from here the widget is told that a click
    // thread is running.
    ASSERT_TRUE(m_Lua->Run(std::string("clik = true")));
    MoveToScene(10, 10);
    ClickScene(10, 10);
    MoveToScene(200, 150);
    EXPECT_EQ("", Log());
    EXPECT_EQ("none", Focused());
    // A missing gate counts as false.
    ASSERT_TRUE(m_Lua->Run(std::string("threads_managment = nil")));
    // The failed call to the gate is reported on stderr; capturing it lets the test check that the
    // report names the function.
    testing::internal::CaptureStderr();
    ClickScene(10, 10);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("threads_managment.IsClikThread")) << errors;
    // The enter script still gets number 0, so the starts held back above used up no names.
    EXPECT_EQ("CreateScript __object_script_0 box|enter box|"
              "SetScriptObject box|CreateScript __object_script_1 box|Pre|click box|Post",
              Log());
}

TEST_F(SceneWidget, ScriptsAreCompiledOncePerOwnerAndKindWithTheirExactSource)
{
    // The text ends in a line comment, so the closing PostClickEvent() must begin on a new line;
    // on the same line it would become part of the comment and "Post" would be missing from the
    // log.
    const std::string text = "Note(\"click \" .. tostring(self.GetId()))\n-- a comment to the end";
    const auto box = AddBox(L"box", 0, 0, 100, 100, text, Noting("enter"));
    // A click moves onto the box first: its enter script is compiled first.
    ClickScene(10, 10);
    EXPECT_EQ("CreateScript __object_script_0 box|enter box|"
              "SetScriptObject box|CreateScript __object_script_1 box|Pre|click box|Post",
              Log());
    // For a chunk loaded from a string, Lua's debug.getinfo gives the chunk's text as its source,
    // so this compares the compiled text character by character. An enter script has no Pre and
    // Post calls around it, unlike the click script below.
    EXPECT_EQ("function __object_script_0(self)\n" + Noting("enter") + "\nend",
              tether::CallLuaFunction<std::string>(*m_Lua, "SourceOf", 1, std::string("__object_script_0")));
    EXPECT_EQ("function __object_script_1(self)\nPreClickEvent()\n" + text + "\nPostClickEvent()\nend",
              tether::CallLuaFunction<std::string>(*m_Lua, "SourceOf", 1, std::string("__object_script_1")));
    // Again, the names are reused, whatever the text says by now.
    box->SetLuaScript(Noting("changed"), CBaseSceneObject::ScriptMouseClick);
    // Leaving the box makes the next click enter it again, so both cached functions are run a
    // second time.
    MoveToScene(200, 150);
    ClickScene(10, 10);
    EXPECT_EQ("CreateScript __object_script_0 box|enter box|"
              "SetScriptObject box|CreateScript __object_script_1 box|Pre|click box|Post",
              Log());
    // Forgotten, the names start at 0 again and the new text is compiled.
    CSceneWidget::ClearScriptCache();
    // The pointer is still on the box, so no enter script runs first and the click script is the
    // one that gets number 0.
    ClickScene(10, 10);
    EXPECT_EQ("SetScriptObject box|CreateScript __object_script_0 box|Pre|changed box|Post", Log());
}

TEST_F(SceneWidget, AChildWithoutAScriptRunsItsGroupsWithTheGroupAndADisabledGroupStopsItsChildren)
{
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup());
    group->SetId(L"group");
    SetScripts(*group, Noting("group click"), "", "");
    boost::intrusive_ptr<CBox> plain(new CBox(L"plain", 0, 0, 50, 50));
    boost::intrusive_ptr<CBox> own(new CBox(L"own", 100, 0, 50, 50));
    SetScripts(*own, Noting("own click"), "", "");
    // Both children belong to the group, but only "own" has a click script, so the two clicks
    // below show the fallback and the override.
    for (const auto& child : {plain, own})
    {
        child->SetParentGroup(group.get());
        group->InsertChild(child, nullptr);
    }
    Scene->InsertObject(group, nullptr);
    Scene->UpdateContentObjects();

    ClickScene(10, 10);
    // The group is both the owner of the compiled script and the object handed to it as self; the
    // child that was hit does not appear.
    EXPECT_EQ("SetScriptObject group|CreateScript __object_script_0 group|Pre|group click group|Post", Log());
    ClickScene(110, 10);
    EXPECT_EQ("SetScriptObject own|CreateScript __object_script_1 own|Pre|own click own|Post", Log());
    // Disabled, the group is not hit from the widget and stops scripts asked for directly.
    group->RaiseObjectFlag(CBaseSceneObject::ObjectFlagDisable);
    ClickScene(110, 10);
    // These calls skip the hit test, so the group's flag must also be checked where the script is
    // started.
    CSceneWidget::RunObjectScript(CBaseSceneObject::ScriptMouseClick, own.get(), true);
    CSceneWidget::RunMouseEnterScript(own.get());
    EXPECT_EQ("", Log());
    // Nothing is asked for no object, and presses land on the widget all the same.
    Widget->RunMouseCickScript(nullptr, Vector<float>(0, 0));
    CSceneWidget::RunObjectScript(CBaseSceneObject::ScriptMouseClick, nullptr, true);
    EXPECT_EQ("", Log());
    // Counted from the widget's corner, (400, 10) is past its width of 330 and (300, 200) is
    // within 330 by 220. ProcessMouseDown refuses the first point, while OnMouseDown takes it
    // without regard to the bounds.
    EXPECT_TRUE(Widget->OnMouseDown(Vector<int>(400, 10), oxel::gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_FALSE(Widget->ProcessMouseDown(Vector<int>(400, 10), oxel::gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_TRUE(Widget->ProcessMouseDown(Vector<int>(300, 200), oxel::gui::CBaseWidget::LeftButton, 0, false));
}

TEST_F(SceneWidget, WithoutTheThreadsHostTheScriptIsCompiledButNothingIsCalled)
{
    AddBox(L"box", 0, 0, 100, 100, Noting("click"));
    CLuaThreadManager::Instance().Clear();
    ClickScene(10, 10);
    EXPECT_EQ("", Log());
    CLuaThreadManager::Instance().SetLua(*m_Lua);
    ClickScene(10, 10);
    // Number 0 shows that the click made without a host had already compiled the script; a second
    // compilation would have taken number 1.
    EXPECT_EQ("SetScriptObject box|CreateScript __object_script_0 box|Pre|click box|Post", Log())
        << "the name was kept";
}

TEST_F(SceneWidget, AScriptThatDoesNotCompileAloneIsReportedAndNothingRunsNorAnOlderFunction)
{
    // Spliced into the function, the stray "end" would close it and run the rest at once.
    const std::string stray = "end Note(\"outside\") function __after()";
    AddBox(L"good", 0, 0, 50, 50, Noting("good"));
    AddBox(L"stray", 100, 0, 50, 50, stray);
    AddBox(L"broken", 200, 0, 50, 50, "Note(");
    // The good script must run first, so that __object_script_0 exists as a working function
    // before the faulty texts are tried.
    ClickScene(10, 10);
    EXPECT_EQ("SetScriptObject good|CreateScript __object_script_0 good|Pre|good good|Post", Log());

    testing::internal::CaptureStderr();
    ClickScene(110, 10);
    ClickScene(110, 10);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", Log());
    EXPECT_NE(std::string::npos, errors.find("quest script")) << errors;
    // The first and the last occurrence are the same, so two clicks gave one report: a failed
    // compilation is remembered too.
    EXPECT_EQ(errors.find("[Lua Error!]"), errors.rfind("[Lua Error!]")) << "compiled once: " << errors;

    // After the cache is cleared, a broken text takes the name of an older, working function.
    CSceneWidget::ClearScriptCache();
    testing::internal::CaptureStderr();
    ClickScene(210, 10);
    // The report is expected here as well; it is captured to keep it out of the test's output and
    // then dropped.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("", Log()) << "__object_script_0 is still the good box's function";
    ClickScene(10, 10);
    EXPECT_EQ("SetScriptObject good|CreateScript __object_script_1 good|Pre|good good|Post", Log())
        << "the broken text's name stayed taken";
}

TEST_F(SceneWidget, AnObjectMadeWhereAFreedOneWasCompilesItsOwnScript)
{
    boost::intrusive_ptr<CBox> first(new CBox(L"first", 0, 0, 50, 50));
    SetScripts(*first, Noting("first"), "", "");
    Scene->InsertObject(first, nullptr);
    Scene->UpdateContentObjects();
    ClickScene(10, 10);
    EXPECT_EQ("SetScriptObject first|CreateScript __object_script_0 first|Pre|first first|Post", Log());
    // The object is taken out of the scene, the content list is rebuilt and the local pointer is
    // reset, so that none of them keeps it alive.
    Scene->RemoveObject(*first);
    Scene->UpdateContentObjects();
    first.reset();
    // Often at the same address; never the same object to the cache.
    boost::intrusive_ptr<CBox> second(new CBox(L"second", 0, 0, 50, 50));
    SetScripts(*second, Noting("second"), "", "");
    Scene->InsertObject(second, nullptr);
    Scene->UpdateContentObjects();
    ClickScene(10, 10);
    // Number 1 and the second text show a fresh compilation; a cache keyed by address alone could
    // have run the first object's function here.
    EXPECT_EQ("SetScriptObject second|CreateScript __object_script_1 second|Pre|second second|Post", Log());
}

TEST_F(SceneWidget, AnAlphaImageWidgetTakesThePointerOnlyWhereItsPixelsAreNotClear)
{
    // The top byte is alpha: 1 of 255 is already enough to count as opaque, and 0 is not.
    AddImage("faint", 8, 8, 0x01FFFFFFu);
    AddImage("clear", 8, 8, 0x00FFFFFFu);
    oxel::test::CRecordingWindow& window =
        ShowWindow(R"(<window id="a" width="1024" height="768">
                        <alpha_image_widget id="faint" image="faint" abs_pos="true" x="10" y="10"/>
                        <alpha_image_widget id="clear" image="clear" abs_pos="true" x="30" y="10"/></window>)");
    auto* faint = Find<CAlphaImageWidget>(L"faint");
    auto* clear = Find<CAlphaImageWidget>(L"clear");
    ASSERT_NE(nullptr, faint);
    ASSERT_NE(nullptr, clear);
    EXPECT_FALSE(faint->GetFlags() & oxel::gui::CBaseWidget::FlagDisabled);
    EXPECT_TRUE(faint->IsPixelOpaque(Vector<int>(3, 3)));
    EXPECT_FALSE(clear->IsPixelOpaque(Vector<int>(3, 3)));
    // The images are 8 by 8, so x 20 is outside the image and counts as clear.
    EXPECT_FALSE(faint->IsPixelOpaque(Vector<int>(20, 3))) << "no pixel there";
    // The widgets start at x 30 and x 10, both at y 10, so this move and the next each meet pixel
    // (3, 3) of their image.
    MoveTo(33, 13);
    EXPECT_TRUE(window.Find("mouse_move").empty());
    MoveTo(13, 13);
    // Asserted rather than expected, since the next line reads the first element.
    ASSERT_EQ(1u, window.Find("mouse_move").size());
    EXPECT_EQ(faint, window.Find("mouse_move")[0].Child);
    const Vector<int> inside(3, 3);
    EXPECT_TRUE(faint->OnMouseDown(inside, oxel::gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_TRUE(faint->OnMouseUp(inside, oxel::gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_FALSE(faint->OnMouseDown(inside, oxel::gui::CBaseWidget::LeftButton, 0, true)) << "broadcast";
    EXPECT_FALSE(clear->OnMouseDown(inside, oxel::gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_FALSE(clear->OnMouseUp(inside, oxel::gui::CBaseWidget::LeftButton, 0, false));
}

}  // namespace
