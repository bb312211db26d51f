// The resource manager's surfaces: the on-demand list, loading at once and on demand, group
// unloads, device loss and collection.
#include "framework/core/ResourceManager.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/misc/Assert.h"
#include "tests/support/PackFiles.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <utility>

using namespace oxel;
using graphics::CSurface;

namespace {

constexpr uint32_t OnDemandNotLoaded = CSurface::FlagLoadOnDemand | CSurface::FlagNotLoaded;

class ResourceManagerSurfacesTest : public test::CResourceFixture
{
protected:
    // "surfaces.dat": UTF-16LE text without a byte-order mark.
    void WriteSurfaceList(const std::u16string& _text) { Folder.Write("surfaces.dat", test::Utf16Bytes(_text)); }

    const std::wstring OnDemandLine(const wchar_t* _relative, int _width, int _height) const
    {
        return L"Load surface '" + Full(_relative) + L"' on demand, size " + std::to_wstring(_width) + L"x" +
               std::to_wstring(_height) + L".";
    }

    // A frame, then one at which the device answers that it may be reset: that frame resets it,
    // which loses render targets only. The device's records start after the first frame.
    void ResetDeviceAtAFrame()
    {
        graphics::CRenderer& renderer = *Application->GetRenderer();
        ASSERT_TRUE(renderer.BeginScene());
        renderer.EndScene();
        Device->CooperativeResults = {static_cast<HRESULT>(0x88760869)};
        Device->ClearRecords();
        ASSERT_TRUE(renderer.BeginScene());
        renderer.EndScene();
        ASSERT_EQ(1u, Device->CountCalls("Init"));
    }
};

}  // namespace

TEST_F(ResourceManagerSurfacesTest, ReadsTheOnDemandListWhateverItsLastLine)
{
    struct Case { const char* Label; std::u16string Text; std::vector<std::pair<std::wstring, uint32_t>> Surfaces; };
    const Case cases[] = {
        {"last record without a line feed", u"images\\a.png\n16\n8\nimages\\b.png\n4\n2",
         {{L"images\\a.png", 16}, {L"images\\b.png", 4}}},
        {"a trailing path without sizes", u"images\\a.png\n16\n8\nimages\\c.png", {{L"images\\a.png", 16}}},
        {"a path named twice keeps the first", u"x.png\n5\n5\nx.png\n7\n7\n", {{L"x.png", 5}}},
        {"a size no device makes is passed over", u"images\\c.png\n99999999\n4\nimages\\a.png\n16\n1\n",
         {{L"images\\a.png", 16}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        WriteSurfaceList(c.Text);
        core::CResourceManager& manager = MakeManager();
        for (const auto& [path, width] : c.Surfaces)
        {
            CSurface* surface = manager.GetSurface(Full(path));
            ASSERT_NE(nullptr, surface);
            EXPECT_EQ(width, surface->GetWidth());
            EXPECT_EQ(OnDemandNotLoaded, surface->GetFlags());
            EXPECT_FALSE(surface->IsValid());
        }
        EXPECT_EQ(nullptr, manager.GetSurface(Full(L"images\\c.png")));
    }
    // A path whose letter case differs from the description's names a surface nobody finds.
    WriteSurfaceList(u"Images\\A.png\n16\n8\n");
    core::CResourceManager& manager = MakeManager();
    EXPECT_EQ(nullptr, manager.GetSurface(Full(L"images\\a.png")));
    EXPECT_NE(nullptr, manager.GetSurface(Full(L"Images\\A.png")));
}

TEST_F(ResourceManagerSurfacesTest, LoadsImmediateImagesIntoTheDevice)
{
    WritePng("images/bg.png", 4, 2, 0xFF112233);
    core::CResourceManager& manager = MakeManager();
    CSurface* surface = manager.LoadSurface(Full(L"images\\bg.png"), false, false);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(0u, surface->GetFlags());
    EXPECT_EQ(nullptr, surface->GetBuffer());               // the memory copy is dropped after the upload
    EXPECT_EQ(std::vector<uint32_t>(8, 0xFF112233), DevicePixels(surface));
    EXPECT_EQ(surface, manager.GetSurface(Full(L"images\\bg.png")));
    EXPECT_EQ(Full(L"images\\bg.png"), manager.GetSurfacePath(surface));

    EXPECT_EQ(surface, manager.LoadSurface(Full(L"images\\bg.png"), true, false));
    EXPECT_TRUE(Log.WaitFor(L"Surface '" + Full(L"images\\bg.png") +
                            L"' was load without mipmaps first, asked to load with them next"));
    EXPECT_EQ(surface, manager.LoadSurface(Full(L"images\\bg.png"), false, true));
    EXPECT_TRUE(Log.WaitFor(L"Surface '" + Full(L"images\\bg.png") +
                            L"' was load without 'load_on_demand' first, asked to load with it next"));

    EXPECT_EQ(nullptr, manager.LoadSurface(Full(L"images\\missing.png"), false, false));
    Device->CreateTextureResults = {-1};
    WritePng("images/fails.png", 2, 2);
    EXPECT_EQ(nullptr, manager.LoadSurface(Full(L"images\\fails.png"), false, false));
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"Cannot load surface '" + Full(L"images\\fails.png") + L"'", &record));
    EXPECT_EQ(30u, record.Level);
}

