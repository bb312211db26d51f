// The field widget: made by its factory name, it owns the field of the level, runs its frame,
// draws it under its children with moving caps over resting ones, and keeps a field that a
// script replaces from inside the field's own frame alive until that frame has ended.
#include "game/gameplay/GameFieldWidget.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/animation/Clip.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "game/effects/BaseFieldEffect.h"
#include "game/effects/CursorLight.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileManager.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/WidgetFixture.h"
#include "tools/field_text/FieldText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace brim {
namespace {

constexpr float FieldX = 180.0f;                // the widget's place in the window
constexpr float FieldY = 52.0f;
constexpr float CapPixels = 83.0f;
constexpr float MarkerPixels = 10.0f;           // what the test cap effect draws at the cap's centre
constexpr float SpecularPixels = 20.0f;         // the test's highlight frames
constexpr float SideMarkPixels = 12.0f;         // what the test's field effects draw
constexpr float SideMarkX = -50.0f;             // where, from the field's left
constexpr float HintLength = 40.0f;             // the test's hint clip, along a row
constexpr float HintThickness = 10.0f;
// The renderer puts draws onto pixel centres, half a pixel off the virtual screen's.
constexpr float PlaceTolerance = 0.51f;

// A cap effect drawing the marker image at the cap's centre in its main pass.
class CMarkerEffect : public effects::cap::CBaseCapEffect
{
public:
    CMarkerEffect() : CBaseCapEffect("marker", 10, nullptr), m_Marker(L"marker") {}
    void Update() override {}
    void Draw(oxel::graphics::CRenderer* _renderer) override { m_Marker.Draw(_renderer); }

private:
    oxel::graphics::CImage m_Marker;
};

// Draws the 12-pixel side mark left of the field, at a height per pass (0 under the caps, 20 in
// the main pass, 40 in the shader pass, 60 for a whole-field effect's draw), and notes whether
// the renderer's no-clip switch was on.
class CSideMark
{
public:
    explicit CSideMark(std::vector<bool>& _no_clip) : m_Mark(L"sidemark"), m_NoClip(_no_clip) {}
    void Draw(oxel::graphics::CRenderer* _renderer, float _y)
    {
        m_NoClip.push_back(_renderer->GetNoClip());
        oxel::graphics::CRenderStateGuard state(_renderer);
        _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(SideMarkX, _y));
        m_Mark.Draw(_renderer);
    }

private:
    oxel::graphics::CImage m_Mark;
    std::vector<bool>& m_NoClip;
};

class CSideMarkVisual : public effects::visual::CBaseVisualFieldEffect
{
public:
    CSideMarkVisual(oxel::core::CTimer* _parent, std::vector<bool>& _no_clip)
        : CBaseVisualFieldEffect(_parent, 0), m_Mark(_no_clip)
    {
    }
    void DrawUnderCaps(oxel::graphics::CRenderer* _renderer) override { m_Mark.Draw(_renderer, 0); }
    void Draw(oxel::graphics::CRenderer* _renderer) override { m_Mark.Draw(_renderer, 20); }
    void DrawShaderPass(oxel::graphics::CRenderer* _renderer) override { m_Mark.Draw(_renderer, 40); }

private:
    CSideMark m_Mark;
};

class CSideMarkEffect : public effects::CBaseFieldEffect
{
public:
    CSideMarkEffect(oxel::core::CTimer* _parent, std::vector<bool>& _no_clip) : CBaseFieldEffect(_parent), m_Mark(_no_clip) {}
    void Draw(oxel::graphics::CRenderer* _renderer) override { m_Mark.Draw(_renderer, 60); }

private:
    CSideMark m_Mark;
};

// A cap effect drawing the side mark at the cap's centre in the top pass only.
class CTopEffect : public effects::cap::CBaseCapEffect
{
public:
    CTopEffect() : CBaseCapEffect("top", 15, nullptr), m_Mark(L"sidemark") {}
    void Update() override {}
    void Draw(oxel::graphics::CRenderer*) override {}
    void DrawShaderPass(oxel::graphics::CRenderer* _renderer) override { m_Mark.Draw(_renderer); }

private:
    oxel::graphics::CImage m_Mark;
};

