// The scene engine's script API, and the widget types it adds to the GUI templates. The program
// reaches the widget types through this file, so their registrations are always linked in.
#include "scene/RegisterScene.h"

#include "binding/Tether.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/lua/CheckedCall.h"
#include "framework/lua/Iterators.h"
#include "framework/lua/Lua.h"
#include "framework/lua/PointerClass.h"
#include "framework/lua/RawCall.h"
#include "framework/misc/XmlWriter.h"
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
#include <type_traits>
#include <utility>

namespace zorn {

namespace {

using oxel::lua::DeclarePointer;
using oxel::misc::CConstGenericIterator;
using oxel::misc::CGenericIterator;
using tether::impl::CustomClass;

// The GUI templates' "scene_widget" and "alpha_image_widget".
struct WidgetTypes
{
    // Runs when g_WidgetTypes is constructed, that is during static initialization, so both names
    // are known to the factory without a call from the program. The factory is reached through
    // Instance() and not through a global, whose construction order across source files would not
    // be fixed.
    WidgetTypes()
    {
        // The return type is spelled out because the lambda would otherwise deduce CSceneWidget*
        // and no longer return the base pointer.
        oxel::gui::WidgetFactory::Instance().Register(L"scene_widget",
                                                      []() -> oxel::gui::CWidget* { return new CSceneWidget(); });
        // Uses the constructor that takes the image as text, followed by the id, the layer and the
        // mask. Scripts reach the same constructor through MakeAlphaImageWidget.
        oxel::gui::WidgetFactory::Instance().Register(L"alpha_image_widget", []() -> oxel::gui::CWidget* {
            return new CAlphaImageWidget(std::wstring(), std::wstring(), 0, 0);
        });
    }
};
// Nothing reads this object; constructing it is what does the registration. Removing it as unused
// would leave both template names unregistered.
const WidgetTypes g_WidgetTypes;

// Guarded calls: the arguments whose bit is set in Required must name an object (a pointer that
// is not null, an intrusive pointer that holds one); a call without one is reported to the host
// and does nothing, so no scene class ever stores or draws through a null. Arguments outside the
// mask may be nil where the class gives nil a meaning (no insertion point: the end).
template <class A>
struct IsIntrusive : std::false_type
{
};
// Matches the plain smart pointer type only, not a const or reference form of it. Present meets
// this, because deducing A from a const A& parameter strips both.
template <class T>
struct IsIntrusive<boost::intrusive_ptr<T>> : std::true_type
{
};

// Tells whether one argument names an object. The branch is chosen at compile time, so get() is
// only compiled for intrusive pointers, and a number or a string can be passed without an overload
// of its own.
template <class A>
bool Present(const A& _argument)
{
    // A CBaseSceneObject* is compared with null here, a CBaseSceneObjectPtr falls to the next
    // branch, and a bool or a string reference reaches the last one and counts as present.
    if constexpr (std::is_pointer_v<A>)
        return _argument != nullptr;
    else if constexpr (IsIntrusive<A>::value)
        return _argument.get() != nullptr;
    else
        return true;
}

// Pairs each argument with its position through the index sequence: bit 0 of Required stands for
// the first argument, bit 1 for the second. With no arguments the fold gives true, so such a call
// passes.
template <unsigned Required, size_t... I, class... A>
bool RequiredPresent(std::index_sequence<I...>, const A&... _arguments)
{
    // With Required = 1 and two arguments, position 0 gives 1 & 1 = 1, so Present decides;
    // position 1 gives 1 & 2 = 0, so the argument passes whatever it holds. A mask of 5 would test
    // the first and third. The fold stops at the first missing argument.
    return ((!(Required & (1u << I)) || Present(_arguments)) && ...);
}

// The function a CheckedMethod runs for a guarded call. Callee and the mask are template
// arguments, so each bound member gets its own plain function and nothing has to be stored beside
// the pointer. The steps are fixed: fetch the arguments, test the required ones, then call and
// push the result.
template <class T, auto Callee, unsigned Required, class R, class... A>
int CallGuarded(const tether::impl::Results& _out, void* _object, const char* _name)
{
    tether::impl::SlotsFor<A...> slots;
    // The object comes in separately as _object, so index 1 is the first real argument. When the
    // arguments cannot be fetched the call ends here with no results, before the object is
    // touched.
    if (!slots.Fetch(_out.Host, _out.State, 1))
        return 0;
    return slots.Apply([&](auto&&... _arguments) -> int {
        // The test has to sit before CallAndPush: once the member runs, a null could already have
        // been stored or drawn through. The value of ReportNilArgument becomes the result of the
        // whole call.
        if (!RequiredPresent<Required>(std::index_sequence_for<A...>{}, _arguments...))
            return oxel::lua::impl::ReportNilArgument(_out.Host, _name);
        // decltype(auto) keeps a reference result a reference; plain auto would copy it before it
        // is pushed. The cast back from void* needs _object to point to a T, and calling through a
        // member pointer still dispatches virtually.
        return tether::impl::CallAndPush<R>(_out, [&]() -> decltype(auto) {
            return (static_cast<T*>(_object)->*Callee)(std::forward<decltype(_arguments)>(_arguments)...);
        });
    });
}

// The unnamed pointer parameter is there only so that the compiler can deduce the result and
// argument types; the call itself uses Callee. C is deduced apart from T, so a member that T
// inherits from a base can be bound as well.
template <class T, auto Callee, unsigned Required, class C, class R, class... A>
tether::impl::GenericMethod* MakeGuarded(const char* _name, R (C::*)(A...))
{
    return tether::impl::WithResultKind<R>(new oxel::lua::impl::CheckedMethod(
        _name, false, tether::impl::ArgPack<A...>::Sig, &CallGuarded<T, Callee, Required, R, A...>));
}

// Taken for const members, and passes true where the overload above passes false. CScene::DrawGame
// is const and comes here, while CScene::InsertObject is not and goes to the other one. Keep the
// two bodies the same apart from that flag.
template <class T, auto Callee, unsigned Required, class C, class R, class... A>
tether::impl::GenericMethod* MakeGuarded(const char* _name, R (C::*)(A...) const)
{
    return tether::impl::WithResultKind<R>(new oxel::lua::impl::CheckedMethod(
        _name, true, tether::impl::ArgPack<A...>::Sig, &CallGuarded<T, Callee, Required, R, A...>));
}

// Adds the member function (called virtually where it is virtual) with its guarded arguments.
template <class T, auto Callee, unsigned Required = 1u>
void AddGuarded(CustomClass<T>* _class, const char* _name)
{
    // Callee is given twice: as a template argument it is the function to call, as a value it lets
    // MakeGuarded deduce the signature. The default mask of 1 guards the first argument only, so a
    // second one, such as the insertion point of InsertObject, may be nil.
    _class->AddMethod(MakeGuarded<T, Callee, Required>(_name, Callee));
}

// Calls a static member, so it needs no widget. RegisterLuaBindings puts it into the CSceneWidget
// table as a function, not as a method of the class.
void ClearScriptCache()
{
    CSceneWidget::ClearScriptCache();
}

// A kind without a script gives the one shared empty text: the script gets its own instead.
int PushLuaScript(const tether::impl::Results& _out, CBaseSceneObject& _object, CBaseSceneObject::Scripts _kind)
{
    // std::as_const makes the call resolve to a const GetLuaScript although _object itself is
    // changeable.
    const std::string& script = std::as_const(_object).GetLuaScript(_kind);
    // Only the text is tested, not whether a script was ever set, so a script that was set to an
    // empty text takes this way too.
    if (script.empty())
        return oxel::lua::PushOwnInstead<std::string>(_out);
    // Pushed as a reference, which goes together with the Borrowed result kind given where
    // DeclareBaseSceneObject adds GetLuaScript. Change both together.
    return tether::impl::PushResult<const std::string&>(_out, script);
}

// The scripts' forms: these take their text by value, and the look-ups are for changeable
// objects only. Each calls the class's own operation, virtually where it is virtual.
void SetObjectId(CBaseSceneObject& _object, std::wstring _id)
{
    _object.SetId(_id);
}

void SetObjectHint(CBaseSceneObject& _object, std::wstring _hint)
{
    _object.SetHint(_hint);
}

// Takes a CSceneObject and is bound on that class, so groups, which are declared directly on
// CBaseSceneObject, do not get it.
void SetObjectSound(CSceneObject& _object, std::wstring _sound)
{
    _object.SetSound(_sound);
}

// A nil child is reported, and so is a group: groups hold no groups, as in the quest file.
int InsertChild(tether::CHost& _host, lua_State*, CSceneGroup& _group, const CBaseSceneObjectPtr& _child,
                CBaseSceneObject* _before)
{
    // Must stay ahead of the CanHold test, which dereferences the child.
    if (!_child)
        return oxel::lua::impl::ReportNilArgument(_host, "InsertChild");
    // A refused group leaves the children as they were; the script gets the reason through the
    // host.
    if (!CSceneGroup::CanHold(*_child))
        return oxel::lua::impl::ReportRefusedCall(_host, "InsertChild", "a group holds no groups");
    // _before is not tested here, since nil is a valid insertion point.
    _group.InsertChild(_child, _before);
    // The call leaves no results for the script.
    return 0;
}

bool IsCurrentState(CSceneGroup& _group, std::wstring _id)
{
    return _group.IsCurrent(_id);
}

std::wstring GetFirstVisibleState(CSceneGroup& _group)
{
    return _group.GetFirstVisibleState();
}

bool FindState(CSceneGroup& _group, std::wstring _id)
{
    return _group.FindState(_id);
}

// The state is returned as a raw pointer and bound without tether::Adopt, unlike the copy that
// Clone makes, so the script does not take it over.
CBaseSceneObject* GetStateById(CSceneGroup& _group, std::wstring _id)
{
    return _group.GetStateById(_id);
}

CLevel* GetLevelById(CQuest& _quest, const std::wstring& _id)
{
    return _quest.GetLevelById(_id);
}

CScene* GetSceneById(CLevel& _level, const std::wstring& _id)
{
    return _level.GetSceneById(_id);
}

// Returns the text by value, so the script has its own string, even an empty one, and the special
// case of PushLuaScript is not needed here.
std::string GetLevelLuaScript(CLevel& _level, int _index)
{
    return _level.GetLuaScript(_index);
}

// The two flags follow each other with the same type, so a swap would compile unnoticed: groups
// come first, removed objects second.
CBaseSceneObject* FindObjectById(CLevel& _level, const std::wstring& _id, bool _in_groups, bool _with_removed)
{
    return _level.FindObjectById(_id, _in_groups, _with_removed);
}

// Despite its name it returns the object and not a truth value. The scene gives null when no entry
// has the id, so a script can still use the result as a condition.
CBaseSceneObject* IsContentObject(CScene& _scene, const std::wstring& _id)
{
    return _scene.IsContentObject(_id);
}

CBaseSceneObject* IsContentArea(CScene& _scene, const std::wstring& _id)
{
    return _scene.IsContentArea(_id);
}

// No constructor is declared: scripts get the manager from Instance in the separate
// g_LuaThreadManager table.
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

// Declares the instance methods only. ClearScriptCache joins the same name later, through the
// Merge in RegisterLuaBindings.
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
        // The scene widget has no release handling of its own: the base widget's runs.
        ->Method("OnMouseUp", &oxel::gui::CBaseWidget::OnMouseUp)
        ->Method("IsDead", &CSceneWidget::IsDead);
    return widget;
}

// Declares what all scene objects share. There is no constructor, so scripts get such objects from
// the classes built on it, from look-ups or from Clone.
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
        ->Method("GetColor", &C::GetColor)
        ->Method("SetColor", &C::SetColor)
        ->Method("GetSourceId", &C::GetSourceId)
        ->Method("GetId", &C::GetId)
        ->Method("GetIdRef", &C::GetIdRef)
        ->GlobalMethod("SetId", &SetObjectId)
        ->Method("GetHint", &C::GetHint)
        ->GlobalMethod("SetHint", &SetObjectHint)
        ->Method("Update", &C::Update);
    // AddGuarded returns nothing, so the chain of calls has to stop here and start again from
    // object afterwards. The other Declare functions are split for the same reason.
    AddGuarded<C, &C::Draw>(object, "Draw");
    AddGuarded<C, &C::DrawGame>(object, "DrawGame");
    object->Method("GetPoly", &C::GetPoly)
        ->Method("GetType", &C::GetType)
        ->Method("GetParentGroup", &C::GetParentGroup)
        ->Method("SetParentGroup", &C::SetParentGroup)
        ->Method("SetLuaScript", &C::SetLuaScript)
        ->Method("RaiseObjectFlag", &C::RaiseObjectFlag)
        ->Method("ClearObjectFlag", &C::ClearObjectFlag)
        ->Method("ReadObjectFlag", &C::ReadObjectFlag)
        ->Method("GetObjectFlags", &C::GetObjectFlags)
        ->Method("SetObjectFlags", &C::SetObjectFlags)
        // The copy is the script's: it goes with its last reference unless a holder adopts it.
        ->Method("Clone", &C::Clone, tether::Adopt(-1))
        ->Method("Save", &C::Save);
    // Guards the settings group, the first argument; the flags after it are plain values that need
    // no test.
    AddGuarded<C, &C::Load>(object, "Load");
    // Bound raw because PushLuaScript chooses at run time between a borrowed text and one the
    // script owns, which a plain Method binding could not express.
    oxel::lua::AddRaw<C, &PushLuaScript, C::Scripts>(object, "GetLuaScript", true,
                                                     tether::impl::ResultKind::Borrowed);
    return object;
}

