// The resource manager's descriptions: images cut into frames, ids, copies, fonts and sounds.
#include "framework/core/ResourceManager.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/sound/AudioManager.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace oxel;
using graphics::CAnimatedTexture;
using graphics::CSurface;

namespace {

// Feeds small XML resource descriptions to a resource manager and checks what it builds from them:
// textures cut into frames, surface copies, font errors and sound types. A test typically writes
// its files into the fixture's folder, gets a manager from MakeManager, passes the tree parsed by
// LoadSettings to LoadResources, and then looks results up by id or full path. Files have to exist
// before the load that names them. The log recorder and the loaded-resource counter are shared
// across the loads of a test, so expected counts add up over all of them, failed and repeated
// descriptions included.
class ResourceManagerTest : public test::CResourceFixture
{
protected:
    static std::string Map(const CAnimatedTexture& _texture)
    {
        std::ostringstream text;
        // The separator goes before an entry only once something has been written, so {0, 2} gives
        // "0 2" and an empty map gives an empty string.
        for (uint32_t entry : _texture.m_FrameMap)
            text << (text.tellp() > 0 ? " " : "") << entry;
        return text.str();
    }
};

}  // namespace

TEST_F(ResourceManagerTest, CutsSheetsIntoFramesWithDelaysAndPlayOrders)
{
    // At 128 pixels wide, four columns give cells of 32, while cols="0" leaves the one frame its
    // full 128.
    WritePng("images/sheet.png", 128, 32);
    WritePng("images/six.png", 96, 64);
    // 100 does not divide by 3: integer division gives cells of 33, which cover 99 pixels.
    WritePng("images/odd.png", 100, 10);
    core::CResourceManager& manager = MakeManager();
    // The descriptions cover defaults and odd input: rows left out means one row, the empty entry
    // in "50,,60" must not turn into a zero delay, and the 7 in "0,7,2" names no frame of a
    // four-frame sheet, so the expected map drops it. Both pingpong images turn round without
    // showing an end frame twice: backward gives 3 2 1 0 1 2, forward 0 1 2 3 2 1.
    manager.LoadResources(LoadSettings(R"(<Resources>
  <image id="four" file="images\sheet.png" cols="4" rows="1" frame_delay="100"/>
  <image id="six" file="images\six.png" cols="3" rows="2" frame_delay="50,,60"/>
  <image id="mapped" file="images\sheet.png" cols="4" frame_map="0,7,2"/>
  <image id="bounce" file="images\sheet.png" cols="4" anim_type="backward pingpong"/>
  <image id="once_pingpong" file="images\sheet.png" cols="4" anim_type="once pingpong"/>
  <image id="once" file="images\sheet.png" cols="4" anim_type="once"/>
  <image id="none" file="images\sheet.png" cols="4" anim_type="none"/>
  <image id="odd" file="images\odd.png" cols="3"/>
  <image id="still" file="images\sheet.png" cols="0"/>
</Resources>)"));

    struct Case
    {
        const wchar_t* Id;
        size_t Frames;
        // The play order as Map prints it. It may be shorter or longer than Frames, since it lists
        // indices into the frames; a still image has none.
        std::string Map;
        // Needs at least Frames entries, because the check below indexes it by frame number.
        std::vector<float> Delays;
        // The sum over the frames: for "six", 50 + 5 * 60 = 350.
        float Total;
        // Set for "once" alone; "once pingpong" is expected to go on repeating.
        bool PlayOnce;
        int32_t FrameWidth;
    };
    const Case cases[] = {
        {L"four", 4, "0 1 2 3", {100, 100, 100, 100}, 400, false, 32},
        {L"six", 6, "0 1 2 3 4 5", {50, 60, 60, 60, 60, 60}, 350, false, 32},
        {L"mapped", 4, "0 2", {0, 0, 0, 0}, 0, false, 32},
        {L"bounce", 4, "3 2 1 0 1 2", {0, 0, 0, 0}, 0, false, 32},
        {L"once_pingpong", 4, "0 1 2 3 2 1", {0, 0, 0, 0}, 0, false, 32},
        {L"once", 4, "0 1 2 3", {0, 0, 0, 0}, 0, true, 32},
        {L"none", 1, "", {0}, 0, false, 32},
        {L"odd", 3, "0 1 2", {0, 0, 0}, 0, false, 33},      // the last column of pixels is never shown
        {L"still", 1, "", {0}, 0, false, 128},
    };
    for (const Case& c : cases)
    {
        // Copying the characters one by one narrows the id correctly only because the ids here are
        // plain ASCII.
        SCOPED_TRACE(testing::Message() << "image " << std::string(c.Id, c.Id + wcslen(c.Id)));
        const CAnimatedTexture* texture = manager.GetTexture(c.Id);
        ASSERT_NE(nullptr, texture);
        // Has to stop the test on a mismatch: the loop below indexes both the frames and the
        // expected delays up to this count.
        ASSERT_EQ(c.Frames, texture->m_Frames.size());
        EXPECT_EQ(c.Map, Map(*texture));
        for (size_t i = 0; i < c.Frames; ++i)
            EXPECT_EQ(c.Delays[i], texture->m_Frames[i].Delay) << "frame " << i;
        EXPECT_EQ(c.Total, texture->m_TotalTime);
        EXPECT_EQ(c.PlayOnce, texture->m_PlayOnce);
        EXPECT_EQ(c.FrameWidth, texture->m_FrameWidth);
    }

    // The cells of the 3-column cut are 33 pixels wide, side by side.
    const CAnimatedTexture* odd = manager.GetTexture(L"odd");
    const graphics::CTexturePiece* last = odd->m_Frames[2].Texture.GetPiece(0);
    // The third cell starts at 2 * 33 = 66 and ends at 99, one pixel short of the sheet's edge.
    EXPECT_EQ(66, last->Rect.X);
    EXPECT_EQ(33, last->Rect.Width);
    EXPECT_EQ(10, last->Rect.Height);
}

TEST_F(ResourceManagerTest, CutsSheetsMadeOfSeveralFilesAcrossTheirBoundaries)
{
    // Put side by side at offsets 0 and 64, the two files form a sheet of 128 by 32.
    WritePng("images/left.png", 64, 32);
    WritePng("images/right.png", 64, 32);
    core::CResourceManager& manager = MakeManager();
    // The cut works on the joined sheet, not on single files. Two columns give cells of 64 that
    // match the files exactly; three give 128 / 3 = 42. A file without src_offset lies at 0 0, and
    // the missing file in the middle must neither stop the image nor leave a piece in the frames
    // checked below.
    manager.LoadResources(LoadSettings(R"(<Resources>
  <image id="halves" cols="2">
    <file path="images\left.png" src_offset="0 0"/>
    <file path="images\right.png" src_offset="64 0"/>
  </image>
  <image id="thirds" cols="3">
    <file path="images\left.png"/>
    <file path="images\missing.png"/>
    <file path="images\right.png" src_offset="64 0" rect="0 0 64 32"/>
  </image>
</Resources>)"));
    // Surfaces are found by full path, and their addresses then tell which file a piece was taken
    // from.
    CSurface* left = manager.GetSurface(Full(L"images\\left.png"));
    CSurface* right = manager.GetSurface(Full(L"images\\right.png"));
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);

    const CAnimatedTexture* halves = manager.GetTexture(L"halves");
    ASSERT_NE(nullptr, halves);
    ASSERT_EQ(2u, halves->m_Frames.size());
    EXPECT_EQ(1u, halves->m_Frames[0].Texture.GetPieceCount());
    EXPECT_EQ(left, halves->m_Frames[0].Texture.GetSurface(0));
    EXPECT_EQ(1u, halves->m_Frames[1].Texture.GetPieceCount());
    EXPECT_EQ(right, halves->m_Frames[1].Texture.GetSurface(0));

    // Cells of 42 pixels: the middle one crosses the boundary at 64 and takes a piece of each file.
    const CAnimatedTexture* thirds = manager.GetTexture(L"thirds");
    ASSERT_NE(nullptr, thirds);
    ASSERT_EQ(3u, thirds->m_Frames.size());
    const graphics::CTexture& middle = thirds->m_Frames[1].Texture;
    ASSERT_EQ(2u, middle.GetPieceCount());
    EXPECT_EQ(left, middle.GetSurface(0));
    // The middle cell spans 42 to 84 of the sheet: 64 - 42 = 22 pixels from the end of the left
    // file, then 84 - 64 = 20 from the start of the right one. The second piece is drawn at offset
    // 22, so that the two join without a gap and fill 22 + 20 = 42.
    EXPECT_EQ(42, middle.GetPiece(0)->Rect.X);
    EXPECT_EQ(22, middle.GetPiece(0)->Rect.Width);
    EXPECT_EQ(right, middle.GetSurface(1));
    EXPECT_EQ(0, middle.GetPiece(1)->Rect.X);
    EXPECT_EQ(20, middle.GetPiece(1)->Rect.Width);
    EXPECT_EQ(22, middle.GetPiece(1)->Offset.X);
}

TEST_F(ResourceManagerTest, GivesEveryFrameTheSizeOfItsCellWhateverItsPiecesCover)
{
    // The sheet's size comes from the files' extents: the dot at 64 reaches 64 + 16 = 80 across,
    // the corner 32 down.
    WritePng("corner.png", 32, 32);
    WritePng("dot.png", 16, 16);
    core::CResourceManager& manager = MakeManager();
    // An 80 by 32 sheet in cells of 40 by 32; neither cell is covered to its right and bottom edges.
    manager.LoadResources(LoadSettings(R"(<Resources>
  <image id="sparse" cols="2">
    <file path="corner.png"/>
    <file path="dot.png" src_offset="64 0"/>
  </image>
</Resources>)"));
    const CAnimatedTexture* sparse = manager.GetTexture(L"sparse");
    ASSERT_NE(nullptr, sparse);
    CAnimatedTexture copy;
    ASSERT_TRUE(manager.CreateTextureCopy(&copy, sparse));
    // Both the loaded texture and its copy have to keep the cell size. The cast gives the two list
    // entries one type, without which the loop's list could not be deduced.
    for (const CAnimatedTexture* texture : {sparse, static_cast<const CAnimatedTexture*>(&copy)})
    {
        ASSERT_EQ(2u, texture->m_Frames.size());
        for (const CAnimatedTexture::Frame& frame : texture->m_Frames)
        {
            EXPECT_EQ(1u, frame.Texture.GetPieceCount());
            // Measured by its piece alone, the first frame would be 32 by 32 and the second 16 by
            // 16.
            EXPECT_EQ(misc::Rect<int>(0, 0, 40, 32), frame.Texture.GetRect());
        }
    }
}

TEST_F(ResourceManagerTest, KeepsTheFirstOfTwoImagesWithOneIdAndWarnsOnce)
{
    // The two files differ in size, so the frame width of 8 checked below proves which description
    // won.
    WritePng("a.png", 8, 8, 0xFF000001);
    WritePng("b.png", 4, 4, 0xFF000002);
    core::CResourceManager& manager = MakeManager();
    manager.LoadResources(LoadSettings(R"(<Resources>
  <image id="logo" file="a.png"/>
  <image id="logo" file="b.png"/>
  <image file="b.png"/>
  <image id="broken" file="missing.png"/>
  <other id="x"/>
</Resources>)"));
    // Waits for the message before counting it; a count taken earlier could miss a record still on
    // its way.
    ASSERT_TRUE(Log.WaitFor(L"Texture \"logo\" already loaded."));
    EXPECT_EQ(1u, Log.Count(L"Texture \"logo\" already loaded."));
    // The image without an id and the element of another name add nothing to the count.
    EXPECT_EQ(3u, manager.GetLoadedResourceCount());        // both "logo" and "broken"
    ASSERT_NE(nullptr, manager.GetTexture(L"logo"));
    EXPECT_EQ(8, manager.GetTexture(L"logo")->m_FrameWidth);
    EXPECT_EQ(nullptr, manager.GetTexture(L"broken"));
    // Ids are compared with case.
    EXPECT_EQ(nullptr, manager.GetTexture(L"LOGO"));
    EXPECT_EQ(nullptr, manager.GetSurface(Full(L"b.png")));  // the second description never loaded it
    EXPECT_EQ(L"logo", manager.GetTextureId(manager.GetTexture(L"logo")));
    EXPECT_EQ(L"", manager.GetTextureId(nullptr));
    manager.ResetLoadedResourceCount();
    EXPECT_EQ(0u, manager.GetLoadedResourceCount());
}

// The start-up loads the loading screen's group, then the loader walks every group, that one
// too: each time an id is handed in again it is counted and logged at level 20 on the "core"
// channel, and the texture loaded first stays.
TEST_F(ResourceManagerTest, AnIdHandedInAgainIsCountedAndLoggedAsAlreadyLoaded)
{
    WritePng("a.png", 8, 8, 0xFF000001);
    core::CResourceManager& manager = MakeManager();
    const core::CSettingsGroup& loading = LoadSettings(R"(<Resources><image id="logo" file="a.png"/></Resources>)");
    manager.LoadResources(loading);
    // Kept to compare addresses later: a repeated id must leave the same object in place, so that
    // pointers handed out before stay good.
    const CAnimatedTexture* first = manager.GetTexture(L"logo");
    ASSERT_NE(nullptr, first);
    manager.LoadResources(loading);
    EXPECT_EQ(2u, manager.GetLoadedResourceCount());
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"Texture \"logo\" already loaded.", &record));
    EXPECT_EQ(20u, record.Level);
    EXPECT_EQ(L"core", record.Channel);
    // A different description under the same id is turned away just as the identical one was.
    manager.LoadResources(LoadSettings(R"(<Resources><image id="logo" file="a.png" cols="1"/></Resources>)"));
    ASSERT_TRUE(Log.Sync());
    // Three loads give two messages, as the first load finds the id free.
    EXPECT_EQ(2u, Log.Count(L"Texture \"logo\" already loaded."));
    EXPECT_EQ(first, manager.GetTexture(L"logo"));
}

TEST_F(ResourceManagerTest, CopiesATextureOntoFreshCopiesOfItsSurfacesOnce)
{
    // One colour throughout lets the pixel checks compare against a plain filled vector.
    WritePng("sheet.png", 64, 16, 0xFF102030);
    core::CResourceManager& manager = MakeManager();
    manager.LoadResources(LoadSettings(R"(<Resources><image id="sheet" file="sheet.png" cols="4"/></Resources>)"));
    const CAnimatedTexture* source = manager.GetTexture(L"sheet");
    ASSERT_NE(nullptr, source);
    CSurface* original = source->m_Frames[0].Texture.GetSurface(0);
    // One use for each of the four frames; the raw pointer held here adds none.
    EXPECT_EQ(4, original->GetUseCount());

    CAnimatedTexture copy;
    EXPECT_TRUE(manager.CreateTextureCopy(&copy, source));
    ASSERT_EQ(4u, copy.m_Frames.size());
    CSurface* copied = copy.m_Frames[0].Texture.GetSurface(0);
    EXPECT_NE(original, copied);
    // The four frames share a single new surface, so the sheet is copied once and not once per
    // frame.
    for (const CAnimatedTexture::Frame& frame : copy.m_Frames)
        EXPECT_EQ(copied, frame.Texture.GetSurface(0));
    EXPECT_EQ(4, copied->GetUseCount());
    // The source's count is unchanged, so the copy holds no use of the original surface.
    EXPECT_EQ(4, original->GetUseCount());
    EXPECT_EQ(std::vector<uint32_t>(64 * 16, 0xFF102030), DevicePixels(copied));
    EXPECT_EQ(L"", manager.GetSurfacePath(copied));         // copies have no name

    CSurface* smaller = manager.CreateSurfaceCopy(original, 32, 8);
    ASSERT_NE(nullptr, smaller);
    EXPECT_EQ(32u, smaller->GetWidth());
    EXPECT_EQ(std::vector<uint32_t>(32 * 8, 0xFF102030), DevicePixels(smaller));
    CSurface* movie = manager.CreateImageSurface(64, 64, true);
    ASSERT_NE(nullptr, movie);
    // Equality, not a bit test: no flag other than the mipmap one may be set.
    EXPECT_EQ(uint32_t(CSurface::FlagMipmaps), movie->GetFlags());
    EXPECT_NE(0u, movie->HasMipmaps());
    CSurface* target = manager.CreateSurface(16, 16);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(uint32_t(CSurface::FlagRenderTarget), target->GetFlags());
}

TEST_F(ResourceManagerTest, ChecksFontDescriptionsAndReportsWhatIsMissing)
{
    WritePng("glyphs.png", 8, 8);
    // A bare but readable document, enough for the second font to get past its file check and fail
    // on the texture instead.
    Folder.Write("font.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data/>");
    core::CResourceManager& manager = MakeManager();
    // Loaded before the fonts, so that the first font lacks only its properties file.
    manager.LoadResources(LoadSettings(R"(<Resources><image id="glyphs" file="glyphs.png"/></Resources>)"));
    manager.LoadResources(LoadSettings(R"(<Fonts>
  <font id="nofile" file="nothing.xml" image="glyphs"/>
  <font id="noimage" file="font.xml" image="absent"/>
</Fonts>)"));
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"Cannot find 'nofile' font's properties file 'nothing.xml'", &record));
    EXPECT_EQ(30u, record.Level);
    EXPECT_EQ(L"core", record.Channel);
    ASSERT_TRUE(Log.WaitFor(L"Cannot find 'noimage' font's texture 'absent'", &record));
    EXPECT_EQ(30u, record.Level);
    // One image and two fonts: a description that fails is counted too.
    EXPECT_EQ(3u, manager.GetLoadedResourceCount());
}

