// The hint between two cells that make a possible move: a clip halfway between their caps,
// turned a quarter for a column. It ends after its time or once a cell is taken by an effect or
// loses its cap.
#pragma once

#include "framework/misc/Vector.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"

#include <memory>

namespace oxel::misc::anim {
class CClip;
}

namespace brim {
class CFieldCell;
}

namespace brim::effects::visual {

class CHintForMove : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 0;

    // Cells that are locked or without a cap end the hint at once. Without a loaded clip the
    // hint is reported and ends at its first update.
    CHintForMove(CFieldCell* _a, CFieldCell* _b, float _duration, oxel::core::CTimer* _parent);
    ~CHintForMove() override;

    void Update() override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;

    // Null without a loaded clip or for cells that failed at once.
    const oxel::misc::anim::CClip* GetClip() const { return m_Clip.get(); }

    // The prototype clip of "Constants"/"hint_on_field" "clip_id", stopped.
    static void LoadSettings();
    static void ReleaseSettings();
    static const oxel::misc::anim::CClip* GetPrototype();

    float GetDuration() const { return m_Duration; }
    // The middle of the two caps, where the hint shows.
    oxel::misc::Vector<float> GetCenter() const { return (m_CenterA + m_CenterB) * 0.5f; }

private:
    // Both cells free and holding caps; the caps' centres read anew.
    bool CheckCells();

    CFieldCell* m_CellA;                        // not owned: the field's
    CFieldCell* m_CellB;
    oxel::misc::Vector<float> m_CenterA;
    oxel::misc::Vector<float> m_CenterB;
    float m_Duration;                           // milliseconds
    std::unique_ptr<oxel::misc::anim::CClip> m_Clip;
};

}  // namespace brim::effects::visual
