// The field's input: selection, the swap and its judgement.
#include "game/gameplay/GameField.h"

#include "game/gameplay/FieldCap.h"

namespace brim {

void CGameField::OnMouseDown(const oxel::misc::Vector<int>& /*_pos*/, int /*_button*/)
{
}

void CGameField::OnMouseMove(const oxel::misc::Vector<int>& /*_pos*/)
{
}

void CGameField::OnMouseUp()
{
    m_ButtonDown = false;
}

void CGameField::SelectCell(CFieldCell* /*_cell*/)
{
}

void CGameField::ValidateSelection()
{
    if (m_SelectedCell && !m_SelectedCell->IsFree())
    {
        ClearSelection();
        m_ButtonDown = false;
    }
}

void CGameField::ClearSelection()
{
    m_SelectedCell = nullptr;
}

bool CGameField::CanSelectCell(int /*_x*/, int /*_y*/) const
{
    return true;
}

int CGameField::CheckMove(CFieldCell* /*_source*/, CFieldCell* /*_target*/)
{
    return -1;
}

void CGameField::OnPlayerDestroyMatch(int /*_cap_type*/)
{
}

void CGameField::UpdateHover(float /*_dt*/)
{
}

}  // namespace brim
