// Scene objects and groups: flags, geometry, drawing with the fade, group states and fades,
// the state-only subset of the file, serials and back pointers.
#include "scene/ImageObject.h"
#include "scene/Scene.h"
#include "scene/SceneGroup.h"
#include "tests/scene/SceneFixture.h"

#include <cmath>
#include <functional>

namespace {

using namespace zorn;
using zorn::test::CProbe;
using zorn::test::CSceneFixture;
using oxel::misc::Vector;

using SceneObjects = CSceneFixture;

// Checks how scene objects and groups keep their flags, scripts, geometry, visible state, fades
// and back pointers. Image makes plain children, while the probes write their ids to a log, which
// turns the order of updates and draws into a vector to compare. Tests that draw or fade use the
// SceneObjects fixture, whose TearDown empties the shared effects list. A group keeps its children
// alive, but a child's pointer back to the group is set separately through SetParentGroup, so
// tests that look at it set it themselves.
CBaseSceneObjectPtr Image(const std::wstring& _id, bool _hidden = false)
{
    CBaseSceneObjectPtr image(new CImageObject());
    image->SetId(_id);
    if (_hidden)
        image->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    return image;
}

TEST(SceneObject, FlagsAreRaisedOnlyWhenUnsetAndClearedOnlyWhenSet)
{
    // A flag read through the virtual operation: this one claims the hidden flag is always set.
    class CAlwaysHidden : public CProbe
    {
    public:
        CAlwaysHidden() : CProbe(L"p", nullptr) {}
        // Answers for the hidden flag without looking at the stored bits, so the test can tell
        // whether raising and clearing ask this override or read the stored number directly.
        bool ReadObjectFlag(SceneObjectFlags _flag) const override
        {
            return _flag == ObjectFlagHidden || CProbe::ReadObjectFlag(_flag);
        }
    };
    struct Case
    {
        const char* Name;
        int32_t Before;
        bool Raise;
        CBaseSceneObject::SceneObjectFlags Flag;
        int32_t After;
    };
    // Hidden is bit 2 and removed is bit 4, so raising removed on 1 gives 5 and clearing hidden on
    // 7 gives 5. The first two cases must leave the number alone: adding 2 to 2 or taking 2 from 1
    // would damage other bits.
    const Case cases[] = {
        {"raise on a hidden object", 2, true, CBaseSceneObject::ObjectFlagHidden, 2},
        {"clear on a visible object", 1, false, CBaseSceneObject::ObjectFlagHidden, 1},
        {"raise adds the bit", 1, true, CBaseSceneObject::ObjectFlagRemoved, 5},
        {"clear takes the bit", 7, false, CBaseSceneObject::ObjectFlagHidden, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CProbe object(L"p", nullptr);
        object.SetObjectFlags(c.Before);
        if (c.Raise)
            object.RaiseObjectFlag(c.Flag);
        else
            object.ClearObjectFlag(c.Flag);
        EXPECT_EQ(c.After, object.GetObjectFlags());
    }
    // Both ask the virtual reader: raising changes nothing, clearing clears the real bit.
    CAlwaysHidden claims;
    claims.RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    EXPECT_EQ(0, claims.GetObjectFlags());
    claims.SetObjectFlags(3);
    // The stored 3 is 1 + 2. The reader reports hidden as set, so the clearing goes ahead and
    // takes the 2, leaving 1.
    claims.ClearObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    EXPECT_EQ(1, claims.GetObjectFlags());
}

TEST(SceneObject, ScriptsOfAnUnknownKindReadTheSharedEmptyText)
{
    CProbe object(L"p", nullptr);
    object.SetLuaScript("click()", CBaseSceneObject::ScriptMouseClick);
    // The script kinds run from 0 to 2, so 3 is just past the end. This write must be dropped: it
    // may neither replace the click script nor end up in the shared empty text read below.
    object.SetLuaScript("never()", static_cast<CBaseSceneObject::Scripts>(3));
    EXPECT_EQ("click()", object.GetLuaScript(CBaseSceneObject::ScriptMouseClick));
    const std::string& unknown = object.GetLuaScript(static_cast<CBaseSceneObject::Scripts>(3));
    EXPECT_EQ("", unknown);
    // Addresses are compared, not contents: kinds too high and too low must give a reference to
    // the same string, one that lives on after the call.
    EXPECT_EQ(&unknown, &object.GetLuaScript(static_cast<CBaseSceneObject::Scripts>(-1)));
}

TEST(SceneObject, ThePolygonSpansTheSizeAboutThePositionAndTurnsWithTheAngle)
{
    CImageObject object;
    object.SetPos(Vector<float>(100, 50));
    object.SetSize(Vector<float>(40, 20));
    const oxel::misc::Poly<4> poly = object.GetPoly();
    // The position is the centre, so the top left corner is (100 - 20, 50 - 10) = (80, 40).
    EXPECT_EQ(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(80, 40, 40, 20)), poly);
    struct Case
    {
        float X, Y;
        bool Inside;
    };
    // The rectangle covers x from 80 to 120 and y from 40 to 60, so these points lie just inside
    // or just outside its edges.
    const Case cases[] = {{119, 59, true}, {121, 50, false}, {100, 50, true}, {81, 41, true}, {79, 50, false}};
    // The qualified call picks the base class's hit test, which goes by the polygon alone; an
    // override in the image class would take no part.
    for (const Case& c : cases)
        EXPECT_EQ(c.Inside, object.CSceneObject::HitTest(Vector<float>(c.X, c.Y))) << c.X << ", " << c.Y;

    // A quarter turn stands the rectangle up about its centre.
    object.SetAngle(static_cast<float>(M_PI / 2));
    // Turned, the object covers x from 90 to 110 and y from 30 to 70. Both points change sides:
    // (100, 68) was outside before and (115, 50) was inside.
    EXPECT_TRUE(object.CSceneObject::HitTest(Vector<float>(100, 68)));
    EXPECT_FALSE(object.CSceneObject::HitTest(Vector<float>(115, 50)));
}

TEST_F(SceneObjects, AHiddenObjectDrawsWhileItFadesWithItsAlphaScaled)
{
    // Texture and object colour are both opaque white, so any change in the drawn colour comes
    // from the fade.
    WritePng("white.png", 10, 10, 0xFFFFFFFF);
    LoadImages(R"(<image id="white" file="white.png"/>)");
    CBaseSceneObjectPtr object(new CImageObject());
    static_cast<CImageObject&>(*object).SetTextureId(L"white");
    object->SetSize(Vector<float>(10, 10));
    object->SetColor(oxel::graphics::Color(255, 255, 255, 255));
    object->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    object->SetFadeAlpha(0.5f);

    oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    // Noted before drawing, because DrawGame must put back the matrix and colour it changes;
    // otherwise whatever is drawn next would be shifted or tinted.
    const oxel::misc::Matrix<float> matrix = renderer->GetMatrix();
    const auto draws = DrawScene([&](oxel::graphics::CRenderer* _renderer) {
        object->DrawGame(_renderer);
        EXPECT_EQ(matrix, _renderer->GetMatrix());
        EXPECT_EQ(oxel::graphics::Color(), _renderer->GetColor());
    });
    // 255 × 0.5 is 127.5, cut to 127 or 0x7F in the alpha byte, while the other three bytes stay
    // 0xFF. Colours folds equal neighbours together, so a single entry means that all vertices had
    // this colour.
    ASSERT_EQ(std::vector<uint32_t>{0x7FFFFFFFu}, zorn::test::Colours(draws)) << "255 × 0.5 truncated";
}

TEST_F(SceneObjects, SetCurrentShowsTheStateAndFadesOnlyWhenATimeIsGiven)
{
    CSceneGroupPtr group(new CSceneGroup());
    // The second argument hides b and c, so the group starts with a as its visible state.
    for (const wchar_t* id : {L"a", L"b", L"c"})
        group->InsertChild(Image(id, std::wstring(id) != L"a"), nullptr);

    group->SetCurrent(L"b", true, 0.0f, nullptr);
    EXPECT_EQ(L"b", group->GetFirstVisibleState());
    EXPECT_TRUE(group->IsCurrent(L"b"));
    EXPECT_FALSE(group->IsCurrent(L"a"));
    EXPECT_EQ(0u, CEffectsList::Instance().EnumEffects()) << "no fade at time 0";

    // Goes back to a without a fade, so that the next call has one state to hide and one to show.
    // c is hidden already and gets no effect, which is why two are expected rather than three.
    group->SetCurrent(L"a", false, 0.0f, nullptr);
    group->SetCurrent(L"b", true, 500.0f, nullptr);
    ASSERT_EQ(2u, CEffectsList::Instance().EnumEffects()) << "b fades in, a fades out";
    CBaseSceneObject* a = group->GetStateById(L"a");
    CBaseSceneObject* b = group->GetStateById(L"b");
    // The hidden flags switch at once in SetCurrent, before the effects have run. From then on a
    // is drawn only because its fade alpha is above zero.
    EXPECT_TRUE(a->ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden));
    EXPECT_FALSE(b->ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden));
    // 100 of the 500 have passed, so a plain fade-out stands at 1 - 100 / 500 = 0.8.
    Advance(100);
    CEffectsList::Instance().Update();
    // b's fade came first and kept opaque; a's fell back to the plain fade.
    EXPECT_FLOAT_EQ(1.0f, b->GetFadeAlpha());
    EXPECT_FLOAT_EQ(0.8f, a->GetFadeAlpha());

    // An id that no child has hides them all.
    group->SetCurrent(L"zz", false, 0.0f, nullptr);
    EXPECT_EQ(L"", group->GetFirstVisibleState());
}

