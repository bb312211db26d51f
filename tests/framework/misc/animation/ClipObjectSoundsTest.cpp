// The sounds bound to key times: started as their keys are applied, muted, paused, resumed and
// stopped with the object, through the real audio manager in its test mode.
#include "framework/misc/animation/ClipObject.h"

#include "framework/sound/AudioManager.h"
#include "tests/support/ClipObjectFixture.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::misc::anim {
namespace {

using Object = test::CTestClipObject;

// The two volumes differ so that a test can tell from GetTypeVolume which type a handle plays.
// "single" shares the click's volume, so it is told apart only by its limit of one copy.
constexpr float ClickVolume = 60.0f;
constexpr float BellVolume = 80.0f;

// Puts a real audio manager into the application and registers three sound types over one tone
// file. "click" and "bell" allow eight copies at once, enough for the tests here, while "single"
// allows one and serves the refusal test. The bindings on the objects refer to these type names.
class ClipObjectSounds : public test::CClipObjectFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because the lines below already use the application and its timer
        // tree.
        CClipObjectFixture::SetUp();
        // One second of tone: no sound ends while a test runs, as no output is pumped.
        ASSERT_TRUE(test::WriteTone((Folder.Path() / "tone.wav").string(), test::SoundWav, 22050, 1, 22050));
        auto audio =
            std::make_unique<sound::CAudioManager>(Application->GetTimeManager().AttachTimer(L"AudioManager", nullptr));
        // The plain pointer is taken before the move, which leaves the unique_ptr empty.
        Audio = audio.get();
        Application->SetAudioManager(std::move(audio));
        AddType(L"click", ClickVolume, 8);
        AddType(L"bell", BellVolume, 8);
        AddType(L"single", ClickVolume, 1);
    }

    void AddType(const std::wstring& _name, float _volume, int32_t _max_plays)
    {
        // A failed ASSERT returns from this helper only, so the settings below are skipped for a
        // type that was not added.
        ASSERT_TRUE(Audio->AddSoundType(_name, L"sound", (Folder.Path() / "tone.wav").wstring(), _max_plays, false));
        Audio->SetVolume(_name, _volume, 0.0f, 0.0f);
        Audio->SetRepeatCount(_name, 1);
        Audio->SetSpeed(_name, 1.0f);
    }

    // Keys at 0 and 1000 with "click" bound to 0 and "bell" to 1000, playing.
    std::unique_ptr<Object> MakePlayingPair()
    {
        auto object = MakeObject({0, 1000});
        object->SetSound(0, "click");
        object->SetSound(1000, "bell");
        object->Play();
        return object;
    }

    // Copies the handles into a vector so that a whole list can be compared in one EXPECT_EQ. Both
    // calls have to refer to the same container, since the two iterators form one range.
    std::vector<uint32_t> Handles(const Object& _object) const
    {
        return std::vector<uint32_t>(_object.GetPlayingSounds().begin(), _object.GetPlayingSounds().end());
    }

    test::CTempDir Folder;
    sound::CAudioManager* Audio = nullptr;      // owned by the application
};

TEST_F(ClipObjectSounds, AKeyStartsTheSoundBoundToItsTime)
{
    auto object = MakePlayingPair();
    // This binding would add a second click at 250 or 999 if the time passed along with
    // interpolated states were looked up like a key's.
    object->SetSound(-1, "click");              // interpolated states never sound
    RunTo(*object, 0);
    ASSERT_EQ(1u, object->GetPlayingSounds().size());
    const uint32_t click = object->GetPlayingSounds().front();
    EXPECT_TRUE(Audio->IsSound(click));
    EXPECT_EQ(ClickVolume, Audio->GetTypeVolume(click));

    // Both times lie strictly between the keys, so the list must still hold the one click started
    // at 0.
    RunTo(*object, 250);
    RunTo(*object, 999);
    EXPECT_EQ(std::vector<uint32_t>{click}, Handles(*object));
    RunTo(*object, 1000);
    // New handles go to the end of the list, so the bell is at the back and the click stays in
    // front.
    ASSERT_EQ(2u, object->GetPlayingSounds().size());
    EXPECT_EQ(BellVolume, Audio->GetTypeVolume(object->GetPlayingSounds().back()));
    RunTo(*object, 1500);
    EXPECT_EQ(2u, object->GetPlayingSounds().size());
    // The manager counts the same two sounds, so the click is still alive and is not just a
    // leftover handle in the object.
    EXPECT_EQ(2, Audio->GetSoundsCount());
}