// The hint: a 40 by 10 bar lying along a row, centred on the clip's origin.
const char* const HintClip = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="hint_on_field" x="-20" y="-5" w="40" h="10">
  <image id="bar" vis="true" i_id="hintbar" p="0 0" py="-20 -5 20 -5 20 5 -20 5" c="-1" at="1">
    <kp t="0" p="0 0" py="-20 -5 20 -5 20 5 -20 5" c="-1"/>
  </image>
</Clip>)";

// A field effect that runs a function in its update, once.
class CCallEffect : public effects::CBaseFieldEffect
{
public:
    CCallEffect(oxel::core::CTimer* _parent, std::function<void()> _call, bool& _deleted)
        : CBaseFieldEffect(_parent), m_Call(std::move(_call)), m_Deleted(_deleted)
    {
    }
    ~CCallEffect() override { m_Deleted = true; }
    void Update() override
    {
        if (m_Call)
            std::exchange(m_Call, nullptr)();
    }

private:
    std::function<void()> m_Call;
    bool& m_Deleted;
};

// A child that takes every press made on it.
class CPressTaker : public oxel::gui::CWidget
{
public:
    CPressTaker() : CWidget(L"taker", 0, 0) {}
    bool OnMouseDown(const oxel::misc::Vector<int>&, MouseButtons, int, bool) override
    {
        ++Presses;
        return true;
    }

    int Presses = 0;
};

