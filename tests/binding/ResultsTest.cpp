// A raw binding pushes its records through the results it is given, which make each record the
// kind the binding declares: a push of another kind is refused with a report and gives nothing,
// whichever way the binding tried it. Each push of an object makes a record of its own.
#include "binding/Containers.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tether {
namespace {

struct CPart
{
    int Value = 7;
};

// A part that knows when it goes: its records are checked against it.
struct CWatchedPart
{
    int Value = 9;
    // Expires when the part is destroyed, provided nothing copied it: a copied part shares the
    // token and would keep it alive.
    std::shared_ptr<const void> Life = std::make_shared<int>(0);
};

// Its presence for this type is what turns a plain reference push into a checked one. CPart has no
// such function, and its reference pushes are borrowed.
std::weak_ptr<const void> TetherLiveness(const CWatchedPart* _part)
{
    return _part->Life;
}

// Both parts live inside the whole, so a record pointing at one is valid only as long as the whole
// exists.
struct CWhole
{
    CPart Part;
    CWatchedPart Watched;
};

using impl::CustomLuaVariable;
using impl::ResultKind;
using impl::Results;

// The cast is unchecked, so the record must be one of a CWhole that still exists.
CWhole& WholeOf(CustomLuaVariable* _record)
{
    return *static_cast<CWhole*>(_record->GetObject());
}

// The reference type in the template argument makes this a borrowed record pointing into the
// whole.
int PushPartReference(const Results& _out, CustomLuaVariable* _record)
{
    return impl::PushResult<CPart&>(_out, WholeOf(_record).Part);
}

// Pushed by value, so the record owns a copy that is independent of the whole.
int PushPartCopy(const Results& _out, CustomLuaVariable* _record)
{
    return impl::PushResult<CPart>(_out, CPart(WholeOf(_record).Part));
}

// Goes round PushResult and names type and address directly, which shows that the declared kind is
// enforced on this path as well.
int PushPartRecord(const Results& _out, CustomLuaVariable* _record)
{
    return impl::PushRecord(_out, &typeid(CPart), &WholeOf(_record).Part, false);
}

int PushPartWatched(const Results& _out, CustomLuaVariable* _record)
{
    // Static, so the token does not expire between calls and the record stays readable. It is the
    // token given here, not the type CPart, that makes the record a checked one.
    static const std::shared_ptr<const void> token = std::make_shared<int>(0);
    return impl::PushWatched(_out, &typeid(CPart), &WholeOf(_record).Part, false, token);
}

int PushWatchedPartReference(const Results& _out, CustomLuaVariable* _record)
{
    return impl::PushResult<CWatchedPart&>(_out, WholeOf(_record).Watched);
}

TEST(Results, ARecordOfAnotherKindThanTheBindingDeclaresIsRefused)
{
    struct Case
    {
        const char* Name;
        impl::RawMethod::ResultFunction Push;
        ResultKind Declared;
        const char* Report;   // null: the record is given
    };
    // The same push appears with several declarations: PushPartReference is given when declared
    // borrowed and refused when declared as no record or as checked. So the outcome depends on the
    // pair, not on the function.
    const Case cases[] = {
        {"borrowed reference, declared borrowed", &PushPartReference, ResultKind::Borrowed, nullptr},
        {"owned copy, declared owner", &PushPartCopy, ResultKind::Owner, nullptr},
        {"record pushed by pointer, declared borrowed", &PushPartRecord, ResultKind::Borrowed, nullptr},
        {"watched record, declared checked", &PushPartWatched, ResultKind::Checked, nullptr},
        {"checked reference, declared checked", &PushWatchedPartReference, ResultKind::Checked, nullptr},
        {"borrowed reference, declared no record", &PushPartReference, ResultKind::NoRecord,
         "a 'borrowed' record where it declares 'no record'"},
        {"borrowed reference, declared checked", &PushPartReference, ResultKind::Checked,
         "a 'borrowed' record where it declares 'checked handle'"},
        {"owned copy, declared borrowed", &PushPartCopy, ResultKind::Borrowed,
         "an 'owner' record where it declares 'borrowed'"},
        {"owned copy, declared checked", &PushPartCopy, ResultKind::Checked,
         "an 'owner' record where it declares 'checked handle'"},
        {"uncounted record, declared owner", &PushPartRecord, ResultKind::Owner,
         "a 'borrowed' record where it declares 'owner'"},
        {"uncounted record, declared checked", &PushPartRecord, ResultKind::Checked,
         "a 'borrowed' record where it declares 'checked handle'"},
        {"watched record, declared borrowed", &PushPartWatched, ResultKind::Borrowed,
         "a 'checked handle' record where it declares 'borrowed'"},
        {"checked reference, declared borrowed", &PushWatchedPartReference, ResultKind::Borrowed,
         "a 'checked handle' record where it declares 'borrowed'"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.Name);
        // The declared kind is fixed when the method is registered, so each case needs its own
        // state and classes.
        test::CLuaFixture lua;
        auto* part = new impl::CustomClass<CPart>("CPart");
        part->Property("Value", &CPart::Value);
        auto* watched = new impl::CustomClass<CWatchedPart>("CWatchedPart");
        watched->Property("Value", &CWatchedPart::Value);
        auto* whole = new impl::CustomClass<CWhole>("CWhole");
        whole->Constructor<>();
        whole->AddMethod(new impl::RawMethod("Get", false, impl::ArgPack<>::Sig, test.Push, test.Declared));
        lua.Host().Insert(Declare("t")->AddClass(part)->AddClass(watched)->AddClass(whole));

        // The local w holds the whole while value is read, so a borrowed part still points into a
        // living object. A refusal raises its error inside w.Get(), before got or value is
        // assigned.
        const std::string error = lua.Run("local w = t.CWhole() got = w.Get() value = got and got.Value");
        if (!test.Report)
        {
            EXPECT_EQ("", error);
            EXPECT_NE("<nil>", lua.GlobalString("value"));
        }
        else
        {
            EXPECT_NE(std::string::npos, error.find(test.Report)) << error;
            EXPECT_EQ("<nil>", lua.GlobalString("got"));
        }
    }
}

// Counts its holders but never goes, so that each count can be read.
struct CHeld
{
    int Count = 0;
};
// Together with intrusive_ptr_release this lets the binding count a record as a holder. The names
// are those boost::intrusive_ptr looks up by argument type.
void intrusive_ptr_add_ref(CHeld* _object)
{
    ++_object->Count;
}
// Deletes nothing at zero, because g_Held is static. The count can therefore fall to 0 and rise
// again within a script.
void intrusive_ptr_release(CHeld* _object)
{
    --_object->Count;
}

CHeld g_Held;
CHeld* Held()
{
    return &g_Held;
}
const CHeld* ConstHeld()
{
    return &g_Held;
}
// Lets a script read how many counts are held at that moment: two records of the object give 2.
int HeldCount()
{
    return g_Held.Count;
}

TEST(Results, EachPushOfAnObjectMakesARecordOfItsOwn)
{
    struct Case
    {
        const char* Name;
        const char* Script;
        const char* Expected;
        int Left;   // counts never given back: a record whose finaliser the script took away
    };
    // Results are joined into one string. In the first row rawequal gives "false" and two records
    // count 2, so "false2". In the collected row the count is 0 after the collection and 1 after
    // the next push, so "01".
    const Case cases[] = {
        {"the same object twice: a record and a count each",
         "local a, b = Held(), Held() r = tostring(rawequal(a, b)) .. HeldCount()", "false2", 0},
        {"read-only and writable: a record each",
         "local a, b = Held(), ConstHeld() r = tostring(rawequal(a, b)) .. HeldCount()", "false2", 0},
        {"made read-only by the script: another read stays writable",
         "local a, b = Held(), Held() __const(a) r = tostring(pcall(a.Touch)) .. tostring(pcall(b.Touch))",
         "falsetrue", 0},
        {"made read-only by the script: the next push is writable",
         "local a = Held() __const(a) local b = Held() r = tostring(rawequal(a, b)) .. tostring(pcall(b.Touch))",
         "falsetrue", 0},
        {"its metatable taken away: the next push is a record as made",
         "local a = Held() debug.setmetatable(a, nil) local b = Held()"
         " r = tostring(rawequal(a, b)) .. tostring(pcall(b.Touch)) .. __get_type(b)",
         "falsetrueCHeld", 1},
        {"its environment replaced: the next push has none of it",
         "local a = Held() local e = {} debug.setfenv(a, e) local b = Held()"
         " r = tostring(debug.getfenv(b) == e) .. tostring(pcall(b.Touch))",
         "falsetrue", 0},
        {"collected: the next push makes a record again",
         "do local a = Held() end collectgarbage() collectgarbage() local before = HeldCount() local b = Held()"
         " r = before .. HeldCount()",
         "01", 0},
        {"finalised by hand: never given again",
         "local a = Held() debug.getmetatable(a).__gc(a) local b = Held() r = tostring(rawequal(a, b)) .. HeldCount()",
         "false1", 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.Name);
        // The previous row's Lua state has closed by now, so none of its finalisers can change the
        // count later, and a count it never gave back does not carry over.
        g_Held.Count = 0;
        test::CLuaFixture lua;
        auto* held = new impl::CustomClass<CHeld>("CHeld");
        // Takes a non-const reference, so calling it fails on a read-only record. The pcall
        // results in the scripts thereby tell which records are writable.
        held->GlobalMethod("Touch", +[](CHeld&) {});
        lua.Host().Insert(Declare("")
                              ->AddClass(held)
                              ->AddFunction(Function("Held", &Held))
                              ->AddFunction(Function("ConstHeld", &ConstHeld))
                              ->AddFunction(Function("HeldCount", &HeldCount)));
        EXPECT_EQ("", lua.Run(test.Script));
        EXPECT_EQ(test.Expected, lua.GlobalString("r"));
        // The scripts' locals ended with their chunk, so this collection can finalise their
        // records and give the counts back.
        EXPECT_EQ("", lua.Run("r = nil collectgarbage() collectgarbage()"));
        // Left is 1 in just one row: a record without its metatable has no __gc to run, so its
        // count stays even after collection.
        EXPECT_EQ(test.Left, g_Held.Count);
    }
    g_Held.Count = 0;
}

}  // namespace
}  // namespace tether
