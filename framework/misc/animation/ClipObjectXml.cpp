// The clip object's element in clip files: its attributes, key states ("kp") and sounds ("sd").
#include "framework/misc/animation/ClipObject.h"

#include "framework/core/Settings.h"
#include "framework/misc/SettingsValues.h"
#include "framework/misc/ValueFormatters.h"
#include "framework/misc/XmlWriter.h"
#include "framework/misc/animation/PathObject.h"

namespace oxel::misc::anim {

void CClipObject::Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths)
{
    StopSounds();

    // Getters set their property also when the attribute is missing; the kept readers ("id",
    // "snap", "flip" and "vis") leave it as it was or start from the value given here.
    _element.ReadValue(L"id", m_Id);
    _element.ReadValue(L"snap", m_SnapToPath);
    SetPos(_element.GetVectorValue(L"p"));
    SetPoly(misc::ParsePoly(_element.GetValue(L"py")));
    SetAngle(_element.GetFloatValue(L"a"));
    SetColor(_element.GetColorValue(L"c"));
    SetAdditiveBlend(_element.GetBoolValue(L"add_b"));
    int32_t flips = 0;
    _element.ReadValue(L"flip", flips);
    SetFlipFlags(flips);
    SetUserFlags(_element.GetIntValue(L"uflags"));
    bool visible = true;
    _element.ReadValue(L"vis", visible);
    SetVisible(visible);
    SetAnimationType(_element.GetIntValue(L"at"));
    SetAnimationDirection(_element.GetIntValue(L"ad"));
    const std::wstring& path = _element.GetValue(L"path");
    SetPath(path.empty() ? nullptr : _paths.GetPathObject(path));

    ClearKeyStates();
    // One record for all "kp" elements: each inherits what it leaves out from the one before.
    // The file's order is kept; a stored object lists its keys in ascending time.
    KeyState key;
    for (const auto& child : _element.GetChildren())
    {
        if (child->GetName() != L"kp")
            continue;
        child->ReadValue(L"t", key.Time);
        child->ReadValue(L"itpl", key.Interpolate);
        key.State.Load(*child);
        AppendKeyState(key);
    }

    m_Sounds.clear();
    for (const auto& child : _element.GetChildren())
        if (child->GetName() == L"sd")
            m_Sounds[child->GetIntValue(L"k")].Id = child->GetStringValue(std::string("id"));
}

void CClipObject::Save(misc::CXmlElement& _parent) const
{
    misc::CXmlElement element(&_parent, GetType());
    SaveAttributes(element);
    SaveKeyStates(element);
    SaveSounds(element);
}

void CClipObject::SaveAttributes(misc::CXmlElement& _element) const
{
    _element.Attr("id", m_Id);
    _element.Attr("snap", m_SnapToPath);
    _element.Attr("p", GetPos());
    _element.Attr("py", misc::FormatPoly(GetPoly()));
    _element.Attr("a", GetAngle());
    _element.Attr("c", GetColor());
    _element.Attr("add_b", IsAdditiveBlend());
    _element.WriteIntAttribute("flip", GetFlipFlags());
    _element.WriteIntAttribute("at", GetAnimationType());
    _element.WriteIntAttribute("ad", GetAnimationDirection());
    _element.WriteIntAttribute("uflags", m_UserFlags);
    _element.Attr("vis", m_Visible);
    if (const CPathObject* path = GetPath())
        _element.Attr("path", path->GetId());
}

void CClipObject::SaveKeyStates(misc::CXmlElement& _element) const
{
    for (const KeyState& key : GetKeyStateList())
    {
        misc::CXmlElement child(&_element, "kp");
        child.WriteIntAttribute("t", key.Time);
        child.Attr("itpl", key.Interpolate);
        key.State.Save(child);
    }
}

void CClipObject::SaveSounds(misc::CXmlElement& _element) const
{
    for (const auto& [key_time, sound] : m_Sounds)
    {
        misc::CXmlElement child(&_element, "sd");
        child.WriteIntAttribute("k", key_time);
        child.Attr("id", sound.Id);
    }
}

}  // namespace oxel::misc::anim