TEST_F(ResourceManagerTest, HandsSoundsToTheAudioManager)
{
    core::CResourceManager& manager = MakeManager();
    // The audio manager has to be in place before the load, since the sound types are looked up in
    // it afterwards.
    Application->SetAudioManager(std::make_unique<sound::CAudioManager>(
        Application->GetTimeManager().AttachTimer(std::wstring(), nullptr)));
    std::filesystem::create_directories(Folder.Path() / "sounds");
    ASSERT_TRUE(test::WriteTone((Folder.Path() / "sounds" / "click.wav").string(), test::SoundWav, 22050, 1, 2205));
    // The group's flag has to reach the sound inside it. The second "click" repeats an id and
    // names a file this test never writes; the values checked below must still be those of the
    // first.
    manager.LoadResources(LoadSettings(R"(<Sounds>
  <sound_group flags="load_on_demand">
    <sound id="click" file="sounds\click.wav" group_template="sfx" max_concurrent_sound_play="3" volume="70"
           balance="0.5" priority="2" repeat="-1" concurrent_sound_play_delay="40" speed="1.5"/>
    <sound id="click" file="sounds\other.wav"/>
  </sound_group>
  <sound id="bare" file="sounds\click.wav"/>
</Sounds>)"));
    const sound::CAudioManager::CSoundType* type = Application->GetAudioManager()->FindType(L"click");
    ASSERT_NE(nullptr, type);
    EXPECT_TRUE(type->IsLoadOnDemand());
    EXPECT_EQ(L"sfx", type->GetGroup().GetString());
    EXPECT_EQ(3, type->GetMaxConcurrentPlays());
    EXPECT_EQ(70.0f, type->GetVolume());
    EXPECT_EQ(0.5f, type->GetBalance());
    EXPECT_EQ(2, type->GetPriority());
    EXPECT_EQ(-1, type->GetRepeatCount());
    EXPECT_EQ(40.0f, type->GetConcurrentPlayDelay());
    EXPECT_EQ(1.5f, type->GetSpeed());
    // Every missing number reads 0.
    const sound::CAudioManager::CSoundType* bare = Application->GetAudioManager()->FindType(L"bare");
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(0, bare->GetMaxConcurrentPlays());
    EXPECT_EQ(0.0f, bare->GetVolume());
    EXPECT_EQ(0.0f, bare->GetSpeed());
    EXPECT_EQ(0, bare->GetRepeatCount());
    ASSERT_TRUE(Log.WaitFor(L"Cannot load sound 'click'"));
    // Both "click" descriptions and "bare" count, the failed one included.
    EXPECT_EQ(3u, manager.GetLoadedResourceCount());
}

// A script may hand in a tree it built: a chain whose every link also stands in one shallow
// group, each link's parent being that group. Each description is taken once, after the ones
// below it, and the walk follows each group's own children: following siblings through the last
// parent's list took every later link again at each level and never ended.
TEST_F(ResourceManagerTest, TakesEachDescriptionOfATreeAScriptBuiltOnce)
{
    WritePng("a.png", 8, 8, 0xFF000001);
    core::CResourceManager& manager = MakeManager();
    using Group = boost::shared_ptr<core::CSettingsGroup>;
    // Deep enough that a walk using a call per level would risk running out of stack, and one that
    // repeats links would not finish in useful time.
    constexpr int Links = 100000;
    core::CSettingsGroup top(L"Resources");
    core::CSettingsGroup shallow(L"shallow");
    core::CSettingsGroup* last = &top;
    for (int i = 0; i < Links; ++i)
    {
        Group link(new core::CSettingsGroup(L"group"));
        last->AddChild(link);
        // Added here second, after the chain, which leaves the shallow group as the link's parent
        // although the link above also lists it as a child.
        shallow.AddChild(link);
        // The raw pointer stays valid because the groups hold the link through shared pointers.
        last = link.get();
    }
    Group image(new core::CSettingsGroup(L"image"));
    image->AddValue(L"id", L"deep");
    image->AddValue(L"file", L"a.png");
    last->AddChild(image);
    shallow.AddChild(image);

    manager.LoadResources(top);
    // The image hangs at the bottom of the chain and in the shallow group, yet counts once.
    EXPECT_EQ(1u, manager.GetLoadedResourceCount());
    ASSERT_NE(nullptr, manager.GetTexture(L"deep"));
    const CSurface* surface = manager.GetTexture(L"deep")->m_Frames[0].Texture.GetSurface(0);
    // Marking has to get down the same chain; the flag on the deep image's surface shows that it
    // reached the end.
    manager.MarkImagesOnDemand(top);
    EXPECT_NE(0u, surface->GetFlags() & CSurface::FlagLoadOnDemand);
}