TEST(SceneGroup, SetCurrentByNumberCountsFromOneAndHidesAllOutsideTheRange)
{
    CSceneGroupPtr group(new CSceneGroup());
    for (const wchar_t* id : {L"a", L"b", L"c"})
        group->InsertChild(Image(id), nullptr);
    struct Case
    {
        int Number;
        const wchar_t* Visible;
    };
    // The calls follow one another on the same group, so each must set the visibility of all
    // children afresh, whatever the previous number left behind. With three children, 0, 4 and -1
    // are out of range.
    const Case cases[] = {{2, L"b"}, {0, L""}, {1, L"a"}, {4, L""}, {-1, L""}, {3, L"c"}};
    for (const Case& c : cases)
    {
        group->SetCurrentByNumber(c.Number);
        EXPECT_EQ(c.Visible, group->GetFirstVisibleState()) << c.Number;
        // GetFirstVisibleState stops at the first visible child, so a second one left showing
        // would go unnoticed without this count.
        int visible = 0;
        for (auto child = group->GetChilds(); !child.IsEnd(); child.Next())
            visible += child.Get()->ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden) ? 0 : 1;
        // The first character of an empty id is the terminating zero, so for those cases no
        // visible child is expected.
        EXPECT_EQ(*c.Visible ? 1 : 0, visible);
    }
}

