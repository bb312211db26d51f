// The "std" table as scripts see it: math, the runtime's generator, and the two string classes
// with their iterators, checked against the table of their names and by their edge cases.
#include "framework/lua/RegisterFramework.h"

#include "binding/Containers.h"
#include "framework/lua/Lua.h"
#include "tests/framework/lua/ApiTable.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace oxel::lua {
namespace {

using namespace test;

// The members shared by "std.string" and "std.wstring"; _class is the class's Lua path and the
// names below are built on it.
template <class Text>
std::vector<ApiRow> StringRows(const std::string& _class)
{
    using Char = typename Text::value_type;
    using Chars = const Char*;
    using It = tether::impl::STLIteratorHolder<Text, false, false>;
    using CIt = tether::impl::STLIteratorHolder<Text, true, false>;
    using RIt = tether::impl::STLIteratorHolder<Text, false, true>;
    using CRIt = tether::impl::STLIteratorHolder<Text, true, true>;
    // Each kind of text has its own list, since a static in a template exists once per
    // instantiation. It is static so that the pointers outlive the call that made the rows.
    static std::vector<std::string> names;   // the rows keep pointers into these
    // Growing past the reserved space would move the strings and leave the pointers already handed
    // out dangling. One call adds 134 names and the two tests that build the rows make 268 per
    // kind, within the 400. Count again when adding rows or another caller.
    names.reserve(400);
    // Builds the full path, stores it and returns a pointer to the stored copy. An empty name
    // stands for the class itself, so "begin" gives "std.string.begin" and "" gives "std.string".
    auto at = [&](const std::string& _name) {
        names.push_back(_name.empty() ? _class : _class + "." + _name);
        return names.back().c_str();
    };
    // npos is the largest 32-bit unsigned number, 2^32 - 1, written as a double because that is
    // what a Lua number is. Equality and joining are listed with plain characters on either side,
    // as a script may write them in both orders. Result names such as "text" are neutral, so one
    // list serves both string classes.
    std::vector<ApiRow> rows = {
        Class(at("")),
        Ctor<>(at("")),
        Ctor<const Text&>(at("")),
        Ctor<Chars>(at("")),
        Ctor<Chars, unsigned>(at("")),
        Ctor<const Text&, unsigned>(at("")),
        Ctor<const Text&, unsigned, unsigned>(at("")),
        Ctor<unsigned, Char>(at("")),
        Constant(at("npos"), 4294967295.0),
        Operator<const Text&>(at("__tostring"), "chars"),
        Operator<const Text&, const Text&>(at("__add"), "text"),
        Operator<const Text&, const Text&>(at("__eq"), "bool"),
        Operator<const Text&, Chars>(at("__eq"), "bool"),
        Operator<Chars, const Text&>(at("__eq"), "bool"),
        Operator<const Text&, const Text&>(at("__concat"), "text"),
        Operator<const Text&, Chars>(at("__concat"), "text"),
        Operator<Chars, const Text&>(at("__concat"), "text"),
    };
    // append and assign take the same nine forms. The first five return the text itself, which
    // lets a script chain calls, and the four that take a pair of iterators return nothing.
    for (const char* name : {"append", "assign"})
    {
        const std::string n = name;
        rows.push_back(Method<Chars>(at(n), NonConst, "text&"));
        rows.push_back(Method<Chars, unsigned>(at(n), NonConst, "text&"));
        rows.push_back(Method<const Text&, unsigned, unsigned>(at(n), NonConst, "text&"));
        rows.push_back(Method<const Text&>(at(n), NonConst, "text&"));
        rows.push_back(Method<unsigned, Char>(at(n), NonConst, "text&"));
        rows.push_back(Method<const It&, const It&>(at(n), NonConst, "void"));
        rows.push_back(Method<const CIt&, const CIt&>(at(n), NonConst, "void"));
        rows.push_back(Method<const RIt&, const RIt&>(at(n), NonConst, "void"));
        rows.push_back(Method<const CRIt&, const CRIt&>(at(n), NonConst, "void"));
    }
    // "_end" has its underscore because "end" is a reserved word in Lua and s.end() would not
    // parse. The accessors that give iterators appear twice, since a const text hands out the
    // const kinds. rfind has its single-character form here, as it is the one search function that
    // has it.
    const std::vector<ApiRow> more = {
        Method<unsigned>(at("at"), NonConst, "char"),
        Method<unsigned>(at("at"), Const, "char"),
        Method<>(at("begin"), NonConst, "iterator"),
        Method<>(at("begin"), Const, "const_iterator"),
        Method<>(at("_end"), NonConst, "iterator"),
        Method<>(at("_end"), Const, "const_iterator"),
        Method<>(at("rbegin"), NonConst, "reverse_iterator"),
        Method<>(at("rbegin"), Const, "const_reverse_iterator"),
        Method<>(at("rend"), NonConst, "reverse_iterator"),
        Method<>(at("rend"), Const, "const_reverse_iterator"),
        Method<>(at("c_str"), Const, "chars"),
        Method<>(at("capacity"), Const, "unsigned"),
        Method<>(at("length"), Const, "unsigned"),
        Method<>(at("size"), Const, "unsigned"),
        Method<>(at("max_size"), Const, "unsigned"),
        Method<>(at("clear"), NonConst, "void"),
        Method<>(at("empty"), Const, "bool"),
        Method<const Text&>(at("compare"), Const, "int"),
        Method<unsigned, unsigned, const Text&>(at("compare"), Const, "int"),
        Method<Chars>(at("compare"), Const, "int"),
        Method<unsigned, unsigned, Chars>(at("compare"), Const, "int"),
        Method<unsigned, unsigned>(at("erase"), NonConst, "text&"),
        Method<const It&>(at("erase"), NonConst, "iterator"),
        Method<const It&, const It&>(at("erase"), NonConst, "iterator"),
        Method<Char, unsigned>(at("rfind"), Const, "unsigned"),
        Method<unsigned, Chars>(at("insert"), NonConst, "text&"),
        Method<unsigned, Chars, unsigned>(at("insert"), NonConst, "text&"),
        Method<unsigned, const Text&>(at("insert"), NonConst, "text&"),
        Method<unsigned, const Text&, unsigned, unsigned>(at("insert"), NonConst, "text&"),
        Method<unsigned, unsigned, Char>(at("insert"), NonConst, "text&"),
        Method<const It&, unsigned, Char>(at("insert"), NonConst, "void"),
        Method<const It&, const It&, const It&>(at("insert"), NonConst, "void"),
        Method<const It&, const CIt&, const CIt&>(at("insert"), NonConst, "void"),
        Method<const It&, const RIt&, const RIt&>(at("insert"), NonConst, "void"),
        Method<const It&, const CRIt&, const CRIt&>(at("insert"), NonConst, "void"),
        Method<const It&, Char>(at("insert"), NonConst, "iterator"),
        Method<Char>(at("push_back"), NonConst, "void"),
        Method<unsigned, unsigned, Chars>(at("replace"), NonConst, "text&"),
        Method<unsigned, unsigned, const Text&>(at("replace"), NonConst, "text&"),
        Method<unsigned, unsigned, Chars, unsigned>(at("replace"), NonConst, "text&"),
        Method<unsigned, unsigned, unsigned, Char>(at("replace"), NonConst, "text&"),
        Method<unsigned>(at("reserve"), NonConst, "void"),
        Method<unsigned, Char>(at("resize"), NonConst, "void"),
        Method<unsigned, unsigned>(at("substr"), NonConst, "text"),
        Method<Text&>(at("swap"), NonConst, "void"),
    };
    rows.insert(rows.end(), more.begin(), more.end());
    // Six names with three forms each give 18 rows. rfind thus has four forms in total, with the
    // one above.
    for (const char* name : {"find", "find_first_of", "find_first_not_of", "find_last_of", "find_last_not_of", "rfind"})
    {
        rows.push_back(Method<Chars, unsigned>(at(name), Const, "unsigned"));
        rows.push_back(Method<Chars, unsigned, unsigned>(at(name), Const, "unsigned"));
        rows.push_back(Method<const Text&, unsigned>(at(name), Const, "unsigned"));
    }
    // Adds the nine rows of one iterator class. The tag is an empty object that carries the type,
    // so the lambda can be told the class without an iterator having to be made.
    auto iterator = [&](const std::string& _kind, auto _tag) {
        using H = typename decltype(_tag)::type;
        // The class row's path also serves as the prefix for its members, so "iterator" gives
        // "std.string.iterator" and then "std.string.iterator.value".
        rows.push_back(Class(at(_kind)));
        rows.push_back(Property(at(_kind + ".value")));
        rows.push_back(Method<>(at(_kind + ".inc"), NonConst, "void"));
        rows.push_back(Method<>(at(_kind + ".dec"), NonConst, "void"));
        rows.push_back(Operator<const H&, const H&>(at(_kind + ".__eq"), "bool"));
        rows.push_back(Operator<const H&, const H&>(at(_kind + ".__lt"), "bool"));
        rows.push_back(Operator<const H&, const H&>(at(_kind + ".__le"), "bool"));
        // A step is a signed int, so an iterator can be moved either way with both operators.
        rows.push_back(Operator<const H&, int>(at(_kind + ".__add"), "iterator"));
        rows.push_back(Operator<const H&, int>(at(_kind + ".__sub"), "iterator"));
    };
    // common_type of a single plain class names that same class, so H in the lambda is exactly the
    // holder given here.
    iterator("iterator", std::common_type<It>());
    iterator("const_iterator", std::common_type<CIt>());
    iterator("reverse_iterator", std::common_type<RIt>());
    iterator("const_reverse_iterator", std::common_type<CRIt>());
    return rows;
}

// Builds the list anew on each call, and with it another set of stored names in both
// instantiations of StringRows.
std::vector<ApiRow> StdRows()
{
    std::vector<ApiRow> rows = {
        Function<double>("std.abs", "double"),
        Function<double, double>("std.atan2", "double"),
        Function<const char*>("std.atof", "double"),
        Function<double, double>("std.pow", "double"),
        Function<>("std.rand", "int"),
        Function<int>("std.srand", "void"),
    };
    // Fifteen functions of one number share a form. These names are literals that last for the
    // whole run, so unlike the built ones they need no storing.
    for (const char* name : {"std.acos", "std.asin", "std.atan", "std.ceil", "std.cos", "std.sin", "std.tan", "std.cosh",
                             "std.sinh", "std.tanh", "std.exp", "std.floor", "std.log", "std.log10", "std.sqrt"})
        rows.push_back(Function<double>(name, "double"));
    const std::vector<ApiRow> narrow = StringRows<std::string>("std.string");
    const std::vector<ApiRow> wide = StringRows<std::wstring>("std.wstring");
    rows.insert(rows.end(), narrow.begin(), narrow.end());
    rows.insert(rows.end(), wide.begin(), wide.end());
    return rows;
}

// Same shape as a plain GoogleTest fixture with one Lua state per test, so reseeding the generator
// or leaving a global behind has no effect on other tests.
class RegisterStdTest : public testing::Test
{
protected:
    RegisterStdTest() : m_Lua(L"", false)
    {
        // Done before registration, and with overwriting switched on, so a value from the
        // surrounding environment doesn't matter.
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        RegisterFrameworkApi(m_Lua);
    }