CustomClass<CSceneGroup>* DeclareSceneGroup()
{
    using C = CSceneGroup;
    using Children = CGenericIterator<C::ChildList> (C::*)();
    using ConstChildren = CConstGenericIterator<C::ChildList> (C::*)() const;
    // GetChilds has a changeable and a const overload, so its bare address is ambiguous.
    // Converting it to Children or ConstChildren picks one of them, and both are declared under
    // one script name.
    auto* group = new CustomClass<C>("CSceneGroup");
    group->Base<CBaseSceneObject>()->Constructor<>()->Method("RemoveChild", &C::RemoveChild);
    // AddGuarded would only catch the nil child. The raw form also refuses groups, and reports
    // that with a reason of its own.
    oxel::lua::AddRaw<C, &InsertChild, const CBaseSceneObjectPtr&, CBaseSceneObject*>(group, "InsertChild", false);
    group->Method("EnumChilds", &C::EnumChilds)
        ->Method("GetChilds", Children(&C::GetChilds))
        ->Method("GetChilds", ConstChildren(&C::GetChilds))
        ->GlobalMethod("IsCurrent", &IsCurrentState)
        ->Method("SetCurrent", &C::SetCurrent)
        ->Method("SetCurrentByNumber", &C::SetCurrentByNumber)
        ->GlobalMethod("GetFirstVisibleState", &GetFirstVisibleState)
        ->GlobalMethod("FindState", &FindState)
        ->GlobalMethod("GetStateById", &GetStateById);
    return group;
}

