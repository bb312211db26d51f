// Caps: their XML form read from outside input, the order and limit of their effects, and the
// cap images they draw.
#include "game/gameplay/FieldCap.h"

#include "framework/core/ResourceManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "framework/misc/XmlWriter.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/NameTables.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/XmlTree.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace brim;
using oxel::misc::CXmlElement;
using oxel::misc::CXmlWriter;

namespace {

using Journal = std::vector<std::string>;

// A cap effect without a clip that writes its calls into a journal.
class CJournalCapEffect : public effects::cap::CBaseCapEffect
{
public:
    // The null clip leaves the base with nothing to play. The journal is held by reference and
    // written to even by the destructor, so it must outlive the effect; tests declare it before
    // the cap or cell that owns the effect.
    CJournalCapEffect(Journal& _journal, const std::string& _name, int32_t _layer, bool _finish_on_update = false)
        : CBaseCapEffect(_name, _layer, nullptr), m_Journal(_journal), m_FinishOnUpdate(_finish_on_update)
    {
    }
    // The entry shows when the cap lets go of the effect, and that it deletes it at all.
    ~CJournalCapEffect() override { m_Journal.push_back(GetName() + ":deleted"); }
    // Finishing here only sets the flag; taking the effect out and deleting it is left to the
    // cap's UpdateEffects.
    void Update() override
    {
        m_Journal.push_back(GetName() + ":update");
        if (m_FinishOnUpdate)
            SetFinished(true);
    }
    // The three passes differ only in the suffix they write. None touches the renderer, so the
    // journal shows which pass ran and in what order.
    void DrawUnderCap(oxel::graphics::CRenderer*) override { m_Journal.push_back(GetName() + ":under"); }
    void Draw(oxel::graphics::CRenderer*) override { m_Journal.push_back(GetName() + ":draw"); }
    void DrawShaderPass(oxel::graphics::CRenderer*) override { m_Journal.push_back(GetName() + ":top"); }

private:
    Journal& m_Journal;
    bool m_FinishOnUpdate;
};

// The cap's element as written, without the declaration.
std::string Saved(const CFieldCap& _cap)
{
    CXmlWriter writer(false);
    {
        // The inner scope destroys the element and so completes its tag before the text is taken
        // from the writer.
        CXmlElement element(&writer, "cap_info");
        _cap.Save(element);
    }
    return writer.GetText();
}

TEST(FieldCap, ReadsAndWritesItsAttributes)
{
    struct Case
    {
        const char* Xml;
        int Type;
        bonus::BonusTypes Bonus;
        int Force;
        bool Gem, Chain, Fixed;
        // The expected output has its own attribute order, and leaves out flags that are false, a
        // force of 0 and a missing bonus. The type is written even when it is -1.
        const char* Written;
    };
    // In the second case bonus 0 is a real bonus, lightning, and is written, while the force of 0
    // is not. Type 99 and bonus 7 both fall back to -1, of which only the type is written; type 7
    // and bonus 5 are kept.
    const Case cases[] = {
        {R"(<cap_info type="2" gem="true" bonus="2" bonus_force="3"/>)", 2, bonus::TypeScoreMul, 3, true, false, false,
         R"(<cap_info type="2" gem="true" bonus="2" bonus_force="3" />)"},
        {R"(<cap_info type="4" bonus="0" chain="true" fixed="true"/>)", 4, bonus::TypeLightning, 0, false, true, true,
         R"(<cap_info type="4" fixed="true" chain="true" bonus="0" />)"},
        {R"(<cap_info/>)", -1, bonus::TypeNoBonus, 0, false, false, false, R"(<cap_info type="-1" />)"},
        // Outside input: no cap has these types or bonuses.
        {R"(<cap_info type="99" bonus="7"/>)", -1, bonus::TypeNoBonus, 0, false, false, false, R"(<cap_info type="-1" />)"},
        {R"(<cap_info type="-3" bonus="-2"/>)", -1, bonus::TypeNoBonus, 0, false, false, false, R"(<cap_info type="-1" />)"},
        {R"(<cap_info type="7" bonus="5"/>)", 7, bonus::TypeHint, 0, false, false, false, R"(<cap_info type="7" bonus="5" />)"},
    };
    oxel::test::CXmlTree tree;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Xml);
        // A new cap for each case, since loading can leave earlier values in place, as it does for
        // an empty cell.
        CFieldCap cap;
        cap.Load(tree.Load(c.Xml));
        EXPECT_EQ(c.Type, cap.GetType());
        EXPECT_EQ(c.Bonus, cap.GetBonus());
        EXPECT_EQ(c.Force, cap.GetBonusForce());
        EXPECT_EQ(c.Gem, cap.IsGem());
        EXPECT_EQ(c.Chain, cap.IsChain());
        EXPECT_EQ(c.Fixed, cap.IsFixed());
        EXPECT_EQ(std::string(c.Written) + "\n", Saved(cap));
    }
}