TEST(SceneGroup, ThePositionIsTheMeanOfTheVisibleChildrenElseOfAll)
{
    CSceneGroupPtr group(new CSceneGroup());
    // With no children there is nothing to average, and the position is the origin instead of a
    // division by zero.
    EXPECT_EQ(Vector<float>(0, 0), group->GetPos());
    const float xs[3] = {10, 20, 60};
    for (float x : xs)
    {
        CBaseSceneObjectPtr child = Image(L"s");
        child->SetPos(Vector<float>(x, 2 * x));
        group->InsertChild(child, nullptr);
    }
    group->SetCurrentByNumber(3);
    EXPECT_EQ(Vector<float>(60, 120), group->GetPos());
    group->SetCurrentByNumber(0);
    // The mean of all three is (10 + 20 + 60) / 3 = 30 for x, and twice that for y. Before, only
    // the third child was visible, so its own position was the group's.
    EXPECT_EQ(Vector<float>(30, 60), group->GetPos()) << "all hidden: the mean of all";
}

TEST(SceneGroup, InsertChildGoesBeforeTheGivenChildOrAtTheEnd)
{
    CSceneGroupPtr group(new CSceneGroup());
    CBaseSceneObjectPtr a = Image(L"a"), b = Image(L"b"), c = Image(L"c"), d = Image(L"d");
    CProbe stranger(L"x", nullptr);
    group->InsertChild(a, nullptr);
    group->InsertChild(b, a.get());
    // The stranger is not a child of this group, so c goes to the end. The order grows from "a" to
    // "ba", "bac" and finally "bdac".
    group->InsertChild(c, &stranger);
    group->InsertChild(d, a.get());
    std::wstring order;
    for (auto child = group->GetChilds(); !child.IsEnd(); child.Next())
        order += child.Get()->GetId();
    EXPECT_EQ(L"bdac", order);
    EXPECT_EQ(nullptr, a->GetParentGroup()) << "inserting sets no parent";
}

