// The clip library's files and groups, and the clip's loading, copying, transport and drawing.
#include "framework/misc/animation/Clip.h"

#include "framework/misc/Assert.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/animation/ClipViewObject.h"
#include "framework/misc/animation/ImageObject.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/Wait.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace oxel::misc::anim {
namespace {

using ClipLibrary = test::CClipFixture;
using Clips = test::CClipFixture;

// An image over the whole design rectangle 0, 0, 200, 100.
const char* const WideImage =
    R"(<image id="img" i_id="logo" vis="true" p="0 0" py="0 0 200 0 200 100 0 100" c="-1"/>)";

// Builds a clip with a 200 by 100 design rectangle at the origin. _extra goes straight after the
// last attribute inside the start tag, so it must begin with a space, as in " tag=\"b\"".
std::string ClipXml(const std::string& _id, const std::string& _body, const std::string& _extra = "")
{
    return "<Clip id=\"" + _id + "\" x=\"0\" y=\"0\" w=\"200\" h=\"100\"" + _extra + ">" + _body + "</Clip>";
}

// The ids of the "Clip" groups under a group, depth-first, with "/" for entering a "group".
std::string Layout(const core::CSettingsGroup& _group)
{
    // Each group adds its own brackets and its children in stored order. A group holding z,
    // followed by b and a beside it, gives "[z;]b;a;", so one string checks membership and order
    // together.
    std::string text;
    for (const auto& child : _group.GetChildren())
    {
        // Children with any other name are taken for clips and shown by their guid.
        if (child->GetName() == L"group")
            text += "[" + Layout(*child) + "]";
        else
            text += misc::ToNarrow(child->GetValue(L"guid")) + ";";
    }
    return text;
}

// A clip file's name without its extension serves as its key, and the groups file refers to clips
// by that key. Two files define the id "shared" on purpose, with different tags, so the lookup by
// id shows which one is met first.
TEST_F(ClipLibrary, TheFolderFilesAreGroupedAndTheUngroupedComeLastInKeyOrder)
{
    WriteXml("clips/b.xml", ClipXml("shared", "", " tag=\"b\""));
    WriteXml("clips/a.xml", ClipXml("a", ""));
    WriteXml("clips/z.xml", ClipXml("shared", "", " tag=\"z\""));
    WriteXml("clips/other.xml", "<NotAClip id=\"other\"/>");
    WriteXml("clips/groups.xml",
             R"(<Groups><group name="g"><Clip guid="z"/><Clip guid="gone"/></group><Clip guid="b"/></Groups>)");
    // The files have to be in place before this call, which reads the folder and the groups
    // together.
    LoadLibrary();

    const core::CSettingsGroup& clips = g_ClipLibrary.GetInfo().GetChild(L"Clips");
    EXPECT_EQ("[z;]b;a;", Layout(clips)) << "a guid nothing defines is dropped; the root \"NotAClip\" too";
    EXPECT_EQ(L"g", clips.GetFirstChild().GetValue(L"name"));
    // The search follows the order of the layout, so z inside the group comes before b, which
    // stands after it.
    EXPECT_EQ(L"z", g_ClipLibrary.FindClip("shared").GetValue(L"tag")) << "the grouped one is found first";
    EXPECT_EQ(L"a", g_ClipLibrary.FindClip("a").GetValue(L"guid")) << "the ungrouped get their key as guid";
    // An unknown id gives the shared empty group. Comparing addresses makes sure it is that very
    // group and not another one without children.
    EXPECT_EQ(&core::CSettingsGroup::GetEmptyGroup(), &g_ClipLibrary.FindClip("none"));
    EXPECT_EQ(&g_ClipLibrary.GetInfo(), &misc::GetClipsInfo());
}

// A written groups file reloads the live clips at the next update after the library's poll; a
// write that a load has read already reloads nothing more.
TEST_F(ClipLibrary, AnUpdateReloadsAChangedGroupsFileUnlessALoadHasReadIt)
{
    WriteXml("clips/live.xml", ClipXml("live", WideImage));
    WriteXml("clips/groups.xml", "<Groups/>");
    const std::filesystem::path groups = Folder.Path() / "clips" / "groups.xml";
    // Only the time of the file moves, by a full second, so the change shows even where file times
    // are coarse. The content stays the same, so any effect comes from the reload itself.
    const auto write_groups = [&] {
        std::filesystem::last_write_time(groups, std::filesystem::last_write_time(groups) + std::chrono::seconds(1));
    };
    LoadLibrary();
    CClip clip;
    clip.Load("live");
    // A reload makes the objects anew, visible as their definition says.
    const auto reloaded = [&] { return clip.FindObject("img")->IsVisible(); };
    // Hiding the image by hand serves as the marker: only a reload, which rebuilds it from
    // vis="true", can make it visible again.
    clip.FindObject("img")->SetVisible(false);

    write_groups();
    // The library looks at its files only at intervals, so the update is repeated until one of
    // them brings the reload.
    EXPECT_TRUE(test::WaitUntil([&] {
        clip.Update();
        return reloaded();
    })) << "the write never reloaded the clip";

    // The marker is set again, but this time the library loads after the write and so has already
    // taken in the new file time.
    clip.FindObject("img")->SetVisible(false);
    write_groups();
    LoadLibrary();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));     // past the library's poll interval
    // By now the poll has had time to run, so a change still pending would reload the clip in this
    // update and remove the marker.
    clip.Update();
    EXPECT_FALSE(reloaded()) << "a write the load had read reloaded the clip";
}

