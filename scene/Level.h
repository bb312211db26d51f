// A hidden-object level: its scenes, its two scripts and the switch that draws the areas'
// outlines.
#pragma once

#include "framework/misc/GenericIterator.h"
#include "scene/Scene.h"

#include <list>
#include <string>

namespace zorn {

class CLevel : public CTreeNode
{
public:
    using SceneList = std::list<CScenePtr>;

    // Script indices; plain ints for the scripts.
    static constexpr int ScriptLevel = 0;
    static constexpr int ScriptStart = 1;
    static constexpr int ScriptsCount = 2;

    CLevel() = default;
    // Copies every field; the copy shares the scenes.
    CLevel(const CLevel& _other);
    // Scenes that still point back at the level forget it.
    ~CLevel() override;

    // Removes it from the scenes; its parent pointer is cleared when it points here.
    virtual void RemoveScene(CScene& _scene);
    // Makes this level the scene's parent, then puts it in front of _before or at the end.
    virtual void InsertScene(const CScenePtr& _scene, CScene* _before);

    std::wstring GetId() const { return m_Id; }
    void SetId(const std::wstring& _id) { m_Id = _id; }
    oxel::misc::CGenericIterator<SceneList> GetScenes()
    {
        return oxel::misc::CGenericIterator<SceneList>(m_Scenes, m_ScenesVersion);
    }
    oxel::misc::CConstGenericIterator<SceneList> GetScenes() const
    {
        return oxel::misc::CConstGenericIterator<SceneList>(m_Scenes, m_ScenesVersion);
    }
    unsigned int EnumScenes() const { return static_cast<unsigned int>(m_Scenes.size()); }
    CScene* GetSceneById(const std::wstring& _id) const;
    // The first object of that id in the scenes' objects (skipping removed ones unless
    // _with_removed), in groups' children when _in_groups, then in the areas.
    CBaseSceneObject* FindObjectById(const std::wstring& _id, bool _in_groups, bool _with_removed) const;
    // A copy of the script at index 0 or 1; empty for any other index.
    std::string GetLuaScript(int _index) const;
    void SetLuaScript(const std::string& _script, int _index);
    bool GetShowChildSceneAreas() const { return m_ShowChildSceneAreas; }
    void SetShowChildSceneAreas(bool _show) { m_ShowChildSceneAreas = _show; }
    // Points every scene back at this level.
    void UpdateLinks();
    // The last top-level object of that id over all scenes leaves its scene; when it (or a child
    // of it) has the focus, the focus and the hint are cleared without its leave script.
    void RemoveObject(const std::wstring& _id);
    // Defines "quest.run_level_script" (the start script: "quest.start_level_script") in the
    // host "main" from the script and calls it, each time; an empty script does nothing.
    void RunLevelScript();
    void RunStartLevelScript();
    // A new focus runs the old one's leave script, then the new one's enter script, and shows
    // its hint.
    void UpdateFocusedObject(CBaseSceneObject* _object);
    // Shows the hint again when the object has the focus.
    void UpdateHint(CBaseSceneObject* _object);
    CBaseSceneObject* GetFocusedObject() const { return m_FocusedObject.get(); }
    // A copy with clones of the scenes; the caller takes it.
    CLevel* Clone();
    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only);
    void Save(oxel::misc::CXmlElement& _element, bool _state_only);

private:
    SceneList m_Scenes;
    oxel::misc::CListVersion m_ScenesVersion;   // told whenever a scene leaves the list
    std::wstring m_Id;
    std::string m_LuaScripts[ScriptsCount];     // the level script, the start script
    // Held, so that a leave script never gets an object its scene has let go.
    CBaseSceneObjectPtr m_FocusedObject;
    bool m_ShowChildSceneAreas = true;          // scenes draw their areas' outlines
};

using CLevelPtr = boost::intrusive_ptr<CLevel>;

}  // namespace zorn