// A program without a drawing device (the field runner) still gets its images' sizes and pieces;
// nothing is decoded until a device draws them.
TEST_F(ResourceManagerSurfacesTest, WithoutADeviceAnImageAskedForAtOnceIsKnownByItsSize)
{
    Application.reset();
    ASSERT_EQ(nullptr, graphics::CRenderer::GetApplicationRenderer());
    WritePng("images/far.png", 6, 4);
    Folder.Write("resources.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources><group id="start"><image id="far" file="images\far.png"/></group></Resources>
)");
    core::CSettings settings;
    ASSERT_TRUE(settings.LoadXml(L"resources.xml"));
    core::CResourceManager manager;
    manager.LoadResources(settings.GetChild(L"Resources"));
    graphics::CAnimatedTexture* texture = manager.GetTexture(L"far");
    ASSERT_NE(nullptr, texture);
    const graphics::CTexture* frame = texture->GetTexture(0.0f);
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(1u, frame->GetPieceCount());
    CSurface* surface = frame->GetSurface(0);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(6u, surface->GetWidth());
    EXPECT_EQ(4u, surface->GetHeight());
    EXPECT_EQ(OnDemandNotLoaded, surface->GetFlags() & OnDemandNotLoaded);
    EXPECT_EQ(nullptr, surface->GetBuffer());
}

TEST_F(ResourceManagerSurfacesTest, LoadsOnDemandSurfacesOnlyWhenDrawn)
{
    WritePng("images/listed.png", 4, 4, 0xFF0000FF);
    WritePng("images/unlisted.png", 6, 2, 0xFF00FF00);
    WritePng("images/direct.png", 4, 4, 0xFFFF0000);
    WriteSurfaceList(u"images\\listed.png\n4\n4\nimages\\direct.png\n4\n4\n");
    core::CResourceManager& manager = MakeManager();
    manager.LoadResources(LoadSettings(R"(<Resources>
  <group id="menu" flags="load_on_demand">
    <image id="listed" file="images\listed.png"/>
    <image id="unlisted" file="images\unlisted.png"/>
  </group>
  <group id="start">
    <image id="direct" file="images\direct.png"/>
  </group>
</Resources>)"));
    CSurface* listed = manager.GetSurface(Full(L"images\\listed.png"));
    CSurface* unlisted = manager.GetSurface(Full(L"images\\unlisted.png"));
    CSurface* direct = manager.GetSurface(Full(L"images\\direct.png"));
    ASSERT_NE(nullptr, listed);
    ASSERT_NE(nullptr, unlisted);
    ASSERT_NE(nullptr, direct);

    // Only the file missing from the list reads its size on its own, and logs it.
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(OnDemandLine(L"images\\unlisted.png", 6, 2), &record));
    EXPECT_EQ(0u, record.Level);
    EXPECT_EQ(0u, Log.Count(OnDemandLine(L"images\\listed.png", 4, 4)));
    EXPECT_FALSE(listed->IsValid());
    EXPECT_FALSE(unlisted->IsValid());
    EXPECT_EQ(OnDemandNotLoaded, unlisted->GetFlags());
    // A listed file described without "load_on_demand" is decoded at once and stays loaded.
    EXPECT_TRUE(direct->IsValid());
    EXPECT_EQ(0u, direct->GetFlags());
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFFFF0000), DevicePixels(direct));

    // Asking for the surface's path does not load it.
    EXPECT_EQ(Full(L"images\\listed.png"), manager.GetSurfacePath(listed));
    EXPECT_FALSE(listed->IsValid());

    // Drawing asks for the device texture: the pixels come then.
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFF0000FF), DevicePixels(listed));
    EXPECT_EQ(uint32_t(CSurface::FlagLoadOnDemand), listed->GetFlags());
    EXPECT_TRUE(Log.WaitFor(L"Restoring surface \"" + Full(L"images\\listed.png") + L"\""));
    EXPECT_FALSE(unlisted->IsValid());

    // A group unload releases the pixels; the next draw loads them again.
    manager.UnloadOnDemandSurfaces(L"menu");
    EXPECT_FALSE(listed->IsValid());
    EXPECT_EQ(OnDemandNotLoaded, listed->GetFlags());
    EXPECT_TRUE(direct->IsValid());
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFF0000FF), DevicePixels(listed));

    manager.LoadOnDemandSurfaces(L"menu");
    EXPECT_TRUE(unlisted->IsValid());
    manager.LoadOnDemandSurfaces(L"no such group");

    // Unloading everything on demand leaves the rest; a draw reloads only what it draws.
    manager.UnloadAllOnDemandSurfaces();
    EXPECT_FALSE(listed->IsValid());
    EXPECT_FALSE(unlisted->IsValid());
    EXPECT_TRUE(direct->IsValid());
    EXPECT_EQ(std::vector<uint32_t>(12, 0xFF00FF00), DevicePixels(unlisted));
    EXPECT_FALSE(listed->IsValid());
}

