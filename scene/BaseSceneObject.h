// The common base of everything that lies in a scene: identity, flags, hint, user data, the three
// object scripts, the fade alpha, geometry, drawing, hit testing, reading and writing.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Vector.h"
#include "scene/TreeNode.h"

#include <cstdint>
#include <string>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::graphics {
class CRenderer;
}
namespace oxel::misc {
class CXmlElement;
}

namespace zorn {

class CSceneGroup;

class CBaseSceneObject : public CTreeNode
{
public:
    enum Scripts : int
    {
        ScriptMouseClick = 0,
        ScriptMouseEnter = 1,
        ScriptMouseLeave = 2,
        ScriptsCount = 3,
    };
    enum SceneObjectFlags : int
    {
        ObjectFlagDisable = 1,
        ObjectFlagHidden = 2,
        ObjectFlagRemoved = 4,
        ObjectFlagDoNotNeed = 8,
        ObjectCanAlwaysTake = 16,
    };
    enum ObjectTypes
    {
        ObjectType = 1,
        GroupType = 2,
    };

    CBaseSceneObject();
    // Copies every field, the parent group pointer included; the serial is the copy's own.
    CBaseSceneObject(const CBaseSceneObject& _other);
    CBaseSceneObject& operator=(const CBaseSceneObject&) = delete;
    ~CBaseSceneObject() override;

    virtual std::wstring GetSourceId() const;
    virtual std::wstring GetId() const;
    virtual void SetId(const std::wstring& _id);
    virtual oxel::misc::Vector<float> GetPos() const;
    virtual void SetPos(const oxel::misc::Vector<float>& _pos);
    virtual oxel::misc::Vector<float> GetSize() const;
    virtual void SetSize(const oxel::misc::Vector<float>& _size);
    virtual float GetAngle() const;
    virtual void SetAngle(float _angle);
    virtual oxel::graphics::Color GetColor() const;
    virtual void SetColor(const oxel::graphics::Color& _color);
    virtual std::wstring GetHint() const;
    virtual void SetHint(const std::wstring& _hint);
    // Raising changes nothing while any bit of the flag is set; clearing only while one is.
    virtual void RaiseObjectFlag(SceneObjectFlags _flag);
    virtual void ClearObjectFlag(SceneObjectFlags _flag);
    virtual bool ReadObjectFlag(SceneObjectFlags _flag) const;
    virtual int32_t GetObjectFlags() const;
    virtual void SetObjectFlags(int32_t _flags);
    virtual int GetType() const;
    virtual void Update();
    // Untransformed, centred on the origin.
    virtual void Draw(oxel::graphics::CRenderer* _renderer) const;
    // Placed at the position and turned by the angle, then Draw.
    virtual void DrawTransformed(oxel::graphics::CRenderer* _renderer) const;
    // With the colour and the fade alpha, then DrawTransformed; the renderer's state is restored.
    virtual void DrawGame(oxel::graphics::CRenderer* _renderer) const;
    virtual bool HitTest(const oxel::misc::Vector<float>& _point) const;
    virtual void Save(oxel::misc::CXmlElement& _element, bool _state_only);
    virtual void Load(const oxel::core::CSettingsGroup* _group, bool _state_only);
    // A new object (count 0) or null; the caller takes it.
    virtual CBaseSceneObject* Clone() = 0;

    const std::wstring& GetIdRef() const { return m_Id; }
    // The rotated rectangle of the size about the position.
    oxel::misc::Poly<4> GetPoly() const;
    float GetFadeAlpha() const { return m_FadeAlpha; }
    void SetFadeAlpha(float _alpha) { m_FadeAlpha = _alpha; }
    std::string& GetUserData() { return m_UserData; }
    void SetUserData(const std::string& _data) { m_UserData = _data; }
    // A kind outside 0..2 reads one shared empty text; setting it is ignored.
    const std::string& GetLuaScript(Scripts _kind) const;
    void SetLuaScript(const std::string& _script, Scripts _kind);
    // Not owning: the group's list is not touched. Null once the group is gone, whether or
    // not the object is in its list.
    CSceneGroup* GetParentGroup() const { return m_ParentGroup.get(); }
    void SetParentGroup(CSceneGroup* _group);
    // Unique in the process and never copied, so that whatever is keyed on an object (the
    // scene widget's compiled scripts) never passes to another object at the same address.
    uint64_t GetSerial() const { return m_Serial; }

protected:
    int32_t m_ObjectFlags = 0;                  // bits of SceneObjectFlags
    float m_FadeAlpha = -1.0f;                  // the colour's alpha factor while a fade runs; -1: none
    std::string m_UserData;                     // free text for the scripts
    std::string m_LuaScripts[ScriptsCount];     // Lua source by Scripts
    oxel::misc::CWatchedLink<CSceneGroup> m_ParentGroup;   // not owning
    std::wstring m_Id;                          // unique within the scene
    std::wstring m_Hint;                        // shown on the cursor while focused

private:
    uint64_t m_Serial;
};

using CBaseSceneObjectPtr = boost::intrusive_ptr<CBaseSceneObject>;

}  // namespace zorn