// The scene object repeats its base's geometry and colour under its own name.
CustomClass<CSceneObject>* DeclareSceneObject()
{
    using C = CSceneObject;
    // Has no constructor either: scripts create areas, images and clips, which are declared on top
    // of it.
    auto* object = new CustomClass<C>("CSceneObject");
    object->Base<CBaseSceneObject>()
        ->Method("GetSourceId", &C::GetSourceId)
        ->Method("GetPos", &C::GetPos)
        ->Method("GetAngle", &C::GetAngle)
        ->Method("SetAngle", &C::SetAngle)
        ->Method("SetPos", &C::SetPos)
        ->Method("SetSize", &C::SetSize)
        ->Method("GetSize", &C::GetSize)
        ->Method("GetColor", &C::GetColor)
        ->Method("SetColor", &C::SetColor)
        ->Method("GetSound", &C::GetSound)
        ->GlobalMethod("SetSound", &SetObjectSound);
    return object;
}

// The shared step between CSceneObject and the image and clip objects. It names only the members
// listed here again; angle, colour and sound come through the base.
CustomClass<CObject>* DeclareObject()
{
    using C = CObject;
    auto* object = new CustomClass<C>("CObject");
    object->Base<CSceneObject>()
        ->Method("GetSourceSize", &C::GetSourceSize)
        ->Method("SetPos", &C::SetPos)
        ->Method("GetSize", &C::GetSize)
        ->Method("SetSize", &C::SetSize);
    return object;
}

