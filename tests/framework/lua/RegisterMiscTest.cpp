// The misc unit as scripts see it: "oxel.misc" against the table of its names, and the value
// types' and geometry functions' edge cases.
#include "framework/lua/RegisterFramework.h"

#include "framework/lua/Lua.h"
#include "framework/misc/Color.h"
#include "framework/misc/Geometry.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlWriter.h"
#include "framework/misc/Location.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "tests/framework/lua/AnimationRows.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

namespace oxel::lua {
namespace {

using namespace test;
using FV = misc::Vector<float>;
using IV = misc::Vector<int>;
using FR = misc::Rect<float>;
using IR = misc::Rect<int>;
using FM = misc::Matrix<float>;
using misc::Location;
using misc::Poly4;

using std::string;
using std::wstring;

// Pins down what scripts see of the misc bindings, first as a list and then by behaviour. The row
// tables name each expected function, class, constructor, method, property and operator with its
// argument types and result, and the first tests hold them against a state filled by
// RegisterFrameworkApi. The remaining tests run short Lua chunks through Evaluate, where a chunk
// leaves its answer in the global "result" and the C++ side compares it as text. A chunk that sets
// no result gives "<nil>", and calls that fail are recognised by the report they print to stderr.
// The state belongs to the fixture, so Lua globals last from one Evaluate to the next inside a
// test but not beyond it.
const ApiRow GlobalRows[] = {
    Function<const wstring&>("_T", "wstring"),
    Function<const string&>("_T", "wstring"),
    Function<const char*>("_T", "wstring"),
    Function<const string&>("T_", "string"),
    Function<const wstring&>("T_", "string"),
    Function<const wstring&, const wstring&>("FormatString", "wstring"),
    Function<const wstring&, int>("FormatString", "wstring"),
    Function<const wstring&, const wstring&, const wstring&>("FormatString", "wstring"),
    Function<const wstring&, int, int>("FormatString", "wstring"),
    Function<const wstring&, const wstring&, int>("FormatString", "wstring"),
    Function<const wstring&, int, const wstring&>("FormatString", "wstring"),
};

// An overloaded name has one row per argument form, so adding, dropping or retyping an overload in
// the bindings means changing a row here. Const and NonConst are part of a method's form:
// Poly4.Point is listed twice, because a const polygon hands out a const FloatVector& and a
// mutable one a FloatVector& that can be written through. Most binary operators name just the
// right-hand operand, while a vector times a matrix is spelled with both. The vectors and
// rectangles have no constructor row without arguments, and a later test checks that such a call
// is refused.
const ApiRow MiscRows[] = {
    Function<const wstring&, uint32_t>("oxel.misc.MessageBoxW", "void"),
    Function<const char*, const char*, uint32_t>("oxel.misc.MessageBox", "void"),
    Function<misc::ProxySettings&>("oxel.misc.GetProxySettings", "bool"),
    Function<const graphics::Color&>("oxel.misc.ShowColorDialog", "Color"),
    Function<>("oxel.misc.GetCurrentDirectory", "wstring"),
    Function<const wchar_t*>("oxel.misc.SetCurrentDirectory", "void"),
    Function<const wstring&, const wstring&>("oxel.misc.Uncompress", "bool"),
    Function<const wstring&, const wstring&>("oxel.misc.Compress", "bool"),
    Function<const wstring&, bool>("oxel.misc.SetNamedFullAccess", "void"),
    Function<const wstring&>("oxel.misc.CalcFileCRC", "long"),
    Function<const wstring&>("oxel.misc.CheckExistPath", "bool"),
    Function<const wstring&, const wstring&>("oxel.misc.AppendPath", "wstring"),
    Function<const wstring&>("oxel.misc.ShDeleteFile", "bool"),
    Function<const wstring&, const char*, unsigned, bool>("oxel.misc.WriteFile", "bool"),
    Function<const wstring&, const wstring&, bool, bool>("oxel.misc.WriteFile", "bool"),
    Function<int, int>("oxel.misc.BitwiseXor", "int"),
    Function<int, int>("oxel.misc.BitwiseAnd", "int"),
    Function<int, int>("oxel.misc.BitwiseOr", "int"),
    Function<const wstring&, const wstring&>("oxel.misc.StringCompare", "bool"),
    Class("oxel.misc.CXmlElement"),
    Ctor<misc::CXmlElement&, const char*>("oxel.misc.CXmlElement"),
    Ctor<misc::CXmlWriter&, const char*>("oxel.misc.CXmlElement"),
    Method<>("oxel.misc.CXmlElement.Flush", NonConst, "void"),
    Method<const char*, const char*>("oxel.misc.CXmlElement.Attr", NonConst, "void"),
    Class("oxel.misc.CXmlWriter"),
    Ctor<>("oxel.misc.CXmlWriter"),
    Ctor<bool>("oxel.misc.CXmlWriter"),
    Ctor<bool, bool>("oxel.misc.CXmlWriter"),
    Method<const wstring&>("oxel.misc.CXmlWriter.SaveToFile", Const, "void"),
    Method<const char*, int>("oxel.misc.CXmlWriter.Write", NonConst, "void"),
    Method<const wchar_t*>("oxel.misc.CXmlWriter.Write", NonConst, "void"),
    Class("oxel.misc.CRefCountedObj"),
    Class("oxel.misc.CLocalString"),
    Ctor<>("oxel.misc.CLocalString"),
    Ctor<const wstring&>("oxel.misc.CLocalString"),
    Ctor<const misc::CLocalString&>("oxel.misc.CLocalString"),
    Method<>("oxel.misc.CLocalString.c_str", Const, "const wchar_t*"),
    Class("oxel.misc.CStringTable"),
    Ctor<>("oxel.misc.CStringTable"),
    Method<const wstring&>("oxel.misc.CStringTable.SetFileName", NonConst, "void"),
    Method<>("oxel.misc.CStringTable.CheckChanges", NonConst, "void"),
    Method<int>("oxel.misc.CStringTable.GetString", Const, "const wstring&"),
    Method<const wstring&>("oxel.misc.CStringTable.FormatByStringsID", Const, "wstring"),
    Function<>("oxel.misc.g_StringTable.Instance", "CStringTable&"),
    Class("oxel.misc.CFileWatcher"),
    Ctor<bool, unsigned>("oxel.misc.CFileWatcher"),
    Method<const wstring&, bool>("oxel.misc.CFileWatcher.WatchFile", NonConst, "bool"),
    Method<bool>("oxel.misc.CFileWatcher.ClearWatches", NonConst, "void"),
    Method<>("oxel.misc.CFileWatcher.IsFilesChanged", NonConst, "bool"),
    Method<>("oxel.misc.CFileWatcher.GetChangedFiles", Const, "vector of wstring"),
    Method<>("oxel.misc.CFileWatcher.ResetChanges", NonConst, "void"),
    Class("oxel.misc.ProxySettings"),
    Ctor<>("oxel.misc.ProxySettings"),
    Property("oxel.misc.ProxySettings.Enable"),
    Property("oxel.misc.ProxySettings.Host"),
    Property("oxel.misc.ProxySettings.Port"),
    Class("oxel.misc.FloatVector"),
    Ctor<float, float>("oxel.misc.FloatVector"),
    Ctor<const FV&>("oxel.misc.FloatVector"),
    Ctor<const IV&>("oxel.misc.FloatVector"),
    Property("oxel.misc.FloatVector.X"),
    Property("oxel.misc.FloatVector.Y"),
    Operator<const FV&>("oxel.misc.FloatVector.__unm", "FloatVector"),
    Operator<const FV&>("oxel.misc.FloatVector.__add", "FloatVector"),
    Operator<const FV&>("oxel.misc.FloatVector.__sub", "FloatVector"),
    Operator<const IV&>("oxel.misc.FloatVector.__add", "FloatVector"),
    Operator<const IV&>("oxel.misc.FloatVector.__sub", "FloatVector"),
    Operator<const FV&, const FM&>("oxel.misc.FloatVector.__mul", "FloatVector"),
    Operator<float>("oxel.misc.FloatVector.__mul", "FloatVector"),
    Operator<float>("oxel.misc.FloatVector.__div", "FloatVector"),
    Operator<const FV&>("oxel.misc.FloatVector.__eq", "bool"),
    Operator<const IV&>("oxel.misc.FloatVector.__eq", "bool"),
    Method<>("oxel.misc.FloatVector.ModSqr", Const, "float"),
    Method<const IV&>("oxel.misc.FloatVector.Dot", Const, "float"),
    Method<const FV&>("oxel.misc.FloatVector.Dot", Const, "float"),
    Class("oxel.misc.IntVector"),
    Ctor<int, int>("oxel.misc.IntVector"),
    Ctor<const FV&>("oxel.misc.IntVector"),
    Ctor<const IV&>("oxel.misc.IntVector"),
    Property("oxel.misc.IntVector.X"),
    Property("oxel.misc.IntVector.Y"),
    Operator<const IV&>("oxel.misc.IntVector.__unm", "IntVector"),
    Operator<const FV&>("oxel.misc.IntVector.__add", "IntVector"),
    Operator<const FV&>("oxel.misc.IntVector.__sub", "IntVector"),
    Operator<const IV&>("oxel.misc.IntVector.__add", "IntVector"),
    Operator<const IV&>("oxel.misc.IntVector.__sub", "IntVector"),
    Operator<const IV&, const FM&>("oxel.misc.IntVector.__mul", "IntVector"),
    Operator<int>("oxel.misc.IntVector.__mul", "IntVector"),
    Operator<int>("oxel.misc.IntVector.__div", "IntVector"),
    Operator<const FV&>("oxel.misc.IntVector.__eq", "bool"),
    Operator<const IV&>("oxel.misc.IntVector.__eq", "bool"),
    Method<>("oxel.misc.IntVector.ModSqr", Const, "int"),
    Method<const IV&>("oxel.misc.IntVector.Dot", Const, "int"),
    Method<const FV&>("oxel.misc.IntVector.Dot", Const, "int"),
    Class("oxel.misc.FloatRect"),
    Ctor<float, float, float, float>("oxel.misc.FloatRect"),
    Ctor<const FR&>("oxel.misc.FloatRect"),
    Ctor<const IR&>("oxel.misc.FloatRect"),
    Ctor<const FV&, const FV&>("oxel.misc.FloatRect"),
    Property("oxel.misc.FloatRect.X"),
    Property("oxel.misc.FloatRect.Y"),
    Property("oxel.misc.FloatRect.Width"),
    Property("oxel.misc.FloatRect.Height"),
    Method<const FR&>("oxel.misc.FloatRect.IsIntersects", Const, "bool"),
    Method<const FR&>("oxel.misc.FloatRect.GetIntersection", Const, "FloatRect"),
    Method<const FR&>("oxel.misc.FloatRect.GetUnion", Const, "FloatRect"),
    Method<const FR&>("oxel.misc.FloatRect.IsContains", Const, "bool"),
    Method<float, float>("oxel.misc.FloatRect.IsContains", Const, "bool"),
    Operator<const FR&>("oxel.misc.FloatRect.__eq", "bool"),
    Class("oxel.misc.IntRect"),
    Ctor<int, int, int, int>("oxel.misc.IntRect"),
    Ctor<const FR&>("oxel.misc.IntRect"),
    Ctor<const IR&>("oxel.misc.IntRect"),
    Ctor<const IV&, const IV&>("oxel.misc.IntRect"),
    Property("oxel.misc.IntRect.X"),
    Property("oxel.misc.IntRect.Y"),
    Property("oxel.misc.IntRect.Width"),
    Property("oxel.misc.IntRect.Height"),
    Method<const IR&>("oxel.misc.IntRect.IsIntersects", Const, "bool"),
    Method<const IR&>("oxel.misc.IntRect.GetIntersection", Const, "IntRect"),
    Method<const IR&>("oxel.misc.IntRect.GetUnion", Const, "IntRect"),
    Method<const IR&>("oxel.misc.IntRect.IsContains", Const, "bool"),
    Method<int, int>("oxel.misc.IntRect.IsContains", Const, "bool"),
    Operator<const IR&>("oxel.misc.IntRect.__eq", "bool"),
    Class("oxel.misc.FloatMatrix"),
    Ctor<>("oxel.misc.FloatMatrix"),
    Ctor<float, float, float, float, float, float, float, float, float>("oxel.misc.FloatMatrix"),
    Ctor<const FM&>("oxel.misc.FloatMatrix"),
    Method<unsigned, unsigned>("oxel.misc.FloatMatrix.Elem", Const, "float"),
    Operator<const FM&>("oxel.misc.FloatMatrix.__unm", "FloatMatrix"),
    Operator<const FM&>("oxel.misc.FloatMatrix.__add", "FloatMatrix"),
    Operator<const FM&>("oxel.misc.FloatMatrix.__sub", "FloatMatrix"),
    Operator<const FM&>("oxel.misc.FloatMatrix.__mul", "FloatMatrix"),
    Operator<float>("oxel.misc.FloatMatrix.__mul", "FloatMatrix"),
    Operator<float>("oxel.misc.FloatMatrix.__div", "FloatMatrix"),
    Operator<const FM&>("oxel.misc.FloatMatrix.__eq", "bool"),
    Class("oxel.misc.Poly4"),
    Ctor<>("oxel.misc.Poly4"),
    Ctor<const Poly4&>("oxel.misc.Poly4"),
    Method<float, float>("oxel.misc.Poly4.IsContains", Const, "bool"),
    Method<unsigned>("oxel.misc.Poly4.Point", Const, "const FloatVector&"),
    Method<unsigned>("oxel.misc.Poly4.Point", NonConst, "FloatVector&"),
    Method<>("oxel.misc.Poly4.GetBoundingRect", Const, "FloatRect"),
    Method<const Poly4&>("oxel.misc.Poly4.IsIntersects", Const, "bool"),
    Method<float, float>("oxel.misc.Poly4.Scale", NonConst, "void"),
    Operator<const FV&>("oxel.misc.Poly4.__add", "Poly4"),
    Operator<const IV&>("oxel.misc.Poly4.__add", "Poly4"),
    Operator<const FV&>("oxel.misc.Poly4.__sub", "Poly4"),
    Operator<const IV&>("oxel.misc.Poly4.__sub", "Poly4"),
    Operator<const FM&>("oxel.misc.Poly4.__mul", "Poly4"),
    Operator<float>("oxel.misc.Poly4.__mul", "Poly4"),
    Operator<const Poly4&>("oxel.misc.Poly4.__eq", "bool"),
    Class("oxel.misc.Location"),
    Ctor<>("oxel.misc.Location"),
    Ctor<const FV&, const Poly4&, float>("oxel.misc.Location"),
    Ctor<const Location&>("oxel.misc.Location"),
    Ctor<const Poly4&>("oxel.misc.Location"),
    Property("oxel.misc.Location.Pos"),
    Property("oxel.misc.Location.Contour"),
    Property("oxel.misc.Location.Angle"),
    Method<const FV&>("oxel.misc.Location.IsContains", Const, "bool"),
    Method<float, float>("oxel.misc.Location.Scale", NonConst, "void"),
    Method<const FV&>("oxel.misc.Location.GetPolyPos", Const, "FloatVector"),
    Method<const FV&>("oxel.misc.Location.GetAbsPos", Const, "FloatVector"),
    Method<>("oxel.misc.Location.GetPoly", Const, "Poly4"),
    Class("oxel.misc.BoolFloatPair"),
    Ctor<>("oxel.misc.BoolFloatPair"),
    Property("oxel.misc.BoolFloatPair.first"),
    Property("oxel.misc.BoolFloatPair.second"),
    Function<const FV&, const FV&, const FV&>("oxel.misc.GetAngle", "BoolFloatPair"),
    Function<const FV&, const FV&, const FV&, const FV&, float>("oxel.misc.GetBezierPos", "FloatVector"),
    Function<const FV&, const FV&, const FV&, const FV&, FV&>("oxel.misc.GetLinesIntersect", "bool"),
    Function<const FV&, const FV&, const FV&>("oxel.misc.GetOrthogonalPos", "FloatVector"),
    Function<const FM&>("oxel.misc.MatrixInvert", "FloatMatrix"),
    Function<float, float>("oxel.misc.MatrixScale", "FloatMatrix"),
    Function<float, float>("oxel.misc.MatrixTranslation", "FloatMatrix"),
    Function<float, float, float>("oxel.misc.MatrixRotation", "FloatMatrix"),
    Function<float>("oxel.misc.MatrixRotation", "FloatMatrix"),
    Function<>("oxel.misc.MatrixIdentity", "FloatMatrix"),
    Function<const FV&, const FV&, const FV&, const FV&>("oxel.misc.Poly4FromPoints", "Poly4"),
    Function<const FR&>("oxel.misc.Poly4FromRect", "Poly4"),
    Function<const FV&>("oxel.misc.CalculateFloatVectorModule", "float"),
    Function<const Poly4&, const FV&>("oxel.misc.Poly4ConvertToAbsPos", "FloatVector"),
    Function<const Poly4&, const FV&>("oxel.misc.Poly4ConvertToLocalPos", "FloatVector"),
};

// GoogleTest builds a fresh fixture for each test, so one test's globals and garbage can't reach
// another. The garbage collection tests depend on this, as they leave elements in globals on
// purpose between two chunks.
class RegisterMiscTest : public testing::Test
{
protected:
    // m_Lua is a member and therefore exists before this body runs, so the body just has to fill
    // it. Registration comes before any chunk, since Evaluate's prefix already reads oxel.misc.
    RegisterMiscTest() : m_Lua(L"", false)
    {
        // Set before the bindings are registered and before any chunk can run. The last argument
        // overwrites a value that is already there. The variable belongs to the process, so it
        // stays set for the tests that follow.
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        RegisterFrameworkApi(m_Lua);
    }

