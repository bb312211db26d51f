// The mix effect.
#include "game/effects/MixCaps.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/misc/Constants.h"

#include <algorithm>
#include <cmath>

namespace brim::effects {

namespace {

constexpr float Pi = 3.1415927f;

}  // namespace

float CMixCaps::s_MixTime = CMixCaps::DefaultMixTime;

CMixCaps::CMixCaps(CGameField* _field, oxel::core::CTimer* _parent) : CBaseFieldEffect(_parent), m_Field(_field)
{
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            CFieldCell* cell = m_Field->GetCell(x, y);
            if (!OXEL_ASSERT(cell))
                continue;
            cell->AddLock();
            m_Cells[x][y] = cell;
            m_StartOffsets[x][y] = cell->GetCapOffset();
        }
    }
    m_Field->ValidateSelection();
}

void CMixCaps::Update()
{
    if (IsFinished())
        return;
    const float time = GetTimer() ? GetTimer()->GetTime() : 0.0f;
    // A time of 0 or less ends the mix at its first update with time on its clock.
    const float k = s_MixTime > 0.0f ? std::min(time / s_MixTime, 1.0f) : (time > 0.0f ? 1.0f : 0.0f);
    const float f = (1.0f - std::cos((1.0f - k) * Pi)) * 0.5f;
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y)
            if (m_Cells[x][y])
                m_Cells[x][y]->SetCapOffset(m_StartOffsets[x][y] * f);
    if (k < 1.0f)
        return;
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            if (!m_Cells[x][y])
                continue;
            m_Cells[x][y]->SetCapOffset(0.0f, 0.0f);
            // The shuffle marked every cell moving; resting caps draw in the resting pass again.
            m_Cells[x][y]->SetMoving(0);
            m_Cells[x][y]->DecLock();
        }
    }
    SetFinished(true);
}

void CMixCaps::LoadSettings()
{
    // A reload starts from the default: settings without "mix_time" never keep an old value.
    s_MixTime = DefaultMixTime;
    const oxel::core::CSettingsGroup* mix_info = misc::GetConstants().GetChildRef(L"mix_field");
    if (!OXEL_ASSERT(mix_info))
        return;
    mix_info->ReadOptionalFloat(L"mix_time", s_MixTime);
    if (s_MixTime <= 0.0f)
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                       L"CMixCaps: mix_time %g is not above 0; the mix ends at once", s_MixTime);
}

}  // namespace brim::effects