// Level fields and save files can be edited: a bonus outside the bonus types is checked before
// anything is added to it, gives no bonus and is reported; no bonus at all is not.
TEST(FieldCap, ABonusOutOfRangeGivesNoBonusWithAWarning)
{
    struct Case
    {
        const char* Xml;
        bonus::BonusTypes Bonus;
        bool Warned;
    };
    // 6 is the first number past the hint bonus and -2 the first below "no bonus". The two ends of
    // the int range would overflow if a step were added or subtracted before the check. -1 is the
    // value for no bonus itself, so it passes without a warning.
    const Case cases[] = {
        {R"(<cap_info type="1" bonus="2147483647"/>)", bonus::TypeNoBonus, true},
        {R"(<cap_info type="1" bonus="-2147483648"/>)", bonus::TypeNoBonus, true},
        {R"(<cap_info type="1" bonus="6"/>)", bonus::TypeNoBonus, true},
        {R"(<cap_info type="1" bonus="-2"/>)", bonus::TypeNoBonus, true},
        {R"(<cap_info type="1" bonus="-1"/>)", bonus::TypeNoBonus, false},
        {R"(<cap_info type="1"/>)", bonus::TypeNoBonus, false},
        {R"(<cap_info type="1" bonus="5"/>)", bonus::TypeHint, false},
    };
    oxel::test::CXmlTree tree;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Xml);
        // Made before the load, so that it catches the warning, and anew for each case, so that
        // the counts do not add up.
        oxel::test::CLogRecorder log;
        CFieldCap cap;
        cap.Load(tree.Load(c.Xml));
        EXPECT_EQ(c.Bonus, cap.GetBonus());
        // The records are counted only after a successful Sync; otherwise a missing warning could
        // mean no more than an incomplete log.
        ASSERT_TRUE(log.Sync());
        size_t warnings = 0;
        // A position of 0 means the text starts with the prefix, so other log lines are not
        // counted.
        for (const auto& record : log.Records())
            warnings += record.Text.find(L"CFieldCap: bonus ") == 0 ? 1 : 0;
        EXPECT_EQ(c.Warned ? 1u : 0u, warnings);
    }
}

TEST(FieldCap, AnEmptyCellKeepsTheOtherFieldsAndWritesOnlyItsType)
{
    oxel::test::CXmlTree tree;
    CFieldCap cap;
    // The first load fills each field, so that the second has something to overwrite.
    cap.Load(tree.Load(R"(<cap_info type="3" gem="true" chain="true" fixed="true" bonus="3" bonus_force="2"/>)"));
    // Type -2 marks an empty cell and ends the reading there: gem and chain stay true although
    // this element says false, and the bonus stays 3 and not 1.
    cap.Load(tree.Load(R"(<cap_info type="-2" gem="false" chain="false" bonus="1"/>)"));
    EXPECT_EQ(CFieldCap::CapTypeEmpty, cap.GetType());
    EXPECT_TRUE(cap.IsGem());
    EXPECT_TRUE(cap.IsChain());
    EXPECT_TRUE(cap.IsFixed());
    EXPECT_EQ(bonus::TypeSolidarity, cap.GetBonus());
    EXPECT_EQ(2, cap.GetBonusForce());
    // Saving stops at the type as well, although the cap still holds a gem, a chain and a bonus.
    EXPECT_EQ("<cap_info type=\"-2\" />\n", Saved(cap));
}