    // The prefix goes on the same line as the chunk and ends in a space, which keeps it apart from
    // the chunk's first word. Because "m" is a local, it has to be set again for each chunk,
    // whereas a name assigned without "local" can still be read by the next Evaluate of the same
    // test.
    std::string Evaluate(const std::string& _chunk)
    {
        return test::EvaluateResult(m_Lua, "local m = oxel.misc " + _chunk);
    }

    // Closed with the fixture, after the test body has ended, so objects a chunk left in globals
    // are finalised at that point at the latest.
    CLua m_Lua;
};

// Works in both directions: a row without a binding is a failure, and so is a binding without a
// row.
TEST_F(RegisterMiscTest, TheUnitHoldsEveryRowAndNothingElse)
{
    // Copied into a vector because the array's size is fixed and more rows have to be joined to
    // it.
    std::vector<ApiRow> rows(std::begin(MiscRows), std::end(MiscRows));
    // The animation bindings sit in the same oxel.misc table but have their rows elsewhere.
    // Without them their names would count as entries that no row explains.
    const std::vector<ApiRow> animation = AnimationRows();
    rows.insert(rows.end(), animation.begin(), animation.end());
    // The check returns its findings as lines of text rather than stopping at the first, so one
    // run shows all the differences.
    const std::vector<std::string> failures = CheckApi(m_Lua, "oxel.misc", rows.data(), rows.size());
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

// Having a name registered is not enough when several overloads share it, so this test looks at
// which overload a call ends up in.
TEST_F(RegisterMiscTest, SampleArgumentsReachTheirOwnForm)
{
    // Maps a class's Lua path to an expression that makes a value of it, for the rows that take
    // such an argument. The vectors and rectangles are given numbers because they can't be made
    // without arguments. The texts have two letters on purpose: a one-letter Lua string would also
    // pass for a single character. A new argument class in the rows needs an entry here.
    const std::map<std::string, std::string> samples = {
        {"std.wstring", "std.wstring('ab')"},
        {"std.string", "std.string('ab')"},
        {"oxel.misc.FloatVector", "oxel.misc.FloatVector(1, 2)"},
        {"oxel.misc.IntVector", "oxel.misc.IntVector(1, 2)"},
        {"oxel.misc.FloatRect", "oxel.misc.FloatRect(0, 0, 1, 1)"},
        {"oxel.misc.IntRect", "oxel.misc.IntRect(0, 0, 1, 1)"},
        {"oxel.misc.FloatMatrix", "oxel.misc.MatrixIdentity()"},
        {"oxel.misc.Poly4", "oxel.misc.Poly4()"},
        {"oxel.misc.Location", "oxel.misc.Location()"},
        {"oxel.misc.ProxySettings", "oxel.misc.ProxySettings()"},
        {"oxel.misc.CLocalString", "oxel.misc.CLocalString()"},
        {"oxel.misc.CXmlWriter", "oxel.misc.CXmlWriter()"},
        {"oxel.misc.CXmlElement", "oxel.misc.CXmlElement(oxel.misc.CXmlWriter(), 'e')"},
    };
    // Both tables are checked before the one expectation below, so a wrong pick among the misc
    // functions doesn't hide one among the global text functions.
    std::vector<std::string> failures = CheckPicks(m_Lua, MiscRows, samples);
    const std::vector<std::string> globals = CheckPicks(m_Lua, GlobalRows, samples);
    failures.insert(failures.end(), globals.begin(), globals.end());
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterMiscTest, TheGlobalTextFunctionsHaveEveryFormAndNoMore)
{
    // These names stand at the top level with no table in front, so the path passed here is one
    // that none of the rows starts with.
    const std::vector<std::string> failures = CheckApi(m_Lua, "__no_table", GlobalRows);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

// The format text comes from a script and may not fit the values, so the cases cover mismatches as
// much as matches. A conversion is replaced just when it is of a known kind and the next value
// suits it.
TEST_F(RegisterMiscTest, FormatStringTakesExactlyTheFormsValues)
{
    struct Case { const char* Chunk; const char* Expected; };
    // In "%05x|%-3d|", 255 is ff in hexadecimal and is filled with zeros to five places, and 7 is
    // padded on the right to three. "%d %n" keeps its %n although the value 4 is still unused, and
    // a width of 1000000 is not carried out but left as text. Two fields of 65535 would make
    // 131070 characters and the repeated "ab" makes 200000, yet both results stop at 65535. The
    // last case sends narrow and wide text through _T and T_, and each comes back with its letters
    // intact.
    const Case cases[] = {
        {"result = FormatString(std.wstring('%s-%d'), std.wstring('a'), 7).c_str()", "a-7"},
        {"result = FormatString(std.wstring('%d'), 12).c_str()", "12"},
        {"result = FormatString(std.wstring('%05x|%-3d|'), 255, 7).c_str()", "000ff|7  |"},
        {"result = FormatString(std.wstring('%s%s'), std.wstring('x'), std.wstring('y')).c_str()", "xy"},
        // A conversion with no value left, or of the other kind, stays as written with the rest.
        {"result = FormatString(std.wstring('%d and %d and %s'), 1).c_str()", "1 and %d and %s"},
        {"result = FormatString(std.wstring('%s!'), 5).c_str()", "%s!"},
        {"result = FormatString(std.wstring('%d %n'), 3, 4).c_str()", "3 %n"},
        {"result = FormatString(std.wstring('%f'), 3).c_str()", "%f"},
        {"result = FormatString(std.wstring('[%1000000d]'), 3).c_str()", "[%1000000d]"},
        {"result = string.len(FormatString(std.wstring('%65535d%65535d'), 1, 2).c_str())", "65535"},
        {"result = string.len(FormatString(std.wstring(string.rep('ab', 100000)), 1).c_str())", "65535"},
        {"result = _T('abc').c_str() .. _T(std.string('d')).c_str() .. T_(std.wstring('e')).c_str() .. "
         "T_(std.string('f')).c_str()", "abcdef"},
    };
    // All cases share one expectation, so the trace is what tells which chunk failed. The loop
    // goes on after a failure. The comparison is by content, since one side is a std::string.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

// The checks stay with calls that need no window and no existing file: a missing file has to give
// -1 as its CRC, and a new ProxySettings has to start with port 80 and be disabled.
TEST_F(RegisterMiscTest, TheUtilities)
{
    struct Case { const char* Chunk; const char* Expected; };
    // StringCompare answers "not greater": abc against abd and ab against ab are true, abc against
    // ab is false. 6 and 3 are 110 and 011 in binary, so and, or and xor give 2, 7 and 5, joined
    // to "275". Numbers reach the bitwise functions as the low 32 bits and come back signed:
    // 3000000000 becomes 3000000000 - 4294967296 = -1294967296, and 2^32 + 5 keeps just the 5.
    // AppendPath joins with a backslash whatever the platform's own separator is.
    const Case cases[] = {
        {"result = tostring(m.StringCompare('abc', 'abd')) .. tostring(m.StringCompare('ab', 'ab')) .. "
         "tostring(m.StringCompare('abc', 'ab'))", "truetruefalse"},
        // Above the 16-bit plane a character is two UTF-16 units starting at 0xD800, which sort
        // before 0xFFFD.
        {"result = tostring(m.StringCompare('\xf0\x9f\x98\x80', '\xef\xbf\xbd'))", "true"},
        {"result = m.BitwiseAnd(6, 3) .. m.BitwiseOr(6, 3) .. m.BitwiseXor(6, 3)", "275"},
        // A 32-bit mask built as a number keeps its bits on the way in.
        {"result = m.BitwiseAnd(0xFF000000, 0xFF000000)", "-16777216"},
        {"result = m.BitwiseOr(3000000000, 0)", "-1294967296"},
        {"result = m.BitwiseOr(2^32 + 5, 0)", "5"},
        {"result = m.ProxySettings().Port .. tostring(m.ProxySettings().Enable)", "80false"},
        {"result = m.CalcFileCRC('no such file')", "-1"},
        {"result = m.AppendPath('a', 'b').c_str()", "a\\b"},
        {"result = tostring(m.GetCurrentDirectory().length() > 0)", "true"},
        {"result = m.CLocalString('plain').c_str()", "plain"},
        {"result = __get_type(m.g_StringTable.Instance())", "oxel.misc.CStringTable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
    // Asking the watcher for its list of files ends in a report and no result. Capturing has to
    // start before the call, and GoogleTest allows one stderr capture at a time, so each one must
    // be closed by GetCapturedStderr before the next begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ("<nil>", Evaluate("result = m.CFileWatcher(false, 100).GetChangedFiles()"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("[Lua Error!]"));
}

// A current folder too long for the system's 260-character answer gives an empty text.
TEST_F(RegisterMiscTest, ACurrentFolderTooLongGivesAnEmptyText)
{
    // Locals are destroyed in reverse order, so "current" goes first and "folder" last. Keep the
    // folder declared before the object that makes a path inside it the current one.
    test::CTempDir folder;
    // Starts from the temporary folder's own path, whose length differs between machines, which is
    // why the depth below is found by a loop and not written as a fixed number.
    std::filesystem::path deep = folder.Path();
    // Each round adds a separator and 40 letters, 41 characters in all. From a base of 20
    // characters seven rounds give 20 + 7 * 41 = 307 and the loop ends. Stopping above 300 leaves
    // a margin over the 260 limit, while the single names stay short enough for common file
    // systems.
    while (deep.native().size() <= 300)
        deep /= std::string(40, 'd');
    // Creates all the missing levels in one call. The folder has to exist before it can be made
    // the current one on the next line.
    std::filesystem::create_directories(deep);
    test::CCurrentDir current(deep);
    // The length is asked for, not the text, so an empty answer shows as a clear "0" and can't be
    // confused with a chunk that set no result.
    EXPECT_EQ("0", Evaluate("result = m.GetCurrentDirectory().length()"));
}

// A script can state any count next to its text, so the count has to be limited to the characters
// that are really there.
TEST_F(RegisterMiscTest, WriteFileNeverReadsPastTheText)
{
    // TempDir ends with a separator, so the name can be added directly. The path is then placed
    // inside a quoted Lua string, so it must hold no single quote and no backslash.
    const std::string path = testing::TempDir() + "write_file_bytes.txt";
    // Claims 1000000 characters for a text of three. The call still succeeds, and the file must
    // hold just those three.
    EXPECT_EQ("true", Evaluate("result = tostring(m.WriteFile('" + path + "', 'abc', 1000000, false))"));
    FILE* file = std::fopen(path.c_str(), "rb");
    // An assertion and not an expectation, because reading from a null file would crash the test
    // program.
    ASSERT_NE(nullptr, file);
    // Larger than the text on purpose: bytes written past "abc" would raise the count from fread
    // above 3. The zero fill ends the text after the three bytes, so it can be made into a string
    // below.
    char buffer[16] = {};
    EXPECT_EQ(3u, std::fread(buffer, 1, sizeof(buffer), file));
    // Closed and deleted before the last check, so the file doesn't stay behind whatever that
    // check finds.
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_EQ("abc", std::string(buffer));
}

// The text a script's writer saved, line breaks as saved.
std::string ReadFile(const std::string& _path)
{
    // Stays empty when the file can't be opened, which makes the caller's comparison fail with a
    // readable difference instead of a crash.
    std::string text;
    // Opened in binary mode so that "\r\n" arrives as two characters on any platform. The callers
    // compare the line breaks too.
    if (FILE* file = std::fopen(_path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t count = 0;
        // fread returns 0 at the end of the file, and a shorter last block is added with its real
        // count, so text of any length and with zero bytes inside is kept whole.
        while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, count);
        std::fclose(file);
    }
    // Reading also deletes the file, so a path can be read once per save. The XML test uses the
    // same path twice and can't pick up the first result by mistake the second time.
    std::remove(_path.c_str());
    return text;
}

// Goes the whole way from script objects to a saved file and compares it byte for byte, including
// the spaces before ">" and "/>".
TEST_F(RegisterMiscTest, ScriptsWriteXml)
{
    const std::string path = testing::TempDir() + "script_writer.xml";
    // The root's name is put together at run time, so its Lua string is garbage right after the
    // constructor call, and collectgarbage() runs before the closing tag is written. "</rooo>" in
    // the file shows that the element does not depend on that string. Child is flushed before
    // root, so it lands inside it. The first Write claims 1000000 characters and adds the three it
    // has, the second takes two of five. It is an assertion because without a saved file the
    // comparison has no meaning.
    ASSERT_EQ("<nil>", Evaluate("local w = m.CXmlWriter() "
                                "do local root = m.CXmlElement(w, 'ro' .. string.rep('o', 2)) root.Attr('k', 'a<b') "
                                "collectgarbage() local child = m.CXmlElement(root, 'child') child.Flush() "
                                "root.Flush() end w.Write('xyz', 1000000) w.Write('12345', 2) "
                                "w.SaveToFile('" + path + "')"));
    // The "<" in the attribute arrives as "&lt;". An element with nothing inside closes itself, as
    // child does, while root gets a line of its own for each tag. Text from Write follows without
    // a line break.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rooo k=\"a&lt;b\" >\r\n<child />\r\n</rooo>\r\n"
              "xyz12",
              ReadFile(path));
    // With false as the constructor's first argument the XML declaration is left out, and the
    // element is the first thing in the file.
    ASSERT_EQ("<nil>", Evaluate("local w = m.CXmlWriter(false) m.CXmlElement(w, 'a').Flush() "
                                "w.SaveToFile('" + path + "')"));
    EXPECT_EQ("<a />\r\n", ReadFile(path));
}

// An element outliving its writer in Lua neither writes nor crashes; the report says why.
TEST_F(RegisterMiscTest, AnElementWhoseWriterIsGoneWritesNothing)
{
    // One capture spans all three chunks, because the report may come from the method call or from
    // the finaliser of an element that still had something to write.
    testing::internal::CaptureStderr();
    // The writer is a local and is dropped, while the elements are globals and stay for the next
    // chunks. Lua 5.1 runs a userdata's finaliser in one collection and frees its memory in a
    // later one, hence the two calls. Attr is then used on an element whose writer is really gone.
    EXPECT_EQ("<nil>", Evaluate("local w = m.CXmlWriter() element = m.CXmlElement(w, 'a') "
                                "child = m.CXmlElement(element, 'b') w = nil collectgarbage() collectgarbage() "
                                "element.Attr('k', 'v')"));
    // Now the parent goes as well, and its child is flushed. This reaches the case where the
    // object above is an element and not the writer.
    EXPECT_EQ("<nil>", Evaluate("element = nil collectgarbage() child.Flush()"));
    // Drops the last element, so that its finaliser too runs with nothing above it, still inside
    // the capture.
    EXPECT_EQ("<nil>", Evaluate("child = nil collectgarbage()"));
    const std::string reports = testing::internal::GetCapturedStderr();
    // The search covers the output of all three steps, so at least one report must carry the
    // reason. The captured text is shown when it doesn't.
    EXPECT_NE(std::string::npos, reports.find("writer or parent is gone")) << reports;
}

// The same after a script cleared the registry's host entry (with the debug library): the
// writer's and the parent's finalisers find the host through their records' class.
TEST_F(RegisterMiscTest, AnElementWhoseWriterOrParentIsGoneWritesNothingAfterAScriptClearedTheHostEntry)
{
    // Drop is the statement that makes the object above unreachable, and Use is the call then made
    // on the element that has lost it. Both are pasted into the same chunk around two collections.
    struct Case { const char* Name; const char* Drop; const char* Use; };
    const Case cases[] = {
        {"the writer", "w = nil", "element.Attr('k', 'v')"},
        {"the parent", "element = nil", "child.Flush()"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        testing::internal::CaptureStderr();
        // Here the writer is a global too, so that in the second case it stays alive and just the
        // parent element goes. The walk finds the host entry by its value and by its userdata key,
        // without knowing the key itself. Setting an existing field to nil while pairs is running
        // is allowed in Lua, so the loop may clear the entry in place.
        EXPECT_EQ("<nil>", Evaluate(std::string("w = m.CXmlWriter() element = m.CXmlElement(w, 'a') "
                                                "child = m.CXmlElement(element, 'b') local registry = debug.getregistry() "
                                                "for key, value in pairs(registry) do "
                                                " if value == ___TETHER_HOST_PTR and type(key) == 'userdata' then "
                                                "  registry[key] = nil end "
                                                "end ") +
                                    c.Drop + " collectgarbage() collectgarbage() " + c.Use));
        // Both cases run in one Lua state, so the globals are emptied and collected before the
        // next case starts. It happens inside the capture, which keeps reports from these
        // finalisers out of the test's own output.
        EXPECT_EQ("<nil>", Evaluate("w = nil element = nil child = nil collectgarbage() collectgarbage()"));
        const std::string reports = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, reports.find("writer or parent is gone")) << reports;
    }
}

// Covers arithmetic that mixes float and integer types, where the order of conversion decides the
// result, and then the shapes and functions built on vectors.
TEST_F(RegisterMiscTest, ValueTypesCompute)
{
    struct Case { const char* Chunk; const char* Expected; };
    // IntVector cuts towards zero, so 2.7 and -2.7 give 2 and -2. In an integer minus a float
    // vector the right side is cut first: 5 - 0 is 5, where 5 - 0.5 cut afterwards would be 4.
    // Polygons compare with a tolerance: a shift of 0.0005 still counts as equal, 0.01 does not.
    // The rectangle from corners (5, 1) and (1, 4) is sorted to X 1, Y 1, width 4 and height 3.
    // Its right edge at 1 + 4 = 5 is outside, so (4, 3) is contained and (5, 3) is not.
    const Case cases[] = {
        {"local v = m.FloatVector(3, 4) result = v.ModSqr() .. ' ' .. m.CalculateFloatVectorModule(v)", "25 5"},
        {"local v = m.IntVector(m.FloatVector(2.7, -2.7)) result = v.X .. ' ' .. v.Y", "2 -2"},
        {"local v = m.IntVector(5, 5) - m.FloatVector(0.5, 0.5) local w = -m.IntVector(1, 2) / 2 "
         "result = v.X .. ' ' .. w.X .. ' ' .. w.Y", "5 0 -1"},
        {"local v = m.FloatVector(1, 2) * 2 + m.IntVector(1, 1) result = v.X .. ' ' .. v.Y .. ' ' .. "
         "tostring(v == m.FloatVector(3, 5))", "3 5 true"},
        {"local a = m.FloatMatrix(2, 4, 6, 8, 10, 12, 14, 16, 18) local h, d = a / 2, a * 2 "
         "result = h.Elem(0, 0) .. ' ' .. h.Elem(2, 2) .. ' ' .. d.Elem(1, 1) .. ' ' .. "
         "tostring(a * m.MatrixIdentity() == a)", "1 9 20 true"},
        {"local p = m.FloatVector(1, 2) * m.MatrixTranslation(10, 20) result = p.X .. ' ' .. p.Y", "11 22"},
        {"local a = m.Poly4FromRect(m.FloatRect(0, 0, 1, 1)) local b = a + m.FloatVector(0.0005, 0.0005) "
         "local c = a + m.FloatVector(0.01, 0) result = tostring(a == b) .. ' ' .. tostring(a == c)", "true false"},
        {"local r = m.IntRect(m.IntVector(5, 1), m.IntVector(1, 4)) result = r.X .. r.Y .. r.Width .. r.Height .. "
         "tostring(r.IsContains(4, 3)) .. tostring(r.IsContains(5, 3))", "1143truefalse"},
        {"local p = m.Poly4() p.Point(2).X = 7 result = p.Point(2).X", "7"},
        {"local l = m.Location(m.Poly4FromRect(m.FloatRect(0, 0, 2, 2))) result = l.Pos.X .. ' ' .. "
         "tostring(l.IsContains(m.FloatVector(1, 1)))", "1 true"},
        {"local pair = m.GetAngle(m.FloatVector(1, 0), m.FloatVector(0, 0), m.FloatVector(0, 1)) "
         "result = tostring(pair.first)", "true"},
        {"local out = m.FloatVector(0, 0) local ok = m.GetLinesIntersect(m.FloatVector(0, 0), m.FloatVector(2, 2), "
         "m.FloatVector(0, 2), m.FloatVector(2, 0), out) result = tostring(ok) .. ' ' .. out.X .. ' ' .. out.Y",
         "true 1 1"},
    };
    // Some chunks check references and not just values: Point(2).X = 7 has to change the polygon
    // itself, and GetLinesIntersect has to fill the vector passed as its last argument, here with
    // (1, 1), where the two diagonals cross.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

TEST_F(RegisterMiscTest, NoArgumentFreeVectorsOrRectsAndIndicesOutsideAreReported)
{
    // Indices count from zero: a Poly4 has points 0 to 3 and the matrix rows and columns 0 to 2,
    // so 4 and 3 are the first values outside. Row and column are tried separately, as a check of
    // one alone would let the other through.
    const char* const chunks[] = {
        "result = m.FloatVector()", "result = m.IntVector()", "result = m.FloatRect()", "result = m.IntRect()",
        "result = m.Poly4().Point(4)", "result = m.FloatMatrix().Elem(3, 0)", "result = m.FloatMatrix().Elem(0, 3)",
    };
    for (const char* chunk : chunks)
    {
        SCOPED_TRACE(chunk);
        // Opened anew for each chunk, so a report belongs to the chunk named in the trace and an
        // earlier one can't satisfy a later check.
        testing::internal::CaptureStderr();
        const std::string value = Evaluate(chunk);
        // The capture is closed before the first expectation, so a failure message goes to the
        // real output and isn't swallowed.
        const std::string reports = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, reports.find("[Lua Error!]"));
        // Both texts are accepted: what matters is that no usable value comes back, not in which
        // of the two ways the call failed.
        EXPECT_TRUE(value == "<nil>" || value == "<error>") << value;
    }
}

}  // namespace
}  // namespace oxel::lua
