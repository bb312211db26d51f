// The game background: its settings, stages and rays, its sounds, and the frozen copy drawn from
// an off-screen surface, over a recording device.
#include "game/shell/GameBackground.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Surface.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/animation/ClipObject.h"
#include "framework/sound/AudioManager.h"
#include "game/GameOptions.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using brim::CGameBackground;

// A clip of the picture "logo" at its centre and the rays 1 to _rays, each a small "logo".
std::string BackgroundClip(const std::string& _id, int _rays)
{
    // The four corners of a square 40 units wide around the image's own centre, shared by the
    // picture and the rays.
    const std::string square = " py=\"-20 -20 20 -20 20 20 -20 20\" c=\"-1\"";
    // The picture's x runs from 0 to 300 between t=0 and t=20000, so 500 ms of play shift it by
    // about 300 * 500 / 20000 = 7.5. The frozen and hidden tests compare vertex positions and need
    // this movement to tell a clip that played from one that stood still.
    std::string xml = "<Clip id=\"" + _id + "\" x=\"-512\" y=\"-384\" w=\"1024\" h=\"768\">"
                      "<image id=\"pic\" i_id=\"logo\" vis=\"true\" at=\"2\" p=\"0 0\"" + square + ">"
                      "<kp t=\"0\" itpl=\"true\" p=\"0 0\"" + square + "/><kp t=\"20000\" p=\"300 0\"/></image>";
    // The id is "ray0" plus one digit, so it keeps its two-digit form for up to nine rays.
    for (int n = 1; n <= _rays; ++n)
    {
        // Ray 1 stands at x = -360 and ray 8 at -80, each 40 from the next, so the squares touch
        // without overlapping. Both key frames repeat the place: rays never move, only the picture
        // does.
        const std::string place = " p=\"" + std::to_string(n * 40 - 400) + " 200\"" + square;
        xml += "<image id=\"ray0" + std::to_string(n) + "\" i_id=\"logo\" vis=\"true\" at=\"0\"" + place +
               "><kp t=\"0\"" + place + "/><kp t=\"1000\"" + place + "/></image>";
    }
    return xml + "</Clip>";
}

// Gives each test a fresh background over two clips that differ in their number of rays, with
// settings that name them in order. The helpers turn its state into plain values: numbers of the
// rays shown, which clip is up, the group's volume and the draws recorded for one scene.
class GameBackground : public oxel::test::CClipFixture
{
protected:
    void SetUp() override
    {
        CClipFixture::SetUp();
        // The group volumes that the tests read and set live in this manager, so it has to exist
        // before a background is initialised.
        Application->SetAudioManager(std::make_unique<oxel::sound::CAudioManager>(
            Application->GetTimeManager().AttachTimer(L"GameBackground", nullptr)));
        WriteXml("clips/bg0.xml", BackgroundClip("bg0", 8));
        WriteXml("clips/bg1.xml", BackgroundClip("bg1", 7));        // its eighth ray is missing
        LoadLibrary();
        // The entries carry different element names, "first" and "any": the order comes from their
        // position, and the clip from clip_id. The sound group is given once, on the parent, and
        // holds for both.
        LoadSettings("<Constants><backgroud_options sounds_group=\"bg_sounds\"><order>"
                     "<first clip_id=\"bg0\"/><any clip_id=\"bg1\"/></order></backgroud_options></Constants>");
        Background = std::make_unique<CGameBackground>();
        Background->LoadSettings();
    }

    void TearDown() override
    {
        // The background goes first, while the audio manager and the application it was made with
        // still exist.
        Background.reset();
        Application->SetAudioManager(nullptr);
        CClipFixture::TearDown();
    }

    // The rays shown, as their numbers.
    std::vector<int> Rays() const
    {
        std::vector<int> shown;
        for (int n = 1; n <= CGameBackground::RayCount; ++n)
        {
            // A ray can be null: with "bg1" up there is no eighth one, and it then counts as not
            // shown.
            const oxel::misc::anim::CClipObject* ray = Background->GetRay(n);
            if (ray && ray->IsVisible())
                shown.push_back(n);
        }
        return shown;
    }

    // The numbers 1 to _last in the ascending order Rays() gives, so the two compare directly;
    // Upto(0) is empty.
    static std::vector<int> Upto(int _last)
    {
        std::vector<int> numbers;
        for (int n = 1; n <= _last; ++n)
            numbers.push_back(n);
        return numbers;
    }

