// The field's caps drawn together by image against the same cells drawn one by one, on the
// OpenGL device and on the software device: the windows read back must be the same to the bit.
// The cap art covers its whole square with colour that is half see-through, so any two caps
// drawn over one another in the other order would show.
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/NameTables.h"
#include "tests/support/RendererApplication.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace brim {
namespace {

using oxel::graphics::CRenderer;

struct Frame
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Pixels;               // 0x00RRGGBB, rows top to bottom
};

void ReadBack(Frame& _frame)
{
    oxel::graphics::DXSurface* back_buffer = oxel::graphics::g_DX->GetBackBuffer();
    ASSERT_NE(nullptr, back_buffer);
    void* bits = nullptr;
    int32_t pitch = 0;
    oxel::graphics::g_DX->LockSurface(back_buffer, &bits, &_frame.Width, &_frame.Height, &pitch);
    ASSERT_NE(nullptr, bits);
    _frame.Pixels.resize(size_t(_frame.Width) * _frame.Height);
    for (uint32_t y = 0; y < _frame.Height; ++y)
        for (uint32_t x = 0; x < _frame.Width; ++x)
            _frame.Pixels[size_t(y) * _frame.Width + x] =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + ptrdiff_t(y) * pitch)[x] & 0xFFFFFF;
    oxel::graphics::g_DX->UnlockSurface(back_buffer);
    oxel::graphics::g_DX->ReleaseSurface(back_buffer);
}

// Draws the field both ways on the device the renderer's construction chose; the device's
// version is 9 for OpenGL, 7 for the software device.
void DrawBothWays(Frame& _one_by_one, Frame& _together, int& _version)
{
    oxel::core::CStandaloneApplication shell(false, false);
    ASSERT_TRUE(shell.Init());
    ASSERT_TRUE(shell.CreateOrResizeWindow(false, true, 1024, 768));
    auto application = std::make_unique<oxel::test::CRendererApplication>(&shell);
    CRenderer* renderer = application->GetRenderer();
    ASSERT_NE(nullptr, oxel::graphics::g_DX);
    _version = oxel::graphics::g_DX->GetVersion();
    renderer->SetSourceResolution(1024, 768);
    ASSERT_TRUE(renderer->InitWindow(false, true, 1024, 768));

    // A colour per type over the whole square, half see-through, lighter towards the corners,
    // so that neighbours meet with colour on both sides of every edge.
    std::vector<std::unique_ptr<oxel::graphics::CSurface>> surfaces;
    // Shared, as the resource manager holds them: an image holds a share of its texture.
    std::array<std::shared_ptr<oxel::graphics::CAnimatedTexture>, CapImagesCount> textures;
    for (int type = 0; type < CapImagesCount; ++type)
    {
        auto surface = std::make_unique<oxel::graphics::CSurface>(83, 83, oxel::graphics::PF_A8R8G8B8, 0);
        ASSERT_TRUE(renderer->CreateSurface(surface.get(), false));
        surface->CreateBuffer();
        for (uint32_t y = 0; y < 83; ++y)
            for (uint32_t x = 0; x < 83; ++x)
                surface->GetBuffer()[y * 83 + x] = 0x90000000u | uint32_t(type * 31 % 256) << 16 |
                                                   uint32_t((x + y) * 3 / 2) << 8 | uint32_t(255 - type * 29);
        surface->CommitBits();
        textures[type] = std::make_shared<oxel::graphics::CAnimatedTexture>();
        textures[type]->m_Frames.push_back({oxel::graphics::CTexture(surface.get()), 0.0f});
        textures[type]->m_FrameMap.push_back(0);
        textures[type]->m_FrameWidth = textures[type]->m_FrameHeight = 83;
        g_CapImages[type] = oxel::graphics::CImage(textures[type].get());
        surfaces.push_back(std::move(surface));
    }

    constexpr int Size = 8;
    CFieldCell cells[Size][Size];
    std::vector<const CFieldCell*> column_order;
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
        {
            cells[x][y].SetCellPos(x, y);
            cells[x][y].SetCap(new CFieldCap());
            cells[x][y].GetCap()->SetType((x + 3 * y) % CapImagesCount);
            column_order.push_back(&cells[x][y]);
        }
    // Resting caps side by side, one pushed half onto its neighbour, some trembling by fractions
    // of a pixel.
    cells[3][3].SetCapOffset(40.0f, 0.0f);
    for (int x = 0; x < Size; x += 3)
        for (int y = 1; y < Size; y += 2)
            cells[x][y].SetCapOffset(0.375f * float(x - y), 0.625f);

    const auto draw = [&](Frame& _frame, const std::function<void()>& _caps) {
        ASSERT_TRUE(renderer->BeginScene());
        renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(0, 0, 1024, 768)),
                                    oxel::graphics::Color(0xFF203040u));
        {
            oxel::graphics::CRenderStateGuard state(renderer);
            renderer->ApplyMatrix(oxel::misc::MatrixTranslation(180.0f, 52.0f));
            _caps();
        }
        renderer->GetBatch()->Flush();
        ReadBack(_frame);
        renderer->EndScene();
    };
    draw(_one_by_one, [&] {
        for (const CFieldCell* cell : column_order)
        {
            cell->DrawCapImage(renderer);
            renderer->GetBatch()->Flush();
        }
    });
    draw(_together, [&] { CFieldCell::DrawCapImages(renderer, column_order.data(), static_cast<int>(column_order.size())); });

    for (auto& image : g_CapImages)
        image = oxel::graphics::CImage();
}

size_t Differences(const Frame& _a, const Frame& _b)
{
    size_t count = 0;
    for (size_t i = 0; i < _a.Pixels.size(); ++i)
        count += _a.Pixels[i] != _b.Pixels[i] ? 1 : 0;
    return count;
}

TEST(FieldCapsGL, DrawnTogetherByImageTheyLookTheSameOnBothDevices)
{
    Frame one_by_one, together;
    int version = 0;
    DrawBothWays(one_by_one, together, version);
    if (version == 9)
    {
        ASSERT_EQ(1024u * 768u, one_by_one.Pixels.size());
        ASSERT_EQ(one_by_one.Pixels.size(), together.Pixels.size());
        EXPECT_EQ(0u, Differences(one_by_one, together)) << "on OpenGL";
    }

    setenv("OXEL_NO_GL", "1", 1);
    DrawBothWays(one_by_one, together, version);
    unsetenv("OXEL_NO_GL");
    ASSERT_EQ(7, version);
    ASSERT_EQ(1024u * 768u, one_by_one.Pixels.size());
    ASSERT_EQ(one_by_one.Pixels.size(), together.Pixels.size());
    EXPECT_EQ(0u, Differences(one_by_one, together)) << "on the software device";
}

}  // namespace
}  // namespace brim