// A reload remakes the objects of every live clip, so it must never run under a clip's update:
// with many nested clips, the poll that sees a write almost always falls inside an inner clip's
// update. Updates run back to back, with no pause, until the reload shows.
TEST_F(ClipLibrary, AChangedFileReloadsOnlyAfterTheOutermostUpdate)
{
    // Each view's update runs inside the outer clip's update, so sixteen of them make it very
    // likely that the poll falls within a nested one.
    std::string views;
    for (int i = 0; i < 16; ++i)
        views += "<clip id=\"v" + std::to_string(i) + "\" clip_id=\"inner\" vis=\"true\"/>";
    WriteXml("clips/inner.xml", ClipXml("inner", std::string(WideImage) + WideImage));
    WriteXml("clips/outer.xml", ClipXml("outer", views));
    LoadLibrary();
    CClip outer;
    outer.Load("outer");
    const std::filesystem::path inner = Folder.Path() / "clips" / "inner.xml";
    // The round is repeated because the place where the poll falls differs from run to run.
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The view belongs to the outer clip, so its return to visible shows that the outer clip
        // itself was remade, and not only the inner ones.
        outer.FindObject("v0")->SetVisible(false);
        std::filesystem::last_write_time(inner, std::filesystem::last_write_time(inner) + std::chrono::seconds(1));
        // The wait is bounded, so a reload that does not come fails the test instead of hanging
        // it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::WithinTestDeadline(test::WaitTimeoutMs));
        bool reloaded = false;
        while (!reloaded && std::chrono::steady_clock::now() < deadline)
        {
            outer.Update();
            reloaded = outer.FindObject("v0")->IsVisible();
        }
        ASSERT_TRUE(reloaded) << "the write never reloaded the clip";
        // The view is looked up again after the reload, since the objects from before it are gone.
        // The last view is taken to check that the remade clip is complete to its end, with both
        // images of the inner clip.
        auto* view = dynamic_cast<CClipViewObject*>(outer.FindObject("v15"));
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(2u, view->GetClip().GetObjects().size());
    }
}

