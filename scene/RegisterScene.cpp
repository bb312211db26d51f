// The scene engine's script API, and the widget types it adds to the GUI templates. The program
// reaches the widget types through this file, so their registrations are always linked in.
#include "scene/RegisterScene.h"

#include "binding/Tether.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/lua/Lua.h"
#include "framework/misc/animation/Clip.h"
#include "scene/AlphaEffect.h"
#include "scene/AlphaImageWidget.h"
#include "scene/Area.h"
#include "scene/ClipObject.h"
#include "scene/Cursor.h"
#include "scene/EffectsList.h"
#include "scene/ImageObject.h"
#include "scene/LuaThreadManager.h"
#include "scene/Quest.h"
#include "scene/SceneGroup.h"
#include "scene/SceneWidget.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace zorn {

namespace {

using tether::impl::CustomClass;

// The GUI templates' "scene_widget" and "alpha_image_widget".
struct WidgetTypes
{
    WidgetTypes()
    {
        oxel::gui::WidgetFactory::Instance().Register(L"scene_widget",
                                                      []() -> oxel::gui::CWidget* { return new CSceneWidget(); });
        oxel::gui::WidgetFactory::Instance().Register(L"alpha_image_widget", []() -> oxel::gui::CWidget* {
            return new CAlphaImageWidget(std::wstring(), std::wstring(), 0, 0);
        });
    }
};
const WidgetTypes g_WidgetTypes;

template <class T>
T* GetPointee(const boost::intrusive_ptr<T>& _pointer)
{
    return _pointer.get();
}

template <class T>
void SwapPointers(boost::intrusive_ptr<T>& _pointer, boost::intrusive_ptr<T>& _other)
{
    _pointer.swap(_other);
}

// A holder class: adopts the object it is made from and stands for it as an argument.
template <class T>
CustomClass<boost::intrusive_ptr<T>>* DeclarePointer(const char* _name)
{
    auto* pointer = new CustomClass<boost::intrusive_ptr<T>>(_name);
    pointer->template Constructor<T*>(tether::Adopt(1))
        ->GlobalMethod("get", &GetPointee<T>)
        ->GlobalMethod("swap", &SwapPointers<T>)
        ->template UpCast<T>();
    return pointer;
}

void ClearScriptCache()
{
    CSceneWidget::ClearScriptCache();
}

// Scripts speak of the script kinds and flags as numbers.
const std::string& GetObjectLuaScript(const CBaseSceneObject& _object, int _kind)
{
    return _object.GetLuaScript(static_cast<CBaseSceneObject::Scripts>(_kind));
}

void SetObjectLuaScript(CBaseSceneObject& _object, const std::string& _script, int _kind)
{
    _object.SetLuaScript(_script, static_cast<CBaseSceneObject::Scripts>(_kind));
}

void RaiseObjectFlag(CBaseSceneObject& _object, int _flag)
{
    _object.RaiseObjectFlag(static_cast<CBaseSceneObject::SceneObjectFlags>(_flag));
}

void ClearObjectFlag(CBaseSceneObject& _object, int _flag)
{
    _object.ClearObjectFlag(static_cast<CBaseSceneObject::SceneObjectFlags>(_flag));
}

bool ReadObjectFlag(const CBaseSceneObject& _object, int _flag)
{
    return _object.ReadObjectFlag(static_cast<CBaseSceneObject::SceneObjectFlags>(_flag));
}

CustomClass<CBaseSceneObject>* DeclareBaseSceneObject()
{
    using C = CBaseSceneObject;
    auto* object = new CustomClass<C>("CBaseSceneObject");
    object->Base<CTreeNode>()
        ->Constant("ScriptMouseClick", static_cast<int>(C::ScriptMouseClick))
        ->Constant("ScriptMouseEnter", static_cast<int>(C::ScriptMouseEnter))
        ->Constant("ScriptMouseLeave", static_cast<int>(C::ScriptMouseLeave))
        ->Constant("ScriptsCount", static_cast<int>(C::ScriptsCount))
        ->Constant("ObjectFlagDisable", static_cast<int>(C::ObjectFlagDisable))
        ->Constant("ObjectFlagHidden", static_cast<int>(C::ObjectFlagHidden))
        ->Constant("ObjectFlagRemoved", static_cast<int>(C::ObjectFlagRemoved))
        ->Constant("ObjectFlagDoNotNeed", static_cast<int>(C::ObjectFlagDoNotNeed))
        ->Constant("ObjectCanAlwaysTake", static_cast<int>(C::ObjectCanAlwaysTake))
        ->Constant("ObjectType", static_cast<int>(C::ObjectType))
        ->Constant("GroupType", static_cast<int>(C::GroupType))
        ->Method("SetUserData", &C::SetUserData)
        ->Method("GetUserData", &C::GetUserData)
        ->Method("GetSize", &C::GetSize)
        ->Method("GetPos", &C::GetPos)
        ->Method("GetAngle", &C::GetAngle)
        ->Method("SetSize", &C::SetSize)
        ->Method("SetPos", &C::SetPos)
        ->Method("SetAngle", &C::SetAngle)
        ->Method("GetSourceId", &C::GetSourceId)
        ->Method("GetId", &C::GetId)
        ->Method("GetIdRef", &C::GetIdRef)
        ->Method("SetId", &C::SetId)
        ->Method("GetHint", &C::GetHint)
        ->Method("SetHint", &C::SetHint)
        ->Method("Update", &C::Update)
        ->Method("Draw", &C::Draw)
        ->Method("DrawGame", &C::DrawGame)
        ->Method("GetType", &C::GetType)
        ->Method("GetParentGroup", &C::GetParentGroup)
        ->Method("SetParentGroup", &C::SetParentGroup)
        ->GlobalMethod("GetLuaScript", &GetObjectLuaScript)
        ->GlobalMethod("SetLuaScript", &SetObjectLuaScript)
        ->GlobalMethod("RaiseObjectFlag", &RaiseObjectFlag)
        ->GlobalMethod("ClearObjectFlag", &ClearObjectFlag)
        ->GlobalMethod("ReadObjectFlag", &ReadObjectFlag)
        ->Method("GetObjectFlags", &C::GetObjectFlags)
        ->Method("SetObjectFlags", &C::SetObjectFlags);
    return object;
}

CustomClass<CSceneGroup>* DeclareSceneGroup()
{
    auto* group = new CustomClass<CSceneGroup>("CSceneGroup");
    group->Base<CBaseSceneObject>()
        ->Constructor<>()
        ->Method("RemoveChild", &CSceneGroup::RemoveChild)
        ->Method("InsertChild", &CSceneGroup::InsertChild)
        ->Method("EnumChilds", &CSceneGroup::EnumChilds)
        ->Method("IsCurrent", &CSceneGroup::IsCurrent)
        ->Method("SetCurrent", &CSceneGroup::SetCurrent)
        ->Method("SetCurrentByNumber", &CSceneGroup::SetCurrentByNumber)
        ->Method("GetFirstVisibleState", &CSceneGroup::GetFirstVisibleState)
        ->Method("FindState", &CSceneGroup::FindState)
        ->Method("GetStateById", &CSceneGroup::GetStateById);
    return group;
}

CustomClass<CClipObject>* DeclareClipObject()
{
    auto* clip = new CustomClass<CClipObject>("CClipObject");
    clip->Base<CObject>()
        ->Constructor<>()
        ->Method("SetClipId", &CClipObject::SetClipId)
        ->Method("GetClipTime", &CClipObject::GetClipTime)
        ->Method("Play", &CClipObject::Play)
        ->Method("Stop", &CClipObject::Stop)
        ->Method("Pause", &CClipObject::Pause)
        ->Method("DisableSounds", &CClipObject::DisableSounds)
        ->Method("UseAlpha", &CClipObject::UseAlpha)
        ->Method("IsUsingAlpha", &CClipObject::IsUsingAlpha);
    return clip;
}

CustomClass<CScene>* DeclareScene()
{
    auto* scene = new CustomClass<CScene>("CScene");
    scene->Base<CTreeNode>()
        ->Constructor<>()
        ->Method("DrawGame", &CScene::DrawGame)
        ->Method("GetOffset", &CScene::GetOffset)
        ->Method("GetId", &CScene::GetId)
        ->Method("InsertObject", &CScene::InsertObject)
        ->Method("EnumObjects", &CScene::EnumObjects)
        ->Method("RemoveObject", &CScene::RemoveObject)
        ->Method("EnumAreas", &CScene::EnumAreas)
        ->Method("InsertArea", &CScene::InsertArea)
        ->Method("RemoveArea", &CScene::RemoveArea)
        ->Method("SetId", &CScene::SetId)
        ->Method("SetSize", &CScene::SetSize)
        ->Method("GetSize", &CScene::GetSize)
        ->Method("SetOffset", &CScene::SetOffset)
        ->Method("GetParentLevel", &CScene::GetParentLevel)
        ->Method("SetParentLevel", &CScene::SetParentLevel)
        ->Method("IsContentObject", &CScene::IsContentObject)
        ->Method("IsContentArea", &CScene::IsContentArea);
    return scene;
}

CustomClass<CLevel>* DeclareLevel()
{
    auto* level = new CustomClass<CLevel>("CLevel");
    level->Base<CTreeNode>()
        ->Constructor<>()
        ->Constructor<const CLevel&>()
        ->Constant("ScriptLevel", CLevel::ScriptLevel)
        ->Constant("ScriptStart", CLevel::ScriptStart)
        ->Constant("ScriptsCount", CLevel::ScriptsCount)
        ->Method("GetSceneById", &CLevel::GetSceneById)
        ->Method("UpdateLinks", &CLevel::UpdateLinks)
        ->Method("EnumScenes", &CLevel::EnumScenes)
        ->Method("GetId", &CLevel::GetId)
        ->Method("SetId", &CLevel::SetId)
        ->Method("InsertScene", &CLevel::InsertScene)
        ->Method("RemoveScene", &CLevel::RemoveScene)
        ->Method("RemoveObject", &CLevel::RemoveObject)
        ->Method("GetLuaScript", &CLevel::GetLuaScript)
        ->Method("SetLuaScript", &CLevel::SetLuaScript)
        ->Method("RunStartLevelScript", &CLevel::RunStartLevelScript)
        ->Method("RunLevelScript", &CLevel::RunLevelScript)
        ->Method("SetShowChildSceneAreas", &CLevel::SetShowChildSceneAreas)
        ->Method("GetShowChildSceneAreas", &CLevel::GetShowChildSceneAreas)
        ->Method("UpdateHint", &CLevel::UpdateHint)
        ->Method("UpdateFocusedObject", &CLevel::UpdateFocusedObject)
        ->Method("FindObjectById", &CLevel::FindObjectById);
    return level;
}

CustomClass<CQuest>* DeclareQuest()
{
    auto* quest = new CustomClass<CQuest>("CQuest");
    quest->Base<CTreeNode>()
        ->Constructor<>()
        ->Method("Load", &CQuest::Load)
        ->Method("Save", &CQuest::Save)
        ->Method("EnumLevels", &CQuest::EnumLevels)
        ->Method("InsertLevel", &CQuest::InsertLevel)
        ->Method("RemoveLevel", &CQuest::RemoveLevel)
        ->Method("GetLevelById", &CQuest::GetLevelById);
    return quest;
}

CustomClass<CSceneWidget>* DeclareSceneWidget()
{
    auto* widget = new CustomClass<CSceneWidget>("CSceneWidget");
    widget->Base<oxel::gui::CWidget>()
        ->Constructor<>()
        ->Method("SetScene", &CSceneWidget::SetScene)
        ->Method("GetScene", &CSceneWidget::GetScene)
        ->Method("GetSceneId", &CSceneWidget::GetSceneId)
        ->Method("RunMouseCickScript", &CSceneWidget::RunMouseCickScript)
        ->Method("OnMouseDown", &CSceneWidget::OnMouseDown)
        ->Method("OnMouseUp", &oxel::gui::CBaseWidget::OnMouseUp)
        ->Method("IsDead", &CSceneWidget::IsDead);
    return widget;
}

CustomClass<CLuaThreadManager>* DeclareThreadManager()
{
    auto* manager = new CustomClass<CLuaThreadManager>("CLuaThreadManager");
    manager->Method("ResumeLuaThreads", &CLuaThreadManager::ResumeLuaThreads)
        ->Method("Clear", &CLuaThreadManager::Clear)
        ->Method("SetLua", &CLuaThreadManager::SetLua)
        ->Method("SetTimer", &CLuaThreadManager::SetTimer)
        ->Method("Error", &CLuaThreadManager::Error)
        ->Method("GetElapsedTime", &CLuaThreadManager::GetElapsedTime);
    return manager;
}

CustomClass<CCursor>* DeclareCursor()
{
    auto* cursor = new CustomClass<CCursor>("CCursor");
    cursor->Constructor<>()
        ->Method("Draw", &CCursor::Draw)
        ->Method("SetWorkAreaSize", &CCursor::SetWorkAreaSize)
        ->Method("SetWorkAreaOffset", &CCursor::SetWorkAreaOffset)
        ->Method("SetShowHints", &CCursor::SetShowHints)
        ->Method("GetShowHints", &CCursor::GetShowHints)
        ->Method("SetHintOffset", &CCursor::SetHintOffset)
        ->Method("GetHintOffset", &CCursor::GetHintOffset)
        ->Method("SetHintText", &CCursor::SetHintText)
        ->Method("GetHintText", &CCursor::GetHintText)
        ->Method("SetHintFont", &CCursor::SetHintFont)
        ->Method("SetDisableHints", &CCursor::SetDisableHints)
        ->Method("GetDisableHints", &CCursor::GetDisableHints);
    return cursor;
}

CustomClass<CEffectsList>* DeclareEffectsList()
{
    auto* list = new CustomClass<CEffectsList>("CEffectsList");
    list->Method("Update", &CEffectsList::Update)
        ->Method("AddEffect", &CEffectsList::AddEffect)
        ->Method("Clear", &CEffectsList::Clear);
    return list;
}

}  // namespace

