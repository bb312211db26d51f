// Bitmap fonts read from their properties files, bound to texture pieces, and measured.
#include "framework/graphics/Font.h"

#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace oxel::graphics {
namespace {

// A font image of one or two pieces; the second piece, when asked for, sits right of the first.
class FontImage
{
public:
    explicit FontImage(bool _two_pieces = false)
        : m_First(128, 64, PF_A8R8G8B8, 0), m_Second(64, 64, PF_A8R8G8B8, 0)
    {
        std::vector<CTexturePiece> pieces;
        CTexturePiece first(&m_First);
        first.Rect = misc::Rect<int>(0, 0, 128, 64);
        pieces.push_back(first);
        if (_two_pieces)
        {
            // The region starts 16 pixels into its surface and is placed at x 128.
            CTexturePiece second(&m_Second);
            second.Rect = misc::Rect<int>(16, 8, 48, 40);
            second.Offset = misc::Vector<int>(128, 0);
            pieces.push_back(second);
        }
        m_Texture->m_Frames.push_back({CTexture::FromPieces(pieces), 0.0f});
        m_Texture->m_FrameMap.push_back(0);
    }

    CAnimatedTexture* Texture() { return m_Texture.get(); }
    CSurface* First() { return &m_First; }
    CSurface* Second() { return &m_Second; }

private:
    CSurface m_First;
    CSurface m_Second;
    std::shared_ptr<CAnimatedTexture> m_Texture = std::make_shared<CAnimatedTexture>();   // shared, as fonts hold it
};

class Font : public testing::Test
{
protected:
    // Loads the properties text from a file, as the resource manager does, into a font named "test".
    bool Load(const std::string& _properties, CAnimatedTexture* _texture)
    {
        const auto path = m_Folder.Write("font.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + _properties);
        core::CSettings tree;
        EXPECT_TRUE(tree.LoadXml(path.wstring()));
        m_Font.Name = L"test";
        m_Font.Texture = _texture;
        return m_Font.LoadProperties(tree);
    }

    test::CLogRecorder m_Log;
    test::CTempDir m_Folder;
    CFont m_Font;
};

TEST_F(Font, StoresKerningOnTheSecondCharacterAndMeasuresWithoutTheLastPair)
{
    FontImage image;
    ASSERT_TRUE(Load(R"(<data>
        <Font KernPairs="AV   To" KernData="-2 -1" SymbolGap="1" Space="4"/>
        <Char Code="A" Rect="0 0 10 15" Width="10"/>
        <Char Code="V" Rect="10 0 20 15" Width="9"/>
        <Char Code="T" Rect="20 0 30 15" Width="8"/>
        <Char Code="o" Rect="30 0 40 15" Width="7"/>
    </data>)", image.Texture()));

    const CFont::Glyph* v = m_Font.GetGlyph(L'V');
    const CFont::Glyph* o = m_Font.GetGlyph(L'o');
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ((std::map<wchar_t, int32_t>{{L'A', -2}}), v->Kerning);
    EXPECT_EQ((std::map<wchar_t, int32_t>{{L'T', -1}}), o->Kerning);
    EXPECT_TRUE(m_Font.GetGlyph(L'A')->Kerning.empty());

    struct Case { const wchar_t* Text; int32_t Width; };
    const Case cases[] = {
        {L"AVA", 10 + 9 + 10 + 3 - 2},      // the pair A V counts once
        {L"AV", 10 + 9 + 2},                // V is last: its kerning is left out
        {L"To", 8 + 7 + 2},
        {L"A V", 10 + 4 + 9 + 3},           // a space breaks the pair
        {L"", 0},
        {L"xyz", 0},                        // characters the font lacks take no space
        {L"A\n", 10 + 0 + 2},               // a line break adds its advance 0 and the gap
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "text: \"" << std::string(c.Text, c.Text + wcslen(c.Text)) << "\"");
        EXPECT_EQ(c.Width, m_Font.GetStringWidth(c.Text));
    }
}

TEST_F(Font, ReadsTheMetricsAndCellsOfTheFile)
{
    FontImage image;
    ASSERT_TRUE(Load(R"(<data>
        <Font Padding="1 2 3 4" PixHeight="40" Baseline="9" Space="6" SymbolGap="2" LineGap="5"/>
        <Char Code="a" Rect="10 20 30 40" Width="12"/>
        <Char Code=" " Rect="0 0 3 3" Width="99"/>
        <Char Code="b" Rect="5 x 7 9" Width="3"/>
    </data>)", image.Texture()));

    EXPECT_EQ(34, m_Font.PixHeight);        // 40 less the top and bottom margins
    EXPECT_EQ(25, m_Font.Baseline);         // measured on the reduced height
    EXPECT_EQ(6, m_Font.SpaceWidth);
    EXPECT_EQ(2, m_Font.SymbolGap);
    EXPECT_EQ(5, m_Font.LineSpacing);
    EXPECT_EQ(1, m_Font.CellMargins.X);
    EXPECT_EQ(3, m_Font.CellMargins.Y);
    EXPECT_EQ(2, m_Font.CellMargins.Width);
    EXPECT_EQ(4, m_Font.CellMargins.Height);

    const CFont::Glyph* a = m_Font.GetGlyph(L'a');
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(12, a->Advance);
    EXPECT_EQ(20, a->Rect.Width);
    EXPECT_EQ(21, a->Rect.Height);
    EXPECT_EQ(image.First(), a->Surface);
    EXPECT_FLOAT_EQ(10.0f / 128.0f, a->TexLeft);
    EXPECT_FLOAT_EQ(20.0f / 64.0f, a->TexTop);
    EXPECT_FLOAT_EQ(30.0f / 128.0f, a->TexRight);
    EXPECT_FLOAT_EQ(41.0f / 64.0f, a->TexBottom);

    // The file's space gives way to the font's own, as wide as "Space".
    const CFont::Glyph* space = m_Font.GetGlyph(L' ');
    ASSERT_NE(nullptr, space);
    EXPECT_EQ(6, space->Advance);
    EXPECT_EQ(0, space->Rect.Width);
    const CFont::Glyph* line_break = m_Font.GetGlyph(L'\n');
    ASSERT_NE(nullptr, line_break);
    EXPECT_EQ(0, line_break->Advance);

    // A "Rect" stops at its first field that is no number; the rest count as 0.
    const CFont::Glyph* b = m_Font.GetGlyph(L'b');
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(5, b->Rect.X);
    EXPECT_EQ(0, b->Rect.Y);
    EXPECT_EQ(-5, b->Rect.Width);
}

TEST_F(Font, RefusesMetricsOutOfRangeWithAWarning)
{
    struct Case { const char* Label; std::string Font; std::string Char; const wchar_t* Warning; };
    const Case cases[] = {
        {"rect right", "<Font/>", R"(Rect="0 0 2147483648 10" Width="5")",
         L"Font 'test' has Rect=\"0 0 2147483648 10\" out of range"},
        {"rect left", "<Font/>", R"(Rect="-2147483648 0 2147483647 10" Width="5")",
         L"Font 'test' has Rect=\"-2147483648 0 2147483647 10\" out of range"},
        {"advance", "<Font/>", R"(Rect="0 0 10 10" Width="2147483647")",
         L"Font 'test' has Width=\"2147483647\" out of range"},
        {"height less padding", R"(<Font Padding="0 -2147483648 0 10" PixHeight="2147483647"/>)",
         R"(Rect="0 0 10 10" Width="5")", L"Font 'test' has Padding=\"0 -2147483648 0 10\" out of range"},
        {"height", R"(<Font PixHeight="-2147483648" Baseline="2147483647"/>)", R"(Rect="0 0 10 10" Width="5")",
         L"Font 'test' has PixHeight=\"-2147483648\" out of range"},
        {"gap", R"(<Font SymbolGap="99999999"/>)", R"(Rect="0 0 10 10" Width="5")",
         L"Font 'test' has SymbolGap=\"99999999\" out of range"},
        {"kerning", R"(<Font KernPairs="aa" KernData="4000000000"/>)", R"(Rect="0 0 10 10" Width="5")",
         L"Font 'test' has KernData=\"4000000000\" out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        FontImage image;
        m_Font = CFont();
        EXPECT_FALSE(Load("<data>" + c.Font + "<Char Code=\"a\" " + c.Char + "/></data>", image.Texture()));
        test::CLogRecorder::Record record;
        ASSERT_TRUE(m_Log.WaitFor(c.Warning, &record));
        EXPECT_EQ(20u, record.Level);
    }
}

TEST_F(Font, AVeryWideTextMeasuresAsTheWidestInt)
{
    FontImage image;
    ASSERT_TRUE(Load(R"(<data><Font SymbolGap="32768"/><Char Code="a" Rect="0 0 10 10" Width="32768"/></data>)",
                     image.Texture()));
    EXPECT_EQ(2147483647, m_Font.GetStringWidth(std::wstring(40000, L'a')));
}

TEST_F(Font, FindsEachGlyphOnThePieceThatHoldsItsCell)
{
    FontImage image(true);
    ASSERT_TRUE(Load(R"(<data>
        <Font PixHeight="10"/>
        <Char Code="L" Rect="2 2 12 11" Width="10"/>
        <Char Code="R" Rect="130 4 150 13" Width="20"/>
    </data>)", image.Texture()));

    const CFont::Glyph* left = m_Font.GetGlyph(L'L');
    const CFont::Glyph* right = m_Font.GetGlyph(L'R');
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    EXPECT_EQ(image.First(), left->Surface);
    EXPECT_EQ(image.Second(), right->Surface);
    // The cell at texture x 130 lies 2 pixels into the region, which starts at 16, 8 on its surface.
    EXPECT_FLOAT_EQ(18.0f, right->Source.X);
    EXPECT_FLOAT_EQ(12.0f, right->Source.Y);
    EXPECT_FLOAT_EQ(20.0f, right->Source.Width);
    EXPECT_FLOAT_EQ(10.0f, right->Source.Height);
    EXPECT_FLOAT_EQ(18.0f / 64.0f, right->TexLeft);
    EXPECT_FLOAT_EQ(38.0f / 64.0f, right->TexRight);
    // The space and line-break glyphs lie on the first piece's surface.
    EXPECT_EQ(image.First(), m_Font.GetGlyph(L' ')->Surface);
}

TEST_F(Font, RefusesAGlyphOutsideEveryPiece)
{
    FontImage image;
    // The cell reaches one row past the 64-row image (the bottom row counts).
    EXPECT_FALSE(Load(R"(<data>
        <Font/>
        <Char Code="a" Rect="0 0 10 10" Width="10"/>
        <Char Code="Z" Rect="0 54 10 64" Width="10"/>
    </data>)", image.Texture()));
    EXPECT_TRUE(m_Log.WaitFor(L"Character 'Z' do not found in font 'test'"));
}

TEST_F(Font, RefusesAFontWithoutTexture)
{
    EXPECT_FALSE(Load("<data><Font/></data>", nullptr));
    test::CLogRecorder::Record record;
    ASSERT_TRUE(m_Log.WaitFor(L"Font 'test' has no texture", &record));
    EXPECT_EQ(L"graphics", record.Channel);
    EXPECT_EQ(30u, record.Level);

    const auto empty = std::make_shared<CAnimatedTexture>();   // no frame at time 0
    EXPECT_FALSE(Load("<data><Font/></data>", empty.get()));
    ASSERT_TRUE(m_Log.Sync());
    EXPECT_EQ(2u, m_Log.Count(L"Font 'test' has no texture"));
}

TEST_F(Font, AFileWithoutDataGivesOnlyTheSpaceAndTheLineBreak)
{
    FontImage image;
    ASSERT_TRUE(Load("<other><Font PixHeight=\"12\"/></other>", image.Texture()));
    EXPECT_EQ(2u, m_Font.Glyphs.size());
    EXPECT_EQ(0, m_Font.PixHeight);
    EXPECT_EQ(0, m_Font.GetStringWidth(L"abc"));
}

}  // namespace
}  // namespace oxel::graphics
