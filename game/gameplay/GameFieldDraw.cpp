// The field's drawing.
#include "game/gameplay/GameField.h"

#include "framework/graphics/Renderer.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/ColorToOffsetShader.h"
#include "game/misc/GameDrawing.h"

namespace brim {

// Paints the field in layers, later ones covering earlier ones: under-cap visual effects, resting
// caps, moving caps, field and visual effects, the shader pass, then the move hints. One walk over
// the cells sorts them into resting and moving, and the later passes reuse those two lists. The
// shake's draw offset is applied first, so every layer shifts together.
void CGameField::Draw(oxel::graphics::CRenderer* _renderer)
{
    misc::SetRendererSwitch(true);
    {
        oxel::graphics::CRenderStateGuard state(_renderer);
        _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(m_DrawOffset.X, m_DrawOffset.Y));

        m_EffectLists.DrawVisualUnderCaps(_renderer);

        // Resting cells in column order; moving ones are drawn last, over them, the latest found
        // first.
        constexpr int CellsCount = FieldSize * FieldSize;
        // Each cell enters exactly one of the two lists, so 64 places in each are enough even when
        // all caps rest or all move.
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

        CFieldCell::DrawCapImages(_renderer, front, front_count);
        for (int i = 0; i < front_count; ++i)
            front[i]->DrawSpecular(_renderer, m_CursorLight);
        // A separate pass after all resting images and highlights, so a neighbour's cap cannot
        // cover an effect that reaches over its cell's edge.
        for (int i = 0; i < front_count; ++i)
            front[i]->DrawEffects(_renderer);
        // Each moving cap is finished before the next, so where two overlap, the upper one also
        // hides the lower one's highlight and effects.
        for (int i = back_count - 1; i >= 0; --i)
        {
            back[i]->DrawCapImage(_renderer);
            back[i]->DrawSpecular(_renderer, m_CursorLight);
            back[i]->DrawEffects(_renderer);
        }

        m_EffectLists.DrawEffects(_renderer);
        m_EffectLists.DrawVisualEffects(_renderer);

        effects::g_ColorToOffsetShader.Apply(_renderer, true);
        m_EffectLists.DrawVisualShaderPass(_renderer);
        for (int i = 0; i < front_count; ++i)
            front[i]->DrawEffectsTop(_renderer);
        for (int i = back_count - 1; i >= 0; --i)
            back[i]->DrawEffectsTop(_renderer);
        // Must be switched off before the hints, which would otherwise be drawn with the shader
        // still applied.
        effects::g_ColorToOffsetShader.Apply(_renderer, false);

        // Either condition is enough, but a chosen type filters even while the bonus time runs:
        // with type 3, only moves whose CapType is 3 show.
        if (m_SnapShot.HintBonusTime > 0.0f || m_HintCapType != -1)
            for (const MoveInfo& move : m_PossibleMoves)
            {
                if (m_HintCapType != -1 && move.CapType != m_HintCapType)
                    continue;
                if (!move.SourceCell || !move.TargetCell)
                    continue;
                // Scoped to one move, so its translation and turn do not add up with the next
                // move's.
                oxel::graphics::CRenderStateGuard hint_state(_renderer);
                const oxel::misc::Vector<float> p1 = move.SourceCell->GetCapPos(true);
                const oxel::misc::Vector<float> p2 = move.TargetCell->GetCapPos(true);
                const oxel::misc::Vector<float> middle = (p1 + p2) * 0.5f;
                _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(middle.X, middle.Y));
                // Differing heights mean a swap within a column: caps at (100, 100) and (100, 180)
                // put the clip at (100, 140), turned.
                if (p1.Y != p2.Y)
                    _renderer->ApplyMatrix(m_HintRotation);
                m_HintClip->Draw(_renderer);
            }
    }
    misc::SetRendererSwitch(false);
}

}  // namespace brim
