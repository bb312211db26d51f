// The player's swap of two neighbouring caps: both travel to the other's cell in 400 ms, the
// field judges the move, and a move without a match travels back.
#pragma once

#include "framework/misc/Vector.h"
#include "game/effects/BaseFieldEffect.h"

#include <cstdint>

namespace oxel::graphics {
class CFont;
}

namespace brim {

class CFieldCell;
class CGameField;

namespace effects {

// Draws each move's state over its two cells while set; off at start.
extern bool g_CapsMoveDebugDraw;

class CCapsMove : public CBaseFieldEffect
{
public:
    enum States : int32_t
    {
        StateSwap = 0,
        StateSwapBack = 1,
        StateEnd = 2
    };

    // Locks both cells once and marks the source as moving; the player's selection is left to
    // the caller.
    CCapsMove(CFieldCell* _src_cell, CFieldCell* _dst_cell, CGameField* _field, oxel::core::CTimer* _parent);

    void Update() override;
    // The debug overlay only.
    void Draw(oxel::graphics::CRenderer* _renderer) override;

    int32_t GetState() const { return m_State; }
    int32_t GetPreviousState() const { return m_PreviousState; }
    CFieldCell* GetSourceCell() const { return m_SrcCell; }
    CFieldCell* GetTargetCell() const { return m_DstCell; }

    // The overlay's font "mpc_gradient_30" from the resource manager; run once after loading.
    static void LoadSettings();
    // Forgets the font, which goes with its resource manager.
    static void ReleaseSettings();

private:
    // The offsets of both caps at progress _k of the way from their own cells.
    void PlaceCaps(float _k);
    void EnterEnd();

    float m_Duration = 400.0f;                  // milliseconds each way
    int32_t m_State = StateSwap;
    CGameField* m_Field;                        // not owned
    CFieldCell* m_SrcCell;                      // the selected cell, whose cap the player moves
    CFieldCell* m_DstCell;                      // its neighbour
    oxel::misc::Vector<float> m_SrcCenter;      // the caps' centres when the move began
    oxel::misc::Vector<float> m_DstCenter;
    int32_t m_PreviousState = StateSwap;        // the state left for StateEnd
};

}  // namespace effects

// Switches the moves' debug overlay on or off.
void CahngeTestCapsCahngeDraw();

}  // namespace brim