TEST_F(ResourceManagerSurfacesTest, MarkedImagesKeepTheirPixelsUntilUnloaded)
{
    WritePng("a.png", 2, 2, 0xFF445566);
    core::CResourceManager& manager = MakeManager();
    const core::CSettingsGroup& resources =
        LoadSettings(R"(<Resources><group id="g"><image id="a" file="a.png"/></group></Resources>)");
    manager.LoadResources(resources);
    CSurface* surface = manager.GetSurface(Full(L"a.png"));
    ASSERT_NE(nullptr, surface);
    manager.MarkImagesOnDemand(resources);
    EXPECT_TRUE(surface->IsValid());
    EXPECT_EQ(uint32_t(CSurface::FlagLoadOnDemand), surface->GetFlags());
    manager.UnloadImagesOfGroup(resources);
    EXPECT_FALSE(surface->IsValid());
    manager.LoadImagesOfGroup(resources);
    EXPECT_EQ(std::vector<uint32_t>(4, 0xFF445566), DevicePixels(surface));
}

TEST_F(ResourceManagerSurfacesTest, CopiesOnlyTheOverlapOfAnImageThatChangedSize)
{
    // The list says 4 by 4, the file now holds 2 by 6.
    WritePng("changed.png", 2, 6, 0xFF778899);
    WriteSurfaceList(u"changed.png\n4\n4\n");
    core::CResourceManager& manager = MakeManager();
    CSurface* surface = manager.GetSurface(Full(L"changed.png"));
    ASSERT_NE(nullptr, surface);
    const std::vector<uint32_t> pixels = DevicePixels(surface);
    ASSERT_EQ(16u, pixels.size());
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(x < 2 ? 0xFF778899u : 0u, pixels[y * 4 + x]) << x << ", " << y;
    EXPECT_TRUE(Log.WaitFor(L"Image of 2x6 copied into a surface of 4x4"));
}

TEST_F(ResourceManagerSurfacesTest, RestoresLostSurfacesButLeavesNotLoadedOnesAlone)
{
    WritePng("loaded.png", 2, 2, 0xFF010101);
    WritePng("waiting.png", 2, 2, 0xFF020202);
    core::CResourceManager& manager = MakeManager();
    CSurface* loaded = manager.LoadSurface(Full(L"loaded.png"), false, false);
    CSurface* waiting = manager.LoadSurface(Full(L"waiting.png"), false, true);
    CSurface* target = manager.CreateSurface(8, 8);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, waiting);
    ASSERT_NE(nullptr, target);

    manager.InvalidateSurfaces();
    EXPECT_FALSE(loaded->IsValid());
    EXPECT_FALSE(target->IsValid());
    Device->ClearRecords();
    manager.RestoreLostSurfaces();
    EXPECT_EQ(std::vector<uint32_t>(4, 0xFF010101), DevicePixels(loaded));
    EXPECT_TRUE(target->IsValid());
    EXPECT_FALSE(waiting->IsValid());
    EXPECT_EQ(OnDemandNotLoaded, waiting->GetFlags());
    EXPECT_EQ(2u, Device->CountCalls("CreateTexture"));

    manager.ReleaseRenderTargets();
    EXPECT_FALSE(target->IsValid());
    EXPECT_TRUE(loaded->IsValid());
}