    // Which background clip shows: 0 has eight rays, 1 seven; -1 for none.
    int Shown() const
    {
        const oxel::misc::anim::CClip* clip = Background->GetClip();
        // The eighth ray is all that tells the clips apart here, so giving "bg1" eight rays would
        // make this return 0 for both.
        return !clip ? -1 : clip->FindObject("ray08") ? 0 : 1;
    }

    // The name must match the sounds_group of the settings in SetUp.
    float GroupVolume() const { return Application->GetAudioManager()->GetGroupVolume(L"bg_sounds"); }

    std::vector<oxel::test::CRecordingDX::Draw> DrawBackground()
    {
        return DrawScene([&](oxel::graphics::CRenderer* _renderer) { Background->Draw(_renderer); });
    }

    // Held by pointer so that TearDown can destroy it ahead of the application.
    std::unique_ptr<CGameBackground> Background;
};

TEST_F(GameBackground, ReadsEveryBackgroundInOrderAndKeepsThoseReadBefore)
{
    // An ASSERT, because the at() calls below need both entries to be there.
    ASSERT_EQ(2u, Background->GetBackgrounds().size());
    EXPECT_EQ("bg0", Background->GetBackgrounds().at(0).ClipId);
    EXPECT_EQ("bg1", Background->GetBackgrounds().at(1).ClipId);
    EXPECT_EQ(L"bg_sounds", Background->GetBackgrounds().at(1).SoundGroup);
    LoadSettings("<Constants><backgroud_options><order><a clip_id=\"bg1\"/><b clip_id=\"bg1\"/>"
                 "<c clip_id=\"bg0\"/></order></backgroud_options></Constants>");
    // The first "Constants" is still the one read: a second file adds a second group.
    Background->LoadSettings();
    // Reading the same two entries again does not make four of them, and the three entries of the
    // second file would not give this order either way.
    EXPECT_EQ(2u, Background->GetBackgrounds().size());

    // A second object is needed because the fixture's one already holds two backgrounds and would
    // keep them.
    CGameBackground empty;
    // Two groups named "Constants" are loaded by now, one from SetUp and one from above, so it
    // takes two removals until none is found by that name.
    Application->GetSettings().RemoveChild(Application->GetSettings().GetChildRef(L"Constants"));
    Application->GetSettings().RemoveChild(Application->GetSettings().GetChildRef(L"Constants"));
    oxel::test::CExpectAssertReports reports{"m_BackgroundsMap.size() > 0", 1};
    empty.LoadSettings();
    EXPECT_EQ(1u, reports.Count()) << "no background";
    // Init with nothing to choose from leaves the object without a clip instead of failing.
    empty.Init(0, 3);
    EXPECT_EQ(nullptr, empty.GetClip());
    // This draws the fixture's background, which has its settings but has had no Init in this
    // test, and so has no clip to show.
    EXPECT_TRUE(DrawBackground().empty());
}

TEST_F(GameBackground, NineAdvancesShowTheRaysOneByOneAndThenTheNextBackground)
{
    // The fixture's second background lacks its eighth ray (for the test below): each look for it is reported.
    oxel::test::CExpectAssertReports refused{"false"};
    Background->Init(0, 0);
    EXPECT_EQ(std::vector<int>{}, Rays());
    // The clip reaches from -512 to 512 and from -384 to 384 around its position, so (512, 384)
    // makes it cover the 1024x768 screen from its corner.
    EXPECT_EQ(oxel::misc::Vector<float>(512.0f, 384.0f), Background->GetClip()->GetPos());
    for (int stage = 1; stage <= 8; ++stage)
    {
        Background->AdvanceLevel();
        EXPECT_EQ(stage, Background->GetStage());
        EXPECT_EQ(Upto(stage), Rays());
    }
    // All eight rays are out, so the ninth advance moves to the next set and starts it at stage 0,
    // without rays.
    Background->AdvanceLevel();
    EXPECT_EQ(1, Background->GetSet());
    EXPECT_EQ(0, Background->GetStage());
    EXPECT_EQ(1, Shown());
    EXPECT_EQ(std::vector<int>{}, Rays());

    // After the last background comes the first; a set past the end is the first.
    Background->Init(1, 7);
    // The first advance goes from stage 7 to 8, the second leaves the set. Set 1 is the last of
    // two, so the count wraps to 0.
    Background->AdvanceLevel();
    Background->AdvanceLevel();
    EXPECT_EQ(0, Shown());
    Background->Init(2, 0);
    EXPECT_EQ(0, Shown());
    // A negative set falls back to the first one just like one that is too large.
    Background->Init(-1, 0);
    EXPECT_EQ(0, Shown());
}