    // Passes the chunk on as it is, without a prefix, so the chunks write out "std." in full.
    std::string Evaluate(const std::string& _chunk)
    {
        return test::EvaluateResult(m_Lua, _chunk);
    }

    CLua m_Lua;
};

// Scripts rely on the exact set of names, so an extra entry in the table is as much a failure as a
// missing one.
TEST_F(RegisterStdTest, TheTableHoldsEveryRowAndNothingElse)
{
    const std::vector<ApiRow> rows = StdRows();
    const std::vector<std::string> failures = CheckApi(m_Lua, "std", rows.data(), rows.size());
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterStdTest, SampleArgumentsReachTheirOwnForm)
{
    const std::vector<ApiRow> rows = StdRows();
    // __const gives a const view of the text, whose begin and rbegin then return the const kinds.
    // Without it these entries would produce the mutable iterators and reach the wrong overload.
    // The texts the iterators come from are temporaries, which works because an iterator keeps its
    // text alive.
    const std::map<std::string, std::string> samples = {
        {"std.string", "std.string('ab')"},
        {"std.wstring", "std.wstring('ab')"},
        {"std.string.iterator", "std.string('ab').begin()"},
        {"std.string.const_iterator", "__const(std.string('ab')).begin()"},
        {"std.string.reverse_iterator", "std.string('ab').rbegin()"},
        {"std.string.const_reverse_iterator", "__const(std.string('ab')).rbegin()"},
        {"std.wstring.iterator", "std.wstring('ab').begin()"},
        {"std.wstring.const_iterator", "__const(std.wstring('ab')).begin()"},
        {"std.wstring.reverse_iterator", "std.wstring('ab').rbegin()"},
        {"std.wstring.const_reverse_iterator", "__const(std.wstring('ab')).rbegin()"},
    };
    // A one-character Lua string is both a character and chars.
    const std::set<std::string> ties = {"std.string.rfind(char, unsigned) const",
                                        "std.wstring.rfind(wchar_t, unsigned) const"};
    // The two tied forms are handed over separately, so an argument that fits both of rfind's
    // forms is not counted as a wrong pick.
    const std::vector<std::string> failures = CheckPicks(m_Lua, rows.data(), rows.size(), samples, ties);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterStdTest, MathAndTheRuntimesGenerator)
{
    struct Case { const char* Chunk; const char* Expected; };
    // 41 and 18467 are the first two numbers the Windows C runtime gives after seed 1, so the
    // sequence must not depend on the platform's own rand. Seeding and both draws are in one
    // chunk, as any other draw would move the sequence on. The sum is 2.75 - 1 + 8 + 0 = 9.75:
    // atof stops at the first letter, and floor takes -0.5 down to -1.
    const Case cases[] = {
        {"result = std.abs(-2.5)", "2.5"},
        {"std.srand(1) result = std.rand() .. ' ' .. std.rand()", "41 18467"},
        {"result = std.atof('2.75kg') + std.floor(-0.5) + std.pow(2, 3) + std.atan2(0, 1)", "9.75"},
        {"result = std.sqrt(16) .. ' ' .. std.log10(1000)", "4 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

// Follows the standard string's rules, with one addition for scripts: a count larger than the
// characters passed is limited to what is there.
TEST_F(RegisterStdTest, StringsBehaveAsTheStandardOnes)
{
    struct Case { const char* Chunk; const char* Expected; };
    // A number after plain characters is a length, so ('hello', 3) is "hel", but after a text
    // object it is a position, so ('abcdef', 4) is "ef". The edit case goes abc, aXYbc, zzXYbc,
    // zzXYc. In the search case the five answers in "abcabc" are 4, 2, 4, 2 and 4. In the last
    // case t becomes xadefy and is then assigned from its own reverse iterators, which must read
    // the old text before it is replaced.
    const Case cases[] = {
        {"local s = std.string('abc') result = string.format('%d', s.find('zz', 0))", "4294967295"},
        {"result = tostring(std.string('abc').find('zz', 0) == std.string.npos)", "true"},
        {"result = std.string('abcdef').substr(1, std.string.npos).c_str()", "bcdef"},
        {"local s = std.string('abc') local a, b = s .. 'd', 'd' .. s "
         "result = __get_type(a) .. ' ' .. a.c_str() .. ' ' .. __get_type(b) .. ' ' .. b.c_str()",
         "std.string abcd std.string dabc"},
        {"result = tostring(std.string('ab') == std.string('ab')) .. tostring(std.string('ab') == std.string('a'))",
         "truefalse"},
        {"result = (std.string('ab') + std.string('cd')).c_str()", "abcd"},
        {"result = std.string('hello', 3).c_str() .. std.string('hi', 100).c_str() .. std.string(3, 'x').c_str()",
         "helhixxx"},
        {"result = std.string(std.string('abcdef'), 2, 2).c_str() .. std.string(std.string('abcdef'), 4).c_str()",
         "cdef"},
        {"local s = std.string('abc') s.append('de').append(std.string('xyz'), 1, 1).append(2, '!') "
         "result = s.c_str()", "abcdey!!"},
        {"local s = std.string('abc') s.append('defgh', 1000000) result = s.c_str()", "abcdefgh"},
        // A one-character Lua string ties between rfind's char and chars forms; longer ones do not.
        {"local s = std.string('abcabc') result = s.rfind('bc', std.string.npos) .. s.find_first_of('c', 0) .. "
         "s.find_last_not_of('c', std.string.npos) .. s.find(std.string('ca'), 0) .. "
         "s.rfind(std.string('b'), std.string.npos)", "42424"},
        {"local s = std.string('abc') s.insert(1, 'XY') s.replace(0, 1, 'zz') s.erase(4, 1) result = s.c_str()",
         "zzXYc"},
        {"local s = std.string('abc') result = s.compare('abd') .. ' ' .. s.compare(1, 2, 'bc')", "-1 0"},
        {"local s = std.wstring('\xc3\xa9t\xc3\xa9') result = s.length() .. ' ' .. s.at(0) .. s.c_str()",
         "3 \xc3\xa9\xc3\xa9t\xc3\xa9"},
        // Iterators walk both ways and write through the mutable kinds.
        {"local s = std.string('abc') local out = '' local it = s.begin() "
         "while it ~= s._end() do out = out .. it.value it.inc() end "
         "local r = s.rbegin() while r < s.rend() do out = out .. r.value r = r + 1 end "
         "local w = s.begin() + 1 w.value = 'X' result = out .. ' ' .. s.c_str()", "abccba aXc"},
        {"local s = std.string('abcdef') s.erase(s.begin() + 1, s.begin() + 3) "
         "local t = std.string('xy') t.insert(t.begin() + 1, s.begin(), s._end()) t.assign(t.rbegin(), t.rend()) "
         "result = s.c_str() .. ' ' .. t.c_str()", "adef yfedax"},
    };
    // The expected text often joins several answers, so one comparison covers a chunk and the
    // trace shows which one it was.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

// Lua 5.1 calls __eq only between two objects, so the handlers' text-and-chars forms are
// called directly.
TEST_F(RegisterStdTest, TheEqualityHandlersCompareWithChars)
{
    // The metatable is taken from another string object, since the class's objects share it. The
    // last value is Lua's own answer: a userdata and a string are of different types, so == is
    // false without calling a handler.
    EXPECT_EQ("true false true false",
              Evaluate("local mt = getmetatable(std.string('x')) local s = std.string('ab') "
                       "result = tostring(mt.__eq(s, 'ab')) .. ' ' .. tostring(mt.__eq(s, 'a')) .. ' ' .. "
                       "tostring(mt.__eq('ab', s)) .. ' ' .. tostring(s == 'ab')"));
}

// A bad position, a foreign or stale iterator: one report, no change, no result.
TEST_F(RegisterStdTest, BadPositionsAndIteratorsAreReportedAndChangeNothing)
{
    // The text is "abc", so position 3 is already outside for at, and substr, replace, insert and
    // compare get 4, the first position past the end. Foreign iterators come from other texts, and
    // reversed ranges have their ends swapped. In the push_back call the iterator was made before
    // the text changed, which makes it stale.
    const char* const calls[] = {
        "s.at(3)", "s.erase(9, 1)", "s.insert(7, 'x')", "s.substr(4, 1)", "s.replace(4, 1, 'x')",
        "s.compare(4, 1, 'x')", "s.append(std.string('ab'), 5, 1)", "s.assign(std.string('ab'), 3, 1)",
        "s.insert(4, 2, 'x')", "s.erase(other.begin())", "s.insert(other.begin(), 'x')",
        "s.erase(s.begin() + 1, s.begin())", "s.append(s._end(), s.begin())", "s.erase(s._end())",
        "local it = s.begin() s.push_back('z') s.erase(it)", "local it = s._end() result = it.value",
        "local it = s.begin() it.dec()",
        "s.insert(s.begin(), other.begin(), other2.begin())", "result = s.begin() < other.begin()",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        testing::internal::CaptureStderr();
        // "other" and "other2" are set without "local" and so are globals. The result starts as
        // "none", which tells a call that gave nothing from one that stored nil. The text is read
        // after the call in the same chunk, so the failed call must not stop the script.
        const std::string value = Evaluate(std::string("local s = std.string('abc') other = std.string('q') "
                                                       "other2 = std.string('r') result = 'none' ") +
                                           call + " result = tostring(result) .. ' ' .. s.c_str()");
        const std::string reports = testing::internal::GetCapturedStderr();
        size_t count = 0;
        // Each search starts one character after the last hit, so the loop moves forward and
        // counts the reports. The count must be exactly one, as two would mean that one mistake is
        // reported twice.
        for (size_t at = reports.find("[Lua Error!]"); at != std::string::npos; at = reports.find("[Lua Error!]", at + 1))
            ++count;
        EXPECT_EQ(1u, count) << reports;
        // "nil" comes from reading the value at the end, "false" from comparing iterators of two
        // texts. "abcz" belongs to the stale iterator: push_back was valid and stays, and just the
        // erase after it is refused.
        EXPECT_TRUE(value == "none abc" || value == "nil abc" || value == "false abc" || value == "none abcz") << value;
    }
    // A position keeps its text alive: it is no stale iterator once the script dropped the text.
    EXPECT_EQ("q", Evaluate("local other = std.string('q') local it = other.begin() other = nil collectgarbage() "
                            "collectgarbage() result = it.value"));
}

// Counts of 2^30 characters and more, and changes that would make a text that long, are refused
// with an error and leave the text as it was, in both kinds of string.
TEST_F(RegisterStdTest, CountsAndLengthsOfTwoToTheThirtyAndMoreAreRefused)
{
    // 2^30 is 1073741824. The count 1073741822 lies below it and is refused for the resulting
    // length: added to three characters it gives 1073741825, and replacing one of the three gives
    // 2 + 1073741822, exactly 2^30, so reaching the limit is already too much. 4294967294 is one
    // less than npos, where adding the old length in 32 bits would wrap round to a small number.
    const char* const calls[] = {
        "s.append(2^31, 'x')", "s.append(4294967294, 'x')", "s.append(2^30, 'x')", "s.append(1073741822, 'x')",
        "s.assign(2^30, 'x')", "s.assign(4294967294, 'x')", "s.insert(0, 4294967294, 'x')",
        "s.insert(1, 2^30, 'x')", "s.insert(3, 1073741822, 'x')", "s.insert(s.begin(), 4294967294, 'x')",
        "s.insert(s._end(), 1073741822, 'x')", "s.replace(0, 1, 4294967294, 'x')", "s.replace(0, 1, 1073741822, 'x')",
        "s.replace(1, 4294967295, 2^30, 'x')", "s.resize(2^30, 'x')", "s.reserve(2^31)",
    };
    // Both string classes run through the same calls. The kind completes the constructor's name in
    // the chunk and also stands in the trace.
    for (const char* kind : {"string", "wstring"})
        for (const char* call : calls)
        {
            SCOPED_TRACE(std::string(kind) + ": " + call);
            testing::internal::CaptureStderr();
            // The size is asked for after the refused call, which shows at once that the script
            // went on and that the text kept its three characters.
            const std::string value = Evaluate(std::string("local s = std.") + kind + "('abc') " + call +
                                               " result = s.size()");
            const std::string reports = testing::internal::GetCapturedStderr();
            size_t count = 0;
            for (size_t at = reports.find("[Lua Error!]"); at != std::string::npos;
                 at = reports.find("[Lua Error!]", at + 1))
                ++count;
            EXPECT_EQ(1u, count) << reports;
            // Looks for the reason as well, because a failed allocation or a bad position would
            // also count as one report.
            EXPECT_NE(std::string::npos, reports.find("characters are too many")) << reports;
            EXPECT_EQ("3", value);
        }
}

}  // namespace
}  // namespace oxel::lua
