// "oxel.misc.anim" as scripts use it: the constants under their exact names, the kinds' type
// names, virtual dispatch through the base class, clips loaded by id, paths and their points,
// key states walked by iterator, and nil renderers refused.
#include "framework/lua/RegisterFramework.h"

#include "framework/lua/Lua.h"
#include "framework/misc/animation/Clip.h"
#include "tests/framework/lua/AnimationRows.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oxel::misc::anim {
namespace {

using namespace test;

// Gives each test its own Lua state with the framework's API registered in it. GoogleTest builds a
// new fixture object for each test, so globals that a script leaves behind end with that test,
// while the chunks run within one test share the same state.
class RegisterAnimationTest : public CClipFixture
{
protected:
    void SetUp() override
    {
        CClipFixture::SetUp();
        // The last argument, 1, overwrites a value already in the environment. The variable is set
        // before the Lua object is made, so whatever reads it from the construction onwards finds
        // it.
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        m_Lua = std::make_unique<CReportingLua>();
        lua::RegisterFrameworkApi(*m_Lua);
    }
    void TearDown() override
    {
        m_Lua.reset();   // the objects Lua owns go before the application
        CClipFixture::TearDown();
    }

    // Runs a chunk in which the local a stands for oxel.misc.anim and returns the text of the
    // global "result", which reads "<nil>" when the chunk leaves nil there. The prefix ends in a
    // space, not a line break, so the chunk has to be able to follow a statement on the same line.
    std::string Evaluate(const std::string& _chunk)
    {
        return EvaluateResult(*m_Lua, "local a = oxel.misc.anim " + _chunk);
    }