// When the properties file exists, its clips replace those of the folder. Their keys then come
// from the guid attribute and no longer from file names, yet the folder's groups file still
// arranges them.
TEST_F(ClipLibrary, ThePropertiesFileWinsOverTheFolderButTheGroupsAreStillRead)
{
    WriteXml("clips/folder.xml", ClipXml("folder", ""));
    WriteXml("clips/groups.xml", R"(<Groups><group name="g"><Clip guid="k2"/></group></Groups>)");
    WriteXml("properties/clips.xml",
             "<Clips>" + ClipXml("first", "", " guid=\"k1\"") + ClipXml("no_guid", "") + "<Other guid=\"k3\"/>" +
                 ClipXml("second", "", " guid=\"k2\"") + "</Clips>");
    // Each of these expects one report of the assertion with the given text. The third belongs to
    // the wrong root loaded further down, so the first load must account for exactly two.
    oxel::test::CExpectAssertReports reports_1{"clip->IsValue(L\"guid\")", 1};
    oxel::test::CExpectAssertReports reports_2{"clip->GetId() == L\"Clip\"", 1};
    oxel::test::CExpectAssertReports reports_3{"clip->GetId() == L\"Clips\"", 1};
    // The sum runs on over both loads: two after the first and three after the second.
    const auto reports = [&] { return reports_1.Count() + reports_2.Count() + reports_3.Count(); };
    LoadLibrary();

    EXPECT_EQ(2u, reports()) << "the Clip without guid and the wrong element";
    const core::CSettingsGroup& clips = g_ClipLibrary.GetInfo().GetChild(L"Clips");
    // k2 is placed by the group and k1 follows as ungrouped. The entries that caused the reports
    // appear nowhere.
    EXPECT_EQ("[k2;]k1;", Layout(clips));
    // The folder defines this clip, but its files are not used for clips while the properties file
    // is there.
    EXPECT_EQ(&core::CSettingsGroup::GetEmptyGroup(), &g_ClipLibrary.FindClip("folder"));
    EXPECT_EQ(L"k2", g_ClipLibrary.FindClip("second").GetValue(L"guid"));

    // A wrong root loses the whole file, with one report.
    WriteXml("properties/clips.xml", "<Clip>" + ClipXml("first", "", " guid=\"k1\"") + "</Clip>");
    LoadLibrary();
    EXPECT_EQ(3u, reports());
    // The group from the groups file remains, but its only entry names a guid that was not loaded,
    // so it is empty.
    EXPECT_EQ("[]", Layout(g_ClipLibrary.GetInfo().GetChild(L"Clips")));
    EXPECT_EQ(1u, g_ClipLibrary.GetInfo().EnumChildren(L"Clips")) << "loading again replaces the group";
}

TEST_F(Clips, TheDesignRectangleIsCentredScaledAndMovedAndTheStateIsRestored)
{
    WriteXml("clips/c.xml", ClipXml("c", WideImage));
    LoadLibrary();
    CClip clip;
    clip.Load("c");
    EXPECT_EQ(misc::Vector<float>(200, 100), clip.GetSize()) << "a reset sizes the clip to its design";
    // The position is the centre of the drawn clip. With a size of 400 by 100 the left edge is 512
    // - 200 = 312 and the top edge 384 - 50 = 334.
    clip.SetPos(misc::Vector<float>(512, 384));
    clip.SetSize(misc::Vector<float>(400, 100));

    graphics::CRenderer* renderer = Application->GetRenderer();
    // Drawing applies the clip's own transform and colour to the renderer, and whatever is drawn
    // next depends on getting the earlier ones back. Both are therefore checked inside the scene,
    // right after the draw.
    const misc::Matrix<float> before = renderer->GetMatrix();
    const auto draws = DrawScene([&](graphics::CRenderer* _renderer) {
        clip.Draw(_renderer);
        EXPECT_EQ(before, _renderer->GetMatrix());
        EXPECT_EQ(graphics::Color(), _renderer->GetColor());
    });
    test::ExpectCovers(misc::Rect<float>(312, 334, 400, 100), draws);

    // A flip is a negative scale: the corner (0, 0) lands on the right.
    clip.SetFlipFlags(CClip::FlipHorizontal);
    // The colour is given as alpha, red, green and blue, and it reaches the vertices packed in
    // that order: 128 is 0x80, which makes 0x80FF0000.
    clip.SetColor(graphics::Color(128, 255, 0, 0));
    clip.SetAdditiveBlend(true);
    const auto flipped = DrawScene([&](graphics::CRenderer* _renderer) { clip.Draw(_renderer); });
    // Stops the test here on an empty list, because the first draw is indexed below.
    ASSERT_FALSE(flipped.empty());
    // The flip mirrors the content about the centre, so the covered rectangle stays the same and
    // only the corners change places.
    test::ExpectCovers(misc::Rect<float>(312, 334, 400, 100), flipped);
    // The vertex with the smallest U + V is the texture's top left, whatever order the vertices
    // come in. After the flip it must lie on the right edge, at 312 + 400 = 712, with its height
    // unchanged.
    const graphics::RenderVertex* corner = &flipped[0].Vertices[0];    // the texture's top left
    for (const auto& vertex : flipped[0].Vertices)
        if (vertex.U + vertex.V < corner->U + corner->V)
            corner = &vertex;
    EXPECT_NEAR(712.0f, corner->X, 0.5f);
    EXPECT_NEAR(334.0f, corner->Y, 0.5f);
    EXPECT_EQ(0x80FF0000u, corner->Diffuse);
    // Any one matching state change during the draw is enough, since others may set and restore
    // the blend around it.
    bool additive = false;
    for (const auto& call : Device->CallsNamed("SetRenderState"))
        additive = additive || (call.A == 20 && call.B == 2);          // destination factor one
    EXPECT_TRUE(additive);

    // A zero design size draws nothing.
    CClip empty;
    EXPECT_TRUE(DrawScene([&](graphics::CRenderer* _renderer) { empty.Draw(_renderer); }).empty());
}

