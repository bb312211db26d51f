// A renderer over a recording device, for renderer logic tests.
#pragma once

#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "tests/support/RecordingDX.h"

#include <gtest/gtest.h>

#include <memory>

namespace oxel::test {

class CRendererFixture : public testing::Test
{
protected:
    // The device becomes g_DX before the renderer is made, so the renderer keeps it; the
    // renderer's end deletes it.
    void SetUp() override
    {
        Device = new CRecordingDX();
        Device->Install();
        Renderer = std::make_unique<graphics::CRenderer>(nullptr);
    }
    void TearDown() override
    {
        Renderer.reset();
        if (graphics::g_DX == Device)
            delete Device;
    }

    // Sets the device up for a window of the size, as the first screen-mode change does.
    void OpenWindow(uint32_t _width, uint32_t _height)
    {
        ASSERT_TRUE(Renderer->InitWindow(false, true, _width, _height));
        Renderer->SetSourceResolution(1024, 768);
        Device->ClearRecords();
    }

    CRecordingDX* Device = nullptr;                     // owned by the renderer once made
    std::unique_ptr<graphics::CRenderer> Renderer;
};

}  // namespace oxel::test