class GameFieldWidget : public oxel::test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        Application->GetTimeManager().AttachTimer(L"game_timer", nullptr);
        test::CFieldFixture::PrepareFieldSettings(*Application, Folder);
        test::CFieldFixture::LoadSelector(Folder);     // presses select caps
        m_Level = std::make_unique<CMatchLevelInfo>(0, 0, &m_Dif);
        m_Level->Load(LoadSettings(R"(<level dust_out_speed="0.02"/>)"));
        m_Settings = std::make_shared<GameplaySettings>(m_Level.get());
        LoadImages();
        boost::intrusive_ptr<oxel::gui::CWidget> made(oxel::gui::WidgetFactory::Instance().CreateObject(L"game_widget"));
        Widget = boost::intrusive_ptr<CGameFieldWidget>(dynamic_cast<CGameFieldWidget*>(made.get()));
        ASSERT_NE(nullptr, Widget);
    }

    void TearDown() override
    {
        Widget.reset();
        Application->GetGUI().ReleaseWindows();
        Window.reset();
        // The images point into this test's resource manager.
        for (int type = 0; type < CapImagesCount; ++type)
        {
            g_CapImages[type] = oxel::graphics::CImage();
            g_GemCapImages[type] = oxel::graphics::CImage();
            std::fill(std::begin(g_CapSpecularFrames[type]), std::end(g_CapSpecularFrames[type]), nullptr);
        }
        CWidgetFixture::TearDown();
    }

    // Cap images of 83 pixels, a colour per type, and the 10-pixel marker.
    void LoadImages()
    {
        std::vector<ImageFile> images{{"marker", 10, 10, 0xFFFFFFFF}};
        for (int type = 0; type < CapImagesCount; ++type)
        {
            const std::wstring name = g_CapImageNames[type];
            images.push_back({std::string(name.begin(), name.end()), 83, 83, 0xFF000000u + 0x1F1F1Fu * (type + 1)});
        }
        MakeImages(images);
        CFieldCap::LoadImages();
    }

    // Loads the widget where the game window has it and starts a level on it.
    CGameField& StartField()
    {
        Load(Widget.get(), R"(<game_widget id="field" abs_pos="true" x="180" y="52" width="664" height="664"/>)");
        Widget->InitGameField(m_Level.get(), &Profile().GetClassicData(), m_Settings, false);
        EXPECT_NE(nullptr, Widget->GetGameField());
        return *Widget->GetGameField();
    }

    // Caps of every colour, no three of one in a line.
    static void FillWithoutMatches(CGameField& _field)
    {
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                auto* cap = new CFieldCap();
                cap->SetType((x + 2 * y) % 7);
                _field.GetCell(x, y)->SetCap(cap);
            }
    }

    static CProfile& Profile() { return *CProfileManager::Instance().GetCurrentProfile(); }

    // The resting caps' images are drawn together by type where they lie side by side: the
    // order may change only between caps that do not cover one another. Checks that the names
    // from _at in _drawn are _resting (column order) in such an order, then puts the column
    // order in their place, so that the rest of the drawing compares plainly.
    static void ExpectRestingCapsInPictureOrder(const CGameField& _field, const std::vector<std::string>& _resting,
                                                std::vector<std::string>& _drawn, size_t _at)
    {
        ASSERT_LE(_at + _resting.size(), _drawn.size());
        const auto first = _drawn.begin() + static_cast<std::ptrdiff_t>(_at);
        const auto last = first + static_cast<std::ptrdiff_t>(_resting.size());
        ASSERT_TRUE(std::is_permutation(first, last, _resting.begin())) << "every resting cap once, before the rest";
        const auto place = [&](const std::string& _name) {
            const size_t comma = _name.find(',');
            const oxel::misc::Matrix<float>& at =
                _field.GetCell(std::stoi(_name.substr(0, comma)), std::stoi(_name.substr(comma + 1)))->GetCapMatrix();
            return oxel::misc::Vector<float>(at.M[6], at.M[7]);
        };
        for (size_t i = 0; i < _resting.size(); ++i)
            for (size_t j = i + 1; j < _resting.size(); ++j)
            {
                const oxel::misc::Vector<float> a = place(_resting[i]), b = place(_resting[j]);
                if (std::fabs(a.X - b.X) >= CapPixels || std::fabs(a.Y - b.Y) >= CapPixels)
                    continue;
                EXPECT_LT(std::find(first, last, _resting[i]), std::find(first, last, _resting[j]))
                    << _resting[i] << " lies under " << _resting[j];
            }
        std::copy(_resting.begin(), _resting.end(), first);
    }

    // The window's drawing, one name per quad drawn, in order: "x,y" for a cap image at that
    // cell's cap, "*x,y" for the marker at its centre, "other" for anything else.
    std::vector<std::string> DrawnQuads(const CGameField& _field)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        Window->Draw(renderer);
        renderer->EndScene();
        std::vector<oxel::graphics::RenderVertex> vertices;
        for (const auto& draw : Device->Draws)
            vertices.insert(vertices.end(), draw.Vertices.begin(), draw.Vertices.end());
        EXPECT_EQ(0u, vertices.size() % 6);
        std::vector<std::string> names;
        for (size_t quad = 0; quad + 6 <= vertices.size(); quad += 6)
        {
            float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
            for (size_t i = quad; i < quad + 6; ++i)
            {
                left = std::min(left, vertices[i].X + 0.5f);
                top = std::min(top, vertices[i].Y + 0.5f);
                right = std::max(right, vertices[i].X + 0.5f);
                bottom = std::max(bottom, vertices[i].Y + 0.5f);
            }
            names.push_back(NameOf(_field, left, top, right - left, bottom - top));
        }
        return names;
    }

    // Besides: "~x,y" for a highlight frame over that cap, "^x,y" for the top-pass mark at its
    // centre, "v<y>" for a side mark left of the field at that height, "hint-@x,y" and
    // "hint|@x,y" for a hint clip lying along a row or turned along a column, centred there.
    static std::string NameOf(const CGameField& _field, float _left, float _top, float _width, float _height)
    {
        const auto near = [](float _a, float _b) { return std::fabs(_a - _b) < PlaceTolerance; };
        if (near(_width, SideMarkPixels) && near(_left, FieldX + SideMarkX))
            return "v" + std::to_string(static_cast<int>(std::lround(_top - FieldY)));
        if ((near(_width, HintLength) && near(_height, HintThickness)) ||
            (near(_width, HintThickness) && near(_height, HintLength)))
            return std::string(_width > _height ? "hint-@" : "hint|@") +
                   std::to_string(static_cast<int>(std::lround(_left + _width / 2 - FieldX))) + "," +
                   std::to_string(static_cast<int>(std::lround(_top + _height / 2 - FieldY)));
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                // Where the cap is drawn: its offset and its wobble.
                const oxel::misc::Matrix<float>& cap = _field.GetCell(x, y)->GetCapMatrix();
                const float cap_x = FieldX + cap.M[6];
                const float cap_y = FieldY + cap.M[7];
                const std::string cell = std::to_string(x) + "," + std::to_string(y);
                const auto at = [&](float _x, float _y) {
                    return std::fabs(_left - _x) < PlaceTolerance && std::fabs(_top - _y) < PlaceTolerance;
                };
                if (std::fabs(_width - CapPixels) < PlaceTolerance && at(cap_x, cap_y))
                    return cell;
                if (std::fabs(_width - MarkerPixels) < PlaceTolerance && at(cap_x + 41.5f, cap_y + 41.5f))
                    return "*" + cell;
                if (near(_width, SpecularPixels) && at(cap_x + 41.5f - SpecularPixels / 2, cap_y + 41.5f - SpecularPixels / 2))
                    return "~" + cell;
                if (near(_width, SideMarkPixels) && at(cap_x + 41.5f, cap_y + 41.5f))
                    return "^" + cell;
            }
        return "other";
    }

    boost::intrusive_ptr<CGameFieldWidget> Widget;