CustomClass<CImageObject>* DeclareImageObject()
{
    auto* image = new CustomClass<CImageObject>("CImageObject");
    image->Base<CObject>()
        ->Constructor<>()
        ->Method("SetTextureId", &CImageObject::SetTextureId)
        ->Method("PlayFromStart", &CImageObject::PlayFromStart)
        ->Method("GetTotalTime", &CImageObject::GetTotalTime);
    return image;
}

// GetClipTime here belongs to one clip object. RegisterLuaBindings also adds a free function of
// that name to the zorn table, and the two are separate entries.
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

CustomClass<CQuest>* DeclareQuest()
{
    using C = CQuest;
    using Levels = CGenericIterator<C::LevelList> (C::*)();
    using ConstLevels = CConstGenericIterator<C::LevelList> (C::*)() const;
    auto* quest = new CustomClass<C>("CQuest");
    // Scripts may create an empty quest or copy an existing one; the shared quest comes from
    // g_Quest.Instance instead.
    quest->Base<CTreeNode>()
        ->Constructor<>()
        ->Constructor<const C&>()
        ->Method("Load", &C::Load)
        ->Method("Save", &C::Save)
        ->Method("EnumLevels", &C::EnumLevels);
    // Only the level itself must be present; anything after it is passed on untested.
    AddGuarded<C, &C::InsertLevel>(quest, "InsertLevel");
    quest->Method("RemoveLevel", &C::RemoveLevel)
        ->GlobalMethod("GetLevelById", &GetLevelById)
        ->Method("GetLevels", Levels(&C::GetLevels))
        ->Method("GetLevels", ConstLevels(&C::GetLevels));
    return quest;
}