    std::unique_ptr<CReportingLua> m_Lua;
};

TEST_F(RegisterAnimationTest, SampleArgumentsReachTheirOwnForm)
{
    // Maps the name of a parameter type to a Lua expression that makes a value of it. The sample
    // for CPath.Point nests three FloatVector calls because its constructor takes the position and
    // both control points.
    const std::map<std::string, std::string> samples = {
        {"std.wstring", "std.wstring('ab')"},
        {"std.string", "std.string('ab')"},
        {"oxel.misc.FloatVector", "oxel.misc.FloatVector(1, 2)"},
        {"oxel.misc.FloatRect", "oxel.misc.FloatRect(0, 0, 1, 1)"},
        {"oxel.misc.Poly4", "oxel.misc.Poly4()"},
        {"oxel.misc.Location", "oxel.misc.Location()"},
        {"oxel.graphics.Color", "oxel.graphics.Color()"},
        {"oxel.core.CSettingsGroup", "oxel.core.CSettingsGroup(std.wstring('g'))"},
        {"oxel.misc.anim.CClip", "oxel.misc.anim.CClip()"},
        {"oxel.misc.anim.CPath", "oxel.misc.anim.CPath()"},
        {"oxel.misc.anim.CClipObjectState", "oxel.misc.anim.CClipObjectState()"},
        {"oxel.misc.anim.CTextObject.Insets", "oxel.misc.anim.CTextObject.Insets()"},
        {"oxel.misc.anim.CPath.Point", "oxel.misc.anim.CPath.Point(oxel.misc.FloatVector(0, 0), "
                                       "oxel.misc.FloatVector(0, 0), oxel.misc.FloatVector(0, 0))"},
    };
    // The rows stay in a named vector because CheckPicks takes a bare pointer and a length: both
    // have to come from the same vector, and it has to outlive the call.
    const std::vector<ApiRow> rows = AnimationRows();
    const std::vector<std::string> failures = CheckPicks(*m_Lua, rows.data(), rows.size(), samples);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterAnimationTest, ConstantsAndTypeNamesAsScriptsSpellThem)
{
    struct Case { const char* Chunk; const char* Expected; };
    // The doubled backslash leaves \241 for Lua, whose escape is decimal: the key holds the single
    // byte 241 between "On" and "e", and the plain spelling AnimationTypeOnce reads nil. In the
    // last case + binds tighter than .., so the default insets are summed to 0 before joining, and
    // 1, 2, 3, 4 land in Left, Top, Right, Bottom order as "1234".
    const Case cases[] = {
        {"result = a.CClipObject.AnimationTypeLoop", "1"},
        {"result = a.CClipObject['AnimationTypeOn\\241e']", "0"},
        {"result = tostring(a.CClipObject.AnimationTypeOnce)", "nil"},
        {"result = a.CTextObject['AnimationTypeOn\\241e'] .. ' ' .. a.CTextObject.TextFlagWordBreak", "0 4096"},
        {"result = a.CTextObject.GetClassType() .. ' ' .. a.CImageObject.GetClassType() .. ' ' .. "
         "a.CClipViewObject.GetClassType() .. ' ' .. a.CParticleObject.GetClassType() .. ' ' .. "
         "a.CPathObject.GetClassType()",
         "text image clip particle path"},
        {"result = a.CTextObject().GetType() .. ' ' .. a.CImageObject('logo').GetType() .. ' ' .. "
         "a.CPathObject().GetType()",
         "text image path"},
        {"local i = a.CTextObject.Insets() local j = a.CTextObject.Insets(1, 2, 3, 4) "
         "result = i.Left + i.Top + i.Right + i.Bottom .. ' ' .. j.Left .. j.Top .. j.Right .. j.Bottom",
         "0 1234"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        // Evaluate returns a std::string, so this compares the characters although Expected is a
        // plain pointer.
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

// An object reached through the base class runs its own kind's operations.
TEST_F(RegisterAnimationTest, ObjectsReachedAsTheBaseClassDispatchToTheirKind)
{
    // The library has to be written before it is loaded, and loaded before a script asks for clip
    // "a". Both objects have keys at 0 and 1000, so the times 250 and 500 used below fall between
    // two keys. Only the image carries an i_id.
    WriteXml("clips/a.xml", R"(<Clip id="a" x="0" y="0" w="200" h="100">)"
                            R"(<text id="caption" vis="true" p="0 0" py="0 0 20 0 20 10 0 10" c="-1">)"
                            R"(<kp t="0"/><kp t="1000"/></text>)"
                            R"(<image id="img" i_id="logo" vis="true" p="0 0" py="0 0 40 0 40 30 0 30" c="-1">)"
                            R"(<kp t="0"/><kp t="1000"/></image></Clip>)");
    LoadLibrary();
    struct Case { const char* Chunk; const char* Expected; };
    // FindObject gives nil both for an unknown id and for a nil one. The third chunk joins the
    // time 250, the 2 keys and the text object's empty resource id, which is why its expected text
    // ends in a space; the image answers the same call with "logo".
    const Case cases[] = {
        {"local c = a.CClip() c.Load('a') result = c.FindObject('caption').GetType() .. ' ' .. "
         "c.FindObject('img').GetType() .. ' ' .. tostring(c.FindObject('none')) .. ' ' .. tostring(c.FindObject(nil))",
         "text image nil nil"},
        {"local c = a.CClip() c.Load('a') c.SetTime(500) result = c.FindObject('img').GetTime()", "500"},
        {"local c = a.CClip() c.Load('a', true) c.SetTime(250) local o = c.FindObject('caption') "
         "result = o.GetTime() .. ' ' .. o.EnumKeyStates() .. ' ' .. o.GetResourceId().c_str()",
         "250 2 "},
        {"local c = a.CClip() c.Load('a') result = c.FindObject('img').GetResourceId().c_str()", "logo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_Lua->Reports.empty()) << m_Lua->Reports.front();
}

TEST_F(RegisterAnimationTest, ScriptsWalkAndChangeKeyStates)
{
    // Keys go in as 250, 0, 100 and are walked as 0, 100, 250. Angle becomes 1 only before the
    // third insertion, and the first two keys still read 0, so a key keeps the values that state
    // had when it was inserted. Setting Time on the found key writes to the object's own key: 0,
    // 7, 250 is still in order, so the second step of a new walk reads 7. The last walk goes
    // through a const view and counts 3.
    EXPECT_EQ("0:0 100:1 250:0 | 3 | 7", Evaluate(R"(
        local o = a.CTextObject()
        local state = a.CClipObjectState()
        o.InsertKeyState(250, false, state, false)
        o.InsertKeyState(0, false, state, false)
        state.Angle = 1
        o.InsertKeyState(100, true, state, false)
        local parts = {}
        local it = o.GetKeyStates()
        while not it.IsEnd() do
            local key = it.Get()
            parts[#parts + 1] = key.Time .. ':' .. key.State.Angle
            it.Next()
        end
        o.FindKeyState(100).Time = 7
        local first = o.GetKeyStates()
        first.Next()
        local changed = first.Get().Time
        local count = 0
        local walk = __const(o).GetKeyStates()
        while not walk.IsEnd() do count = count + 1 walk.Next() end
        result = table.concat(parts, ' ') .. ' | ' .. count .. ' | ' .. changed)"));
    EXPECT_TRUE(m_Lua->Reports.empty()) << m_Lua->Reports.front();
}

TEST_F(RegisterAnimationTest, PathsAndTheirPoints)
{
    struct Case { const char* Chunk; const char* Expected; };
    // Point(1,2 3,4 5,6) puts the first vector in Pos and the others in ControlPoints(0) and (1),
    // giving 3 for X of the first and 6 for Y of the second. Indexes 5 and 7 read a zero vector,
    // while a write through index 0 stays in the point. For paths, an index outside the points
    // gives nil and GetPointNum(nil) gives -1. Two added points make two segments, both by count
    // and by walk.
    const Case cases[] = {
        {"local p = a.CPath.Point(oxel.misc.FloatVector(1, 2), oxel.misc.FloatVector(3, 4), "
         "oxel.misc.FloatVector(5, 6)) local v = p.ControlPoints(5) "
         "result = v.X .. ',' .. v.Y .. ' ' .. p.ControlPoints(0).X .. ' ' .. p.ControlPoints(1).Y .. ' ' .. "
         "__const(p).ControlPoints(7).X .. ' ' .. p.Pos.X",
         "0,0 3 6 0 1"},
        {"local p = a.CPath.Point(oxel.misc.FloatVector(1, 2), oxel.misc.FloatVector(3, 4), "
         "oxel.misc.FloatVector(5, 6)) p.ControlPoints(0).X = 9 result = p.ControlPoints(0).X",
         "9"},
        {"local path = a.CPath() result = tostring(path.GetPoint(-1)) .. ' ' .. tostring(path.GetPoint(0)) .. ' ' .. "
         "path.GetPointNum(nil) .. ' ' .. path.EnumPoints()",
         "nil nil -1 0"},
        {"local path = a.CPath() local v = oxel.misc.FloatVector "
         "path.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0)) local last = path.AddAbsPoint(v(100, 0), v(100, 0), v(100, 0)) "
         "local count = 0 local it = path.GetPoints() while not it.IsEnd() do count = count + 1 it.Next() end "
         "local segments = 0 local s = path.GetSegments() while not s.IsEnd() do segments = segments + 1 s.Next() end "
         "result = count .. ' ' .. path.EnumSegments() .. ' ' .. segments .. ' ' .. path.GetPointNum(last) .. ' ' .. "
         "path.GetPointNum(path.GetPoint(0)) .. ' ' .. tostring(path.GetPoint(2))",
         "2 2 2 1 0 nil"},
        {"local o = a.CPathObject() local v = oxel.misc.FloatVector "
         "o.GetPathData().AddAbsPoint(v(0, 0), v(0, 0), v(0, 0)) local copy = a.CPathObject(o.GetPathData()) "
         "result = copy.GetPathData().EnumPoints() .. ' ' .. tostring(copy.IsClosed())",
         "1 true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
    EXPECT_TRUE(m_Lua->Reports.empty()) << m_Lua->Reports.front();
}

TEST_F(RegisterAnimationTest, NilRenderersAndMissingPointsAreReportedAndDoNothing)
{
    // The first three chunks never assign "result"; the fourth assigns the nil that InsertPoint
    // returns on a path without points. So "<nil>" is expected from all four.
    const char* const chunks[] = {
        "a.CClip().Draw(nil)",
        "a.CTextObject().Draw(nil)",
        "a.CPath().Draw(nil, oxel.graphics.Color())",
        "result = a.CPath().InsertPoint(0.5)",
    };
    for (const char* chunk : chunks)
    {
        // Cleared for each chunk, so that the count of one below belongs to this chunk alone and
        // not to those before it.
        m_Lua->Reports.clear();
        EXPECT_EQ("<nil>", Evaluate(chunk)) << chunk;
        EXPECT_EQ(1u, m_Lua->Reports.size()) << chunk;
    }
    // Empty texts for nil ones.
    m_Lua->Reports.clear();
    // Nil goes in twice for each object, through the constructor and through the setter. Both ids
    // then read as empty, leaving only the separator.
    EXPECT_EQ("|", Evaluate("local i = a.CImageObject(nil) i.SetImage(nil) local p = a.CParticleObject(nil) "
                            "p.SetParticle(nil) result = i.GetImageId().c_str() .. '|' .. p.GetParticleId().c_str()"));
}

// A key time without a sound gives the script an empty text of its own: a write through it,
// made writable with __const, never reaches what the next miss reads.
TEST_F(RegisterAnimationTest, AWriteThroughADeConstedMissingSoundLeavesTheNextMissEmpty)
{
    // The only sound is at 10, so the lookup at 5 misses and s is the empty text to write into.
    // The miss at 7 is asked of another object, which would show the write if misses shared one
    // text. The expected parts are that second miss, the written text, and the sound at 10, still
    // "ding".
    EXPECT_EQ("|planted|ding", Evaluate("local i = a.CImageObject(nil) i.SetSound(10, 'ding') "
                                        "local s = __const(i.GetSound(5), false) s.append('planted') "
                                        "result = a.CTextObject().GetSound(7).c_str() .. '|' .. s.c_str() .. '|' .. "
                                        "i.GetSound(10).c_str()"));
    EXPECT_TRUE(m_Lua->Reports.empty()) << m_Lua->Reports.front();
}

}  // namespace
}  // namespace oxel::misc::anim
