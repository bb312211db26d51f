// Placed scene objects: position, size, angle.
#include "scene/Object.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"

namespace zorn {

void CObject::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    CSceneObject::Save(_element, _state_only);
    // A state-only save leaves the placement out, and Load skips it in the same mode. The colour
    // is not written here; CImageObject adds it itself.
    if (_state_only)
        return;
    _element.Attr("offset", GetPos());
    _element.Attr("angle", GetAngle());
    _element.Attr("size", GetSize());
}

void CObject::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    CSceneObject::Load(_group, _state_only);
    if (_state_only)
        return;
    // Stored straight into the members, without going through the virtual setters.
    _group->ReadValue(L"offset", m_Pos);
    _group->ReadOptionalFloat(L"angle", m_Angle);
    _group->ReadValue(L"size", m_Size);
}

}  // namespace zorn