TEST_F(ResourceManagerSurfacesTest, RemakesRenderTargetsAfterADeviceReset)
{
    WritePng("loaded.png", 2, 2, 0xFF010101);
    WritePng("waiting.png", 2, 2, 0xFF020202);
    core::CResourceManager& manager = MakeManager();
    CSurface* loaded = manager.LoadSurface(Full(L"loaded.png"), false, false);
    CSurface* waiting = manager.LoadSurface(Full(L"waiting.png"), false, true);
    CSurface* target = manager.CreateSurface(8, 8);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, waiting);
    ASSERT_NE(nullptr, target);
    // Render targets are made again after the reset, and nothing else is touched.
    ResetDeviceAtAFrame();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(target->IsValid());
    EXPECT_EQ(uint32_t(CSurface::FlagRenderTarget), target->GetFlags());
    EXPECT_TRUE(loaded->IsValid());
    EXPECT_FALSE(waiting->IsValid());
    EXPECT_EQ(OnDemandNotLoaded, waiting->GetFlags());
    EXPECT_EQ(1u, Device->CountCalls("CreateTexture"));
}

// A render target its owner let go of goes at once, texture and record, and the next reset makes
// no texture for it; one still held, and a script's copies, which wait for collection, are made
// again. Left in the pool, each released target would be made again at every reset.
TEST_F(ResourceManagerSurfacesTest, ATargetItsOwnerLetGoGoesAtOnceAndIsNotMadeAgainAtAReset)
{
    WritePng("loaded.png", 2, 2, 0xFF010101);
    core::CResourceManager& manager = MakeManager();
    CSurface* loaded = manager.LoadSurface(Full(L"loaded.png"), false, false);
    core::CHeldSurface held_holder = manager.CreateHeldSurface(8, 8);
    core::CHeldSurface released_holder = manager.CreateHeldSurface(16, 16);
    CSurface* held = held_holder.Get();
    CSurface* released = released_holder.Get();
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, held);
    ASSERT_NE(nullptr, released);
    EXPECT_EQ(1, held->GetUseCount());
    loaded->AddUse();                           // as an image's texture holds it
    CSurface* target_copy = manager.CreateSurfaceCopy(held);
    CSurface* image_copy = manager.CreateSurfaceCopy(loaded);
    ASSERT_NE(nullptr, target_copy);
    ASSERT_NE(nullptr, image_copy);
    // The live render-target textures of the device, by their sizes.
    const auto live_targets = [&] {
        std::multiset<std::pair<uint32_t, uint32_t>> sizes;
        for (const auto& texture : Device->Textures)
            if (texture->RenderTarget && !texture->Released)
                sizes.emplace(texture->Width, texture->Height);
        return sizes;
    };
    using Sizes = std::multiset<std::pair<uint32_t, uint32_t>>;
    ASSERT_EQ((Sizes{{8, 8}, {8, 8}, {16, 16}}), live_targets());
    const core::CResourceManager::PoolFigures made = manager.GetPoolFigures();
    EXPECT_EQ(3u, made.RenderTargets);
    EXPECT_EQ(uint64_t(8 * 8 * 4 * 2 + 16 * 16 * 4), made.RenderTargetBytes);

    released_holder.Release();
    EXPECT_EQ(nullptr, released_holder.Get());
    EXPECT_EQ((Sizes{{8, 8}, {8, 8}}), live_targets());
    const core::CResourceManager::PoolFigures let_go = manager.GetPoolFigures();
    EXPECT_EQ(made.Records - 1, let_go.Records);
    EXPECT_EQ(uint64_t(8 * 8 * 4 * 2), let_go.RenderTargetBytes);
    // The emptied holder has nothing more to give back.
    released_holder.Release();
    EXPECT_EQ(let_go.Records, manager.GetPoolFigures().Records);

    ResetDeviceAtAFrame();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(held->IsValid());
    EXPECT_TRUE(target_copy->IsValid());
    EXPECT_TRUE(image_copy->IsValid());
    EXPECT_EQ((Sizes{{8, 8}, {8, 8}}), live_targets());
    EXPECT_EQ(let_go.Records, manager.GetPoolFigures().Records);
    EXPECT_EQ(let_go.RenderTargetBytes, manager.GetPoolFigures().RenderTargetBytes);

    // A collection takes the copies, which no one holds, and leaves the held target.
    manager.CollectUnusedResources();
    EXPECT_TRUE(held->IsValid());
    EXPECT_EQ((Sizes{{8, 8}}), live_targets());
    EXPECT_EQ(let_go.Records - 2, manager.GetPoolFigures().Records);

    // Moved, the use goes with the holder: the emptied one has nothing to give back.
    core::CHeldSurface moved = std::move(held_holder);
    EXPECT_EQ(nullptr, held_holder.Get());
    EXPECT_EQ(held, moved.Get());
    held_holder.Release();
    EXPECT_TRUE(held->IsValid());
    EXPECT_EQ(let_go.Records - 2, manager.GetPoolFigures().Records);
    // A target someone else holds too (a texture piece) stays while they hold it, and is left
    // to collection like any texture's surface when they let go last.
    held->AddUse();
    moved.Release();
    EXPECT_TRUE(held->IsValid());
    EXPECT_EQ((Sizes{{8, 8}}), live_targets());
    EXPECT_EQ(let_go.Records - 2, manager.GetPoolFigures().Records);
    held->ReleaseUse();
    manager.CollectUnusedResources();
    EXPECT_EQ(Sizes{}, live_targets());
    EXPECT_EQ(let_go.Records - 3, manager.GetPoolFigures().Records);
}