CustomClass<CLevel>* DeclareLevel()
{
    using C = CLevel;
    using Scenes = CGenericIterator<C::SceneList> (C::*)();
    using ConstScenes = CConstGenericIterator<C::SceneList> (C::*)() const;
    // As in the group, the Scenes and ConstScenes types are needed to pick one GetScenes overload
    // each.
    auto* level = new CustomClass<C>("CLevel");
    level->Base<CTreeNode>()
        ->Constructor<>()
        ->Constructor<const C&>()
        ->Constant("ScriptLevel", C::ScriptLevel)
        ->Constant("ScriptStart", C::ScriptStart)
        ->Constant("ScriptsCount", C::ScriptsCount)
        ->GlobalMethod("GetSceneById", &GetSceneById)
        // The copy is the script's, as a scene object's is.
        ->Method("Clone", &C::Clone, tether::Adopt(-1))
        ->Method("UpdateLinks", &C::UpdateLinks)
        ->Method("EnumScenes", &C::EnumScenes)
        ->Method("GetId", &C::GetId)
        ->Method("SetId", &C::SetId);
    AddGuarded<C, &C::InsertScene>(level, "InsertScene");
    level->Method("RemoveScene", &C::RemoveScene)
        ->Method("GetScenes", Scenes(&C::GetScenes))
        ->Method("GetScenes", ConstScenes(&C::GetScenes))
        ->Method("RemoveObject", &C::RemoveObject)
        ->GlobalMethod("GetLuaScript", &GetLevelLuaScript)
        ->Method("SetLuaScript", &C::SetLuaScript)
        ->Method("RunStartLevelScript", &C::RunStartLevelScript)
        ->Method("RunLevelScript", &C::RunLevelScript)
        ->Method("SetShowChildSceneAreas", &C::SetShowChildSceneAreas)
        ->Method("GetShowChildSceneAreas", &C::GetShowChildSceneAreas)
        ->Method("UpdateHint", &C::UpdateHint)
        ->Method("UpdateFocusedObject", &C::UpdateFocusedObject)
        ->GlobalMethod("FindObjectById", &FindObjectById);
    AddGuarded<C, &C::Load>(level, "Load");
    level->Method("Save", &C::Save);
    return level;
}

