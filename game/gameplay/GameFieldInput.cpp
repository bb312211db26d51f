// The field's input: selection, the swap and its judgement.
#include "game/gameplay/GameField.h"

#include "framework/core/Application.h"
#include "framework/gui/BaseWidget.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "game/effects/CapsMove.h"
#include "game/effects/EffectSounds.h"
#include "game/effects/cap/Selector.h"
#include "game/gameplay/FieldCap.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "game/gameplay/GameplaySettings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace brim {

namespace {

// Turns mouse events, given in field pixels, into a selection and then a swap of two neighbouring
// cells. A press selects a cell; pressing a neighbour of it, or dragging onto one with the button
// still held, goes through StartMove, which adds the move effect and drops the selection.
// CheckMove searches the field for matches, counts the move as good or bad and passes the groups
// on to be burnt. The handlers share m_SelectedCell, m_ButtonDown and m_HoveredCell, and
// ClearSelection is the one place here that resets the selected cell.
constexpr int DebugBlowForce = 2;
constexpr float HoverRisePerSecond = 2.4f;
constexpr float HoverMaxWobble = 1.0f;
constexpr int BadMovesForMood = 3;

bool AreNeighbours(const CFieldCell& _a, const CFieldCell& _b)
{
    const oxel::misc::Vector<int> a = _a.GetCellPos();
    const oxel::misc::Vector<int> b = _b.GetCellPos();
    // The distance along both axes must add up to exactly 1: (3,4) and (3,5) give 1, the diagonal
    // (3,4) and (4,5) gives 2, and a cell with itself gives 0.
    return std::abs(a.X - b.X) + std::abs(a.Y - b.Y) == 1;
}

}  // namespace

CFieldCell* CGameField::GetSelectableCell(const oxel::misc::Vector<int>& _pos)
{
    // Integer division truncates toward zero: a little left of the field still hits column 0.
    CFieldCell* cell = GetCell(_pos.X / CFieldCell::CellSize, _pos.Y / CFieldCell::CellSize);
    if (!cell || !IsSelectable(*cell))
        return nullptr;
    return cell;
}

bool CGameField::IsSelectable(const CFieldCell& _cell) const
{
    const CFieldCap* cap = _cell.GetCap();
    const oxel::misc::Vector<int> pos = _cell.GetCellPos();
    // The order matters: the cap is tested for null before its chain is read, and the strategy is
    // asked last, only about a free cell with an unchained cap.
    return _cell.IsFree() && cap && !cap->IsChain() && CanSelectCell(pos.X, pos.Y);
}

// Looks only at the selected cell's cap, and returns null when nothing is selected, the cell is
// empty or its selectors have all finished.
effects::cap::CBaseCapEffect* CGameField::FindSelector() const
{
    const CFieldCap* cap = m_SelectedCell ? m_SelectedCell->GetCap() : nullptr;
    if (!cap)
        return nullptr;
    // A selector told to end stays on its cap until the cap's next update: skip it.
    for (int i = 0; i < cap->GetEffectsCount(); ++i)
    {
        effects::cap::CBaseCapEffect* effect = cap->GetEffectAt(i);
        if (effect->GetName() == effects::cap::CSelector::EffectName && !effect->IsFinished())
            return effect;
    }
    return nullptr;
}

void CGameField::StartMove(CFieldCell* _target)
{
    // The effect must be made first, because ClearSelection sets m_SelectedCell to null. Callers
    // have already checked that a cell is selected and that the target is its neighbour.
    AddEffect(new effects::CCapsMove(m_SelectedCell, _target, this, GetTimer()));
    ClearSelection();
}

void CGameField::OnMouseDown(const oxel::misc::Vector<int>& _pos, int _button)
{
    if (_button == oxel::gui::CBaseWidget::MiddleButton)
    {
        // The debug blow-up, at once and without a shake.
        const oxel::core::CApplication* application = oxel::core::g_Application;
        CFieldCell* cell = GetCell(_pos.X / CFieldCell::CellSize, _pos.Y / CFieldCell::CellSize);
        if (cell && application && application->GetDebugLevel() != 0)
            BlowUpCell(cell, DebugBlowForce, 0.0f, 0.0f);
        return;
    }
    if (_button != oxel::gui::CBaseWidget::LeftButton)
        return;
    CFieldCell* cell = GetSelectableCell(_pos);
    if (!cell)
        return;
    if (m_SelectedCell && AreNeighbours(*m_SelectedCell, *cell))
    {
        // The early return keeps the target from being selected in its turn.
        StartMove(cell);
        return;
    }
    // A cell that is not a neighbour, or the selected cell itself, simply becomes the new
    // selection, and holding the button from here on allows a drag.
    SelectCell(cell);
    m_ButtonDown = true;
}

void CGameField::OnMouseMove(const oxel::misc::Vector<int>& _pos)
{
    m_CursorLight.SetPosition(oxel::misc::Vector<float>(static_cast<float>(_pos.X), static_cast<float>(_pos.Y)));
    // Stored before the selectable test, so UpdateHover also gets to see a null or a cell that
    // cannot be selected.
    m_HoveredCell = GetCell(_pos.X / CFieldCell::CellSize, _pos.Y / CFieldCell::CellSize);
    if (!m_HoveredCell || !IsSelectable(*m_HoveredCell))
        return;
    if (m_ButtonDown && m_SelectedCell && AreNeighbours(*m_SelectedCell, *m_HoveredCell))
    {
        StartMove(m_HoveredCell);
        // One press gives at most one swap by dragging; the button must go down again for the
        // next.
        m_ButtonDown = false;
    }
}

