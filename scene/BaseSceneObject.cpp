// The common base of scene objects.
#include "scene/BaseSceneObject.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Rect.h"
#include "framework/misc/XmlWriter.h"
#include "scene/SceneGroup.h"

#include <atomic>
#include <cmath>

namespace zorn {

namespace {

// Supplies the behaviour that scene objects inherit: stored identity, flags, hint, user data and
// scripts, with neutral geometry and colour. The setters for position, size, angle and colour do
// nothing here and their getters return fixed values, so a subclass with real geometry overrides
// both. Drawing passes from DrawGame, which sets the colour, through DrawTransformed, which places
// the object, to Draw, which is empty here. Save and Load use the virtual accessors for id and
// hint, so overrides take part.
uint64_t NextSerial()
{
    // The first serial is 1. The atomic increment gives objects made at the same time on different
    // threads different numbers.
    static std::atomic<uint64_t> s_Serial{0};
    return ++s_Serial;
}

// Indexed by Scripts, so the order must follow that enum. Load spells the same names out itself,
// and a changed name has to change in both places.
const char* const ScriptNames[CBaseSceneObject::ScriptsCount] = {"s1", "s2", "s3"};

}  // namespace

CBaseSceneObject::CBaseSceneObject() : m_Serial(NextSerial())
{
}

// The fields are listed by hand: one added to the class must be added here too, or a copy starts
// with its default value.
CBaseSceneObject::CBaseSceneObject(const CBaseSceneObject& _other)
    : CTreeNode(_other), m_ObjectFlags(_other.m_ObjectFlags), m_FadeAlpha(_other.m_FadeAlpha),
      m_UserData(_other.m_UserData), m_ParentGroup(_other.m_ParentGroup), m_Id(_other.m_Id), m_Hint(_other.m_Hint),
      m_Serial(NextSerial())
{
    for (int kind = 0; kind < ScriptsCount; ++kind)
        m_LuaScripts[kind] = _other.m_LuaScripts[kind];
}

CBaseSceneObject::~CBaseSceneObject() = default;

void CBaseSceneObject::SetParentGroup(CSceneGroup* _group)
{
    m_ParentGroup = _group;
}

std::wstring CBaseSceneObject::GetSourceId() const
{
    return std::wstring();
}

std::wstring CBaseSceneObject::GetId() const
{
    return m_Id;
}

void CBaseSceneObject::SetId(const std::wstring& _id)
{
    m_Id = _id;
}

oxel::misc::Vector<float> CBaseSceneObject::GetPos() const
{
    return oxel::misc::Vector<float>(0.0f, 0.0f);
}

void CBaseSceneObject::SetPos(const oxel::misc::Vector<float>&)
{
}

oxel::misc::Vector<float> CBaseSceneObject::GetSize() const
{
    return oxel::misc::Vector<float>(0.0f, 0.0f);
}

void CBaseSceneObject::SetSize(const oxel::misc::Vector<float>&)
{
}

float CBaseSceneObject::GetAngle() const
{
    return 0.0f;
}

void CBaseSceneObject::SetAngle(float)
{
}

oxel::graphics::Color CBaseSceneObject::GetColor() const
{
    return oxel::graphics::Color(255, 255, 255, 255);
}

void CBaseSceneObject::SetColor(const oxel::graphics::Color&)
{
}

std::wstring CBaseSceneObject::GetHint() const
{
    return m_Hint;
}

void CBaseSceneObject::SetHint(const std::wstring& _hint)
{
    m_Hint = _hint;
}

void CBaseSceneObject::RaiseObjectFlag(SceneObjectFlags _flag)
{
    // A combined value counts as raised when one of its bits is: with flags 1, raising 3 leaves 1.
    if (!ReadObjectFlag(_flag))
        m_ObjectFlags |= _flag;
}

void CBaseSceneObject::ClearObjectFlag(SceneObjectFlags _flag)
{
    // The inverted mask keeps the other bits: clearing ObjectFlagHidden (2) turns flags 7 into 5.
    if (ReadObjectFlag(_flag))
        m_ObjectFlags &= ~static_cast<int32_t>(_flag);
}

bool CBaseSceneObject::ReadObjectFlag(SceneObjectFlags _flag) const
{
    return (m_ObjectFlags & _flag) != 0;
}

int32_t CBaseSceneObject::GetObjectFlags() const
{
    return m_ObjectFlags;
}

void CBaseSceneObject::SetObjectFlags(int32_t _flags)
{
    m_ObjectFlags = _flags;
}

int CBaseSceneObject::GetType() const
{
    return ObjectType;
}

void CBaseSceneObject::Update()
{
}

void CBaseSceneObject::Draw(oxel::graphics::CRenderer*) const
{
}

// The renderer must not be null, and the matrix applied here is not undone here; DrawGame checks
// the pointer and holds the state guard around this call.
void CBaseSceneObject::DrawTransformed(oxel::graphics::CRenderer* _renderer) const
{
    const oxel::misc::Vector<float> pos = GetPos();
    const float angle = GetAngle();
    // Moved to the position, then turned about it: a point x lands at p + x turned by the
    // angle, built at once rather than as a product of four matrices.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The translation is in the last row, for points taken as row vectors. A quarter turn has c =
    // 0 and s = 1, so the point (1, 0) lands at the position plus (0, 1), the same turn that
    // GetPoly gives its corners.
    _renderer->ApplyMatrix(oxel::misc::Matrix<float>(c, s, 0.0f, -s, c, 0.0f, pos.X, pos.Y, 1.0f));
    Draw(_renderer);
}

void CBaseSceneObject::DrawGame(oxel::graphics::CRenderer* _renderer) const
{
    if (_renderer == nullptr)
        return;
    // Must come before the colour and the matrix are changed, so that neither leaks into the next
    // object drawn.
    oxel::graphics::CRenderStateGuard guard(_renderer);
    oxel::graphics::Color color = GetColor();
    // Only the alpha is scaled, and the fraction is cut off: 255 at a fade of 0.5 becomes 127. The
    // default of -1 fails the test and leaves the colour alone.
    if (m_FadeAlpha > -1.0f)
        color.Alpha = oxel::misc::TruncateToInteger<int32_t>(static_cast<float>(color.Alpha) * m_FadeAlpha);
    // Multiplied by the renderer's current colour rather than replacing it, so a tint set by the
    // caller carries over to this object.
    _renderer->SetColor(_renderer->GetColor() * color);
    DrawTransformed(_renderer);
}

bool CBaseSceneObject::HitTest(const oxel::misc::Vector<float>&) const
{
    return false;
}

void CBaseSceneObject::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    _element.WriteIntAttribute("object_flags", m_ObjectFlags);
    _element.Attr("id", GetId());
    _element.Attr("hint", GetHint());
    if (!m_UserData.empty())
        _element.Attr("ud", m_UserData);
    // Flags, id, hint and user data belong to the state; the scripts are written only in a full
    // save, and Load stops at the same point.
    if (_state_only)
        return;
    for (int kind = 0; kind < ScriptsCount; ++kind)
        _element.Attr(ScriptNames[kind], m_LuaScripts[kind]);
}

