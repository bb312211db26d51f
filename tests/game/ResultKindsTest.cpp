// Every result that the script API hands to Lua is one of the record kinds the binding knows: no
// record (a number, a text), an owner, a record borrowed from the record it was read from, or a
// checked handle of an object a list owns. The walk covers every function, method, operator,
// property and constant of the framework's, the scene engine's and the game's namespaces, so a
// binding added later without a kind (a raw method that never said what it pushes) fails here.
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "game/RegisterGame.h"

#include "binding/CustomClass.h"
#include "binding/Declarator.h"
#include "binding/GenericClass.h"
#include "binding/Items.h"

#include <gtest/gtest.h>

#include <string>

namespace brim {
namespace {

using tether::impl::ResultKind;

bool IsRecordKind(ResultKind _kind)
{
    return _kind == ResultKind::NoRecord || _kind == ResultKind::Owner || _kind == ResultKind::Borrowed ||
           _kind == ResultKind::Checked;
}

// The bindings whose kind is none of them, one per line, by full name.
std::string WithoutKind(const tether::CHost& _host, size_t& _walked)
{
    std::string missing;
    auto check = [&](ResultKind _kind, const std::string& _name) {
        ++_walked;
        if (!IsRecordKind(_kind))
            missing += _name + " (" + tether::impl::ResultKindName(_kind) + ")\n";
    };
    for (const auto& [name, entry] : _host.GetFunctions())
    {
        for (const tether::impl::GenericFunction* function : entry.Overloads)
            check(function->GetResultKind(), name.c_str());
    }
    for (const auto& [name, klass] : _host.GetClasses())
    {
        const std::string prefix = std::string(name.c_str()) + ".";
        for (const auto& [method, overloads] : klass->GetMethods())
        {
            for (const tether::impl::GenericMethod* overload : overloads)
                check(overload->GetResultKind(), prefix + method.c_str());
        }
        for (int index = 0; index < tether::impl::OperatorCount; ++index)
        {
            for (const tether::impl::GenericMethod* handler : klass->GetOperators(index))
                check(handler->GetResultKind(), prefix + tether::impl::GetOperatorName(index));
        }
        for (const auto& [property, member] : klass->GetProperties())
            check(member->GetResultKind(), prefix + property.c_str());
        for (const auto& [constant, value] : klass->GetConstants())
            check(value->GetResultKind(), prefix + constant.c_str());
    }
    return missing;
}

TEST(ResultKinds, EveryBoundResultOfTheScriptApiIsOneOfTheRecordKinds)
{
    oxel::lua::CLua lua(L"kinds", false);
    oxel::lua::RegisterFrameworkApi(lua);
    RegisterLuaApi(lua);
    size_t walked = 0;
    EXPECT_EQ("", WithoutKind(lua, walked));
    // The walk reached the whole registry, not an empty one.
    EXPECT_GT(walked, 1000u);
}

// A raw binding that pushes by itself states its kind; one that leaves it unset is caught.
TEST(ResultKinds, ABindingThatNeverSaidItsKindIsCaught)
{
    oxel::lua::CLua lua(L"kinds", false);
    auto* klass = new tether::impl::CustomClass<std::string>("Unkinded");
    klass->AddMethod(new tether::impl::GenericMethod("Raw", true, false, tether::impl::ArgPack<>::Sig, nullptr));
    lua.Insert(tether::Declare("t")->AddClass(klass));
    size_t walked = 0;
    EXPECT_EQ("t.Unkinded.Raw (unset)\n", WithoutKind(lua, walked));
}

}  // namespace
}  // namespace brim
