// The selector's settings: the sample game's entry names a clip that loads.
#include "game/effects/cap/Selector.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/misc/animation/Clip.h"

#include <gtest/gtest.h>

using namespace brim;

namespace {

// Runs where the sample game is staged, beside the tests.
TEST(Selector, TheSampleGameNamesAClipThatLoads)
{
    oxel::core::CApplication application;
    ASSERT_TRUE(application.GetSettings().LoadXml(L"properties\\constants.xml"));
    oxel::misc::anim::g_ClipLibrary.Load();     // the process's library may hold another folder's
    effects::cap::CSelector::LoadSettings();
    const oxel::misc::anim::CClip* prototype = effects::cap::CSelector::GetPrototype();
    ASSERT_NE(nullptr, prototype);
    EXPECT_EQ(1u, prototype->GetObjects().size());

    effects::cap::CSelector selector;
    EXPECT_EQ("selector", selector.GetName());
    EXPECT_EQ(15, selector.GetLayer());
    ASSERT_NE(nullptr, selector.GetClip());
    EXPECT_EQ(1u, selector.GetClip()->GetObjects().size());
    effects::cap::CSelector::ReleaseSettings();
    EXPECT_EQ(nullptr, effects::cap::CSelector::GetPrototype());
}

}  // namespace