private:
    CDifLevelInfo m_Dif;
    std::unique_ptr<CMatchLevelInfo> m_Level;
    std::shared_ptr<GameplaySettings> m_Settings;
};

TEST_F(GameFieldWidget, TheFactoryMakesAnEmptyWidgetThatFollowsThePointerAndDrawsNothingBeforeALevel)
{
    EXPECT_EQ(std::wstring(), Widget->GetId());
    EXPECT_EQ(0u, Widget->GetLayer());
    EXPECT_EQ(oxel::gui::CWidget::BroadcastOnMouseMove | oxel::gui::CWidget::BroadcastOnMouseUp,
              Widget->GetBroadcastMask());
    EXPECT_EQ(nullptr, Widget->GetGameField());
    Window->AddWidget(Widget);
    Press(300, 300);
    Move(310, 300);
    Release(310, 300);
    Advance(100);
    Device->ClearRecords();
    oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    ASSERT_TRUE(renderer->BeginScene());
    Window->Draw(renderer);
    renderer->EndScene();
    EXPECT_TRUE(Device->Draws.empty());
}

TEST_F(GameFieldWidget, ANewLevelReplacesTheFieldAndPlacesItWhereTheWidgetIs)
{
    CGameField& first = StartField();
    EXPECT_EQ(oxel::misc::Vector<float>(FieldX, FieldY), first.GetOffsetOnGameWindow());
    bool deleted = false;
    first.AddEffect(new CCallEffect(first.GetTimer(), nullptr, deleted));
    StartField();
    EXPECT_TRUE(deleted) << "the old field is deleted with its effects";
    EXPECT_EQ(oxel::misc::Vector<float>(FieldX, FieldY), Widget->GetGameField()->GetOffsetOnGameWindow());
}