TEST_F(GameBackground, AStageBeyondTheRaysShowsAllOfThemAndStillAdvances)
{
    // The fixture's second background lacks its eighth ray.
    oxel::test::CExpectAssertReports refused{"false"};
    Background->Init(0, 9);
    EXPECT_EQ(Upto(8), Rays());
    Background->AdvanceLevel();
    EXPECT_EQ(1, Background->GetSet()) << "the ninth stage was kept as the eighth";
    // A ray the clip lacks is reported and skipped.
    oxel::test::CExpectAssertReports reports{"false"};
    Background->Init(1, 8);
    // Only that a report came is checked, not how many: the number depends on how often the
    // missing ray is looked up.
    EXPECT_LT(0u, reports.Count());
    EXPECT_EQ(Upto(7), Rays());
}

// An Init that does its work mutes the group and turns the clip back on. The test first changes
// both by hand, so a repeated Init that did anything would show in either value.
TEST_F(GameBackground, InitWithTheCurrentSetAndStageChangesNothing)
{
    brim::CGameOptions::Instance().SetSoundVolume(33.0f);
    Background->Init(0, 2);
    EXPECT_EQ(0.0f, GroupVolume()) << "muted";
    Background->SetUseClip(false);
    // 55 is neither the muted 0 nor the options' 33, so finding it again proves that the volume
    // was not touched.
    Application->GetAudioManager()->SetGroupVolume(L"bg_sounds", 55.0f);
    Background->Init(0, 2);
    EXPECT_FALSE(Background->IsUsingClip());
    EXPECT_EQ(55.0f, GroupVolume());
    Background->DisableSounds(false);
    EXPECT_EQ(33.0f, GroupVolume()) << "the options' volume of the moment";
    brim::CGameOptions::Instance().SetSoundVolume(70.0f);
    Background->DisableSounds(false);
    EXPECT_EQ(70.0f, GroupVolume());
    // A different stage in the same set is enough to make Init do its full work again, undoing
    // both changes.
    Background->Init(0, 3);
    EXPECT_TRUE(Background->IsUsingClip());
    EXPECT_EQ(0.0f, GroupVolume());
}