TEST(FieldCap, AssignmentCopiesTheCapButNeitherItsEffectsNorItsHiding)
{
    // Declared before the caps and so destroyed after them: the glow writes its deletion here when
    // the source cap goes.
    Journal journal;
    CFieldCap source;
    source.SetType(CFieldCap::CapTypeRed);
    source.SetGem(true);
    source.SetChain(true);
    source.SetFixed(true);
    source.SetBonus(bonus::TypeTime);
    source.SetBonusForce(4);
    source.SetHidden(true);
    // The cap owns the effect from here on. Copying the pointer in an assignment would give it two
    // owners, which is why the copy below must have none.
    source.AddEffect(new CJournalCapEffect(journal, "glow", 10));
    CFieldCap copy;
    copy = source;
    // Self-assignment must leave the values as they were; the checks below run after it.
    copy = copy;
    EXPECT_EQ(CFieldCap::CapTypeRed, copy.GetType());
    EXPECT_TRUE(copy.IsGem() && copy.IsChain() && copy.IsFixed());
    EXPECT_EQ(bonus::TypeTime, copy.GetBonus());
    EXPECT_EQ(4, copy.GetBonusForce());
    EXPECT_FALSE(copy.IsHidden());
    EXPECT_EQ(0, copy.GetEffectsCount());
    EXPECT_TRUE(copy.IsColored());
    EXPECT_FALSE(copy.IsSteel());
}

TEST(FieldCap, UpdatingDeletesTheFinishedEffectsAndASixthIsRefused)
{
    Journal journal;
    CFieldCap cap;
    // The layers rise in the order of adding, so the positions are a to e. Only b finishes by
    // itself, during its first update.
    cap.AddEffect(new CJournalCapEffect(journal, "a", 1));
    cap.AddEffect(new CJournalCapEffect(journal, "b", 2, true));
    cap.AddEffect(new CJournalCapEffect(journal, "c", 3));
    cap.AddEffect(new CJournalCapEffect(journal, "d", 4));
    cap.AddEffect(new CJournalCapEffect(journal, "e", 5));
    oxel::test::CExpectAssertReports reports{"m_EffectsCount < m_MaxEffectsCount", 1};
    // Layer 0 would put it in front of the others, but the limit is checked first. The cap takes
    // ownership even of an effect it refuses, so the caller must not use or delete the pointer
    // afterwards.
    cap.AddEffect(new CJournalCapEffect(journal, "sixth", 0));
    EXPECT_EQ(1u, reports.Count());
    EXPECT_EQ(Journal{"sixth:deleted"}, journal);
    EXPECT_EQ(5, cap.GetEffectsCount());

    journal.clear();
    // Marked before the update, unlike b, which marks itself during it; both are gone after the
    // same call.
    cap.GetEffect("d")->SetFinished(true);
    cap.UpdateEffects();
    // The five updates come first and the deletions follow. An effect already finished is still
    // updated once more before it goes.
    const Journal updated{"a:update", "b:update", "c:update", "d:update", "e:update", "b:deleted", "d:deleted"};
    EXPECT_EQ(updated, journal);
    ASSERT_EQ(3, cap.GetEffectsCount());
    EXPECT_EQ("a", cap.GetEffectAt(0)->GetName());
    EXPECT_EQ("c", cap.GetEffectAt(1)->GetName());
    EXPECT_EQ("e", cap.GetEffectAt(2)->GetName());
    // The remaining effects close up without gaps, so position 3 is past the end, and that gives
    // null.
    EXPECT_EQ(nullptr, cap.GetEffectAt(3));

    // Hidden beforehand to show that ClearEffects also makes the cap visible again. A dynamite
    // effect hides its cap, and without this the cap would stay invisible once its effect is gone.
    cap.SetHidden(true);
    journal.clear();
    cap.ClearEffects();
    EXPECT_EQ(3u, journal.size());
    EXPECT_EQ(0, cap.GetEffectsCount());
    EXPECT_FALSE(cap.IsHidden());
}