TEST_F(SceneObjects, UpdateAndDrawingRunFromTheLastChildAndDrawingSkipsHiddenOnesThatDoNotFade)
{
    std::vector<std::wstring> draws, updates;
    CSceneGroupPtr group(new CSceneGroup());
    for (const wchar_t* id : {L"a", L"b", L"c"})
        group->InsertChild(new CProbe(id, &draws, &updates), nullptr);
    group->GetStateById(L"b")->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    group->GetStateById(L"a")->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    // Both a and b are hidden, but a has a fade alpha above zero. That alone decides that a is
    // drawn and b is not; updates reach both regardless.
    group->GetStateById(L"a")->SetFadeAlpha(0.2f);
    group->Update();
    EXPECT_EQ((std::vector<std::wstring>{L"c", L"b", L"a"}), updates);
    DrawScene([&](oxel::graphics::CRenderer* _renderer) { group->DrawGame(_renderer); });
    EXPECT_EQ((std::vector<std::wstring>{L"c", L"a"}), draws);
}

// A probe that runs an action of the test once it is updated or drawn.
class CActingProbe : public CProbe
{
public:
    CActingProbe(const std::wstring& _id, std::vector<std::wstring>* _seen) : CProbe(_id, _seen, _seen) {}
    void Update() override
    {
        CProbe::Update();
        // Most probes have no action, and calling an empty std::function throws. The id is logged
        // before the action runs, so the log shows this probe even when the action changes the
        // list.
        if (Act)
            Act();
    }
    void Draw(oxel::graphics::CRenderer* _renderer) const override
    {
        CProbe::Draw(_renderer);
        if (Act)
            Act();
    }

    std::function<void()> Act;
};

