// Scene groups that scripts try to nest: a group holds no group, itself included, as in the
// quest file; the refusal is reported and the group stays as it was.
#include "framework/lua/RegisterFramework.h"
#include "scene/RegisterScene.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

namespace {

const oxel::test::LifetimeRow GroupNestingCases[] = {
    {"a group is refused as its own child",
     "local g = zorn.CSceneGroup() g.InsertChild(zorn.CBaseSceneObjectPtrT(g), nil) collectgarbage()"
     " result = g.EnumChilds() .. type(g.GetPos())",
     "0userdata", "'InsertChild': a group holds no groups; nothing done."},
    {"a group is refused as another group's child",
     "local g = zorn.CSceneGroup() local inner = zorn.CSceneGroup()"
     " g.InsertChild(zorn.CBaseSceneObjectPtrT(zorn.CImageObject()), nil)"
     " g.InsertChild(zorn.CBaseSceneObjectPtrT(inner), nil) result = g.EnumChilds()",
     "1", "'InsertChild': a group holds no groups; nothing done."},
};

class TraversalScene : public zorn::test::CSceneFixture
{
protected:
    void SetUp() override
    {
        CSceneFixture::SetUp();
        oxel::lua::RegisterFrameworkApi(m_Lua);
        zorn::RegisterLuaBindings(m_Lua);
    }

    oxel::test::CReportingLua m_Lua;
};

TEST_F(TraversalScene, GroupsHoldNoGroups)
{
    oxel::test::ExpectLifetimeRows(m_Lua, GroupNestingCases);
}

}  // namespace
