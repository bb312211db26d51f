// The text object: its flags from the element, growth with its text, string references, its
// background and its mirrored drawing.
#include "framework/misc/animation/TextObject.h"

#include "framework/graphics/Surface.h"
#include "framework/misc/StringTable.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace oxel::misc::anim {
namespace {

// Checks how a text object sizes, places and draws itself, using the renderer and the recorded
// draws of the clip fixture. SetUp builds the test font over the glyph surface, so that surface
// must be created first. MakeText then gives most tests a text with font, contour, bound and key
// state already in place. Tests set the string last and compare the bound, the placed
// quadrilateral or the recorded vertices with the values from before.
class TextObjects : public test::CClipFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already reaches through
        // Application to its renderer.
        CClipFixture::SetUp();
        ASSERT_TRUE(Application->GetRenderer()->CreateSurface(&Glyphs, false));
        *Font = test::MakeTestFont(&Glyphs);
    }

    // A text of contour 100 by 20 around (50, 10), bound 0, 0, 100, 20, with a key state of
    // the same place, and the flags.
    std::unique_ptr<CTextObject> MakeText(uint32_t _flags)
    {
        auto text = std::make_unique<CTextObject>();
        text->SetTextFlags(_flags);
        text->SetFont(Font.get());
        text->SetPos(Vector<float>(50, 10));
        // The contour is centred on the origin and the position moves it: -50 + 50 = 0 and -10 +
        // 10 = 0, so the text lies at 0, 0, 100, 20 in the clip, the same place as its bound.
        text->SetPoly(Poly4FromRect(Rect<float>(-50, -10, 100, 20)));
        text->SetBoundRect(Rect<float>(0, 0, 100, 20), false);
        // Inserted last, so that the key state starts from the finished position and contour; the
        // growth test relies on both being equal beforehand.
        text->InsertKeyState(0, false, text->GetState(), false);
        return text;
    }

    // The quadrilateral in clip coordinates.
    static Rect<float> Placed(const CTextObject& _text) { return _text.GetLocation().GetPoly().GetBoundingRect(); }

    // Declared before the font, so it is destroyed after the font that was built over it. The
    // width of 512 is also the divisor for texture columns in the flip test.
    graphics::CSurface Glyphs{512, 32, graphics::PF_A8R8G8B8, 0};
    std::shared_ptr<graphics::CFont> Font = std::make_shared<graphics::CFont>();   // shared, as text objects hold it
};

class NoPathHelper : public CClipObject::LoadPathHelper
{
public:
    // Answers null for any name; the element loaded with this helper refers to no path.
    CPathObject* GetPathObject(const std::wstring&) override { return nullptr; }
};

TEST_F(TextObjects, AnElementWithoutFlagsHasNoneAndTheTextIsMeasuredAfterTheBase)
{
    NoPathHelper paths;
    CTextObject text;
    EXPECT_EQ(CTextObject::DefaultTextFlags, text.GetTextFlags());
    text.Load(LoadSettings(R"(<text id="t" bnd="0 0 10 10" tx="abc" ins="1 2 3 4" bk_c="-1"/>)"), paths);
    // The element has no flags attribute, and loading replaces the constructor's default with 0
    // instead of leaving it in place.
    EXPECT_EQ(0u, text.GetTextFlags());
    EXPECT_EQ(Rect<float>(0, 0, 10, 10), text.GetBoundRect()) << "no font: nothing measured";
    // The second number of "ins" is the top inset and the third the right one.
    EXPECT_FLOAT_EQ(2.0f, text.GetInsets().Top);
    EXPECT_FLOAT_EQ(3.0f, text.GetInsets().Right);
    EXPECT_EQ(L"abc", text.GetText());
}