TEST_F(GameBackground, AFrozenBackgroundIsDrawnOnceIntoItsCopyAndThenShownFromIt)
{
    // Stage 7 leaves one ray to come, so the advance further down stays in this set and keeps the
    // same clip.
    Background->Init(0, 7);
    const std::vector<oxel::test::CRecordingDX::Draw> direct = DrawBackground();
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(0u, Device->CountCalls("SetRenderTarget"));

    Background->SetUseClip(false);
    const std::vector<oxel::test::CRecordingDX::Draw> first = DrawBackground();
    EXPECT_TRUE(Background->IsSurfaceValid());
    // The clip into the copy, then the copy as one quad.
    ASSERT_EQ(direct.size() + 1, first.size());
    const std::vector<oxel::test::CRecordingDX::Call> targets = Device->CallsNamed("SetRenderTarget");
    ASSERT_EQ(2u, targets.size());
    // The first call selects the copy's surface and the second leaves it again, so the quad is not
    // drawn into the copy itself.
    EXPECT_NE(0u, targets[0].A);
    EXPECT_EQ(0u, targets[1].A);
    const auto& quad = first.back();
    ASSERT_EQ(6u, quad.Vertices.size());
    // Two triangles that share the diagonal from bottom left to top right. Each position lies half
    // a pixel before the window's edge, as in 1024 - 0.5 = 1023.5, so the texels of a copy as
    // large as the window fall on its pixels one to one.
    const float corners[6][4] = {{-0.5f, -0.5f, 0, 0}, {-0.5f, 767.5f, 0, 1}, {1023.5f, -0.5f, 1, 0},
                                 {1023.5f, -0.5f, 1, 0}, {-0.5f, 767.5f, 0, 1}, {1023.5f, 767.5f, 1, 1}};
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        EXPECT_EQ(corners[i][0], quad.Vertices[i].X);
        EXPECT_EQ(corners[i][1], quad.Vertices[i].Y);
        EXPECT_EQ(corners[i][2], quad.Vertices[i].U);
        EXPECT_EQ(corners[i][3], quad.Vertices[i].V);
        EXPECT_EQ(0xFFFFFFFFu, quad.Vertices[i].Diffuse);
    }

    // The alpha of the quad comes from its colour: the stage says so before the quad is drawn.
    using States = std::vector<std::pair<uint64_t, uint64_t>>;
    // Gathers the values given to states 4 and 5 of stage 0, in call order. The last two entries
    // are therefore what was in force when the scene ended.
    const auto alpha_states = [&] {
        std::vector<std::pair<uint64_t, uint64_t>> alpha;
        for (const auto& call : Device->Calls)
            if (call.Name == "SetTextureStageState" && call.A == 0 && (call.B == 4 || call.B == 5))
                alpha.emplace_back(call.B, call.C);
        return alpha;
    };
    const std::vector<std::pair<uint64_t, uint64_t>> selected = {{4, 2}, {5, 1}};
    std::vector<std::pair<uint64_t, uint64_t>> alpha = alpha_states();
    ASSERT_GE(alpha.size(), 2u);
    EXPECT_EQ(selected, States(alpha.end() - 2, alpha.end()));
    // Whatever is drawn next has the stage's usual alpha again.
    DrawScene([&](oxel::graphics::CRenderer* _renderer) {
        // The quad and then the live clip go into one scene, so the clip's draw has to undo the
        // quad's stage states. Freezing again afterwards keeps the copy valid: the next scene
        // draws only the quad.
        Background->Draw(_renderer);
        Background->SetUseClip(true);
        Background->Draw(_renderer);
        Background->SetUseClip(false);
    });
    alpha = alpha_states();
    const std::vector<std::pair<uint64_t, uint64_t>> restored = {{4, 4}, {5, 2}};
    ASSERT_GE(alpha.size(), 2u);
    EXPECT_EQ(restored, States(alpha.end() - 2, alpha.end()));

    // Frozen: the clip neither moves nor draws again, and the quad takes the current colour.
    Advance(500.0);
    Background->Update();
    const std::vector<oxel::test::CRecordingDX::Draw> second = DrawScene([&](oxel::graphics::CRenderer* _renderer) {
        // The colour reaches the quad's vertices, so a frozen background can be faded: 0x80 is
        // about half of the full alpha 0xFF.
        _renderer->SetColor(oxel::graphics::Color(0x80FFFFFFu));
        Background->Draw(_renderer);
    });
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(0x80FFFFFFu, second[0].Vertices[0].Diffuse);
    EXPECT_EQ(0u, Device->CountCalls("SetRenderTarget"));
    Background->SetUseClip(true);
    // The clip is switched on just to read its position. Had the frozen Update played the 500 ms,
    // the first vertex would have moved.
    EXPECT_EQ(direct[0].Vertices[0].X, DrawBackground()[0].Vertices[0].X) << "the clip stood still";
    Background->SetUseClip(false);

    // A lost copy and a new window size each make it draw the clip once more.
    Background->AdvanceLevel();
    // Unlike Init, the advance leaves the background frozen: the next scene again holds the clip's
    // draws plus the quad. That number is the one from seven rays, so an eighth adds no draw of
    // its own.
    EXPECT_FALSE(Background->IsSurfaceValid()) << "a new ray";
    EXPECT_EQ(direct.size() + 1, DrawBackground().size());
    ASSERT_TRUE(Application->GetRenderer()->InitWindow(false, true, 800, 600));
    EXPECT_EQ(direct.size() + 1, DrawBackground().size());
    const std::vector<oxel::test::CRecordingDX::Draw> resized = DrawBackground();
    ASSERT_EQ(1u, resized.size());
    EXPECT_EQ(799.5f, resized[0].Vertices[5].X);
    EXPECT_EQ(599.5f, resized[0].Vertices[5].Y);
}

