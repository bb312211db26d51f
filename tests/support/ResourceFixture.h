// A resource manager over a renderer with a recording device, in a temporary current folder,
// for tests of descriptions and surface loading.
#pragma once

#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Folders.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/RendererApplication.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>

namespace oxel::test {

// The application of these tests: a renderer, and an audio manager when a test gives one.
class CResourceApplication : public CRendererApplication
{
public:
    void SetAudioManager(std::unique_ptr<sound::CAudioManager> _audio) { m_AudioManager = std::move(_audio); }
    void SetResourceManager(std::unique_ptr<core::CResourceManager> _resources)
    {
        m_Renderer->SetSurfaceLoader(_resources.get());
        m_ResourceManager = std::move(_resources);
    }
};

class CResourceFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        Device = new CRecordingDX();                    // deleted with the renderer
        Device->Install();
        Application = std::make_unique<CResourceApplication>();
        ASSERT_TRUE(Application->GetRenderer()->InitWindow(false, true, 1024, 768));
    }

    void TearDown() override
    {
        if (Application)
            Application->SetResourceManager(nullptr);
        Manager = nullptr;
        Application.reset();
    }

    // The application's resource manager, made after the files it reads at construction
    // ("surfaces.dat", the pack) are written; it replaces the one made before.
    core::CResourceManager& MakeManager()
    {
        Application->SetResourceManager(nullptr);
        Application->SetResourceManager(std::make_unique<core::CResourceManager>());
        Manager = Application->GetResourceManager();
        return *Manager;
    }

    // A PNG of one colour (0xAARRGGBB) at a path relative to the current folder.
    void WritePng(const std::string& _path, uint32_t _width, uint32_t _height, uint32_t _color = 0xFF336699)
    {
        PngFile png{_width, _height, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
        const uint8_t pixel[4] = {uint8_t(_color >> 16), uint8_t(_color >> 8), uint8_t(_color), uint8_t(_color >> 24)};
        png.Rows.reserve(size_t(_width) * _height * 4);
        for (uint32_t i = 0; i < _width * _height; ++i)
            for (uint8_t byte : pixel)
                png.Rows.push_back(byte);
        Folder.Write(_path, EncodePng(png));
    }

    // "glyphs.png" and "font.xml": a font of two glyphs, "a" and "b", on a 64 by 32 image.
    void WriteTwoGlyphFont()
    {
        WritePng("glyphs.png", 64, 32);
        Folder.Write("font.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<data>
  <Font Space="4" PixHeight="16" Baseline="3"/>
  <Char Code="a" Rect="0 0 8 15" Width="8"/>
  <Char Code="b" Rect="8 16 16 31" Width="7"/>
</data>)");
    }

    // Loads XML text as one more file of the application's settings; its root element.
    const core::CSettingsGroup& LoadSettings(const std::string& _xml)
    {
        const std::string name = "settings" + std::to_string(m_SettingsFiles++) + ".xml";
        Folder.Write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + _xml);
        EXPECT_TRUE(Application->GetSettings().LoadXml(std::wstring(name.begin(), name.end())));
        return *Application->GetSettings().GetChildren().back();
    }

    static std::wstring Full(const std::wstring& _relative)
    {
        return platform::GetCurrentFolder() + L"\\" + _relative;
    }

    // The pixels the device holds for a surface (level 0), asked for as a draw asks (which
    // loads an on-demand surface); empty when it has no texture.
    std::vector<uint32_t> DevicePixels(graphics::CSurface* _surface) const
    {
        if (_surface == nullptr)
            return {};
        const CRecordingDX::Texture* texture = Device->Find(_surface->GetDeviceTexture());
        return texture != nullptr && !texture->Pixels.empty() ? texture->Pixels[0] : std::vector<uint32_t>();
    }

    CLogRecorder Log;
    CTempDir Folder;
    CCurrentDir Current{Folder.Path()};
    CRecordingDX* Device = nullptr;
    std::unique_ptr<CResourceApplication> Application;
    core::CResourceManager* Manager = nullptr;          // the application's

private:
    int m_SettingsFiles = 0;
};

}  // namespace oxel::test
