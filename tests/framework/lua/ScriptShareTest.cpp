// A script's share of an object is let go as any other owner lets go of it: not under a call on
// the object. The object goes when the outermost call returns, if that share was its last.
#include "framework/lua/ScriptShare.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>

namespace oxel::lua {
namespace {

struct CShared
{
    explicit CShared(bool& _deleted) : m_Deleted(_deleted) {}
    virtual ~CShared() { m_Deleted = true; }
    bool& m_Deleted;
};

TEST(ScriptShare, ALastShareLetGoUnderACallOnItsObjectDeletesItWhenTheCallReturns)
{
    struct Case
    {
        const char* Name;
        bool ByState;   // the share goes with the state (its box's finaliser), else dropped by the record
    };
    for (const Case& test : {Case{"dropped by its record", false}, Case{"with the state", true}})
    {
        SCOPED_TRACE(test.Name);
        bool deleted = false;
        lua_State* state = luaL_newstate();
        void* made = ShareWithRecord(state, std::make_shared<CShared>(deleted));
        auto* object = static_cast<CShared*>(made);
        {
            const tether::CallGuard guard(object);
            if (test.ByState)
            {
                lua_close(state);
                state = nullptr;
            }
            else
                EXPECT_TRUE(impl::DropScriptShare(state, object));
            EXPECT_FALSE(deleted);
        }
        EXPECT_TRUE(deleted);
        if (state)
        {
            // Dropped once: nothing is left to drop.
            EXPECT_FALSE(impl::DropScriptShare(state, object));
            lua_close(state);
        }
    }
}

TEST(ScriptShare, AShareLetGoWithoutACallOnItsObjectGoesAtOnce)
{
    bool deleted = false;
    lua_State* state = luaL_newstate();
    auto* object = static_cast<CShared*>(ShareWithRecord(state, std::make_shared<CShared>(deleted)));
    EXPECT_TRUE(impl::DropScriptShare(state, object));
    EXPECT_TRUE(deleted);
    lua_close(state);
}

}  // namespace
}  // namespace oxel::lua