// Caps drawn on a renderer over the recording device, with cap images made by the tests.
class FieldCapDrawing : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because it makes the application whose renderer is used next.
        CResourceFixture::SetUp();
        Application->GetRenderer()->SetSourceResolution(1024, 768);
    }
    void TearDown() override
    {
        // The images point into this test's resource manager.
        for (int type = 0; type < CapImagesCount; ++type)
        {
            // These tables are global and would carry pointers to destroyed textures into the next
            // test.
            g_CapImages[type] = oxel::graphics::CImage();
            g_GemCapImages[type] = oxel::graphics::CImage();
            std::fill(std::begin(g_CapSpecularFrames[type]), std::end(g_CapSpecularFrames[type]), nullptr);
        }
        // The base comes last, after the images and frame pointers have let go of its resources.
        CResourceFixture::TearDown();
    }

    // Cap images of 83 by 83 pixels, gem images of 60 by 60; the green specular image is a
    // sheet of eight frames of 100 ms, the yellow one a plain image.
    void LoadCapImages()
    {
        std::string xml = "<Resources>";
        for (int type = 0; type < CapImagesCount; ++type)
        {
            // Each name serves as both resource id and file name, so that LoadImages finds the
            // image under the name in the game's own table.
            const std::string cap = Narrow(g_CapImageNames[type]);
            const std::string gem = Narrow(g_GemImageNames[type]);
            WritePng(cap + ".png", 83, 83);
            WritePng(gem + ".png", 60, 60);
            xml += "<image id=\"" + cap + "\" file=\"" + cap + ".png\"/>";
            xml += "<image id=\"" + gem + "\" file=\"" + gem + ".png\"/>";
        }
        // 160 by 20 pixels: eight columns of 20, matching the cols="8" given below.
        WritePng("sheet.png", 8 * 20, 20);
        WritePng("plain.png", 20, 20);
        // Only the first two highlight names get an image. The others stay undefined on purpose,
        // so that the case of a missing image is covered too.
        xml += "<image id=\"" + Narrow(g_CapSpecularImageNames[0]) + R"(" file="sheet.png" cols="8" rows="1" frame_delay="100"/>)";
        xml += "<image id=\"" + Narrow(g_CapSpecularImageNames[1]) + R"(" file="plain.png"/>)";
        xml += "</Resources>";
        // The resources must be in the manager before LoadImages looks them up by name.
        MakeManager().LoadResources(LoadSettings(xml));
        CFieldCap::LoadImages();
    }

    // Cuts each wide character down to one char, which is right only for plain ASCII names.
    static std::string Narrow(const std::wstring& _text) { return std::string(_text.begin(), _text.end()); }

    // The size of what the draws covered on the screen; 0 by 0 when nothing was drawn.
    oxel::misc::Vector<float> DrawnSize(const CFieldCell& _cell)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        // Drops the records of earlier drawings, so that the bounds below cover this one alone.
        Device->ClearRecords();
        EXPECT_TRUE(renderer->BeginScene());
        _cell.DrawCapImage(renderer);
        renderer->EndScene();
        // The bounds start inside out, so the first vertex replaces all four. Without vertices
        // they would stay that way, which is why the empty case returns before the subtraction.
        float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
        for (const auto& draw : Device->Draws)
            for (const oxel::graphics::RenderVertex& vertex : draw.Vertices)
            {
                left = std::min(left, vertex.X);
                top = std::min(top, vertex.Y);
                right = std::max(right, vertex.X);
                bottom = std::max(bottom, vertex.Y);
            }
        if (Device->Draws.empty())
            return {0, 0};
        // A shift of the whole picture, such as the half pixel between window and virtual screen,
        // cancels out in the difference.
        return {right - left, bottom - top};
    }
};