// Without a "vis" that is exactly "true" an object counts as hidden, so "none", "false" and "caps"
// are hidden and only "shown" is visible. By default all four are made, and the unknown element
// makes nothing in either mode.
TEST_F(Clips, HiddenObjectsAreMadeOnlyWhenAskedAndTheVisibleOnesAlways)
{
    WriteXml("clips/h.xml",
             ClipXml("h", R"(<image id="none" i_id="logo"/><image id="false" i_id="logo" vis="false"/>)"
                          R"(<image id="caps" i_id="logo" vis="TRUE"/><image id="shown" i_id="logo" vis="true"/>)"
                          R"(<unknown id="u" vis="true"/>)"));
    LoadLibrary();
    CClip all;
    all.Load("h");
    EXPECT_EQ(4u, all.GetObjects().size());
    EXPECT_FALSE(all.FindObject("false")->IsVisible());

    // This is a static setting and not one of a single clip, so it governs the loads that follow.
    // The clip loaded above keeps its objects.
    CClip::SetLoadHiddenObjects(false);
    CClip shown;
    shown.Load("h");
    // Stops here if the count is wrong, because the first object is indexed below.
    ASSERT_EQ(1u, shown.GetObjects().size());
    EXPECT_EQ("shown", shown.GetObjects()[0]->GetId());
    EXPECT_EQ(nullptr, shown.FindObject("none"));
}

// Each placement value is moved away from what a reset would give, so it is clear whether the
// second load kept it or put it back.
TEST_F(Clips, LoadingWithoutResetKeepsThePlacementAndRestartsTheNewObjects)
{
    WriteXml("clips/k.xml", ClipXml("k", R"(<image id="a" i_id="logo" vis="true"><kp t="0"/><kp t="500"/></image>)"));
    LoadLibrary();
    CClip clip;
    clip.Load("k");
    // Loading alone starts the animation of the object, without a call to Play.
    EXPECT_EQ(CClipObject::AnimationStatePlaying, clip.GetObjects()[0]->GetAnimationState());
    clip.SetPos(misc::Vector<float>(5, 6));
    clip.SetSize(misc::Vector<float>(7, 8));
    clip.SetAngle(1.0f);
    clip.SetColor(graphics::Color(1, 2, 3, 4));
    clip.SetAdditiveBlend(true);
    clip.SetFlipFlags(CClip::FlipVertical);
    clip.DisableSounds(true);
    // Moves the animation away from its start, so that the time 0 expected after the load can only
    // come from the new object.
    Advance(300);
    clip.Update();

    // With false the placement, colour, flips and sound setting stay, while the objects are still
    // thrown away and made again.
    clip.Load("k", false);
    EXPECT_EQ(misc::Vector<float>(5, 6), clip.GetPos());
    EXPECT_EQ(misc::Vector<float>(7, 8), clip.GetSize());
    EXPECT_FLOAT_EQ(1.0f, clip.GetAngle());
    EXPECT_EQ(graphics::Color(1, 2, 3, 4), clip.GetColor());
    EXPECT_TRUE(clip.IsAdditiveBlend());
    EXPECT_EQ(CClip::FlipVertical, clip.GetFlipFlags());
    EXPECT_TRUE(clip.IsSoundsDisabled());
    ASSERT_EQ(1u, clip.GetObjects().size());
    EXPECT_EQ(CClipObject::AnimationStatePlaying, clip.GetObjects()[0]->GetAnimationState());
    EXPECT_EQ(0u, clip.GetObjects()[0]->GetTime());

    // The same call without the second argument resets: the position returns to zero, the size to
    // the design and the sounds are on again.
    clip.Load("k");
    EXPECT_EQ(misc::Vector<float>(), clip.GetPos());
    EXPECT_EQ(misc::Vector<float>(200, 100), clip.GetSize());
    EXPECT_FALSE(clip.IsSoundsDisabled());

    // An id the library does not know still clears the old objects, so the clip does not go on
    // showing what it held before.
    clip.Load("unknown");
    EXPECT_TRUE(clip.GetObjects().empty());
    EXPECT_EQ(misc::Vector<float>(200, 100), clip.GetViewSize()) << "a missing design value stays";
}

