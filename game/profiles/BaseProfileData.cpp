// The saved data of one game type of a profile.
#include "game/profiles/BaseProfileData.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "game/profiles/ProfileRecords.h"

namespace brim {

void CBaseProfileData::Load(const oxel::core::CSettingsGroup& _game_info)
{
    profiles::ReadFiniteFloat(_game_info, L"total_time", m_TotalTime);
}

void CBaseProfileData::Save(oxel::misc::CXmlElement& _game_info) const
{
    _game_info.Attr("total_time", m_TotalTime);
}

}  // namespace brim