CustomClass<CScene>* DeclareScene()
{
    using C = CScene;
    using Objects = CGenericIterator<C::ObjectList> (C::*)();
    using ConstObjects = CConstGenericIterator<C::ObjectList> (C::*)() const;
    // Objects and ConstObjects serve both GetObjects and GetAreas, because a scene keeps its areas
    // in the same list type as its objects.
    auto* scene = new CustomClass<C>("CScene");
    // Clone hands out a scene that the script does not own.
    scene->Base<CTreeNode>()->Constructor<>()->Method("Clone", &C::Clone);
    // A nil renderer is reported to the script here. CScene::DrawGame also returns on null, but
    // silently, which serves callers from C++.
    AddGuarded<C, &C::DrawGame>(scene, "DrawGame");
    scene->Method("GetOffset", &C::GetOffset)->Method("GetId", &C::GetId);
    // A nil second argument is let through and appends the object, as InsertBefore in Scene.cpp
    // shows. InsertArea below works the same way.
    AddGuarded<C, &C::InsertObject>(scene, "InsertObject");
    scene->Method("EnumObjects", &C::EnumObjects)
        ->Method("GetObjects", Objects(&C::GetObjects))
        ->Method("GetObjects", ConstObjects(&C::GetObjects))
        ->Method("RemoveObject", &C::RemoveObject)
        ->Method("EnumAreas", &C::EnumAreas)
        ->Method("GetAreas", Objects(&C::GetAreas))
        ->Method("GetAreas", ConstObjects(&C::GetAreas));
    AddGuarded<C, &C::InsertArea>(scene, "InsertArea");
    scene->Method("RemoveArea", &C::RemoveArea)
        ->Method("SetId", &C::SetId)
        ->Method("SetSize", &C::SetSize)
        ->Method("GetSize", &C::GetSize)
        ->Method("SetOffset", &C::SetOffset)
        ->Method("GetParentLevel", &C::GetParentLevel)
        ->Method("SetParentLevel", &C::SetParentLevel)
        ->GlobalMethod("IsContentObject", &IsContentObject)
        ->GlobalMethod("IsContentArea", &IsContentArea);
    return scene;
}

CustomClass<CEffectsList>* DeclareEffectsList()
{
    // Scripts can create lists of their own; the shared one comes from g_EffectsList.Instance.
    auto* list = new CustomClass<CEffectsList>("CEffectsList");
    list->Constructor<>()->Method("Update", &CEffectsList::Update);
    AddGuarded<CEffectsList, &CEffectsList::AddEffect>(list, "AddEffect");
    list->Method("Clear", &CEffectsList::Clear);
    return list;
}

CustomClass<CCursor>* DeclareCursor()
{
    auto* cursor = new CustomClass<CCursor>("CCursor");
    // Scripts can create a cursor besides the shared one that g_Cursor.Instance returns.
    cursor->Constructor<>();
    AddGuarded<CCursor, &CCursor::Draw>(cursor, "Draw");
    cursor->Method("SetWorkAreaSize", &CCursor::SetWorkAreaSize)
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

// Scripts give the layer as a signed number and the broadcast mask as an unsigned one.
template <class Image>
void* MakeAlphaImageWidget(lua_State* _state, tether::CHost& _host, int _first)
{
    // These are the types as the script passes them, not those of the widget's constructor. They
    // must match, in order, the signature given in AddAlphaImageWidgetConstructor.
    tether::impl::SlotsFor<Image, const std::wstring&, int, unsigned int> slots;
    // Reads from the index the caller gives, not from a fixed 1. A null result means that no
    // widget was created.
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([](auto&& _image, const std::wstring& _id, int _layer, unsigned int _mask) -> void* {
        // The casts swap signedness and keep the bits: with a 32-bit int, a layer of -1 becomes
        // 4294967295 and a mask of 4294967295 becomes -1. The type of _image selects the
        // constructor overload.
        return new CAlphaImageWidget(_image, _id, static_cast<unsigned int>(_layer), static_cast<int>(_mask));
    });
}

// Builds the descriptor by hand because the script's int layer and unsigned mask differ from the
// types the widget takes, so a function of its own has to convert them.
template <class Image>
void AddAlphaImageWidgetConstructor(CustomClass<CAlphaImageWidget>* _class)
{
    _class->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(CAlphaImageWidget), tether::impl::ArgPack<Image, const std::wstring&, int, unsigned int>::Sig,
        &MakeAlphaImageWidget<Image>, nullptr, false));
}