TEST_F(Clips, ACopyOutlivesItsSourceAndTheLibraryKnowsEveryLiveClip)
{
    WriteXml("clips/c.xml", ClipXml("c", WideImage));
    LoadLibrary();
    auto source = std::make_unique<CClip>();
    source->Load("c");
    source->SetPos(misc::Vector<float>(512, 384));
    // The library keeps the live clips by address along with the id each one loaded.
    EXPECT_EQ(L"c", g_ClipLibrary.GetClipId(source.get()));
    CClip copy(*source);
    EXPECT_TRUE(g_ClipLibrary.IsRegistered(&copy));
    EXPECT_EQ(L"", g_ClipLibrary.GetClipId(&copy)) << "a copy starts with an empty id";
    ASSERT_EQ(1u, copy.GetObjects().size());
    // The copy has objects of its own. Sharing them would leave it with dangling pointers once the
    // source is destroyed.
    EXPECT_NE(source->GetObjects()[0], copy.GetObjects()[0]);
    // The address is kept only as a key for the question below and is not used to reach the
    // destroyed clip.
    const CClip* gone = source.get();
    source.reset();
    EXPECT_FALSE(g_ClipLibrary.IsRegistered(gone));

    // Drawing after the source is gone shows that the copy depends on nothing in it. The position
    // was copied too: the left edge is 512 - 100 = 412 and the top 384 - 50 = 334.
    const auto draws = DrawScene([&](graphics::CRenderer* _renderer) { copy.Draw(_renderer); });
    test::ExpectCovers(misc::Rect<float>(412, 334, 200, 100), draws);
}

// A nested clip holds its own copy of the objects, so a changed definition must reach it through
// the clip around it.
TEST_F(Clips, ReloadingRemakesNestedClipsAndACycleIsCutWithALogLine)
{
    WriteXml("clips/inner.xml", ClipXml("inner", WideImage));
    WriteXml("clips/outer.xml", ClipXml("outer", R"(<clip id="view" clip_id="inner" vis="true"/>)"));
    WriteXml("clips/loop.xml", ClipXml("loop", R"(<clip id="self" clip_id="loop" vis="true"/>)"));
    LoadLibrary();
    CClip outer;
    outer.Load("outer");
    auto* view = dynamic_cast<CClipViewObject*>(outer.FindObject("view"));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(1u, view->GetClip().GetObjects().size());

    WriteXml("clips/inner.xml", ClipXml("inner", std::string(WideImage) + WideImage));
    // Asks for the reload directly, so this test does not depend on the library's poll.
    misc::ReloadClips();
    // The reload destroyed the old view, so the earlier pointer must not be used any more.
    view = dynamic_cast<CClipViewObject*>(outer.FindObject("view"));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(2u, view->GetClip().GetObjects().size());

    CClip loop;
    loop.Load("loop");
    auto* self = dynamic_cast<CClipViewObject*>(loop.FindObject("self"));
    ASSERT_NE(nullptr, self);
    // The outer "loop" loads and makes its view, and the cut falls on the clip inside that view,
    // the first place where the id repeats. Without it the load would go on nesting.
    EXPECT_TRUE(self->GetClip().GetObjects().empty());
    EXPECT_TRUE(Log.WaitFor(L"Clip 'loop' contains itself; it is left empty"));
}