// Resting caps go in column order, their images first and then their effects; a moving cap
// follows them all with its effects, and of two moving caps the one later in column order
// goes first, so the earlier one ends on top.
TEST_F(GameFieldWidget, MovingCapsAreDrawnOverTheRestingOnesInEveryFrameOfAMove)
{
    struct Case
    {
        const char* Name;
        std::vector<std::pair<int, int>> Moving;    // the first cell travels towards the second
    };
    const Case cases[] = {
        {"a swap to the right", {{3, 3}, {4, 3}}},
        {"a swap downwards", {{3, 3}, {3, 4}}},
        {"one cap moving alone", {{3, 3}, {3, 4}}},
    };
    CGameField& field = StartField();
    FillWithoutMatches(field);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const bool alone = std::string(c.Name) == "one cap moving alone";
        const auto [sx, sy] = c.Moving[0];
        const auto [tx, ty] = c.Moving[1];
        CFieldCell* source = field.GetCell(sx, sy);
        CFieldCell* target = field.GetCell(tx, ty);
        for (CFieldCell* cell : {source, target, field.GetCell(0, 0)})
            cell->GetCap()->AddEffect(new CMarkerEffect());
        source->SetMoving(1);
        if (!alone)
            target->SetMoving(1);

        // The order the drawing must keep, whatever the offsets.
        std::vector<std::string> images, effects, moving;
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                const CFieldCell* cell = field.GetCell(x, y);
                const std::string name = std::to_string(x) + "," + std::to_string(y);
                const bool marked = cell == source || cell == target || (x == 0 && y == 0);
                if (cell->IsMoving())
                {
                    moving.insert(moving.begin(), marked ? "*" + name : std::string());
                    moving.insert(moving.begin(), name);
                    continue;
                }
                images.push_back(name);
                if (marked)
                    effects.push_back("*" + name);
            }
        std::vector<std::string> expected = images;
        expected.insert(expected.end(), effects.begin(), effects.end());
        for (const std::string& name : moving)
            if (!name.empty())
                expected.push_back(name);

        // Frames of the move, by the pixels travelled; where both caps stand on one spot their
        // quads could not be told apart.
        const oxel::misc::Vector<float> direction(static_cast<float>(tx - sx), static_cast<float>(ty - sy));
        for (const float travelled : {0.0f, 10.0f, 30.0f, 55.0f, 75.0f})
        {
            SCOPED_TRACE(travelled);
            source->SetCapOffset(direction * travelled);
            if (!alone)
                target->SetCapOffset(direction * -travelled);
            std::vector<std::string> drawn = DrawnQuads(field);
            ExpectRestingCapsInPictureOrder(field, images, drawn, 0);
            EXPECT_EQ(expected, drawn);
        }
        for (CFieldCell* cell : {source, target, field.GetCell(0, 0)})
        {
            cell->SetMoving(0);
            cell->SetCapOffset(0, 0);
            cell->GetCap()->ClearEffects();
        }
    }
}

