// Hidden-object levels.
#include "scene/Level.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "framework/lua/Lua.h"
#include "scene/Cursor.h"
#include "scene/SceneGroup.h"
#include "scene/SceneWidget.h"
#include "scene/ScriptText.h"

namespace zorn {

// The list's version is not copied and starts afresh for the new list. The shared scenes still
// name the other level as their parent until UpdateLinks is called on the copy.
CLevel::CLevel(const CLevel& _other)
    : CTreeNode(_other), m_Scenes(_other.m_Scenes), m_Id(_other.m_Id),
      m_FocusedObject(_other.m_FocusedObject), m_ShowChildSceneAreas(_other.m_ShowChildSceneAreas)
{
    for (int index = 0; index < ScriptsCount; ++index)
        m_LuaScripts[index] = _other.m_LuaScripts[index];
}

CLevel::~CLevel()
{
    // Scenes are counted and may outlive the level, while their link to it is a plain pointer. One
    // that has since been given to another level keeps that parent.
    for (const CScenePtr& scene : m_Scenes)
        if (scene && scene->GetParentLevel() == this)
            scene->SetParentLevel(nullptr);
}

void CLevel::RemoveScene(CScene& _scene)
{
    // The list may hold the last count on the scene, and the reference is still used after the
    // removal. Each entry of the scene goes, and a scene that was not in the list keeps its
    // parent.
    const CScenePtr keep(&_scene);
    const size_t removed =
        m_ScenesVersion.RemoveIf(m_Scenes, [&_scene](const CScenePtr& _entry) { return _entry.get() == &_scene; });
    if (removed > 0 && _scene.GetParentLevel() == this)
        _scene.SetParentLevel(nullptr);
}

void CLevel::InsertScene(const CScenePtr& _scene, CScene* _before)
{
    if (_scene)
        _scene->SetParentLevel(this);
    // With scenes A, B, C and _before at C, the new one lands between B and C. A _before that is
    // not in the list lets the search run to the end, so the scene is appended. The version is not
    // told, because inserting into a std::list leaves its other iterators valid.
    auto position = m_Scenes.begin();
    while (_before != nullptr && position != m_Scenes.end() && position->get() != _before)
        ++position;
    if (_before == nullptr)
        position = m_Scenes.end();
    m_Scenes.insert(position, _scene);
}

CScene* CLevel::GetSceneById(const std::wstring& _id) const
{
    for (const CScenePtr& scene : m_Scenes)
        if (scene->GetId() == _id)
            return scene.get();
    return nullptr;
}

CBaseSceneObject* CLevel::FindObjectById(const std::wstring& _id, bool _in_groups, bool _with_removed) const
{
    // Each scene is searched completely, objects and then areas, before the next one, so an area
    // of the first scene wins over an object of the second.
    for (const CScenePtr& scene : m_Scenes)
    {
        for (auto object = scene->GetObjects(); !object.IsEnd(); object.Next())
        {
            CBaseSceneObject* candidate = object.Get().get();
            // Skipping a removed group also skips its children. The flag is not checked here for
            // the children of other groups or for areas.
            if (!_with_removed && candidate->ReadObjectFlag(CBaseSceneObject::ObjectFlagRemoved))
                continue;
            if (candidate->GetIdRef() == _id)
                return candidate;
            const auto* group = _in_groups && candidate->GetType() == CBaseSceneObject::GroupType
                                    ? dynamic_cast<const CSceneGroup*>(candidate)
                                    : nullptr;
            if (group != nullptr)
            {
                if (CBaseSceneObject* child = group->GetStateById(_id))
                    return child;
            }
        }
        for (auto area = scene->GetAreas(); !area.IsEnd(); area.Next())
            if (area.Get()->GetIdRef() == _id)
                return area.Get().get();
    }
    return nullptr;
}

std::string CLevel::GetLuaScript(int _index) const
{
    return _index >= 0 && _index < ScriptsCount ? m_LuaScripts[_index] : std::string();
}

void CLevel::SetLuaScript(const std::string& _script, int _index)
{
    if (_index >= 0 && _index < ScriptsCount)
        m_LuaScripts[_index] = _script;
}

namespace {

// The object's hint, else its group's; none without an object.
void ShowHint(const CBaseSceneObject* _object, bool _flag)
{
    if (_object == nullptr)
    {
        CCursor::Instance().SetHintText(std::wstring(), false);
        return;
    }
    std::wstring hint = _object->GetHint();
    if (hint.empty() && _object->GetParentGroup() != nullptr)
        hint = _object->GetParentGroup()->GetHint();
    CCursor::Instance().SetHintText(hint, _flag);
}

void RunScript(const std::string& _script, const std::string& _name)
{
    if (_script.empty())
        return;
    oxel::lua::CLua* main = oxel::lua::GetLua(L"main");
    if (main == nullptr)
        return;
    // The line feed before "end" keeps a script whose last line is a comment from swallowing it.
    // The call depends on the definition succeeding; otherwise a function left by an earlier run
    // would be called in its place.
    if (DefineScriptFunction(*main, _script, "function " + _name + "()\n" + _script + "\nend"))
        main->CallLuaFunction(_name);
}

}  // namespace

void CLevel::RemoveObject(const std::wstring& _id)
{
    CBaseSceneObjectPtr found;
    CScenePtr home;
    // The walk does not stop at a match, so a later one replaces it, and the removal waits until
    // the iterators are done. Children of groups are not looked at. The two pointers keep the
    // object and its scene alive through the removal.
    for (const CScenePtr& scene : m_Scenes)
        for (auto object = scene->GetObjects(); !object.IsEnd(); object.Next())
            if (object.Get() && object.Get()->GetIdRef() == _id)
            {
                found = object.Get();
                home = scene;
            }
    if (!found)
        return;
    // Removing a group takes its children along, so focus on a direct child is dropped too.
    if (m_FocusedObject &&
        (m_FocusedObject == found || m_FocusedObject->GetParentGroup() == found.get()))
    {
        m_FocusedObject.reset();
        ShowHint(nullptr, false);
    }
    home->RemoveObject(*found);
    home->UpdateContentObjects();
}

void CLevel::RunLevelScript()
{
    RunScript(m_LuaScripts[ScriptLevel], "quest.run_level_script");
}

void CLevel::RunStartLevelScript()
{
    RunScript(m_LuaScripts[ScriptStart], "quest.start_level_script");
}

void CLevel::UpdateFocusedObject(CBaseSceneObject* _object)
{
    // Keeps the scripts from running again while the focus stays on the same object.
    if (_object == m_FocusedObject.get())
        return;
    // Both are held across the scripts, which may remove either from its scene.
    const CBaseSceneObjectPtr old = m_FocusedObject;
    const CBaseSceneObjectPtr focus(_object);
    if (old)
        CSceneWidget::RunMouseLeaveScript(old.get());
    if (_object != nullptr)
        CSceneWidget::RunMouseEnterScript(_object);
    // Comes after the enter script, so a hint set by that script is the one shown. UpdateHint
    // could not show it from there, as the member still holds the old focus until the next line. A
    // null object clears the hint.
    ShowHint(_object, true);
    m_FocusedObject = focus;
}

void CLevel::UpdateHint(CBaseSceneObject* _object)
{
    // Without the null check, a null object would match an absent focus and clear the hint.
    if (_object != nullptr && _object == m_FocusedObject.get())
        ShowHint(_object, false);
}

void CLevel::UpdateLinks()
{
    for (const CScenePtr& scene : m_Scenes)
        scene->SetParentLevel(this);
}

CLevel* CLevel::Clone()
{
    auto* copy = new CLevel(*this);
    // The copy constructor has shared the scenes; they are dropped here so that the copy holds
    // only its clones. The originals keep this level as their parent.
    copy->m_Scenes.clear();
    for (const CScenePtr& scene : m_Scenes)
    {
        CScenePtr clone(scene->Clone());
        clone->SetParentLevel(copy);
        copy->m_Scenes.push_back(clone);
    }
    return copy;
}

void CLevel::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    // The id is read in both modes, as Save writes it in both. Scenes are appended below, also for
    // a state-only load, so those already in the level stay.
    _group->ReadValue(L"id", m_Id);
    if (!_state_only)
    {
        _group->ReadValue(L"s1", m_LuaScripts[ScriptLevel]);
        _group->ReadValue(L"s2", m_LuaScripts[ScriptStart]);
    }
    // The first "scene" below, then its siblings whatever their names.
    for (const oxel::core::CSettingsGroup* element = _group->GetChildRef(L"scene", true); element != nullptr;
         element = element->GetNextSiblingRef())
    {
        CScenePtr scene(new CScene());
        scene->Load(element, _state_only);
        scene->SetParentLevel(this);
        m_Scenes.push_back(scene);
    }
}

void CLevel::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    oxel::misc::CXmlElement level(&_element, "level");
    level.Attr("id", m_Id);
    if (!_state_only)
    {
        level.Attr("s1", m_LuaScripts[ScriptLevel]);
        level.Attr("s2", m_LuaScripts[ScriptStart]);
    }
    for (const CScenePtr& scene : m_Scenes)
    {
        oxel::misc::CXmlElement element(&level, "scene");
        scene->Save(element, _state_only);
    }
    level.Flush();
}

}  // namespace zorn