TEST_F(FieldCapDrawing, AGemShowsItsGemImageOnlyWhileItHasEffects)
{
    LoadCapImages();
    // Must outlive the cell, whose cap deletes the effect that writes here.
    Journal journal;
    CFieldCell cell;
    cell.SetCellPos(2, 1);
    cell.SetCap(new CFieldCap());
    CFieldCap& cap = *cell.GetCap();
    cap.SetType(CFieldCap::CapTypeBlue);
    cap.SetGem(true);
    // The flag alone is not enough: without effects the gem is drawn with the ordinary 83-pixel
    // image.
    EXPECT_EQ(oxel::misc::Vector<float>(83, 83), DrawnSize(cell));
    cap.AddEffect(new CJournalCapEffect(journal, "gem_glow", 10));
    EXPECT_EQ(oxel::misc::Vector<float>(60, 60), DrawnSize(cell));
    cap.SetHidden(true);
    EXPECT_EQ(oxel::misc::Vector<float>(0, 0), DrawnSize(cell));
    cap.SetHidden(false);
    // A type beyond the image tables must draw nothing and must not read past their end.
    cap.SetType(9);
    EXPECT_EQ(oxel::misc::Vector<float>(0, 0), DrawnSize(cell));
    cap.SetType(CFieldCap::CapTypeNone);
    EXPECT_EQ(oxel::misc::Vector<float>(0, 0), DrawnSize(cell));
    // A cell without a cap is a valid state and draws nothing.
    cell.SetCap(nullptr);
    EXPECT_EQ(oxel::misc::Vector<float>(0, 0), DrawnSize(cell));
}

TEST_F(FieldCapDrawing, TheCapIsDrawnAtItsCellWithItsOffset)
{
    LoadCapImages();
    CFieldCell cell;
    cell.SetCellPos(3, 2);
    cell.SetCapOffset(5, -10);
    cell.SetCap(new CFieldCap());
    cell.GetCap()->SetType(CFieldCap::CapTypeSteel);
    oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    Device->ClearRecords();
    ASSERT_TRUE(renderer->BeginScene());
    cell.DrawCapImage(renderer);
    // The pass leaves the renderer's transform as it found it.
    EXPECT_EQ(oxel::misc::MatrixIdentity(), renderer->GetMatrix());
    // The vertices are examined only after the scene has ended, when the batched quads have
    // reached the device.
    renderer->EndScene();
    ASSERT_FALSE(Device->Draws.empty());
    float left = std::numeric_limits<float>::max(), top = left;
    for (const auto& draw : Device->Draws)
        for (const oxel::graphics::RenderVertex& vertex : draw.Vertices)
        {
            left = std::min(left, vertex.X);
            top = std::min(top, vertex.Y);
        }
    // Window pixels lie half a pixel off the virtual screen's.
    EXPECT_NEAR(3 * 83 + 5, left + 0.5f, 0.51f);
    // The expected corner is 3 * 83 + 5 = 254 across and 2 * 83 - 10 = 156 down. The tolerance of
    // just over half a pixel absorbs the window's offset.
    EXPECT_NEAR(2 * 83 - 10, top + 0.5f, 0.51f);
}