// The whole picture of a frame, in the order the field draws it: marks under the caps, the
// resting caps' images, then their highlights, then their effects; each moving cap with its
// highlight and effects over them; the field's effects; the shader pass of the visual effects
// and of the caps; the hints last. Clipping is off for the field's drawing only.
TEST_F(GameFieldWidget, DrawsEveryStepOfTheFieldInOrderWithHighlightsAndHints)
{
    MakeImages({{"highlight", 20, 20, 0xFFFFFFFF}, {"sidemark", 12, 12, 0xFFFFFFFF}, {"hintbar", 40, 10, 0xFFFFFFFF}});
    Folder.Write("clips/hint_on_field.xml", HintClip);
    oxel::misc::anim::g_ClipLibrary.Load();
    CFieldCap::LoadImages();
    oxel::graphics::CTexture* highlight = Manager->GetTexture(L"highlight")->GetTexture(0.0f);
    for (int type = 0; type < CapImagesCount; ++type)
        std::fill(std::begin(g_CapSpecularFrames[type]), std::end(g_CapSpecularFrames[type]), highlight);
    effects::CCursorLight::LoadSettings();
    const float radius = effects::CCursorLight::GetRadius();
    ASSERT_GT(radius, 83.0f) << "the constants light a cap's neighbours";

    CGameField& field = StartField();
    // Rows without a run; type 3 can be lined up across (2, 0) by a swap in the row and by
    // one in the column, type 0 by a swap in column 5.
    const std::vector<std::string> rows = {
        "3 3 2 3 4 5 0 1", "2 3 3 5 0 1 2 3", "4 5 0 1 2 3 4 5", "0 1 2 3 4 5 0 1",
        "2 3 4 5 0 1 2 3", "4 5 0 1 2 3 4 5", "0 1 2 3 4 0 0 1", "2 3 4 5 0 1 2 3",
    };
    for (int y = 0; y < CGameField::FieldSize; ++y)
        for (int x = 0; x < CGameField::FieldSize; ++x)
        {
            auto cap = std::make_unique<CFieldCap>();
            ASSERT_TRUE(field_text::ParseCap(std::string(1, rows[y][2 * x]), *cap));
            field.GetCell(x, y)->SetCap(cap.release());
        }
    Advance(16);                                // the possible moves of this layout
    const CMovesSearcher::MovesT& moves = field.GetPossibleMoves();
    const auto along_row = [](const MoveInfo& _move) {
        return _move.SourceCell->GetCellPos().Y == _move.TargetCell->GetCellPos().Y;
    };
    ASSERT_TRUE(std::any_of(moves.begin(), moves.end(), [&](const MoveInfo& _m) { return _m.CapType == 3 && along_row(_m); }));
    ASSERT_TRUE(std::any_of(moves.begin(), moves.end(), [&](const MoveInfo& _m) { return _m.CapType == 3 && !along_row(_m); }));
    ASSERT_TRUE(std::any_of(moves.begin(), moves.end(), [](const MoveInfo& _m) { return _m.CapType != 3; }));

    std::vector<bool> no_clip;
    field.AddVisualEffect(new CSideMarkVisual(field.GetTimer(), no_clip));
    field.AddEffect(new CSideMarkEffect(field.GetTimer(), no_clip));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{4, 3}})
        field.GetCell(x, y)->GetCap()->AddEffect(new CMarkerEffect());
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{4, 3}})
        field.GetCell(x, y)->GetCap()->AddEffect(new CTopEffect());
    // The pointer over the cap (3, 3), a little off its centre.
    Move(static_cast<int>(FieldX) + 3 * 83 + 45, static_cast<int>(FieldY) + 3 * 83 + 35);
    ASSERT_TRUE(field.GetCursorLight().IsInRadius(field.GetCell(3, 3)->GetCapPos(true)));

    struct Case
    {
        const char* Name;
        std::vector<std::pair<int, int>> Moving;    // in column order
        int HintCapType;
        float HintBonusTime;
    };
    const Case cases[] = {
        {"at rest, no hints", {}, -1, 0.0f},
        {"a swap on the way, the hints of type 3", {{3, 3}, {4, 3}}, 3, 0.0f},
        {"one cap moving, the hints of a fired bonus", {{4, 3}}, -1, 500.0f},
        {"both: the bonus shows only type 3 too", {}, 3, 500.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        for (const auto& [x, y] : c.Moving)
        {
            field.GetCell(x, y)->SetMoving(1);
            field.GetCell(x, y)->SetCapOffset(static_cast<float>(x == 3 ? 30 : -30), 0.0f);
        }
        field.SetHintCapType(c.HintCapType);
        field.SetHintBonusTime(c.HintBonusTime);
        Advance(16);                            // the hint clip's frame

        const auto lit = [&](const CFieldCell* _cell) {
            const oxel::misc::Matrix<float>& centre = _cell->GetCenterMatrix();
            return field.GetCursorLight().IsInRadius(oxel::misc::Vector<float>(centre.M[6], centre.M[7]));
        };
        std::vector<std::string> images, highlights, effects, moving, tops, moving_tops;
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                const CFieldCell* cell = field.GetCell(x, y);
                const std::string name = std::to_string(x) + "," + std::to_string(y);
                const bool marked = cell->GetCap()->GetEffect("marker") != nullptr;
                const bool top = cell->GetCap()->GetEffect("top") != nullptr;
                if (cell->IsMoving())
                {
                    std::vector<std::string> own{name};
                    if (lit(cell))
                        own.push_back("~" + name);
                    if (marked)
                        own.push_back("*" + name);
                    moving.insert(moving.begin(), own.begin(), own.end());
                    if (top)
                        moving_tops.insert(moving_tops.begin(), "^" + name);
                    continue;
                }
                images.push_back(name);
                if (lit(cell))
                    highlights.push_back("~" + name);
                if (marked)
                    effects.push_back("*" + name);
                if (top)
                    tops.push_back("^" + name);
            }
        std::vector<std::string> expected{"v0"};
        for (const auto* part : {&images, &highlights, &effects, &moving})
            expected.insert(expected.end(), part->begin(), part->end());
        expected.insert(expected.end(), {"v60", "v20", "v40"});
        expected.insert(expected.end(), tops.begin(), tops.end());
        expected.insert(expected.end(), moving_tops.begin(), moving_tops.end());
        if (c.HintCapType != -1 || c.HintBonusTime > 0.0f)
            for (const MoveInfo& move : moves)
            {
                if (c.HintCapType != -1 && move.CapType != c.HintCapType)
                    continue;
                const oxel::misc::Vector<float> middle =
                    (move.SourceCell->GetCapPos(true) + move.TargetCell->GetCapPos(true)) * 0.5f;
                const std::string name = std::string(along_row(move) ? "hint-@" : "hint|@") +
                                         std::to_string(static_cast<int>(std::lround(middle.X))) + "," +
                                         std::to_string(static_cast<int>(std::lround(middle.Y)));
                // The clip's image goes as four triangles round its centre: two names.
                expected.insert(expected.end(), {name, name});
            }

        no_clip.clear();
        std::vector<std::string> drawn = DrawnQuads(field);
        // A lit cap draws one quad per lit frame: one name each.
        drawn.erase(std::unique(drawn.begin(), drawn.end(), [](const std::string& _a, const std::string& _b) {
                        return _a == _b && _a[0] == '~';
                    }),
                    drawn.end());
        ExpectRestingCapsInPictureOrder(field, images, drawn, 1);
        // As one line each, so that a mismatch shows in full.
        const auto joined = [](const std::vector<std::string>& _names) {
            std::string text;
            for (const std::string& name : _names)
                text += name + " ";
            return text;
        };
        EXPECT_EQ(joined(expected), joined(drawn));
        EXPECT_EQ(std::vector<bool>(4, true), no_clip) << "every field effect draws with clipping off";
        EXPECT_FALSE(Application->GetRenderer()->GetNoClip()) << "and it is on again after the field";
        for (const auto& [x, y] : c.Moving)
        {
            field.GetCell(x, y)->SetMoving(0);
            field.GetCell(x, y)->SetCapOffset(0.0f, 0.0f);
        }
    }
}

