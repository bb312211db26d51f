// Fonts described to the resource manager: built on their images, kept by id, and the fonts
// baked into the sample data.
#include "framework/core/ResourceManager.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Surface.h"
#include "platform/win32/Folders.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace oxel;

namespace {

using ResourceManagerFonts = test::CResourceFixture;

// One load brings in the image, a second the fonts that name it, and the checks then cover a font
// that was built, a repeated id, a font that fails and a removal.
TEST_F(ResourceManagerFonts, BuildsADescribedFontOnItsImageAndKeepsItById)
{
    WriteTwoGlyphFont();
    // This font's only glyph starts at x = 60, so its rectangle is the one thing that can fail it:
    // it shares the image with "main", which loads.
    Folder.Write("bad.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<data><Font/><Char Code="z" Rect="60 0 70 10" Width="8"/></data>)");
    core::CResourceManager& manager = MakeManager();
    manager.LoadResources(LoadSettings(R"(<Resources><image id="glyphs" file="glyphs.png"/></Resources>)"));
    // The image attribute is an id, not a file, so "glyphs" has to be loaded before this call.
    // Only the first "main" has a color, which lets the color check below tell which of the two
    // was kept.
    manager.LoadResources(LoadSettings(R"(<Fonts>
  <font id="main" file="font.xml" image="glyphs" color="#255 10 20 30"/>
  <font id="main" file="font.xml" image="glyphs"/>
  <font id="bad" file="bad.xml" image="glyphs"/>
</Fonts>)"));

    graphics::CFont* font = manager.GetFont(L"main");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(L"main", font->Name);
    EXPECT_EQ(graphics::Color(255, 10, 20, 30), font->FontColor);
    // The font points at the manager's own texture rather than a copy of it.
    EXPECT_EQ(manager.GetTexture(L"glyphs"), font->Texture);
    EXPECT_EQ(15, font->GetStringWidth(L"ab"));
    ASSERT_NE(nullptr, font->GetGlyph(L'b'));
    // Texture coordinates are fractions of the image, not pixels: 0.5 is halfway down.
    EXPECT_FLOAT_EQ(0.5f, font->GetGlyph(L'b')->TexTop);
    EXPECT_TRUE(Log.WaitFor(L"Font \"main\" already loaded."));

    // A glyph outside the image keeps the font out.
    EXPECT_TRUE(Log.WaitFor(L"Character 'z' do not found in font 'bad'"));
    EXPECT_EQ(nullptr, manager.GetFont(L"bad"));
    // The count follows descriptions handled, not fonts built: 1 image + 2 "main" + 1 "bad" = 4,
    // so the duplicate and the failure count too.
    EXPECT_EQ(4u, manager.GetLoadedResourceCount());   // the image and three font descriptions

    manager.RemoveFont(font);
    EXPECT_EQ(nullptr, manager.GetFont(L"main"));
}

TEST_F(ResourceManagerFonts, TheBakedSampleFontsLoad)
{
    // The build stages the sample data beside the test program.
    std::wstring folder = platform::GetProgramFolder();      // in the program's backslash form
    // On Linux std::filesystem takes a backslash as an ordinary character of a name, so the joins
    // below need forward slashes.
    for (wchar_t& c : folder)
        if (c == L'\\')
            c = L'/';
    const std::filesystem::path data(folder);
    for (const char* name : {"main", "title"})
    {
        SCOPED_TRACE(name);
        const std::string sheet = std::string("images/fonts/") + name + ".png";
        const std::string properties = std::string("properties/fonts/") + name + ".xml";
        ASSERT_TRUE(std::filesystem::exists(data / sheet));
        // copy_file makes no missing parent folders. On the second pass the folders exist already,
        // which create_directories accepts.
        std::filesystem::create_directories(Folder.Path() / "images/fonts");
        std::filesystem::create_directories(Folder.Path() / "properties/fonts");
        std::filesystem::copy_file(data / sheet, Folder.Path() / sheet);
        std::filesystem::copy_file(data / properties, Folder.Path() / properties);
    }
    core::CResourceManager& manager = MakeManager();
    // The descriptions use backslashes although the files were copied under forward-slash paths,
    // so this also covers the path conversion.
    manager.LoadResources(LoadSettings(R"(<Resources>
  <image id="font_main" file="images\fonts\main.png"/>
  <image id="font_title" file="images\fonts\title.png"/>
</Resources>)"));
    manager.LoadResources(LoadSettings(R"(<Fonts>
  <font id="main" file="properties\fonts\main.xml" image="font_main"/>
  <font id="title" file="properties\fonts\title.xml" image="font_title"/>
</Fonts>)"));
    for (const wchar_t* id : {L"main", L"title"})
    {
        const graphics::CFont* font = manager.GetFont(id);
        ASSERT_NE(nullptr, font);
        // Lower bounds rather than exact sizes let the sample fonts be baked again with other
        // metrics.
        EXPECT_GT(font->PixHeight, 10);
        EXPECT_GT(font->GetStringWidth(L"Brim"), 20);
        // The printable ASCII characters are all there.
        for (wchar_t c = 33; c < 127; ++c)
            EXPECT_NE(nullptr, font->GetGlyph(c)) << "character " << static_cast<char>(c);
    }
}

}  // namespace
