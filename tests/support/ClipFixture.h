// Clips over the application's managers: a recording device, a resource manager with a 40 by 30
// image "logo", a hand-moved clock and clip files in the temporary current folder.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/animation/Clip.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace oxel::test {

// The bounding box of every vertex drawn.
inline misc::Rect<float> Bounds(const std::vector<CRecordingDX::Draw>& _draws)
{
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const auto& draw : _draws)
        for (const auto& vertex : draw.Vertices)
        {
            left = std::min(left, vertex.X);
            top = std::min(top, vertex.Y);
            right = std::max(right, vertex.X);
            bottom = std::max(bottom, vertex.Y);
        }
    return misc::Rect<float>(left, top, right - left, bottom - top);
}

// The draws cover the rectangle to half a pixel: the renderer moves draws onto pixel centres, and
// the clip polygon may trim the far edges.
inline void ExpectCovers(const misc::Rect<float>& _expected, const std::vector<CRecordingDX::Draw>& _draws)
{
    const misc::Rect<float> bounds = Bounds(_draws);
    EXPECT_NEAR(_expected.X, bounds.X, 0.51f);
    EXPECT_NEAR(_expected.Y, bounds.Y, 0.51f);
    EXPECT_NEAR(_expected.X + _expected.Width, bounds.X + bounds.Width, 0.51f);
    EXPECT_NEAR(_expected.Y + _expected.Height, bounds.Y + bounds.Height, 0.51f);
}

class CClipFixture : public CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        s_NowMs = 1000.0;
        core::CTimeSource::SetClock(&Clock);
        Application->GetTimeManager().Update();
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        WritePng("logo.png", 40, 30);
        MakeManager().LoadResources(LoadSettings(R"(<Resources><image id="logo" file="logo.png"/></Resources>)"));
        misc::anim::CClip::SetLoadHiddenObjects(true);
    }
    void TearDown() override
    {
        misc::anim::CClip::SetLoadHiddenObjects(true);
        CResourceFixture::TearDown();
        core::CTimeSource::SetClock(nullptr);
    }

    static double Clock() { return s_NowMs; }

    // Moves the clock on and runs the timers, in steps below their cap per frame.
    void Advance(double _ms)
    {
        for (double left = _ms; left > 0.0; left -= 100.0)
        {
            s_NowMs += left < 100.0 ? left : 100.0;
            Application->GetTimeManager().Update();
        }
    }

    void WriteXml(const std::string& _path, const std::string& _xml)
    {
        Folder.Write(_path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + _xml);
    }

    // Reads the files again into the library.
    void LoadLibrary() { misc::anim::g_ClipLibrary.Load(); }

    // Draws inside a scene and gives what reached the device.
    template <class TDraw>
    std::vector<CRecordingDX::Draw> DrawScene(TDraw _draw)
    {
        graphics::CRenderer* renderer = Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        _draw(renderer);
        renderer->EndScene();
        return Device->Draws;
    }

    static inline double s_NowMs = 0.0;
};

}  // namespace oxel::test