// The player's swap as the field runs it: the travelling cap is drawn over the one it passes.
TEST_F(GameFieldWidget, ThePlayersSwapDrawsTheTravellingCapOverItsNeighboursInEveryFrame)
{
    CGameField& field = StartField();
    FillWithoutMatches(field);
    const auto x = [](int _column) { return static_cast<int>(FieldX) + _column * 83 + 41; };
    const auto y = [](int _row) { return static_cast<int>(FieldY) + _row * 83 + 41; };
    Press(x(3), y(3));
    Move(x(4), y(3));
    Release(x(4), y(3));
    ASSERT_EQ(1, field.GetEffectLists().GetEffectsCount()) << "the swap";
    int frames_moving = 0;
    // 30 ms frames never meet the middle of the 400 ms travel, where both caps cover one spot.
    for (int frame = 0; frame < 60 && field.GetEffectLists().GetEffectsCount() > 0; ++frame)
    {
        SCOPED_TRACE(frame);
        std::vector<std::string> expected, moving;
        for (int column = 0; column < CGameField::FieldSize; ++column)
            for (int row = 0; row < CGameField::FieldSize; ++row)
            {
                const std::string name = std::to_string(column) + "," + std::to_string(row);
                if (field.GetCell(column, row)->IsMoving())
                    moving.insert(moving.begin(), name);
                else
                    expected.push_back(name);
            }
        frames_moving += moving.empty() ? 0 : 1;
        const std::vector<std::string> resting = expected;
        expected.insert(expected.end(), moving.begin(), moving.end());
        std::vector<std::string> drawn = DrawnQuads(field);
        ExpectRestingCapsInPictureOrder(field, resting, drawn, 0);
        EXPECT_EQ(expected, drawn);
        Advance(30);
    }
    EXPECT_GE(frames_moving, 20) << "the way there and back, 800 ms";
}

TEST_F(GameFieldWidget, ItsChildrenAreDrawnOverTheField)
{
    CGameField& field = StartField();
    FillWithoutMatches(field);
    boost::intrusive_ptr<oxel::gui::CImageWidget> child(new oxel::gui::CImageWidget(L"marker", L"child", 0, 0));
    Widget->AddWidget(child);
    field.GetCell(7, 7)->SetMoving(1);
    const std::vector<std::string> drawn = DrawnQuads(field);
    ASSERT_EQ(65u, drawn.size());
    EXPECT_EQ("7,7", drawn[63]);
    EXPECT_EQ("other", drawn[64]);
}

