// Scenes, levels and the quest: drawing and updating order, the areas' outlines, look-ups, the
// quest file read and written, and back pointers.
#include "platform/win32/Folders.h"
#include "scene/Area.h"
#include "scene/ClipObject.h"
#include "scene/ImageObject.h"
#include "scene/Level.h"
#include "scene/Quest.h"
#include "scene/SceneGroup.h"
#include "tests/scene/SceneFixture.h"
#include "tests/support/XmlTree.h"

#include <fstream>
#include <iterator>

namespace {

using namespace zorn;
using zorn::test::CProbe;
using zorn::test::CSceneFixture;
using oxel::misc::Vector;

using Scenes = CSceneFixture;

// Checks scenes, levels and the quest as a tree: levels hold scenes, and scenes hold objects,
// groups and areas. Trees are built by hand, from a piece of XML or from a quest file in the
// temporary folder, then drawn, searched, cloned or saved. Saved text is compared directly,
// through SavedLevel for a single level and ReadFile for whole files. Several tests follow the
// pointers from a child back to its owner, which must stay right through loading, cloning, removal
// and destruction.
std::string ReadFile(const std::filesystem::path& _path)
{
    // Binary mode keeps line ends as they are, so two files compare byte for byte. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string SavedLevel(CLevel& _level, bool _state_only = false)
{
    return zorn::test::Written([&](oxel::misc::CXmlElement& _root) { _level.Save(_root, _state_only); });
}

TEST_F(Scenes, ObjectsAreDrawnAndUpdatedFromTheLastAndRemovedOnesNeither)
{
    std::vector<std::wstring> draws, updates;
    CScenePtr scene(new CScene());
    // Inserting before nullptr appends, so the list keeps this order and the walk from its end
    // starts with "fading".
    for (const wchar_t* id : {L"first", L"second", L"third", L"removed", L"hidden", L"fading"})
        scene->InsertObject(new CProbe(id, &draws, &updates), nullptr);
    scene->IsContentObject(L"removed")->RaiseObjectFlag(CBaseSceneObject::ObjectFlagRemoved);
    scene->IsContentObject(L"hidden")->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    scene->IsContentObject(L"fading")->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    scene->IsContentObject(L"fading")->SetFadeAlpha(0.3f);

    scene->Update();
    // Hidden objects are still updated, whether they fade or not; only the removed one is left
    // out. Drawing below also leaves out "hidden", which has no fade alpha.
    EXPECT_EQ((std::vector<std::wstring>{L"fading", L"hidden", L"third", L"second", L"first"}), updates);
    const auto device_draws = DrawScene([&](oxel::graphics::CRenderer* _renderer) { scene->DrawGame(_renderer); });
    EXPECT_EQ((std::vector<std::wstring>{L"fading", L"third", L"second", L"first"}), draws)
        << "the first lies on top; hidden without a fade and removed are not drawn";
    EXPECT_TRUE(device_draws.empty()) << "no level: no outlines";
}

TEST_F(Scenes, TheLevelsSwitchDrawsTheAreasOutlinesInYellowWithWhiteCorners)
{
    CLevelPtr level(new CLevel());
    CScenePtr scene(new CScene());
    // The switch for the outlines belongs to the level, and the scene finds it through its parent,
    // which InsertScene sets. A scene without a level draws no outlines.
    level->InsertScene(scene, nullptr);
    CAreaPtr area(new CArea());
    for (const Vector<float>& point : {Vector<float>(10, 10), Vector<float>(110, 10), Vector<float>(60, 90)})
        area->AddPoint(point);
    area->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);     // areas are drawn whatever their flags
    scene->InsertArea(area, nullptr);

    EXPECT_TRUE(level->GetShowChildSceneAreas());
    const auto shown = DrawScene([&](oxel::graphics::CRenderer* _renderer) { scene->DrawGame(_renderer); });
    // Colours lists runs of one colour, not vertices. Three yellow and three white runs therefore
    // also show that edges and corner squares alternate; three edges drawn in a row would count as
    // one.
    const std::vector<uint32_t> colours = zorn::test::Colours(shown);
    EXPECT_EQ(3, std::count(colours.begin(), colours.end(), 0xFFFFFF00u)) << "an edge per corner";
    EXPECT_EQ(3, std::count(colours.begin(), colours.end(), 0xFFFFFFFFu)) << "a square per corner";
    // The first corner's square: 6 by 6 with its top left at the corner less (3, 3).
    bool square = false;
    for (const auto& draw : shown)
        if (!draw.Vertices.empty() && draw.Vertices[0].Diffuse == 0xFFFFFFFFu)
        {
            const oxel::misc::Rect<float> bounds = oxel::test::Bounds({draw});
            // The first corner is at x = 10, so its square starts at 7. The other corners' squares
            // start at 107 and 57 and cannot match, and the tolerance of 0.6 allows for a shift of
            // half a pixel.
            square = square || (std::fabs(bounds.X - 7) < 0.6f && std::fabs(bounds.Width - 6) < 0.6f);
        }
    EXPECT_TRUE(square);

    // The area is all the scene holds, so with the outlines switched off nothing at all reaches
    // the device.
    level->SetShowChildSceneAreas(false);
    EXPECT_TRUE(DrawScene([&](oxel::graphics::CRenderer* _renderer) { scene->DrawGame(_renderer); }).empty());
}

TEST_F(Scenes, FindObjectByIdLooksInGroupsAndAtRemovedObjectsOnlyWhenAsked)
{
    oxel::test::CXmlTree tree;
    CLevelPtr level(new CLevel());
    // Flag 4 marks an object as removed. It is set on a top-level object, a group's child and an
    // area, because the search treats these three differently.
    level->Load(&tree.Load(R"(<level id="l"><scene id="s"><objects>
        <object type="image" id="top"/>
        <object type="image" id="gone" object_flags="4"/>
        <group id="g"><object type="image" id="child" object_flags="4"/></group>
      </objects><areas><area id="zone" object_flags="4"/></areas></scene></level>)"),
                false);
    struct Case
    {
        const wchar_t* Id;
        bool InGroups, WithRemoved, Found;
    };
    // The removed flag matters only for objects directly in the scene: "gone" needs WithRemoved,
    // but "child" is found as soon as groups are searched, and "zone" is found without asking for
    // either.
    const Case cases[] = {
        {L"top", false, false, true},   {L"gone", true, false, false},  {L"gone", false, true, true},
        {L"child", false, true, false}, {L"child", true, false, true},  {L"g", false, false, true},
        {L"zone", false, false, true},  {L"nothing", true, true, false},
    };
    for (const Case& c : cases)
    {
        const CBaseSceneObject* found = level->FindObjectById(c.Id, c.InGroups, c.WithRemoved);
        EXPECT_EQ(c.Found, found != nullptr) << c.InGroups << c.WithRemoved;
        if (found)
        {
            EXPECT_EQ(c.Id, found->GetId());
        }
    }
}

TEST_F(Scenes, TheContentListHoldsObjectsAndGroupChildrenFromAFullLoadOnly)
{
    oxel::test::CXmlTree tree;
    // In the objects element, the element's name counts, so "junk" is skipped in spite of its
    // type, and an unknown type such as "sprite" gives no object. Inside a group the type
    // attribute decides and the name does not, so "other" becomes a clip and the inner "group" an
    // image.
    const oxel::core::CSettingsGroup& element = tree.Load(R"(<scene id="s" size="1024 768" offset="5 6"><objects>
        <object type="image" id="a"/><junk type="image" id="skipped"/><object type="sprite" id="unknown"/>
        <group id="g"><object type="image" id="g1"/><other type="clip" id="g2"/><group type="image" id="g3"/></group>
        <object type="clip" id="c"/></objects>
      <areas><area id="x1"/><sound id="x2"/></areas></scene>)");
    CScenePtr scene(new CScene());
    scene->Load(&element, false);
    std::wstring content, areas;
    for (auto object = scene->GetContentObjects(); !object.IsEnd(); object.Next())
        content += object.Get()->GetId() + L" ";
    for (auto area = scene->GetAreas(); !area.IsEnd(); area.Next())
        areas += area.Get()->GetId() + L" ";
    // The content list is flat: a group's children stand in it at the group's place, and the group
    // itself does not appear.
    EXPECT_EQ(L"a g1 g2 g3 c ", content) << "sibling walks take every element after the first";
    EXPECT_EQ(L"x1 x2 ", areas);
    EXPECT_EQ(Vector<float>(1024, 768), scene->GetSize());
    // The scene's own list has a, g and c; the children of g belong to the group.
    EXPECT_EQ(3u, scene->EnumObjects());

    CScenePtr state(new CScene());
    // The same element loaded as state only still creates the objects, but fills neither the
    // content list nor the size.
    state->Load(&element, true);
    EXPECT_EQ(3u, state->EnumObjects());
    EXPECT_EQ(0u, state->EnumContentObjects()) << "a state-only load leaves the content list";
    EXPECT_EQ(Vector<float>(0, 0), state->GetSize());
}

TEST_F(Scenes, AQuestFileGivesALevelForEverySiblingOfTheFirstLevelElement)
{
    // The root's name does not matter and "header" is passed over. From the first level element
    // on, each sibling becomes a level whatever its name, so "other" gives level two; "extra"
    // becomes a scene in the same way.
    WriteXml("quest.xml", R"xml(<Anything><header/><level id="one" s1="a()"><scene id="s1"/><extra id="s2"/></level>
                              <other id="two"/></Anything>)xml");
    CQuest quest;
    quest.LoadFile(L"quest.xml");
    ASSERT_EQ(2u, quest.EnumLevels());
    EXPECT_NE(nullptr, quest.GetLevelById(L"two"));
    const CLevel* one = quest.GetLevelById(L"one");
    ASSERT_NE(nullptr, one);
    EXPECT_EQ("a()", one->GetLuaScript(CLevel::ScriptLevel));
    // A kind outside the range reads as an empty text instead of failing, as it does for scene
    // objects.
    EXPECT_EQ("", one->GetLuaScript(5));
    EXPECT_EQ(2u, one->EnumScenes());
    EXPECT_EQ(one, one->GetSceneById(L"s2")->GetParentLevel());

    // The quest holds two levels at this point. Loading replaces them even when the file cannot be
    // read, so nothing of the former quest is left.
    quest.LoadFile(L"missing.xml");
    EXPECT_EQ(0u, quest.EnumLevels()) << "a file that cannot be read gives no levels";
}

TEST_F(Scenes, TheQuestComesFromTheProgramsFolderWhateverFolderIsCurrent)
{
    // A decoy at the same relative path under the current folder: finding "wrong" would show that
    // the path was resolved against that folder.
    WriteXml("properties/quest.xml", R"(<Quest><level id="wrong"/></Quest>)");
    CQuest quest;
    quest.Load();
    EXPECT_EQ(nullptr, quest.GetLevelById(L"wrong"));
    EXPECT_NE(nullptr, quest.GetLevelById(L"attic")) << "the staged sample beside the test program";
}

TEST_F(Scenes, TheFileFormatKeepsItsDefaultsAndEscapes)
{
    oxel::test::CXmlTree tree;
    const auto load = [&](const std::string& _xml) {
        // CreateObject returns a new object for the caller to own, so it goes straight into a
        // smart pointer. The false asks for a full load, which reads the colour as well as the
        // state.
        return CBaseSceneObjectPtr(CScene::CreateObject(&tree.Load(_xml), false));
    };
    struct Case
    {
        const char* Xml;
        oxel::graphics::Color Color;
        bool UseAlpha;
    };
    // A colour is either a signed decimal number or, after "#", four values in the order alpha,
    // red, green, blue. -65536 is 0xFFFF0000, the same opaque red as "#255 255 0 0". use_alpha is
    // matched exactly, so "True" counts as false.
    const Case cases[] = {
        {R"(<object type="clip" id="a"/>)", oxel::graphics::Color(0, 0, 0, 0), false},     // no colour: transparent
        {R"(<object type="clip" color="-65536" use_alpha="true"/>)", oxel::graphics::Color(255, 255, 0, 0), true},
        {R"(<object type="clip" color="#255 255 0 0" use_alpha="True"/>)", oxel::graphics::Color(255, 255, 0, 0),
         false},
        {R"(<object type="image" color="#255 255 0 0"/>)", oxel::graphics::Color(255, 255, 0, 0), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Xml);
        CBaseSceneObjectPtr object = load(c.Xml);
        ASSERT_TRUE(object);
        EXPECT_EQ(c.Color, object->GetColor());
        // Only clips have this setting, so for the image case the UseAlpha column is not compared.
        if (auto* clip = dynamic_cast<CClipObject*>(object.get()))
        {
            EXPECT_EQ(c.UseAlpha, clip->IsUsingAlpha());
        }
    }
    CImageObject red;
    red.SetColor(oxel::graphics::Color(255, 255, 0, 0));
    red.SetHint(L"say \"hi\" & <go>");
    const std::string written = zorn::test::Written([&](oxel::misc::CXmlElement& _root) { red.Save(_root, false); });
    // Colours are written in the decimal form, so a file that used "#" comes back from a save with
    // a number.
    EXPECT_NE(std::string::npos, written.find("color=\"-65536\"")) << written;
    EXPECT_NE(std::string::npos, written.find("hint=\"say &quot;hi&quot; &amp; &lt;go&gt;\"")) << written;

    CLevel level;
    level.SetId(L"l");
    level.InsertScene(new CScene(), nullptr);
    EXPECT_EQ("<root >\n<level id=\"l\" s1=\"\" s2=\"\" >\n<scene id=\"\" size=\"0 0\" offset=\"0 0\" >\n"
              "<objects />\n<areas />\n</scene>\n</level>\n</root>\n",
              SavedLevel(level))
        << "empty containers are written";
}

TEST_F(Scenes, SavingAndLoadingKeepsTheTreeWithScriptsAndAreaPoints)
{
    WriteXml("quest.xml", R"xml(<Quest><level id="l" s1="run()" s2="start()"><scene id="s" size="800 600" offset="1 2">
      <objects>
        <object type="image" id="i" hint="$1" ud="data" s1="c()" s2="e()" s3="l()" sound="snd" offset="10.5 20"
                angle="0.25" size="30 40" object_flags="8" image_id="none" color="#128 1 2 3"/>
        <group id="g" object_flags="16" s1="g()"><object type="clip" id="c" clip_id="none" use_alpha="true"
                color="-1" object_flags="2"/></group>
      </objects>
      <areas><area id="a" sound="s"><point offset="0 0"/><point offset="10 0"/><point offset="5 8.125"/></area></areas>
    </scene></level></Quest>)xml");
    CQuest quest;
    quest.LoadFile(L"quest.xml");
    // The first save brings the handwritten file into the writer's own form, such as decimal
    // colours. Loading and saving that again must then change nothing, which is why the two saved
    // files are compared and not the source.
    ASSERT_TRUE(quest.Save(L"first.xml"));
    CQuest again;
    again.LoadFile(L"first.xml");
    ASSERT_TRUE(again.Save(L"second.xml"));
    const std::string first = ReadFile(Folder.Path() / "first.xml");
    EXPECT_EQ(first, ReadFile(Folder.Path() / "second.xml"));
    // A value lost in the very first load would be missing from both files alike, so some are
    // checked directly: the third script, and a point whose fraction 8.125 is exact in binary and
    // needs no rounding.
    EXPECT_NE(std::string::npos, first.find("s3=\"l()\"")) << first;
    EXPECT_NE(std::string::npos, first.find("<point offset=\"5 8.125\" />")) << first;

    // The look-up returns areas through the same base type as objects; the cast gives null if
    // something other than an area carries the id.
    const CArea* area = dynamic_cast<const CArea*>(again.GetLevelById(L"l")->FindObjectById(L"a", false, false));
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(3u, area->GetPoints().size()) << "the points survive";
    const CBaseSceneObject* image = again.GetLevelById(L"l")->FindObjectById(L"i", false, false);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(Vector<float>(10.5f, 20), image->GetPos());
    EXPECT_FLOAT_EQ(0.25f, image->GetAngle());
    // The leave script is kind 2, counted from zero, and so comes from the third attribute, s3.
    EXPECT_EQ("l()", image->GetLuaScript(CBaseSceneObject::ScriptMouseLeave));

    // A state-only save keeps the structure and no scripts.
    const std::string state = SavedLevel(*again.GetLevelById(L"l"), true);
    EXPECT_EQ(std::string::npos, state.find("s1=")) << state;
    EXPECT_NE(std::string::npos, state.find("<group object_flags=\"16\" id=\"g\" hint=\"\" >")) << state;
}

TEST_F(Scenes, ClonesOwnTheirObjectsAndPointAtTheirCopies)
{
    WriteXml("quest.xml", R"(<Quest><level id="l"><scene id="s"><objects><group id="g">
      <object type="image" id="a"/></group></objects><areas><area id="z"><point offset="1 1"/></area></areas>
      </scene></level></Quest>)");
    CQuest quest;
    quest.LoadFile(L"quest.xml");
    CLevel* level = quest.GetLevelById(L"l");
    // Clone hands over a new level that the caller owns, so it is put into a smart pointer at
    // once.
    CLevelPtr copy(level->Clone());
    CScene* scene = copy->GetSceneById(L"s");
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(copy.get(), scene->GetParentLevel());
    EXPECT_NE(level->GetSceneById(L"s"), scene);
    // The copy has a content list of its own, again with the group's child in it and not the
    // group.
    EXPECT_EQ(1u, scene->EnumContentObjects());
    CBaseSceneObject* a = copy->FindObjectById(L"a", true, true);
    EXPECT_NE(level->FindObjectById(L"a", true, true), a);
    // The copied child points at the group found in the copied level, so the links were renewed at
    // every depth and not merely copied.
    EXPECT_EQ(copy->FindObjectById(L"g", false, false), a->GetParentGroup());
    const auto* area = dynamic_cast<CArea*>(copy->FindObjectById(L"z", false, false));
    const auto* original = dynamic_cast<CArea*>(level->FindObjectById(L"z", false, false));
    ASSERT_TRUE(area && original);
    // Both points have the same offset, so a difference here means separate point objects. Shared
    // ones would let a change to one area move the other.
    EXPECT_NE(original->GetPoints().front(), area->GetPoints().front()) << "a cloned area owns its points";
}

TEST(Level, ScenesForgetALevelThatRemovesThemOrGoes)
{
    // Held outside the block, both scenes outlive the level and can be asked for their parent
    // after it is gone.
    CScenePtr kept(new CScene()), removed(new CScene());
    {
        CLevelPtr level(new CLevel());
        // Unlike a group's InsertChild, inserting a scene also sets its parent at once.
        level->InsertScene(kept, nullptr);
        level->InsertScene(removed, kept.get());
        EXPECT_EQ(level.get(), kept->GetParentLevel());
        EXPECT_EQ(removed.get(), level->GetScenes().Get().get()) << "inserted before the first";
        level->RemoveScene(*removed);
        EXPECT_EQ(nullptr, removed->GetParentLevel());
        EXPECT_EQ(1u, level->EnumScenes());
        // Another level's scene keeps its own parent.
        CLevelPtr other(new CLevel());
        other->InsertScene(removed, nullptr);
        // The removed scene is no longer in this level's list, so renewing the links must leave
        // its new parent alone.
        level->UpdateLinks();
        EXPECT_EQ(other.get(), removed->GetParentLevel());
    }
    // The scene does not keep its level alive, so the level clears this pointer when it is
    // destroyed, just as a group does for its children.
    EXPECT_EQ(nullptr, kept->GetParentLevel()) << "the level is gone";
    EXPECT_EQ(nullptr, removed->GetParentLevel());
}

}  // namespace