TEST_F(ClipObjectSounds, SetTimeSoundsOnlyTheKeyAtTheTimeAndMoveTimeEveryKeyPassed)
{
    struct Case { const char* Name; bool Move; int Time; size_t Started; };
    // Both cases start from time 0. SetTime to 200 lands on the key at 200 and skips the one at
    // 100, which gives one sound. MoveTime with 250 passes 100 and 200 but not 300, which gives
    // two.
    const Case cases[] = {{"SetTime", false, 200, 1}, {"MoveTime", true, 250, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto object = MakeObject({0, 100, 200, 300}, false);
        for (int time : {0, 100, 200, 300})
            object->SetSound(time, "click");
        object->Play();
        RunTo(*object, 0);
        // Paused, the object moves only through the explicit call below, so the running clock
        // cannot apply further keys.
        object->Pause();
        // The key at 0 has already sounded, so the cases compare growth and not a total.
        const size_t before = object->GetPlayingSounds().size();
        if (c.Move)
            object->MoveTime(c.Time, true);
        else
            object->SetTime(c.Time, true);
        EXPECT_EQ(before + c.Started, object->GetPlayingSounds().size());
        // Ends this case's clicks before the next case starts its own from the same type.
        object->Stop();
    }
}

// Disabling mutes what already plays and blocks new starts, but it does not stop anything. The
// click therefore keeps its handle throughout, and enabling can give it back the volume of its
// type, 60.
TEST_F(ClipObjectSounds, DisabledSoundsPlayOnAtVolumeZeroAndGetTheirTypeVolumeBack)
{
    auto object = MakePlayingPair();
    RunTo(*object, 0);
    const uint32_t click = object->GetPlayingSounds().front();
    EXPECT_EQ(ClickVolume, Audio->GetVolume(click));
    object->DisableSounds(true);
    EXPECT_EQ(0.0f, Audio->GetVolume(click));
    EXPECT_TRUE(Audio->IsSound(click));
    RunTo(*object, 1000);                       // the bell key starts nothing while disabled
    EXPECT_EQ(std::vector<uint32_t>{click}, Handles(*object));
    object->DisableSounds(false);
    EXPECT_EQ(ClickVolume, Audio->GetVolume(click));
}

TEST_F(ClipObjectSounds, PauseAndPlayResumeTheSoundsAndStopStopsThem)
{
    auto object = MakePlayingPair();
    RunTo(*object, 0);
    const uint32_t click = object->GetPlayingSounds().front();
    object->Pause();
    // The sound is looked up by its handle each time instead of keeping the pointer, so the check
    // reads what the manager holds now.
    EXPECT_TRUE(Audio->FindSound(click)->IsPaused());
    object->Play();
    EXPECT_FALSE(Audio->FindSound(click)->IsPaused());
    object->Play();                             // not from a pause: the sounds are left alone
    EXPECT_FALSE(Audio->FindSound(click)->IsPaused());

    object->Stop();
    // The handle is checked after an update of the manager, which is where a stopped sound is
    // removed.
    Audio->Update();
    EXPECT_FALSE(Audio->IsSound(click));
    // The object's list is not relied on to shrink by itself when a sound ends. This call drops
    // the handles the manager no longer knows.
    object->ForgetFinishedSounds();
    EXPECT_TRUE(object->GetPlayingSounds().empty());
}

// Covers two ways to be refused: the type has no free copy, and the type does not exist. In both
// cases no handle may enter the list, or the object would later pause or stop a sound it never
// started.
TEST_F(ClipObjectSounds, ARefusedSoundIsNotKept)
{
    auto first = MakeObject({0, 1000});
    auto second = MakeObject({0, 1000});
    for (Object* object : {first.get(), second.get()})
    {
        object->SetSound(0, "single");          // one copy at a time
        object->SetSound(1000, "missing");      // no such type
        object->Play();
    }
    RunTo(*first, 0);
    // RunTo has brought the clock to the start for the first object, so the second only needs its
    // state updated. By then the only copy of "single" is taken.
    second->UpdateState();
    EXPECT_EQ(1u, first->GetPlayingSounds().size());
    EXPECT_TRUE(second->GetPlayingSounds().empty());
    RunTo(*first, 1000);
    // The key at 1000 names the missing type, so the count stays at the one sound from time 0.
    EXPECT_EQ(1u, first->GetPlayingSounds().size());
}

TEST_F(ClipObjectSounds, LoadingOrDestroyingAnObjectStopsItsSounds)
{
    auto loaded = MakePlayingPair();
    auto destroyed = MakePlayingPair();
    RunTo(*loaded, 0);
    destroyed->UpdateState();
    // Both handles are saved now, because after the load and the reset the objects can no longer
    // be asked for them.
    const uint32_t loaded_click = loaded->GetPlayingSounds().front();
    const uint32_t destroyed_click = destroyed->GetPlayingSounds().front();

    test::CXmlTree tree;
    // Load needs a path helper. The element below names no path, so a helper that finds nothing is
    // enough.
    struct NoPaths : CClipObject::LoadPathHelper
    {
        CPathObject* GetPathObject(const std::wstring&) override { return nullptr; }
    } paths;
    // Loading replaces the object's content while its click is playing, so the sound must end
    // although Stop was not called.
    loaded->Load(tree.Load(R"(<test id="again"/>)"), paths);
    destroyed.reset();
    Audio->Update();
    EXPECT_FALSE(Audio->IsSound(loaded_click));
    EXPECT_FALSE(Audio->IsSound(destroyed_click));
}

}  // namespace
}  // namespace oxel::misc::anim