TEST_F(TextObjects, ALongerTextGrowsAwayFromTheAnchorsAndAShorterOneNeverShrinks)
{
    // A Top of -999 marks a value that can't be written down in advance: it depends on the
    // measured height and is worked out in the loop.
    struct Case { uint32_t Anchors; float Left; float Top; };
    // A text of 15 letters is 150 wide: 50 more than the contour ("ab" would be kerned).
    const Case cases[] = {
        {CTextObject::TextFlagAnchorLeft | CTextObject::TextFlagAnchorTop, 0.0f, 0.0f},
        {CTextObject::TextFlagAnchorHCenter | CTextObject::TextFlagAnchorVCenter, -25.0f, -999.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Anchors);
        auto text = MakeText(c.Anchors);
        // Each "c" is 10 wide, so 15 of them need 150 and exceed the contour by 50. Anchored left,
        // all of that goes to the right; centred, 25 goes to each side, hence the expected left
        // edge of -25.
        text->SetText(L"ccccccccccccccc");
        const Rect<float> bound = text->GetBoundRect();
        EXPECT_FLOAT_EQ(150.0f, bound.Width);
        ASSERT_GE(bound.Height, 20.0f);
        const Rect<float> placed = Placed(*text);
        EXPECT_NEAR(150.0f, placed.Width, 0.01f);
        EXPECT_NEAR(bound.Height, placed.Height, 0.01f);
        EXPECT_NEAR(c.Left, placed.X, 0.01f);
        // A vertically centred text keeps its middle at 10, half of the original height of 20. If
        // the measured height were 24, the top would be 10 - 12 = -2.
        const float top = c.Top == -999.0f ? 10.0f - bound.Height / 2.0f : c.Top;
        EXPECT_NEAR(top, placed.Y, 0.01f);
        // The key state took the same change.
        const CClipObjectState& key = text->GetKeyStates().Get().State;
        EXPECT_EQ(text->GetPoly(), key.Poly);
        EXPECT_EQ(text->GetPos(), key.Pos);

        // One letter needs far less than 150, yet bound and placement must stay exactly as the
        // long text left them.
        text->SetText(L"a");
        EXPECT_EQ(bound, text->GetBoundRect());
        EXPECT_EQ(placed, Placed(*text));
    }
}

TEST_F(TextObjects, AZeroBoundTakesTheMeasuredSizeAndKeepsItsContour)
{
    auto text = MakeText(CTextObject::TextFlagAnchorLeft);
    text->SetBoundRect(Rect<float>(), false);
    text->SetText(L"ccc");
    // Three letters of 10 each; with no bound to start from, the measured width is taken as it is,
    // although the contour remains 100 wide.
    EXPECT_FLOAT_EQ(30.0f, text->GetBoundRect().Width);
    EXPECT_GT(text->GetBoundRect().Height, 0.0f);
    EXPECT_EQ(Rect<float>(0, 0, 100, 20), Placed(*text));

    // A contour without extent is left alone rather than divided by.
    CTextObject flat;
    flat.SetBoundRect(Rect<float>(0, 0, 40, 10), false);
    flat.ResetPoly();
    EXPECT_EQ(Poly<4>(), flat.GetPoly());
    // A zero bound size draws nothing.
    CTextObject empty;
    empty.SetFont(Font.get());
    empty.SetPoly(Poly4FromRect(Rect<float>(0, 0, 10, 10)));
    EXPECT_TRUE(DrawScene([&](graphics::CRenderer* _renderer) { empty.Draw(_renderer); }).empty());
}

TEST_F(TextObjects, AWrappedTextWhoseBoundLiesAtTheEndOfTheIntRangeIsMeasured)
{
    // A script may place the bound anywhere: the measured bottom is held within the range.
    auto text = MakeText(CTextObject::TextFlagAnchorLeft | CTextObject::TextFlagWordBreak);
    // 3.0e9 is above 2147483647, the largest 32-bit int. Floats of that size are also 256 apart,
    // so adding the width of 100 to the left edge gives the left edge again; the width can't be
    // recovered from the edges.
    text->SetBoundRect(Rect<float>(3.0e9f, 3.0e9f, 100, 20), false);
    text->SetText(L"ccc ddd");
    EXPECT_FLOAT_EQ(100.0f, text->GetBoundRect().Width);
    EXPECT_GE(text->GetBoundRect().Height, 20.0f);
}