TEST_F(SceneObjects, ObjectsRemovedWhileTheirListIsWalkedLeaveWhenTheWalkEnds)
{
    // The walk runs from the last entry: "b" removes "c", which the walk has passed and whose
    // entry is the one the walk steps from, and "a", which it has not reached.
    struct Case
    {
        const char* Name;
        bool Scene;
        bool Draw;
    };
    const Case cases[] = {
        {"a group's update", false, false},
        {"a group's drawing", false, true},
        {"a scene's update", true, false},
        {"a scene's drawing", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<std::wstring> seen;
        CSceneGroupPtr group(new CSceneGroup());
        CScenePtr scene(new CScene());
        boost::intrusive_ptr<CActingProbe> b(new CActingProbe(L"b", &seen));
        for (const wchar_t* id : {L"a", L"b", L"c"})
        {
            // The ids are compared as strings, not as pointers. For "b" the list gets the very
            // object held above, so that an action can be given to it afterwards.
            const CBaseSceneObjectPtr probe = id == std::wstring(L"b") ? b : new CActingProbe(id, &seen);
            if (c.Scene)
                scene->InsertObject(probe, nullptr);
            else
                group->InsertChild(probe, nullptr);
        }
        // c and a are now held by the container alone, since the loop's pointers are gone. A
        // removal that dropped them at once could destroy an object or entry the running walk
        // still needs.
        b->Act = [&] {
            for (const wchar_t* id : {L"c", L"a"})
            {
                if (c.Scene)
                    scene->RemoveObject(*scene->IsContentObject(id));
                else
                    group->RemoveChild(*group->GetStateById(id));
            }
        };
        if (c.Draw)
            DrawScene([&](oxel::graphics::CRenderer* _renderer) {
                if (c.Scene)
                    scene->DrawGame(_renderer);
                else
                    group->DrawGame(_renderer);
            });
        else if (c.Scene)
            scene->Update();
        else
            group->Update();
        // a is missing because it was removed before its turn came: a removed entry is passed over
        // even while it is still in the list. Once the walk is over, b alone is counted.
        EXPECT_EQ((std::vector<std::wstring>{L"c", L"b"}), seen);
        EXPECT_EQ(1u, c.Scene ? scene->EnumObjects() : group->EnumChilds());
        // The action refers to variables of this round, so it is dropped before they go out of
        // scope.
        b->Act = nullptr;
    }
}

TEST_F(SceneObjects, CloneIsDeepAndEveryObjectHasASerialOfItsOwn)
{
    CSceneGroupPtr group(new CSceneGroup());
    group->SetId(L"g");
    group->SetLuaScript("open()", CBaseSceneObject::ScriptMouseClick);
    group->InsertChild(Image(L"a"), nullptr);
    // Inserting sets no parent, so it is set here; the checks below need the original child to
    // point at the original group.
    group->GetStateById(L"a")->SetParentGroup(group.get());
    // Clone returns a raw pointer to a new object, which the smart pointer takes over. The cast
    // holds because a group's clone is itself a group.
    CSceneGroupPtr copy(static_cast<CSceneGroup*>(group->Clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(L"g", copy->GetId());
    EXPECT_EQ("open()", copy->GetLuaScript(CBaseSceneObject::ScriptMouseClick));
    CBaseSceneObject* original = group->GetStateById(L"a");
    CBaseSceneObject* cloned = copy->GetStateById(L"a");
    ASSERT_NE(nullptr, cloned);
    EXPECT_NE(original, cloned);
    // The copied child must point at the copied group. Left pointing at the source, it would
    // dangle once the source was destroyed.
    EXPECT_EQ(copy.get(), cloned->GetParentGroup());
    EXPECT_EQ(group.get(), original->GetParentGroup());
    // The serials of the copies are new: a cache keyed on them never mixes the two.
    EXPECT_NE(group->GetSerial(), copy->GetSerial());
    EXPECT_NE(original->GetSerial(), cloned->GetSerial());
    // Callers have to allow for a null result, since an object class without a Clone of its own
    // gives no copy.
    EXPECT_EQ(nullptr, CSceneObject().Clone()) << "a plain scene object is never cloned";
}

TEST(SceneGroup, ChildrenForgetAGroupThatRemovesThemOrGoes)
{
    // These pointers live outside the block below, so both children outlive the group and can
    // still be asked for their parent.
    CBaseSceneObjectPtr a = Image(L"a"), b = Image(L"b");
    {
        CSceneGroupPtr group(new CSceneGroup());
        group->InsertChild(a, nullptr);
        group->InsertChild(b, nullptr);
        a->SetParentGroup(group.get());
        b->SetParentGroup(group.get());
        group->RemoveChild(*a);
        EXPECT_EQ(nullptr, a->GetParentGroup());
        EXPECT_EQ(1u, group->EnumChilds());
        EXPECT_EQ(group.get(), b->GetParentGroup());
    }
    // The parent pointer does not keep the group alive, so the group has to clear it in its
    // remaining children when it is destroyed.
    EXPECT_EQ(nullptr, b->GetParentGroup()) << "the group is gone";
}

TEST(SceneObject, StateOnlyWritesTheFlagsIdHintAndUserDataAndTheType)
{
    CImageObject image;
    image.SetObjectFlags(2);
    image.SetId(L"key");
    image.SetHint(L"$600");
    image.SetUserData("u");
    // The script and the position are set so that their absence from the state-only text proves
    // something.
    image.SetLuaScript("click()", CBaseSceneObject::ScriptMouseClick);
    image.SetPos(Vector<float>(1, 2));
    EXPECT_EQ("<root >\n<object object_flags=\"2\" id=\"key\" hint=\"$600\" ud=\"u\" type=\"image\" />\n</root>\n",
              zorn::test::Written([&](oxel::misc::CXmlElement& _root) { image.Save(_root, true); }));
    // Empty user data leaves out the ud attribute altogether, while empty scripts, sound and
    // image_id are still written. The colour -1 is 0xFFFFFFFF as a signed number, opaque white.
    image.SetUserData("");
    EXPECT_EQ("<root >\n<object object_flags=\"2\" id=\"key\" hint=\"$600\" s1=\"click()\" s2=\"\" s3=\"\" "
              "sound=\"\" offset=\"1 2\" angle=\"0\" size=\"0 0\" type=\"image\" image_id=\"\" color=\"-1\" />\n"
              "</root>\n",
              zorn::test::Written([&](oxel::misc::CXmlElement& _root) { image.Save(_root, false); }));
}

}  // namespace
