// The explosion.
#include "game/effects/Explosion.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/NameTables.h"

#include <algorithm>

namespace brim::effects {

namespace {

// Destroys a patterned group of cells after a delay. The constructor turns the force into a mask,
// lays it around the centre cell and locks the free cells it hits; Update waits for the delay and
// passes exactly those cells to the field. The cells are chosen once, at the start, so later
// changes on the field do not alter the list.
constexpr int MaskSize = 5;

// Per force, the cells selected, [dx][dy] from the force's origin offset (the name tables').
const char* const ExplosionForceMasks[CExplosion::MaxForce + 1][MaskSize] = {
    {"10000", "00000", "00000", "00000", "00000"},
    {"11000", "11000", "00000", "00000", "00000"},
    {"01000", "11100", "01000", "00000", "00000"},
    {"11100", "11100", "11100", "00000", "00000"},
    {"00100", "01110", "11111", "01110", "00100"},
    {"01110", "11111", "11111", "11111", "01110"},
};

}  // namespace

CExplosion::CExplosion(CFieldCell* _center, CGameField* _field, int _force, oxel::core::CTimer* _parent, float _delay)
    : CBaseFieldEffect(_parent), m_Duration(_delay), m_Field(_field), m_CenterCell(_center)
{
    OXEL_ASSERT(_force >= MinForce && _force <= MaxForce);
    // Keeps the table lookups in bounds if the assertion above lets a bad force through: 7 becomes
    // 5.
    const int force = std::clamp(_force, MinForce, MaxForce);
    const char* const* mask = ExplosionForceMasks[force];
    const oxel::misc::Vector<int>& origin = g_ExplosionOriginOffsets[force];
    if (m_CenterCell)
    {
        const oxel::misc::Vector<int> center = m_CenterCell->GetCellPos();
        for (int dx = 0; dx < MaskSize; ++dx)
        {
            for (int dy = 0; dy < MaskSize; ++dy)
            {
                if (mask[dx][dy] != '1')
                    continue;
                // The origin is the mask entry that falls on the centre. With the centre at (3, 3)
                // and an origin of (1, 1), dx 0 and dy 2 give cell (2, 4).
                CFieldCell* cell = m_Field->GetCell(center.X - origin.X + dx, center.Y - origin.Y + dy);
                if (!cell || !cell->IsFree())
                    continue;
                m_Cells.push_back(cell);
                cell->AddLock();
            }
        }
    }
    m_Field->ValidateSelection();
}

void CExplosion::Update()
{
    if (IsFinished())
        return;
    const float time = GetTimer() ? GetTimer()->GetTime() : 0.0f;
    // A delay of 0 ends at the first update whose time is above 0.
    const float k = m_Duration > 0.0f ? std::min(time / m_Duration, 1.0f) : (time > 0.0f ? 1.0f : 0.0f);
    if (k < 1.0f)
        return;
    // Without a centre cell the list is empty, and the effect still runs out its delay.
    m_Field->OnMatchDestroyed(m_Cells, false, false);
    SetFinished(true);
}

}  // namespace brim::effects