TEST_F(GameBackground, ATranslatedDrawMovesThePictureByTheTranslationInDevicePixels)
{
    // A shaken widget draws it under a translation; at twice the virtual screen the pixels move twice as far.
    const struct { uint32_t Width, Height; float Scale; } windows[] = {{1024, 768, 1.0f}, {2048, 1536, 2.0f}};
    // Unequal amounts with opposite signs, so that swapped axes or a lost sign would show.
    constexpr float Dx = 7.0f;
    constexpr float Dy = -5.0f;
    for (const auto& window : windows)
    {
        SCOPED_TRACE(testing::Message() << "window " << window.Width << "x" << window.Height);
        ASSERT_TRUE(Application->GetRenderer()->InitWindow(false, true, window.Width, window.Height));
        // The virtual screen stays 1024x768 while the window grows, so at 2048x1536 the
        // translation of 7 and -5 becomes 14 and -10 pixels.
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        const auto translated = [&] {
            return DrawScene([&](oxel::graphics::CRenderer* _renderer) {
                _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(Dx, Dy));
                Background->Draw(_renderer);
            });
        };
        // _by scales the expected shift: the window's scale for something that moves, 0 for
        // something that must stay put. Texture coordinates may not change in either case.
        const auto expect_moved = [&](const oxel::test::CRecordingDX::Draw& _rest,
                                      const oxel::test::CRecordingDX::Draw& _moved, float _by) {
            ASSERT_EQ(_rest.Vertices.size(), _moved.Vertices.size());
            for (size_t i = 0; i < _rest.Vertices.size(); ++i)
            {
                EXPECT_FLOAT_EQ(_rest.Vertices[i].X + Dx * _by, _moved.Vertices[i].X) << "vertex " << i;
                EXPECT_FLOAT_EQ(_rest.Vertices[i].Y + Dy * _by, _moved.Vertices[i].Y) << "vertex " << i;
                EXPECT_NEAR(_rest.Vertices[i].U, _moved.Vertices[i].U, 1e-5f);
                EXPECT_NEAR(_rest.Vertices[i].V, _moved.Vertices[i].V, 1e-5f);
            }
        };

        // Drawn directly, the clip moves.
        Background->Init(0, 3);
        // In the second round the background is still frozen at set 0, stage 2, where Init(0, 2)
        // alone would change nothing. The detour over stage 3 makes this a real Init, which turns
        // the clip back on.
        Background->Init(0, 2);
        const std::vector<oxel::test::CRecordingDX::Draw> direct = DrawBackground();
        const std::vector<oxel::test::CRecordingDX::Draw> direct_moved = translated();
        ASSERT_FALSE(direct.empty());
        ASSERT_EQ(direct.size(), direct_moved.size());
        for (size_t i = 0; i < direct.size(); ++i)
            expect_moved(direct[i], direct_moved[i], window.Scale);

        // Frozen, the copy made under the translation still holds the picture at rest, and only
        // its quad moves; drawn at rest again, the quad is where it always was.
        Background->SetUseClip(false);
        const std::vector<oxel::test::CRecordingDX::Draw> copy_moved = translated();
        ASSERT_EQ(direct.size() + 1, copy_moved.size());
        // The loop stops before the last draw, which is the quad; the draws before it went into
        // the copy and must ignore the translation, hence the factor 0.
        for (size_t i = 0; i < direct.size(); ++i)
            expect_moved(direct[i], copy_moved[i], 0.0f);
        const std::vector<oxel::test::CRecordingDX::Draw> copy = DrawBackground();
        // One draw means that the copy made under the translation is reused at rest.
        ASSERT_EQ(1u, copy.size());
        ASSERT_EQ(6u, copy[0].Vertices.size());
        EXPECT_EQ(-0.5f, copy[0].Vertices[0].X);
        EXPECT_EQ(-0.5f, copy[0].Vertices[0].Y);
        EXPECT_EQ(window.Width - 0.5f, copy[0].Vertices[5].X);
        EXPECT_EQ(window.Height - 0.5f, copy[0].Vertices[5].Y);
        expect_moved(copy[0], copy_moved.back(), window.Scale);
        expect_moved(copy[0], translated().at(0), window.Scale);
    }
}

