// A scene object with a sound name.
#include "scene/SceneObject.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"

namespace zorn {

// Hit-tests an object against its polygon and carries a sound name through full loads and saves,
// after the base class has handled its own data.
bool CSceneObject::HitTest(const oxel::misc::Vector<float>& _point) const
{
    return GetPoly().IsContains(_point.X, _point.Y);
}

void CSceneObject::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    CBaseSceneObject::Save(_element, _state_only);
    // The name is not part of the saved state, so a state-only save leaves it out.
    if (!_state_only)
        _element.Attr("sound", GetSound());
}

void CSceneObject::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    CBaseSceneObject::Load(_group, _state_only);
    // A state-only load leaves the name already set in place.
    if (!_state_only)
        SetSound(_group->GetStringValue(std::wstring(L"sound")));
}

CBaseSceneObject* CSceneObject::Clone()
{
    return nullptr;
}

std::wstring CSceneObject::GetSound() const
{
    return m_Sound;
}

void CSceneObject::SetSound(const std::wstring& _sound)
{
    m_Sound = _sound;
}

}  // namespace zorn
