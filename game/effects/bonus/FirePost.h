// The lightning bonus going off: fire tails fly from the bonus cap's cell to the field's edges,
// destroying the caps they pass one after another.
#pragma once

#include "framework/misc/Vector.h"
#include "game/effects/BaseFieldEffect.h"

#include <cstdint>
#include <memory>
#include <string>

namespace brim {
class CFieldCell;
class CGameField;
}  // namespace brim

namespace brim::effects::visual {
class CCompositeParticleEffect;
}

namespace brim::effects::bonus {

// One tail: the free cells from the cell next to the start up to the edge, locked while it
// flies and handed to the field one per per-cell time.
class CFireTail
{
public:
    static constexpr int MaxCells = 7;

    // Locks every cell of the walk that no effect holds (empty ones too); held cells are passed
    // over. Without cells the tail is finished at once and shows nothing.
    CFireTail(CFieldCell* _start, CGameField* _field, const oxel::misc::Vector<int>& _direction);
    CFireTail(const CFireTail&) = delete;
    CFireTail& operator=(const CFireTail&) = delete;

    // Moves the tail on by _dt ms; the n-th listed cell goes in the first update whose elapsed
    // time reaches n per-cell times.
    void Update(float _dt);

    bool IsFinished() const { return m_Finished; }
    int GetCellsCount() const { return m_CellsCount; }
    // Null once the cell was handed to the field.
    CFieldCell* GetCell(int _index) const { return m_CellList[_index]; }
    int GetDestroyedCount() const { return m_DestroyedCount; }
    float GetCellTime() const { return m_CellTime; }
    float GetTotalTime() const { return m_TotalTime; }

private:
    // The tail's particles while the field still holds them: a finished composite is deleted by
    // the field's list, and the tail must not reach it after that.
    visual::CCompositeParticleEffect* LiveTailEffect() const;

    CFieldCell* m_CellList[MaxCells] = {};
    int m_CellsCount = 0;
    CGameField* m_Field;                        // not owned
    float m_TotalTime = 0.0f;                   // milliseconds
    float m_CellTime = 0.0f;                    // milliseconds
    float m_Elapsed = 0.0f;
    int m_DestroyedCount = 0;
    visual::CCompositeParticleEffect* m_FireTailEffect = nullptr;   // the field's
    uint64_t m_FireTailSerial = 0;
    oxel::misc::Vector<float> m_Start;
    oxel::misc::Vector<float> m_End;
    oxel::misc::Vector<float> m_Current;
    bool m_Finished = false;
};

class FirePost : public CBaseFieldEffect
{
public:
    static constexpr int MaxTails = 4;
    static constexpr int MinForce = 1;
    static constexpr int MaxForce = 4;
    // Used when the settings give no positive speed: the tails still arrive.
    static constexpr float FallbackFlySpeed = 1000.0f;

    // The tails of the force's directions (1 up; 2 left and right; 3 up, left and right; 4 all
    // four), a blast at the cell, the field's shake and the bonus sound. A force outside 1..4 is
    // reported and taken as the nearest. _parent: the field's game timer.
    FirePost(CFieldCell* _cell, CGameField* _field, int _force, oxel::core::CTimer* _parent);
    ~FirePost() override;

    // Finished once every tail is.
    void Update() override;

    int GetTailsCount() const { return m_TailsCount; }
    const CFireTail& GetTail(int _index) const { return *m_Tails[_index]; }

    // "Constants"/"shake_options"/"lightning" and "Constants"/"lightning_effect"; run once after
    // loading. A speed not above 0 is reported and the fallback used.
    static void LoadSettings();
    // Drops the cap-blow prototype, whose particles hold timers.
    static void ReleaseSettings();
    static float GetFlySpeed();
    // Null when "cap_blow_effect" is empty.
    static const visual::CCompositeParticleEffect* GetCapBlowPrototype();

private:
    CGameField* m_Field;                        // not owned: the field owns the effect
    std::unique_ptr<CFireTail> m_Tails[MaxTails];
    int m_TailsCount = 0;
};

// The composite's description exists under "Effects".
bool HasCompositeEffect(const std::string& _name);

}  // namespace brim::effects::bonus
