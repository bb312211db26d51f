// The clip object's element in clip files: reading, writing and the text of its values.
#include "framework/misc/animation/ClipObject.h"

#include "framework/misc/XmlWriter.h"
#include "tests/support/ClipObjectFixture.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oxel::misc::anim {
namespace {

using Object = test::CTestClipObject;

// Records the ids it is asked for and finds nothing.
struct RecordingPaths : CClipObject::LoadPathHelper
{
    // Answering null leaves the loaded object without a path, and the recorded ids show whether
    // and how often Load asked.
    CPathObject* GetPathObject(const std::wstring& _id) override
    {
        Asked.push_back(_id);
        return nullptr;
    }
    // The list grows over all the loads of a test and is not cleared between them.
    std::vector<std::wstring> Asked;
};

// Supplies a tree that parses element text for Load and a recording path helper, and turns an
// object back into text through Save. With both directions at hand, the tests can compare what was
// read with what is written.
class ClipObjectXml : public test::CClipObjectFixture
{
protected:
    // The object's element as Save writes it under a root element.
    static std::string SaveText(const CClipObject& _object)
    {
        CXmlWriter writer(false);
        {
            // The root writes its closing tag when it is destroyed, so the inner block has to end
            // before the text is taken from the writer.
            CXmlElement root(&writer, "clip");
            _object.Save(root);
        }
        return writer.GetText();
    }