TEST_F(TextObjects, AStringReferenceIsShownWhileTheTextAsSetIsKept)
{
    const auto strings = Folder.Write(
        "strings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings><string id=\"12\">hello</string></strings>");
    // The string table is a single shared instance, so it must know its file before the reference
    // "$12" is looked up.
    misc::CStringTable::Instance().SetFileName(strings.wstring());
    auto text = MakeText(CTextObject::TextFlagAnchorLeft);
    text->SetText(L"$12");
    EXPECT_EQ(L"hello", text->GetText());
    EXPECT_EQ(L"$12", text->GetInitialText());
}

TEST_F(TextObjects, WithoutAFontOnlyTheBackgroundIsDrawn)
{
    CTextObject text;
    text.SetPoly(Poly4FromRect(Rect<float>(0, 0, 100, 20)));
    text.SetBoundRect(Rect<float>(0, 0, 100, 20), false);
    text.SetText(L"abc");
    EXPECT_TRUE(DrawScene([&](graphics::CRenderer* _renderer) { text.Draw(_renderer); }).empty());
    text.SetBackImage(std::string("logo"));
    // An assertion that ends the test: without the image, the draws below would say nothing about
    // the background.
    ASSERT_NE(nullptr, text.GetBackImage());
    const auto draws = DrawScene([&](graphics::CRenderer* _renderer) { text.Draw(_renderer); });
    // The background reaches 5 beyond the contour on every side: from -5 to 105 across and from -5
    // to 25 down.
    test::ExpectCovers(Rect<float>(-5, -5, 110, 30), draws);
}

TEST_F(TextObjects, AHorizontalFlipMirrorsTheTextInsideItsContour)
{
    auto text = MakeText(CTextObject::TextFlagAnchorLeft | CTextObject::TextFlagJustificationLeft);
    text->SetText(L"ab");
    const float first_glyph_u = 12.0f / 512.0f;     // the texture columns of "a"
    // Finds "a" by its texture columns instead of by draw order, and averages the x of its
    // vertices. The count is checked with EXPECT because ASSERT can't be used in a function that
    // returns a value; the final conditional avoids dividing by zero.
    auto glyph_a_x = [&](const std::vector<test::CRecordingDX::Draw>& _draws) {
        float sum = 0.0f;
        int count = 0;
        for (const auto& draw : _draws)
            for (const auto& vertex : draw.Vertices)
                if (vertex.U < first_glyph_u)
                {
                    sum += vertex.X;
                    ++count;
                }
        EXPECT_GT(count, 0);
        return count ? sum / count : 0.0f;
    };
    const auto plain = DrawScene([&](graphics::CRenderer* _renderer) { text->Draw(_renderer); });
    text->SetFlipFlags(CClipObjectState::FlipHorizontal);
    const auto flipped = DrawScene([&](graphics::CRenderer* _renderer) { text->Draw(_renderer); });
    // With the half pixel, a glyph centred at 6 is recorded at 5.5 and its mirror image, centred
    // at 94, at 93.5. Adding 0.5 to each gives 6 + 94 = 100, the contour's width.
    const float plain_x = glyph_a_x(plain);
    const float flipped_x = glyph_a_x(flipped);
    EXPECT_LT(plain_x, 20.0f);
    // Mirrored about the contour's middle; the renderer moves both by half a pixel to the left.
    EXPECT_NEAR(100.0f, (plain_x + 0.5f) + (flipped_x + 0.5f), 0.5f);
    // The flip changes where the glyphs are drawn, while the object's own quadrilateral stays put.
    EXPECT_EQ(Rect<float>(0, 0, 100, 20), Placed(*text));
}

}  // namespace
}  // namespace oxel::misc::anim