TEST_F(GameBackground, ACopyThatCannotBeMadeDrawsNothingAndIsTriedAgain)
{
    // Made in vain when constructed, and again at the first draw.
    Device->CreateTextureResults = {-1, -1};
    // The constructor uses up the first failure and the first draw the second. With the list
    // empty, the second draw gets its texture.
    CGameBackground background;
    background.LoadSettings();
    background.Init(0, 1);
    background.SetUseClip(false);
    // While frozen there is no fallback to drawing the clip directly: without a copy the scene
    // stays empty.
    EXPECT_TRUE(DrawScene([&](oxel::graphics::CRenderer* _renderer) { background.Draw(_renderer); }).empty());
    EXPECT_FALSE(background.IsSurfaceValid());
    EXPECT_FALSE(DrawScene([&](oxel::graphics::CRenderer* _renderer) { background.Draw(_renderer); }).empty());
    EXPECT_TRUE(background.IsSurfaceValid());
    // A copy the device lost is made again at the next draw.
    Background->Init(0, 1);
    Background->SetUseClip(false);
    ASSERT_FALSE(DrawBackground().empty());
    Device->CreateTextureResults = {-1};
    // Dropping the texture stands for a device loss. The single failure queued above hits the next
    // draw, and the one after it succeeds.
    Background->GetSurface()->ReleaseDeviceTexture();
    EXPECT_TRUE(DrawBackground().empty());
    EXPECT_FALSE(Background->IsSurfaceValid());
    EXPECT_FALSE(DrawBackground().empty());
    EXPECT_TRUE(Background->IsSurfaceValid());
}

// The copy is the background's own: a script's collection leaves it, and each new window size
// replaces its record instead of leaving the old one in the pool, where every device reset would
// give it a texture again.
TEST_F(GameBackground, TheCopyOutlivesACollectionAndANewSizeReplacesItsRecord)
{
    oxel::core::CResourceManager& resources = *Application->GetResourceManager();
    Background->Init(0, 1);
    Background->SetUseClip(false);
    ASSERT_FALSE(DrawBackground().empty());
    oxel::graphics::CSurface* copy = Background->GetSurface();
    ASSERT_NE(nullptr, copy);
    const oxel::graphics::DXTexture* texture = copy->GetDeviceTexture();
    resources.CollectUnusedResources();
    EXPECT_EQ(copy, Background->GetSurface());
    // Comparing pointers would miss a copy that was kept but emptied; a single draw shows that its
    // picture is still in use too.
    const std::vector<oxel::test::CRecordingDX::Draw> shown = DrawBackground();
    ASSERT_EQ(1u, shown.size()) << "the copy was drawn again";
    EXPECT_EQ(texture, copy->GetDeviceTexture());

    const oxel::core::CResourceManager::PoolFigures start = resources.GetPoolFigures();
    struct Size { uint32_t Width, Height; };
    // The last size is the starting one again, so the figures must return exactly to where they
    // began.
    for (const Size size : {Size{801, 603}, Size{1023, 767}, Size{640, 799}, Size{1024, 768}})
    {
        SCOPED_TRACE(testing::Message() << size.Width << " by " << size.Height);
        ASSERT_TRUE(Application->GetRenderer()->InitWindow(false, true, size.Width, size.Height));
        ASSERT_FALSE(DrawBackground().empty());
        const oxel::core::CResourceManager::PoolFigures now = resources.GetPoolFigures();
        EXPECT_EQ(start.Records, now.Records);
        EXPECT_EQ(start.RenderTargets, now.RenderTargets);
        // Four bytes a pixel: the starting 1024x768 copy is taken out and the new one added. For
        // 801x603 that is 3,145,728 bytes less and 1,932,012 more.
        EXPECT_EQ(start.RenderTargetBytes - 1024u * 768u * 4u + uint64_t(size.Width) * size.Height * 4u,
                  now.RenderTargetBytes);
    }
    Background->Release();
    // Release gives up exactly the copy's one record and its one render target.
    EXPECT_EQ(start.Records - 1, resources.GetPoolFigures().Records);
    EXPECT_EQ(start.RenderTargets - 1, resources.GetPoolFigures().RenderTargets);
}

TEST_F(GameBackground, AHiddenBackgroundNeitherMovesNorDraws)
{
    Background->Init(0, 0);
    const std::vector<oxel::test::CRecordingDX::Draw> before = DrawBackground();
    ASSERT_FALSE(before.empty());
    Background->SetHidden(true);
    Advance(500.0);
    Background->Update();
    EXPECT_TRUE(DrawBackground().empty());
    Background->SetHidden(false);
    EXPECT_EQ(before[0].Vertices[0].X, DrawBackground()[0].Vertices[0].X) << "not moved while hidden";
    // No further Advance comes before this Update: the 500 ms step that the hidden Update left
    // unused is enough to move the picture.
    Background->Update();
    EXPECT_NE(before[0].Vertices[0].X, DrawBackground()[0].Vertices[0].X);
}

}  // namespace
