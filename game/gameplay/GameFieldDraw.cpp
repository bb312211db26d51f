// The field's drawing.
#include "game/gameplay/GameField.h"

#include "framework/graphics/Renderer.h"
#include "framework/misc/Matrix.h"

namespace brim {

void CGameField::Draw(oxel::graphics::CRenderer* _renderer)
{
    oxel::graphics::CRenderStateGuard state(_renderer);
    _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(m_DrawOffset.X, m_DrawOffset.Y));

    m_EffectLists.DrawVisualUnderCaps(_renderer);

    // Resting cells in column order; moving ones are drawn last, over them, the latest found first.
    constexpr int CellsCount = FieldSize * FieldSize;
    const CFieldCell* front[CellsCount];
    const CFieldCell* back[CellsCount];
    int front_count = 0;
    int back_count = 0;
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y)
        {
            const CFieldCell& cell = m_Cells[x][y];
            cell.DrawEffectsUnder(_renderer);
            if (cell.IsMoving())
                back[back_count++] = &cell;
            else
                front[front_count++] = &cell;
        }

    for (int i = 0; i < front_count; ++i)
        front[i]->DrawCapImage(_renderer);
    for (int i = 0; i < front_count; ++i)
        front[i]->DrawEffects(_renderer);
    for (int i = back_count - 1; i >= 0; --i)
    {
        back[i]->DrawCapImage(_renderer);
        back[i]->DrawEffects(_renderer);
    }

    m_EffectLists.DrawEffects(_renderer);
    m_EffectLists.DrawVisualEffects(_renderer);
}

}  // namespace brim