// The objects of a clip and of every clip nested in it; the innermost nested clip, following the
// last view of each level, in _innermost with its depth.
size_t CountObjects(const CClip& _clip, size_t _depth, size_t& _innermost_depth, const CClip*& _innermost)
{
    size_t count = _clip.GetObjects().size();
    // These are set before the recursion, and each nested call overwrites them, so what remains
    // comes from the last view visited at each level. The depth of the clip first passed in is the
    // caller's value, 0 in these tests.
    _innermost_depth = _depth;
    _innermost = &_clip;
    for (const CClipObject* object : _clip.GetObjects())
        if (const auto* view = dynamic_cast<const CClipViewObject*>(object))
            count += CountObjects(view->GetClip(), _depth + 1, _innermost_depth, _innermost);
    return count;
}

size_t CountLimitReports(const test::CLogRecorder& _log)
{
    // The two texts cover the reports of the object, timer and nesting limits. A record that held
    // both would still count once, so the result is the number of log lines.
    size_t count = 0;
    for (const auto& record : _log.Records())
        count += record.Text.find(L"limit of ") != std::wstring::npos ||
                         record.Text.find(L"nested deeper than") != std::wstring::npos
                     ? 1
                     : 0;
    return count;
}

// Seven clips of eight views of the next would make 299,593 clips: one load makes at most its
// objects, the views past them are empty, and one line says where it stopped.
TEST_F(Clips, ALoadStopsAtItsObjectLimitWithOneReport)
{
    std::string views;
    // Files n0 to n6 are written, and n6 refers to an n7 that does not exist. The clips would
    // number 1 + 8 + 64 and so on up to 8 to the sixth power, 299,593 in all.
    for (int level = 0; level < 7; ++level)
    {
        // The string lives outside the loop, so without this each level would also carry the views
        // of the levels before it.
        views.clear();
        for (int k = 0; k < 8; ++k)
            views += "<clip id=\"v" + std::to_string(k) + "\" clip_id=\"n" + std::to_string(level + 1) + "\" vis=\"true\"/>";
        WriteXml("clips/n" + std::to_string(level) + ".xml", ClipXml("n" + std::to_string(level), views));
    }
    LoadLibrary();
    CClip clip;
    clip.Load("n0");
    size_t depth = 0;
    const CClip* innermost = nullptr;
    const size_t objects = CountObjects(clip, 0, depth, innermost);
    EXPECT_LE(objects, CClip::MaxObjectsPerLoad);
    // The lower bound catches a load that gives up far too early, which the upper bound alone
    // would accept.
    EXPECT_GT(objects, CClip::MaxObjectsPerLoad / 2) << "the load goes on up to its limit";
    ASSERT_NE(nullptr, innermost);
    EXPECT_TRUE(innermost->GetObjects().empty()) << "the deepest views are empty";
    EXPECT_LT(depth, 8u);
    // The log has to be brought up to date before its lines are counted, or a second report could
    // still be on its way.
    ASSERT_TRUE(Log.Sync());
    EXPECT_EQ(1u, CountLimitReports(Log));

    // The next load has its own budget.
    CClip small;
    small.Load("n5");
    // n5 has eight views of n6, and each of those has eight views of the undefined n7, which stay
    // empty: 8 + 64 = 72 objects. Had the first load's count carried over, nothing could have been
    // made here.
    EXPECT_EQ(8u + 64u, CountObjects(small, 0, depth, innermost));
    ASSERT_TRUE(Log.Sync());
    // Still the one report from the first load, so the small one stayed within its limits.
    EXPECT_EQ(1u, CountLimitReports(Log));
}