// A held target the device cannot make leaves no record behind: an owner that tries at every frame
// while the device is away would otherwise fill the pool.
TEST_F(ResourceManagerSurfacesTest, AHeldTargetTheDeviceCannotMakeLeavesNoRecord)
{
    core::CResourceManager& manager = MakeManager();
    const uint32_t records = manager.GetPoolFigures().Records;
    Device->CreateTextureResults = {static_cast<HRESULT>(0x8876017C)};
    EXPECT_EQ(nullptr, manager.CreateHeldSurface(8, 8).Get());
    EXPECT_EQ(records, manager.GetPoolFigures().Records);
    {
        const core::CHeldSurface made = manager.CreateHeldSurface(8, 8);
        ASSERT_NE(nullptr, made.Get());
        EXPECT_EQ(records + 1, manager.GetPoolFigures().Records);
    }
    EXPECT_EQ(records, manager.GetPoolFigures().Records);
}

// Owners that live as long as the process (the background, the pass) may let go after the
// manager has gone: its pool took the record with it, and another manager's pool is not touched.
TEST_F(ResourceManagerSurfacesTest, AHolderThatOutlivesItsManagerGivesNothingBack)
{
    core::CHeldSurface held = MakeManager().CreateHeldSurface(8, 8);
    ASSERT_NE(nullptr, held.Get());
    core::CResourceManager& next = MakeManager();
    const uint32_t records = next.GetPoolFigures().Records;
    held.Release();
    EXPECT_EQ(nullptr, held.Get());
    EXPECT_EQ(records, next.GetPoolFigures().Records);
}

TEST_F(ResourceManagerSurfacesTest, CollectsSurfacesThatNoTextureUses)
{
    WritePng("used.png", 2, 2);
    WritePng("dropped.png", 2, 2);
    core::CResourceManager& manager = MakeManager();
    manager.LoadResources(LoadSettings(R"(<Resources>
  <image id="used" file="used.png"/>
  <image id="dropped" file="dropped.png"/>
</Resources>)"));
    CSurface* unnamed = manager.CreateSurface(4, 4);
    ASSERT_NE(nullptr, unnamed);
    manager.RemoveTexture(L"dropped");
    EXPECT_EQ(nullptr, manager.GetTexture(L"dropped"));
    EXPECT_NE(nullptr, manager.GetSurface(Full(L"dropped.png")));   // until collected

    const size_t released_before = Device->CountCalls("ReleaseTexture");
    manager.CollectUnusedResources();
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"Collecting unused surface \"" + Full(L"dropped.png") + L"\"", &record));
    EXPECT_EQ(0u, record.Level);
    EXPECT_EQ(nullptr, manager.GetSurface(Full(L"dropped.png")));
    EXPECT_NE(nullptr, manager.GetSurface(Full(L"used.png")));
    EXPECT_EQ(0u, Log.Count(L"Collecting unused surface \"" + Full(L"used.png") + L"\""));
    // The dropped file's surface and the unnamed one both released their device textures.
    EXPECT_EQ(released_before + 2, Device->CountCalls("ReleaseTexture"));
}