    test::CXmlTree Tree;
    RecordingPaths Paths;
};

// Sets the properties away from their defaults first, so a value that Load failed to reset would
// be seen. The keys and the sound binding have to go as well.
TEST_F(ClipObjectXml, AnElementWithOnlyAnIdResetsWhatTheGettersRead)
{
    Object object;
    object.SetPos(Vector<float>(5, 5));
    object.SetPoly(Poly4FromRect(Rect<float>(0, 0, 10, 10)));
    object.SetAngle(1.0f);
    object.SetAdditiveBlend(true);
    object.SetFlipFlags(3);
    object.SetUserFlags(8);
    object.SetVisible(false);
    object.SetAnimationType(Object::AnimationTypeLoop);
    object.SetAnimationDirection(Object::AnimationDirectionBackward);
    object.InsertKeyState(100, true, CClipObjectState(), false);
    object.SetSound(100, "bell");

    object.Load(Tree.Load(R"(<test id="star"/>)"), Paths);
    EXPECT_EQ("star", object.GetId());
    EXPECT_EQ(Vector<float>(0, 0), object.GetPos());
    EXPECT_EQ(Poly<4>(), object.GetPoly());
    EXPECT_EQ(0.0f, object.GetAngle());
    // A missing colour reads as zero here. A first key without a colour behaves differently: it
    // takes the default Color(), which is opaque white.
    EXPECT_EQ(graphics::Color(0, 0, 0, 0), object.GetColor());   // transparent black
    EXPECT_FALSE(object.IsAdditiveBlend());
    EXPECT_EQ(0, object.GetFlipFlags());
    EXPECT_EQ(0, object.GetUserFlags());
    EXPECT_TRUE(object.IsVisible());
    EXPECT_EQ(Object::AnimationTypeOnce, object.GetAnimationType());
    EXPECT_EQ(Object::AnimationDirectionForward, object.GetAnimationDirection());
    EXPECT_EQ(0u, object.EnumKeyStates());
    EXPECT_EQ("", object.GetSound(100));
    // With no path attribute the helper must not be asked at all, not even for an empty id.
    EXPECT_TRUE(Paths.Asked.empty());

    object.Load(Tree.Load(R"(<test path="curve"/>)"), Paths);
    EXPECT_EQ("star", object.GetId());         // the id is kept when missing
    // Exactly one request across both loads, made by the second.
    EXPECT_EQ(std::vector<std::wstring>{L"curve"}, Paths.Asked);
    // The helper found nothing, and the load still completes, leaving the object without a path.
    EXPECT_EQ(nullptr, object.GetPath());
}

TEST_F(ClipObjectXml, KeyStatesInheritWhatTheyLeaveOut)
{
    Object object;
    // The keys are read in order, each starting from the values of the one before. The "other"
    // element must be skipped without becoming a key or breaking that chain.
    object.Load(Tree.Load(R"(<test id="a">
        <kp t="5"/>
        <kp t="10" itpl="true" p="1 2" k="0.5" py="1 1 2 1 2 2 1 2" a="0.25" c="#255 10 20 30" fl="1" cf="4"/>
        <other t="99"/>
        <kp t="500"/>
        <kp itpl="false" c="-1"/>
        <sd k="500" id="bell"/>
        <sd id="start"/>
    </test>)"),
                Paths);
    // Four "kp" elements give four keys, although two of them share the time 500.
    ASSERT_EQ(4u, object.EnumKeyStates());
    std::vector<Object::KeyState> keys;
    for (auto it = object.GetKeyStates(); !it.IsEnd(); it.Next())
        keys.push_back(it.Get());

    EXPECT_EQ(5, keys[0].Time);
    EXPECT_FALSE(keys[0].Interpolate);          // nothing before the first to inherit
    EXPECT_EQ(graphics::Color(), keys[0].State.Color);

    // Key 1 states these values itself, and key 2 states only its time, so equal results show that
    // everything else was inherited, the interpolation flag included.
    for (int i : {1, 2})
    {
        SCOPED_TRACE(i);
        const CClipObjectState& s = keys[i].State;
        EXPECT_TRUE(keys[i].Interpolate);
        EXPECT_EQ(Vector<float>(1, 2), s.Pos);
        EXPECT_EQ(0.5f, s.Coef);
        // The attribute lists the four corners as x y pairs: (1,1), (2,1), (2,2) and (1,2), a unit
        // square at (1, 1).
        EXPECT_EQ(Poly4FromRect(Rect<float>(1, 1, 1, 1)), s.Poly);
        EXPECT_EQ(0.25f, s.Angle);
        EXPECT_EQ(graphics::Color(255, 10, 20, 30), s.Color);
        EXPECT_EQ(1, s.FlipFlags);
        EXPECT_EQ(4, s.CustomFlags);
    }
    EXPECT_EQ(500, keys[2].Time);
    EXPECT_EQ(500, keys[3].Time);               // a key without "t" keeps the time before it
    EXPECT_FALSE(keys[3].Interpolate);
    EXPECT_EQ(graphics::Color(), keys[3].State.Color);     // -1 is opaque white
    // The last key overrides only the interpolation flag and the colour, and its position still
    // comes down from key 1 through key 2.
    EXPECT_EQ(Vector<float>(1, 2), keys[3].State.Pos);

    EXPECT_EQ("bell", object.GetSound(500));
    // A "sd" without "k" binds its sound to time 0.
    EXPECT_EQ("start", object.GetSound(0));
}

// Only the exact text "true" counts as true, so "TRUE", "1" and an empty value all hide the
// object. An empty "vis" thus differs from a missing one, which leaves the object visible. A
// colour is either "#" with alpha, red, green and blue, or one signed number with alpha in the top
// byte: -16777216 is 0xFF000000, opaque black.
TEST_F(ClipObjectXml, ReadsBooleansAndColoursByTheirExactText)
{
    struct Case { const char* Xml; bool Visible; graphics::Color Color; };
    const Case cases[] = {
        {R"(<test vis="true" c="-1"/>)", true, graphics::Color()},
        {R"(<test vis="TRUE" c="#255 10 20 30"/>)", false, graphics::Color(255, 10, 20, 30)},
        {R"(<test vis="1" c="-16777216"/>)", false, graphics::Color(255, 0, 0, 0)},
        {R"(<test vis="" c=""/>)", false, graphics::Color(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Xml);
        // A new object for each case keeps the result of one element from carrying over to the
        // next.
        Object object;
        object.Load(Tree.Load(c.Xml), Paths);
        EXPECT_EQ(c.Visible, object.IsVisible());
        EXPECT_EQ(c.Color, object.GetColor());
    }
}

// A whole number is written without decimals and any other with three. The colour is packed into a
// signed int, so opaque colours come out negative, while alpha 0 with full channels is 0x00FFFFFF,
// or 16777215.
TEST_F(ClipObjectXml, WritesNumbersWithTheirDecimalsAndColoursPacked)
{
    struct Case { float Angle; graphics::Color Color; const char* Text; };
    const Case cases[] = {
        {12.0f, graphics::Color(), R"(a="12" c="-1")"},
        {0.25f, graphics::Color(255, 0, 0, 0), R"(a="0.250" c="-16777216")"},
        {-0.5f, graphics::Color(0, 255, 255, 255), R"(a="-0.500" c="16777215")"},
    };
    for (const Case& c : cases)
    {
        Object object;
        object.SetAngle(c.Angle);
        object.SetColor(c.Color);
        const std::string text = SaveText(object);
        // The searched text spans two neighbouring attributes, so it also fixes their order and
        // the single space between them.
        EXPECT_NE(std::string::npos, text.find(c.Text)) << text;
    }
}

TEST_F(ClipObjectXml, AnObjectLoadedAndSavedAgainGivesTheSameText)
{
    // The text must already be in the form the writer gives, or the comparison would fail for
    // reasons of format alone: three decimals for fractions, packed colours, a space before each
    // closing bracket, and the sounds in order of time. The angle 3.142 is chosen to survive being
    // read as a float and written with three decimals.
    const std::string element =
        "<test id=\"star\" snap=\"false\" p=\"10 -20.500\" py=\"-5 -5 5 -5 5 5 -5 5\" a=\"0.250\" c=\"-1\" "
        "add_b=\"true\" flip=\"2\" at=\"1\" ad=\"1\" uflags=\"7\" vis=\"true\" >\n"
        "<kp t=\"0\" itpl=\"true\" p=\"0 0\" k=\"0\" py=\"-5 -5 5 -5 5 5 -5 5\" a=\"0\" c=\"-1\" fl=\"0\" cf=\"0\" />\n"
        "<kp t=\"500\" itpl=\"false\" p=\"100 0\" k=\"0.500\" py=\"-10 -10 10 -10 10 10 -10 10\" a=\"3.142\" "
        "c=\"16777215\" fl=\"1\" cf=\"4\" />\n"
        "<sd k=\"0\" id=\"whoosh\" />\n"
        "<sd k=\"500\" id=\"bell\" />\n"
        "</test>\n";
    Object object;
    object.Load(Tree.Load(element), Paths);
    // SaveText wraps the element in its own "clip" root, so the expected text gets the same
    // wrapping.
    EXPECT_EQ("<clip >\n" + element + "</clip>\n", SaveText(object));

    // A clone writes the same element.
    std::unique_ptr<CClipObject> copy(object.Clone());
    EXPECT_EQ("<clip >\n" + element + "</clip>\n", SaveText(*copy));
}

}  // namespace
}  // namespace oxel::misc::anim