// Image objects make two timers each: seven levels of eight views over clips of eight images
// stop at the timers one load may make, well before the objects' limit, with one report; and
// unloading gives every timer back.
TEST_F(Clips, ALoadStopsAtItsTimerLimitWithOneReport)
{
    std::string images;
    for (int k = 0; k < 8; ++k)
        images += WideImage;
    // The images sit only in the innermost clip, m7, so that is where the timers run out and the
    // clip the log line names.
    WriteXml("clips/m7.xml", ClipXml("m7", images));
    for (int level = 0; level < 7; ++level)
    {
        std::string views;
        for (int k = 0; k < 8; ++k)
            views += "<clip id=\"v" + std::to_string(k) + "\" clip_id=\"m" + std::to_string(level + 1) + "\" vis=\"true\"/>";
        WriteXml("clips/m" + std::to_string(level) + ".xml", ClipXml("m" + std::to_string(level), views));
    }
    LoadLibrary();
    const core::CTimer* root = Application->GetTimeManager().GetRoot();
    // The size of the whole timer tree serves as the baseline for the check after the clip is
    // gone.
    const size_t timers_before = root->GetSubtreeSize();
    {
        // The inner block ends the clip's life before the last check of the test.
        CClip clip;
        // The counter runs on for the whole thread, so only the difference belongs to this load.
        const uint64_t made_before = core::CTimeManager::GetTimersMadeOnThisThread();
        clip.Load("m0");
        const uint64_t made = core::CTimeManager::GetTimersMadeOnThisThread() - made_before;
        // The limit may be passed by the timers of the one object being made when it is reached,
        // hence the allowance of two. With the limit of 10000 named in the log line, the accepted
        // range is 9,999 to 10,002.
        EXPECT_LE(made, CClip::MaxTimersPerLoad + 2) << "an object's own timers may finish it";
        EXPECT_GT(made, CClip::MaxTimersPerLoad - 2);
        size_t depth = 0;
        const CClip* innermost = nullptr;
        // Shows that the object limit was not reached, so the single report below must be the one
        // about timers.
        EXPECT_LT(CountObjects(clip, 0, depth, innermost), CClip::MaxObjectsPerLoad);
        ASSERT_TRUE(Log.Sync());
        EXPECT_EQ(1u, CountLimitReports(Log));
        EXPECT_TRUE(Log.WaitFor(L"Clip 'm7' reaches the limit of 10000 timers in one load; what it and the clips "
                                L"after it would add is left empty"));
    }
    // Compares the size of the tree and not the counter, which does not go down when timers are
    // released.
    EXPECT_EQ(timers_before, root->GetSubtreeSize());
}

// A chain of clips each holding a view of the next is cut at the nesting limit.
TEST_F(Clips, ANestingDeeperThanTheLimitIsLeftEmptyWithOneReport)
{
    // The chain runs from d0 to d19, longer than the limit of 16, so the cut comes from the
    // nesting depth and not from the end of the chain.
    for (int level = 0; level < 20; ++level)
        WriteXml("clips/d" + std::to_string(level) + ".xml",
                 ClipXml("d" + std::to_string(level),
                         "<clip id=\"v\" clip_id=\"d" + std::to_string(level + 1) + "\" vis=\"true\"/>"));
    LoadLibrary();
    CClip clip;
    clip.Load("d0");
    size_t depth = 0;
    const CClip* innermost = nullptr;
    // The clips d0 to d15 hold one view each, which makes 16 objects. The view in d15 contains d16
    // at depth 16, and that clip is the one left empty, so the count and the depth are equal.
    EXPECT_EQ(CClip::MaxNestingDepth, CountObjects(clip, 0, depth, innermost));
    EXPECT_EQ(CClip::MaxNestingDepth, depth);
    EXPECT_TRUE(Log.WaitFor(L"Clip 'd16' is nested deeper than 16 clips; it is left empty"));
    ASSERT_TRUE(Log.Sync());
    // The cut ends the chain, so nothing deeper is loaded that could report again.
    EXPECT_EQ(1u, CountLimitReports(Log));
}

}  // namespace
}  // namespace oxel::misc::anim