TEST_F(ResourceManagerSurfacesTest, DecodesImagesFromThePack)
{
    test::PngFile png{1, 1, PNG_COLOR_TYPE_RGB, 8, false, {7, 8, 9}, {}, {}};
    Folder.Write("out_img_files/images.pak", test::BuildPack({{u"images\\packed.png", test::EncodePng(png)}}));
    core::CResourceManager& manager = MakeManager();
    CSurface* surface = manager.LoadSurface(Full(L"images\\packed.png"), false, false);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(std::vector<uint32_t>{0xFF070809}, DevicePixels(surface));
}

TEST_F(ResourceManagerSurfacesTest, LoadsOnALoadingThreadWhileTheMainThreadDrawsOnDemand)
{
    constexpr int Images = 40;
    constexpr int Listed = 8;
    std::string descriptions = "<Resources>";
    std::u16string list;
    std::string on_demand = "<Resources><group flags=\"load_on_demand\">";
    for (int i = 0; i < Images; ++i)
    {
        WritePng("images/i" + std::to_string(i) + ".png", 8, 8, 0xFF000000u + uint32_t(i));
        descriptions += "<image id=\"i" + std::to_string(i) + "\" file=\"images\\i" + std::to_string(i) + ".png\"/>";
    }
    descriptions += "</Resources>";
    for (int i = 0; i < Listed; ++i)
    {
        WritePng("images/l" + std::to_string(i) + ".png", 4, 4);
        const std::string line = "images\\l" + std::to_string(i) + ".png\n4\n4\n";
        list += std::u16string(line.begin(), line.end());
        on_demand += "<image id=\"l" + std::to_string(i) + "\" file=\"images\\l" + std::to_string(i) + ".png\"/>";
    }
    on_demand += "</group></Resources>";
    WriteSurfaceList(list);
    core::CResourceManager& manager = MakeManager();
    // The listed surfaces are held by textures, so collection leaves them.
    manager.LoadResources(LoadSettings(on_demand));
    manager.ResetLoadedResourceCount();
    const core::CSettingsGroup& resources = LoadSettings(descriptions);
    std::vector<CSurface*> listed;
    for (int i = 0; i < Listed; ++i)
        listed.push_back(manager.GetSurface(Full(L"images\\l" + std::to_wstring(i) + L".png")));

    std::atomic<bool> done{false};
    std::thread loader([&] {
        manager.LoadResources(resources);
        done = true;
    });
    graphics::CRenderer* renderer = Application->GetRenderer();
    int rounds = 0;
    while (!done || rounds < 3)
    {
        {
            graphics::CRendererLock scene(renderer);           // as a frame holds it while drawing
            for (CSurface* surface : listed)
                EXPECT_NE(nullptr, surface->GetDeviceTexture());
        }
        EXPECT_FALSE(manager.GetSurfacePath(listed[rounds % Listed]).empty());
        manager.UnloadAllOnDemandSurfaces();
        manager.CollectUnusedResources();
        ++rounds;
    }
    loader.join();
    EXPECT_EQ(uint32_t(Images), manager.GetLoadedResourceCount());
    for (int i = 0; i < Images; ++i)
    {
        const graphics::CAnimatedTexture* texture = manager.GetTexture(L"i" + std::to_wstring(i));
        ASSERT_NE(nullptr, texture) << i;
        CSurface* surface = texture->m_Frames[0].Texture.GetSurface(0);
        EXPECT_EQ(std::vector<uint32_t>(64, 0xFF000000u + uint32_t(i)), DevicePixels(surface)) << i;
        EXPECT_EQ(Full(L"images\\i" + std::to_wstring(i) + L".png"), manager.GetSurfacePath(surface));
    }
}
