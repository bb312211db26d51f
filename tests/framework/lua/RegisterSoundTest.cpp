// The sound unit as scripts see it: the one class in oxel.sound, reached through the application.
#include "framework/lua/RegisterFramework.h"

#include "framework/lua/Lua.h"
#include "framework/sound/AudioManager.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace oxel::lua {
namespace {

// Drives the audio manager from Lua and looks at the effect from both sides, through the script's
// answers and through the Audio pointer. SetUp gives the application a manager, writes a short
// tone file, registers it as the type "tone" with volume 60, and then opens the Lua state. Chunks
// get the manager from the application as the local "audio", so it must be in place before
// Evaluate is used.
class RegisterSoundTest : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        test::CResourceFixture::SetUp();
        Application->SetAudioManager(std::make_unique<sound::CAudioManager>(
            Application->GetTimeManager().AttachTimer(std::wstring(), nullptr)));
        Audio = Application->GetAudioManager();
        // 4410 samples at 22050 per second last 0.2 seconds, the 200 that GetLength is expected to
        // give below.
        ASSERT_TRUE(test::WriteTone((Folder.Path() / "tone.wav").string(), test::SoundWav, 22050, 1, 4410));
        ASSERT_TRUE(Audio->AddSoundType(L"tone", L"sound", L"tone.wav", -1, false));
        Audio->SetVolume(L"tone", 60.0f, 0.0f, 0.0f);
        Audio->SetSpeed(L"tone", 1.0f);
        Lua = std::make_unique<CLua>(L"", false);
        RegisterFrameworkApi(*Lua);
    }

    void TearDown() override
    {
        // Lua goes first, so no script object is left when the base class takes down what it
        // refers to.
        Lua.reset();
        test::CResourceFixture::TearDown();
    }

    std::string Evaluate(const std::string& _chunk)
    {
        return test::EvaluateResult(*Lua, "local audio = oxel.core.g_Application.GetAudioManager() " + _chunk);
    }

    // Not owned: the application holds the manager it was given in SetUp.
    sound::CAudioManager* Audio = nullptr;
    std::unique_ptr<CLua> Lua;
};

TEST_F(RegisterSoundTest, TheSoundTableHoldsOnlyTheManagersClass)
{
    // Names starting with "__" are skipped, and the rest are sorted because pairs has no fixed
    // order.
    EXPECT_EQ("CAudioManager",
              Evaluate("local names = {} for name in pairs(oxel.sound) do "
                       "if type(name) == 'string' and name:sub(1, 2) ~= '__' then names[#names + 1] = name end end "
                       "table.sort(names) result = table.concat(names, ' ')"));
    EXPECT_EQ("oxel.sound.CAudioManager", Evaluate("result = __get_type(audio)"));
}

TEST_F(RegisterSoundTest, PicksTheFormByTheFirstArgumentAndPassesMinusTwoThrough)
{
    EXPECT_EQ("true false", Evaluate("result = tostring(audio.IsSound('tone')) .. ' ' .. tostring(audio.IsSound(7))"));
    EXPECT_EQ("1", Evaluate("result = string.format('%d', audio.Play('tone', -2, -2, -2, -2, -2))"));
    EXPECT_FLOAT_EQ(60.0f, Audio->GetVolume(1u));     // -2 kept the type's volume
    EXPECT_EQ(0.0f, Audio->GetBalance(1u));
    EXPECT_EQ("true", Evaluate("result = tostring(audio.IsSound(1))"));
    EXPECT_EQ("true 30", Evaluate("result = tostring(audio.SetVolume(1, 30, 0, 0)) .. ' ' .. audio.GetVolume(1)"));
    // Setting the type's volume leaves the sound already playing at 30, and 30 - 10 gives the 20.
    // Lua subtracts before it joins.
    EXPECT_EQ("true 20", Evaluate("result = tostring(audio.SetVolume('tone', 20, 0, 0)) .. ' ' .. audio.GetVolume(1)"
                                  " - 10"));
    EXPECT_FLOAT_EQ(20.0f, Audio->GetVolume(L"tone"));
    // An unknown name gives handle 0, which is no sound.
    EXPECT_EQ("0 false", Evaluate("local h = audio.Play('missing', -2, -2, -2, -2, -2) "
                                  "result = string.format('%d', h) .. ' ' .. tostring(audio.IsSound(h))"));
    EXPECT_EQ("200 100", Evaluate("result = audio.GetLength('tone') .. ' ' .. audio.GetGroupVolume('any')"));
}

}  // namespace
}  // namespace oxel::lua