void CGameField::OnMouseUp()
{
    m_ButtonDown = false;
}

void CGameField::SelectCell(CFieldCell* _cell)
{
    if (!_cell)
        return;
    const oxel::misc::Vector<int> pos = _cell->GetCellPos();
    if (!CanSelectCell(pos.X, pos.Y))
        return;
    // A refusal by the strategy leaves the old selection alone, while a missing cap is noticed
    // only after the old selection has been cleared.
    ClearSelection();
    CFieldCap* cap = _cell->GetCap();
    if (!OXEL_ASSERT(cap))
        return;
    cap->AddEffect(new effects::cap::CSelector());
    m_SelectedCell = _cell;
    effects::PlayEffectSound(cap->IsSteel() ? L"cap_steel_select" : L"cap_click");
}

void CGameField::ValidateSelection()
{
    // A locked cell or a chained cap cannot stay selected.
    const CFieldCap* cap = m_SelectedCell ? m_SelectedCell->GetCap() : nullptr;
    if (m_SelectedCell && (!m_SelectedCell->IsFree() || (cap && cap->IsChain())))
    {
        ClearSelection();
        // The drag ends too, or a button held since before could swap the next selected cell.
        m_ButtonDown = false;
    }
}

void CGameField::ClearSelection()
{
    // Every live selector on the field ends, not only the one on the selected cell's cap: a
    // refill may have moved the selected cap, and its selector with it, to another cell. Nothing
    // is kept, since clearing a cap's effects deletes them.
    for (auto& column : m_Cells)
        for (CFieldCell& cell : column)
        {
            CFieldCap* cap = cell.GetCap();
            for (int i = 0; cap && i < cap->GetEffectsCount(); ++i)
            {
                // Selectors are only marked as finished, not removed, so the indices of this loop
                // stay valid.
                effects::cap::CBaseCapEffect* effect = cap->GetEffectAt(i);
                if (effect->GetName() == effects::cap::CSelector::EffectName)
                    effect->SetFinished(true);
            }
        }
    m_SelectedCell = nullptr;
}

bool CGameField::CanSelectCell(int _x, int _y) const
{
    // Without a strategy every position is allowed.
    return !m_Strategy ||
           CallStrategy([_x, _y](strategy::CBaseFieldStrategy& _strategy) { return _strategy.CanSelectCell(_x, _y); });
}

// Returns the cap type of the match that the move made, or -1 if no group holds either cell. Null
// cells also give -1, but are not counted as a bad move and burn nothing.
int CGameField::CheckMove(CFieldCell* _source, CFieldCell* _target)
{
    if (!_source || !_target)
        return -1;
    CMatchFinder::MatchesT matches;
    m_MatchFinder.FindMatches(matches);

    // A match through the target wins over one through the source.
    int result = -1;
    bool found_target = false;
    for (const auto& [number, group] : matches)
    {
        for (CFieldCell* cell : group)
        {
            // A hit on the target ends the search, while a hit on the source is only remembered:
            // with the source in group 1 as type 2 and the target in group 2 as type 5, the result
            // is 5.
            if (cell == _target)
            {
                result = _target->GetCap()->GetType();
                found_target = true;
                break;
            }
            if (cell == _source)
                result = _source->GetCap()->GetType();
        }
        if (found_target)
            break;
    }

    if (result == -1)
    {
        CountOneMore(m_BadMoves);
        if (m_BadMoves >= BadMovesForMood && m_Lua)
            m_Lua->CallLuaFunction("avatar_widget.ChangeMood", std::string("bad_moves"));
    }
    else
    {
        OnPlayerDestroyMatch(result);
        m_IdleTime = 0.0f;
        // The count is compared before it is reset below; the mood is switched off only if the
        // count was above the setting, not equal to it.
        if (m_BadMoves > m_GameplaySettings->BadMovesForSad && m_Lua)
            m_Lua->CallLuaFunction("avatar_widget.ChangeMood", std::string("bad_moves_turn_off"));
        m_BadMoves = 0;
    }
    // Every ready group is the player's, also one that the swap did not make.
    ProcessMatches(matches, true);
    return result;
}

void CGameField::OnPlayerDestroyMatch(int _cap_type)
{
    CountOneMore(m_SnapShot.MovesCount);
    m_SnapShotTaken = false;
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnPlayerDestroyMatch", _cap_type);
}

void CGameField::UpdateHover(float _dt)
{
    if (!m_HoveredCell || !m_HoveredCell->IsFree())
        return;
    const CFieldCap* cap = m_HoveredCell->GetCap();
    if (!cap || cap->IsChain())
        return;
    // The time is in milliseconds: 100 ms add 0.24, so a wobble rises from 0 to its limit of 1 in
    // about 417 ms.
    m_HoveredCell->SetWobble(std::min(HoverMaxWobble, m_HoveredCell->GetWobble() + _dt / 1000.0f * HoverRisePerSecond));
}

}  // namespace brim
