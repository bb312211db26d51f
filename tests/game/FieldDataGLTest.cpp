// The field's own staged data as the game loads it: the cap move's font and the selection sounds.
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/sound/AudioManager.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

namespace {

// Checks that a font and two selection sounds can be loaded through the started application's own
// managers. The font is fetched by its id alone, while the sounds take a fixed path: their
// settings file is read, each description is found by id, added as a resource, and only then
// looked up and played.
class FieldDataGL : public oxel::test::CGuiFixture
{
protected:
    void SetUp() override { StartStaged(); }
};

TEST_F(FieldDataGL, TheCapMovesFontAndTheSelectionSoundsLoad)
{
    oxel::core::CResourceManager* resources = m_Application->GetResourceManager();
    ASSERT_NE(nullptr, resources);
    const oxel::graphics::CFont* font = resources->GetFont(L"mpc_gradient_30");
    ASSERT_NE(nullptr, font);
    EXPECT_GE(font->PixHeight, 30);

    oxel::core::CSettings& settings = m_Application->GetSettings();
    // The settings must be loaded before GetChild, because the Sounds group is read from this
    // file.
    ASSERT_TRUE(settings.LoadXml(L"properties\\sounds.xml"));
    const oxel::core::CSettingsGroup& sounds = settings.GetChild(L"Sounds");
    oxel::sound::CAudioManager* audio = m_Application->GetAudioManager();
    ASSERT_NE(nullptr, audio);
    for (const wchar_t* id : {L"cap_click", L"cap_steel_select"})
    {
        SCOPED_TRACE(testing::Message() << id);
        const oxel::core::CSettingsGroup* description = sounds.GetChildByAttributeRef(L"sound", L"id", id);
        ASSERT_NE(nullptr, description);
        // FindType and Play below depend on this registration.
        resources->AddResource(*description);
        ASSERT_NE(nullptr, audio->FindType(id));
        EXPECT_NE(0u, audio->Play(id, -2, -2, -2, -2, -2)) << "the sound's file plays";
    }
}

}  // namespace