// The field's resting caps drawn together by image, against the same cells drawn one by one:
// the same quads from the same textures, and wherever two quads cover a common spot, the same
// one on top.
TEST_F(FieldCapDrawing, CapsGoInOneDrawPerImageAndEveryOverlapKeepsItsOrder)
{
    LoadCapImages();
    Journal journal;                                // outlives the caps' effects
    constexpr int Size = 8;
    CFieldCell cells[Size][Size];
    std::vector<const CFieldCell*> column_order;
    // Column by column, top to bottom. This order decides which cap lies on top where two overlap.
    for (int x = 0; x < Size; ++x)
        for (int y = 0; y < Size; ++y)
        {
            cells[x][y].SetCellPos(x, y);
            cells[x][y].SetCap(new CFieldCap());
            // A step in x changes the type by 1 and a step in y by 3, so direct neighbours have
            // different images, and grouping by image has to reorder caps from all over the field.
            cells[x][y].GetCap()->SetType((x + 3 * y) % CapImagesCount);
            column_order.push_back(&cells[x][y]);
        }

    struct Quad
    {
        uint64_t Texture;
        float Left, Top, Right, Bottom;
        // Orders by texture and then by the four edges, only so that two lists can be sorted and
        // compared without regard to drawing order.
        bool operator<(const Quad& _o) const
        {
            return std::tie(Texture, Left, Top, Right, Bottom) < std::tie(_o.Texture, _o.Left, _o.Top, _o.Right, _o.Bottom);
        }
        // The floats are compared exactly: both ways of drawing must compute the same corners, not
        // merely close ones.
        bool operator==(const Quad& _o) const { return !(*this < _o) && !(_o < *this); }
    };
    oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    // The quads a drawing sends, in order, each with the texture it was drawn from.
    const auto quads_of = [&](const std::function<void()>& _draw) {
        Device->ClearRecords();
        EXPECT_TRUE(renderer->BeginScene());
        _draw();
        renderer->EndScene();
        std::vector<Quad> quads;
        // The texture is a state of the device, set by one call and used by later draws, so the
        // last one set on stage 0 is carried along.
        uint64_t texture = 0;
        size_t draw = 0;
        for (const auto& call : Device->Calls)
        {
            if (call.Name == "SetTexture" && call.A == 0)
                texture = call.B;
            if (call.Name != "DrawPrimitiveUP")
                continue;
            // The nth DrawPrimitiveUP call belongs to the nth entry of Draws. The counter moves
            // only here, which keeps the two lists in step.
            const std::vector<oxel::graphics::RenderVertex>& vertices = Device->Draws.at(draw++).Vertices;
            // A quad is sent as two triangles, so six vertices; a remainder would mean that the
            // grouping below is off.
            EXPECT_EQ(0u, vertices.size() % 6);
            for (size_t q = 0; q + 6 <= vertices.size(); q += 6)
            {
                // The bounds start inverted and the six vertices narrow them to the quad's edges.
                Quad quad{texture, 1e9f, 1e9f, -1e9f, -1e9f};
                for (size_t i = q; i < q + 6; ++i)
                {
                    quad.Left = std::min(quad.Left, vertices[i].X);
                    quad.Top = std::min(quad.Top, vertices[i].Y);
                    quad.Right = std::max(quad.Right, vertices[i].X);
                    quad.Bottom = std::max(quad.Bottom, vertices[i].Y);
                }
                quads.push_back(quad);
            }
        }
        return quads;
    };

    struct Case
    {
        const char* Name;
        std::function<void()> Arrange;
        int Draws;                                  // -1: fewer than the caps, no more said
    };
    // Offsets are reset after each case, but the gem, the hidden cap, the emptied cell and the
    // image scale are not. The last case therefore still runs with the changes of the one before
    // it, and the order of the cases matters.
    const Case cases[] = {
        {"at rest: one draw per image", [] {}, CapImagesCount},
        {"a cap pushed half onto its neighbour and one pulled back a little",
         [&] {
             // Cell (3, 3) normally spans 249 to 332 across; pushed by 40 it reaches 372 and
             // covers 40 pixels of the cell to its right.
             cells[3][3].SetCapOffset(40.0f, 0.0f);
             cells[5][1].SetCapOffset(-0.25f, 0.5f);
         },
         -1},
        {"caps trembling by fractions of a pixel",
         [&] {
             // Columns 0, 3 and 6, odd rows only. Cell (0, 1) moves by -0.375 across and cell (6,
             // 1) by 1.875, so the overlaps are thin slivers that rounding to whole pixels would
             // miss.
             for (int x = 0; x < Size; x += 3)
                 for (int y = 1; y < Size; y += 2)
                     cells[x][y].SetCapOffset(0.375f * float(x - y), 0.625f);
         },
         -1},
        {"a gem with an effect, a hidden cap, an empty cell",
         [&] {
             cells[2][2].GetCap()->SetGem(true);
             // The gem image appears only on a cap with effects, so without this one the case
             // would not bring in a second set of textures.
             cells[2][2].GetCap()->AddEffect(new CJournalCapEffect(journal, "glow", 10));
             cells[4][4].GetCap()->SetHidden(true);
             cells[6][0].SetCap(nullptr);
             cells[1][5].SetCapOffset(30.0f, 30.0f);
         },
         -1},
        {"an image drawn scaled keeps its place among the others",
         [&] {
             // The image grows from 83 to 124.5 pixels, so caps of type 2 reach over their
             // neighbours even without an offset.
             g_CapImages[2].SetScale(1.5f);
             cells[0][0].SetCapOffset(10.0f, 10.0f);
         },
         -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        // The reference: a flush after each cell keeps the batch from merging or reordering
        // anything, so the quads come in plain column order.
        const std::vector<Quad> one_by_one = quads_of([&] {
            for (const CFieldCell* cell : column_order)
            {
                cell->DrawCapImage(renderer);
                renderer->GetBatch()->Flush();
            }
        });
        const std::vector<Quad> together = quads_of(
            [&] { CFieldCell::DrawCapImages(renderer, column_order.data(), static_cast<int>(column_order.size())); });
        // Counts the grouped drawing alone, since quads_of cleared the records when it began.
        const size_t draws = Device->CountCalls("DrawPrimitiveUP");
        if (c.Draws >= 0)
        {
            EXPECT_EQ(static_cast<size_t>(c.Draws), draws);
        }
        else
        {
            // The reference has one quad per visible cap, so fewer draws than that means at least
            // some caps shared one.
            EXPECT_LT(draws, one_by_one.size());
        }

        // Copies are sorted, because the original sequences are still needed to compare the order.
        std::vector<Quad> sorted_one = one_by_one, sorted_together = together;
        std::sort(sorted_one.begin(), sorted_one.end());
        std::sort(sorted_together.begin(), sorted_together.end());
        ASSERT_TRUE(sorted_one == sorted_together) << "the same quads from the same textures";
        // Two equal quads would make the position lookup below ambiguous, as it finds only the
        // first of them.
        ASSERT_TRUE(std::adjacent_find(sorted_one.begin(), sorted_one.end()) == sorted_one.end());
        const auto position = [&](const Quad& _quad) {
            return std::find(together.begin(), together.end(), _quad) - together.begin();
        };
        int overlaps = 0;
        // Takes each pair once, with a drawn before b in the reference. Where they overlap, a must
        // come first in the grouped drawing too; pairs apart from each other may change places.
        for (size_t i = 0; i < one_by_one.size(); ++i)
            for (size_t j = i + 1; j < one_by_one.size(); ++j)
            {
                const Quad& a = one_by_one[i];
                const Quad& b = one_by_one[j];
                // The comparisons are strict, so caps at rest, which only touch along an edge, do
                // not count as overlapping and may be regrouped freely.
                if (a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
                {
                    ++overlaps;
                    EXPECT_LT(position(a), position(b)) << "the quad at " << a.Left << ", " << a.Top
                                                        << " went over the one at " << b.Left << ", " << b.Top;
                }
            }
        if (c.Draws < 0)
        {
            // Without an overlap the order check above would pass without having compared
            // anything.
            EXPECT_GT(overlaps, 0) << "the case lays caps over others";
        }

        for (auto& column : cells)
            for (CFieldCell& cell : column)
                cell.SetCapOffset(0.0f, 0.0f);
    }
    // The scale sits in a global image and not in the cells, so resetting the offsets does not
    // undo it.
    g_CapImages[2].SetScale(1.0f);
}

TEST_F(FieldCapDrawing, EveryPassDrawsTheEffectsInLayerOrderAtTheCellsCentre)
{
    Journal journal;
    CFieldCell cell;
    cell.SetCellPos(1, 1);
    cell.SetCap(new CFieldCap());
    CFieldCap& cap = *cell.GetCap();
    // Added with the highest layer first. Sorting must move it behind the two of layer 10, which
    // keep the order in which they were added.
    cap.AddEffect(new CJournalCapEffect(journal, "fifteen", 15));
    cap.AddEffect(new CJournalCapEffect(journal, "first10", 10));
    cap.AddEffect(new CJournalCapEffect(journal, "second10", 10));
    // first10 is at 0, second10 at 1 and fifteen at 2.
    EXPECT_EQ(cap.GetEffectAt(1), cap.GetEffect("second10"));
    EXPECT_EQ(nullptr, cap.GetEffect("selector"));

    oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    // The cap has no type and no images are loaded; the effect passes depend on neither.
    cell.DrawEffectsUnder(renderer);
    cell.DrawEffects(renderer);
    cell.DrawEffectsTop(renderer);
    const Journal expected{"first10:under", "second10:under", "fifteen:under", "first10:draw", "second10:draw",
                           "fifteen:draw",  "first10:top",    "second10:top",  "fifteen:top"};
    EXPECT_EQ(expected, journal);
    // The cell's corner is at 1 * 83 = 83 and half a cell is 41.5, which puts the centre at 124.5.
    // The cap matrix below is the corner itself.
    EXPECT_EQ(oxel::misc::MatrixTranslation(124.5f, 124.5f), cell.GetCenterMatrix());
    EXPECT_EQ(oxel::misc::MatrixTranslation(83.0f, 83.0f), cell.GetCapMatrix());
}

TEST_F(FieldCapDrawing, LoadImagesTakesTheEightHighlightFramesOfAnAnimatedImage)
{
    LoadCapImages();
    // Fetched by the same name LoadImages uses, so the frames can be compared by address.
    oxel::graphics::CAnimatedTexture* sheet = Manager->GetTexture(g_CapSpecularImageNames[0]);
    ASSERT_NE(nullptr, sheet);
    ASSERT_EQ(8u, sheet->m_Frames.size());
    for (int frame = 0; frame < SpecularFramesCount; ++frame)
    {
        SCOPED_TRACE(frame);
        // The table points to the textures inside the sheet's frame list and holds no copies, so
        // it is valid only as long as the manager keeps the sheet.
        EXPECT_EQ(&sheet->m_Frames[frame].Texture, g_CapSpecularFrames[0][frame]);
        EXPECT_EQ(nullptr, g_CapSpecularFrames[1][frame]);     // a plain image
        EXPECT_EQ(nullptr, g_CapSpecularFrames[2][frame]);     // no image at all
    }
    // One spot check in each table, with different indexes, shows that cap and gem images are
    // matched to their names by type.
    EXPECT_EQ(Manager->GetTexture(g_CapImageNames[5]), g_CapImages[5].GetTexture());
    EXPECT_EQ(Manager->GetTexture(g_GemImageNames[7]), g_GemCapImages[7].GetTexture());
}

}  // namespace