void RegisterLuaBindings(tether::CHost& _host)
{
    auto* base_effect = new CustomClass<CBaseEffect>("CBaseEffect");
    base_effect->Constructor<>();
    auto* alpha_effect = new CustomClass<CAlphaEffect>("CAlphaEffect");
    alpha_effect->Base<CBaseEffect>()
        ->Constructor<const CBaseSceneObjectPtr&, bool, bool, float, oxel::core::CTimer*>();
    auto* scene_object = new CustomClass<CSceneObject>("CSceneObject");
    scene_object->Base<CBaseSceneObject>()
        ->Method("GetSound", &CSceneObject::GetSound)
        ->Method("SetSound", &CSceneObject::SetSound);
    auto* object = new CustomClass<CObject>("CObject");
    object->Base<CSceneObject>()->Method("GetSourceSize", &CObject::GetSourceSize);
    auto* image = new CustomClass<CImageObject>("CImageObject");
    image->Base<CObject>()->Constructor<>()->Method("SetTextureId", &CImageObject::SetTextureId);
    auto* area = new CustomClass<CArea>("CArea");
    area->Base<CSceneObject>()->Constructor<>();

    _host.Insert(
        tether::Declare("zorn")
            ->AddFunction(tether::Function("GetClipTime", &GetClipTime))
            ->AddClass(DeclareThreadManager())
            ->Merge(tether::Declare("g_LuaThreadManager")
                        ->AddFunction(tether::Function("Instance", &CLuaThreadManager::Instance)))
            ->AddClass(DeclareSceneWidget())
            ->Merge(tether::Declare("CSceneWidget")
                        ->AddFunction(tether::Function("ClearScriptCache", &ClearScriptCache)))
            ->AddClass(DeclarePointer<CSceneWidget>("CSceneWidgetPtrT"))
            ->AddClass(new CustomClass<CTreeNode>("CTreeNode"))
            ->AddClass(DeclareBaseSceneObject())
            ->AddClass(DeclarePointer<CBaseSceneObject>("CBaseSceneObjectPtrT"))
            ->AddClass(DeclareSceneGroup())
            ->AddClass(DeclarePointer<CSceneGroup>("CSceneGroupPtrT"))
            ->AddClass(scene_object)
            ->AddClass(DeclarePointer<CSceneObject>("CSceneObjectPtrT"))
            ->AddClass(object)
            ->AddClass(image)
            ->AddClass(DeclareClipObject())
            ->AddClass(area)
            ->AddClass(DeclareQuest())
            ->Merge(tether::Declare("g_Quest")->AddFunction(tether::Function("Instance", &CQuest::Instance)))
            ->AddClass(DeclareLevel())
            ->AddClass(DeclarePointer<CLevel>("CLevelPtrT"))
            ->AddClass(DeclareScene())
            ->AddClass(DeclarePointer<CScene>("CScenePtrT"))
            ->AddClass(DeclareEffectsList())
            ->Merge(tether::Declare("g_EffectsList")
                        ->AddFunction(tether::Function("Instance", &CEffectsList::Instance)))
            ->AddClass(base_effect)
            ->AddClass(DeclarePointer<CBaseEffect>("CBaseEffectPtrT"))
            ->AddClass(alpha_effect)
            ->AddClass(DeclarePointer<CAlphaEffect>("CAlphaEffectPtrT"))
            ->AddClass(DeclareCursor())
            ->AddClass(DeclarePointer<CCursor>("CCursorPtrT"))
            ->Merge(tether::Declare("g_Cursor")->AddFunction(tether::Function("Instance", &CCursor::Instance))));
}

}  // namespace zorn
