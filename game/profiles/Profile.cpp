// One player profile.
#include "game/profiles/Profile.h"

#include "game/misc/GameMisc.h"

namespace brim {

CProfile::CProfile(const std::wstring& _name) : m_Name(_name), m_Guid(misc::CreateGUIDString())
{
}

}  // namespace brim