// The field gets the pointer in its own pixels; moves and releases reach it wherever the pointer
// is, presses only where no child of the widget takes them.
TEST_F(GameFieldWidget, ThePointerReachesTheFieldInItsOwnPixels)
{
    CGameField& field = StartField();
    FillWithoutMatches(field);
    const auto x = [](int _column) { return static_cast<int>(FieldX) + _column * 83 + 41; };
    const auto y = [](int _row) { return static_cast<int>(FieldY) + _row * 83 + 41; };

    Press(x(3), y(3));
    ASSERT_NE(nullptr, field.GetSelectedCell());
    EXPECT_EQ(oxel::misc::Vector<int>(3, 3), field.GetSelectedCell()->GetCellPos());
    EXPECT_TRUE(field.IsButtonDown());
    Release(10, 10);
    EXPECT_FALSE(field.IsButtonDown()) << "a release outside the field";
    Click(x(5), y(6));
    ASSERT_NE(nullptr, field.GetSelectedCell());
    EXPECT_EQ(oxel::misc::Vector<int>(5, 6), field.GetSelectedCell()->GetCellPos());

    // Pressed on one cap and dragged onto its neighbour: the caps start to swap.
    Press(x(1), y(6));
    Move(x(1) + 30, y(6));
    EXPECT_EQ(0, field.GetEffectLists().GetEffectsCount());
    Move(x(2), y(6));
    EXPECT_EQ(1, field.GetEffectLists().GetEffectsCount()) << "the move of the caps";
    Release(x(2), y(6));

    boost::intrusive_ptr<CPressTaker> taker(new CPressTaker());
    taker->SetOffset(6 * 83, 0);
    taker->SetSize(83, 83);
    Widget->AddWidget(taker);
    field.ClearSelection();
    Click(x(6), y(0));
    EXPECT_EQ(1, taker->Presses);
    EXPECT_EQ(nullptr, field.GetSelectedCell()) << "the child took the press";
}

// A script hook inside the field's frame that starts another level must not pull the running
// field out from under its own update: the old field stays whole until the frame returns.
TEST_F(GameFieldWidget, ALevelStartedFromInsideTheFieldsFrameReplacesTheFieldOnlyAfterTheFrame)
{
    CGameField& first = StartField();
    FillWithoutMatches(first);
    bool first_deleted = false;
    bool second_deleted = false;
    CGameField* during = nullptr;
    int caps_seen = 0;
    CGameFieldWidget* widget = Widget.get();
    first.AddEffect(new CCallEffect(
        first.GetTimer(),
        [&, widget] {
            // Twice in one hook: the level in between runs no call, and goes at once.
            widget->InitGameField(first.GetLevelInfo(), first.GetProfileData(), first.GetGameplaySettings()->shared_from_this(), false);
            CGameField* second = widget->GetGameField();
            second->AddEffect(new CCallEffect(second->GetTimer(), nullptr, second_deleted));
            widget->InitGameField(first.GetLevelInfo(), first.GetProfileData(), first.GetGameplaySettings()->shared_from_this(), false);
            during = widget->GetGameField();
            // The second went at once (its address may already serve the third).
            EXPECT_FALSE(first_deleted);
            EXPECT_TRUE(second_deleted);
            // The running field is still whole.
            for (int x = 0; x < CGameField::FieldSize; ++x)
                for (int y = 0; y < CGameField::FieldSize; ++y)
                    caps_seen += first.GetCell(x, y)->GetCap() ? 1 : 0;
        },
        first_deleted));
    Advance(20);
    EXPECT_EQ(64, caps_seen);
    EXPECT_TRUE(first_deleted) << "the old field goes once its frame has returned";
    EXPECT_TRUE(second_deleted);
    EXPECT_EQ(during, Widget->GetGameField());
    ASSERT_NE(nullptr, during);
    EXPECT_EQ(oxel::misc::Vector<float>(FieldX, FieldY), during->GetOffsetOnGameWindow());

    // Outside the field's calls a new level replaces the field at once.
    bool third_deleted = false;
    during->AddEffect(new CCallEffect(during->GetTimer(), nullptr, third_deleted));
    Widget->InitGameField(during->GetLevelInfo(), during->GetProfileData(), during->GetGameplaySettings()->shared_from_this(), false);
    EXPECT_TRUE(third_deleted);
}

}  // namespace
}  // namespace brim
