// The solidarity bonus going off: a lightning jumps from the bonus cap to caps of its colour one
// after another, and each cap it reaches is blown up a step later.
#pragma once

#include "framework/misc/Vector.h"
#include "game/effects/BaseFieldEffect.h"

#include <memory>
#include <vector>

namespace brim {
class CFieldCell;
class CGameField;
}  // namespace brim

namespace brim::effects {
class CLightningDraw;
}

namespace brim::effects::bonus {

class CSolidarity : public CBaseFieldEffect
{
public:
    static constexpr int MaxPathPoints = 64;
    static constexpr float StartProgress = 0.00002f;
    // Used when the settings give no positive step or fade time: the effect still ends.
    static constexpr float FallbackStepDelay = 100.0f;

    struct PathPoint
    {
        oxel::misc::Vector<float> Position;     // field pixels
        int TargetIndex = -1;
        std::unique_ptr<CLightningDraw> Lightning;
    };

    // Force 1 takes two thirds of the other caps of the start cap's colour, 2 all of them, 3 the
    // steel caps as well, and 4 also blows the start cell up. The targets are shuffled with the
    // runtime generator. _parent: the field's game timer.
    CSolidarity(CFieldCell* _start, CGameField* _field, int _force, oxel::core::CTimer* _parent);
    ~CSolidarity() override;

    // Steps to the next target every step time and fades the oldest lightning every fade time;
    // finished when the last one has faded.
    void Update() override;
    // The lightnings, after the caps.
    void Draw(oxel::graphics::CRenderer* _renderer) override;

    const std::vector<CFieldCell*>& GetTargets() const { return m_Targets; }
    int GetPathCount() const { return m_PathCount; }
    int GetFirstLivePoint() const { return m_FirstLive; }
    const PathPoint& GetPathPoint(int _index) const { return m_Path[_index]; }
    bool IsDone() const { return m_Done; }
    // The cuts the point's lightning is drawn with now: start (negative: none) and end (0 or
    // less: none).
    void GetCuts(int _index, float& _cut_start, float& _cut_end) const;

    // "Constants"/"solidarity_effect" and "shake_options"/"solidarity", the composites
    // "SolidarityStep" and "SolidarityPath". Run once after loading.
    static void LoadSettings();
    static void ReleaseSettings();
    static float GetStepDelay();
    static float GetFadeDelay();

private:
    // False when no target is left to step to.
    bool TakeStep();

    CGameField* m_Field;                        // not owned: the field owns the effect
    CFieldCell* m_StartCell;
    std::vector<CFieldCell*> m_Targets;         // in visiting order
    PathPoint m_Path[MaxPathPoints];
    int m_PathCount = 0;
    int m_FirstLive = 0;
    float m_StepStart = 0.0f;                   // ms of the own timer
    float m_FadeStart = 0.0f;
    float m_StepProgress = StartProgress;
    float m_FadeProgress = StartProgress;
    int m_SearchCursor = 0;
    int m_LastVisited = -10;
    int m_Pending = -1;
    bool m_Done = false;
    bool m_BlowUpStart = false;
};

}  // namespace brim::effects::bonus