void CBaseSceneObject::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    SetObjectFlags(_group->GetIntValue(L"object_flags"));
    SetId(_group->GetStringValue(std::wstring(L"id")));
    SetHint(_group->GetStringValue(std::wstring(L"hint")));
    _group->ReadValue(L"ud", m_UserData);
    if (_state_only)
        return;
    _group->ReadValue(L"s1", m_LuaScripts[ScriptMouseClick]);
    _group->ReadValue(L"s2", m_LuaScripts[ScriptMouseEnter]);
    _group->ReadValue(L"s3", m_LuaScripts[ScriptMouseLeave]);
}

oxel::misc::Poly<4> CBaseSceneObject::GetPoly() const
{
    const oxel::misc::Vector<float> pos = GetPos();
    const oxel::misc::Vector<float> half = GetSize() / 2.0f;
    oxel::misc::Poly<4> poly = oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(pos - half, pos + half));
    const float angle = GetAngle();
    // An unturned object needs no sine or cosine.
    if (angle == 0.0f)
        return poly;
    // Each corner turned about the position; hit walks call this for every object.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (oxel::misc::Vector<float>& corner : poly.Points)
    {
        // With the position (10, 10) and a quarter turn, the corner (12, 11) has d = (2, 1) and
        // lands at (9, 12).
        const oxel::misc::Vector<float> d = corner - pos;
        corner = oxel::misc::Vector<float>(pos.X + d.X * c - d.Y * s, pos.Y + d.X * s + d.Y * c);
    }
    return poly;
}

const std::string& CBaseSceneObject::GetLuaScript(Scripts _kind) const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const std::string s_Empty;
    if (_kind < 0 || _kind >= ScriptsCount)
        return s_Empty;
    return m_LuaScripts[_kind];
}

void CBaseSceneObject::SetLuaScript(const std::string& _script, Scripts _kind)
{
    if (_kind >= 0 && _kind < ScriptsCount)
        m_LuaScripts[_kind] = _script;
}

}  // namespace zorn