CustomClass<CAlphaImageWidget>* DeclareAlphaImageWidget()
{
    auto* widget = new CustomClass<CAlphaImageWidget>("CAlphaImageWidget");
    // The two constructors added below differ only in the first argument: an image given as text
    // or a ready CImage.
    widget->Base<oxel::gui::CImageWidget>();
    AddAlphaImageWidgetConstructor<const std::wstring&>(widget);
    AddAlphaImageWidgetConstructor<const oxel::graphics::CImage&>(widget);
    return widget;
}

}  // namespace

void RegisterLuaBindings(tether::CHost& _host)
{
    // Declared without members. It exists so that the objects, quests, levels and scenes have a
    // declared class to name as their base.
    auto* tree_node = new CustomClass<CTreeNode>("CTreeNode");
    auto* area = new CustomClass<CArea>("CArea");
    area->Base<CSceneObject>()->Constructor<>();
    auto* base_effect = new CustomClass<CBaseEffect>("CBaseEffect");
    base_effect->Constructor<>();
    // Its constructor takes the target object as an intrusive pointer and the timer as a raw one.
    // Neither goes through the guard, which covers methods only.
    auto* alpha_effect = new CustomClass<CAlphaEffect>("CAlphaEffect");
    alpha_effect->Base<CBaseEffect>()
        ->Constructor<const CBaseSceneObjectPtr&, bool, bool, float, oxel::core::CTimer*>();
    using GroupChildren = CSceneGroup::ChildList;

    // Each base declared here is added before the classes built on it: CTreeNode, then
    // CBaseSceneObject, then groups and objects. Keep that order when adding a class. A Merge with
    // a class's name adds functions or nested iterator types to that name, giving
    // zorn.CSceneWidget.ClearScriptCache, while the tables starting with g_ hold just Instance.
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
            ->AddClass(tree_node)
            ->AddClass(DeclareBaseSceneObject())
            ->AddClass(DeclarePointer<CBaseSceneObject>("CBaseSceneObjectPtrT"))
            ->AddClass(DeclareSceneGroup())
            ->Merge(tether::Declare("CSceneGroup")
                        ->AddClass(oxel::misc::DeclareIterator<CGenericIterator<GroupChildren>>("GroupChildIteratorT"))
                        ->AddClass(oxel::misc::DeclareConstIterator<CConstGenericIterator<GroupChildren>>(
                            "ConstGroupChildIteratorT")))
            ->AddClass(DeclarePointer<CSceneGroup>("CSceneGroupPtrT"))
            ->AddClass(DeclareSceneObject())
            ->AddClass(DeclarePointer<CSceneObject>("CSceneObjectPtrT"))
            ->AddClass(DeclareObject())
            ->AddClass(DeclareImageObject())
            ->AddClass(DeclareClipObject())
            ->AddClass(area)
            ->AddClass(DeclareQuest())
            ->Merge(tether::Declare("g_Quest")->AddFunction(tether::Function("Instance", &CQuest::Instance)))
            ->Merge(tether::Declare("CQuest")
                        ->AddClass(oxel::misc::DeclareIterator<CGenericIterator<CQuest::LevelList>>("LevelIteratorT"))
                        ->AddClass(oxel::misc::DeclareConstIterator<CConstGenericIterator<CQuest::LevelList>>(
                            "ConstLevelIteratorT")))
            ->AddClass(DeclareLevel())
            ->AddClass(DeclarePointer<CLevel>("CLevelPtrT"))
            ->Merge(tether::Declare("CLevel")
                        ->AddClass(oxel::misc::DeclareIterator<CGenericIterator<CLevel::SceneList>>("SceneIteratorT"))
                        ->AddClass(oxel::misc::DeclareConstIterator<CConstGenericIterator<CLevel::SceneList>>(
                            "ConstSceneIteratorT")))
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
            ->Merge(tether::Declare("g_Cursor")->AddFunction(tether::Function("Instance", &CCursor::Instance)))
            ->AddClass(DeclareAlphaImageWidget())
            ->AddClass(DeclarePointer<CAlphaImageWidget>("CAlphaImageWidgetPtrT")));
}

}  // namespace zorn
