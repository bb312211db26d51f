// A scene object with a sound name, hit on its rotated rectangle.
#pragma once

#include "scene/BaseSceneObject.h"

#include <string>

namespace zorn {

class CSceneObject : public CBaseSceneObject
{
public:
    CSceneObject() = default;
    CSceneObject(const CSceneObject&) = default;
    ~CSceneObject() override = default;

    bool HitTest(const oxel::misc::Vector<float>& _point) const override;
    void Save(oxel::misc::CXmlElement& _element, bool _state_only) override;
    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only) override;
    // A plain scene object is never cloned, only its concrete kinds: null.
    CBaseSceneObject* Clone() override;

    // Data for the scripts; nothing in the engine plays it.
    virtual std::wstring GetSound() const;
    virtual void SetSound(const std::wstring& _sound);

protected:
    std::wstring m_Sound;
};

}  // namespace zorn
