// "zorn" as scripts must find it: every class, constructor, constant, method and function of the
// scene engine's script API at its path with its signature and constness, and nothing else; every
// row that harms nothing called from a script; nil where a call needs an object refused with a
// report; and the table's own cases (constants, instances, iterator classes, who owns a clone).
#include "scene/RegisterScene.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWidget.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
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
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/scene/SceneFixture.h"
#include "tests/support/RecordingWidget.h"

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include <lua.hpp>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zorn {
namespace {

using namespace oxel::test;   // the table's row makers
using oxel::core::CSettingsGroup;
using oxel::core::CTimer;
using oxel::graphics::Color;
using oxel::graphics::CRenderer;
using FV = oxel::misc::Vector<float>;
using IV = oxel::misc::Vector<int>;
using MouseButtons = oxel::gui::CBaseWidget::MouseButtons;
using Scripts = CBaseSceneObject::Scripts;
using Flags = CBaseSceneObject::SceneObjectFlags;
using std::string;
using std::wstring;

// The rows keep pointers into these names.
const char* Name(const string& _path)
{
    // A deque never moves its elements when it grows at the end, so the pointers handed out stay
    // valid; in a vector, short names stored inside the string objects would move with them. Being
    // static, it outlives every table built from it. Each call adds an entry, even for a name
    // already there.
    static std::deque<string> names;
    return names.emplace_back(_path).c_str();
}

// Adds the four rows of the holder class of T. For "zorn.CScene" they are the class
// "zorn.CScenePtrT", its constructor from a CScene*, and its get and swap. The return text of get
// is "T*" for every class, not the class's own name.
template <class T>
void AddPointer(std::vector<ApiRow>& _rows, const string& _class)
{
    const string pointer = _class + "PtrT";
    // The second name goes where other class rows put their base, so the held class is listed as
    // the holder's base.
    _rows.push_back(Class(Name(pointer), Name(_class)));
    _rows.push_back(Ctor<T*>(Name(pointer)));
    _rows.push_back(Method<>(Name(pointer + ".get"), Const, "T*"));
    _rows.push_back(Method<boost::intrusive_ptr<T>&>(Name(pointer + ".swap"), NonConst, "void"));
}

// Adds the two classes that walk one list. "zorn.CLevel" with "SceneIteratorT" gives
// zorn.CLevel.SceneIteratorT and zorn.CLevel.ConstSceneIteratorT. The second lacks the Get that
// returns a writable holder.
void AddIterators(std::vector<ApiRow>& _rows, const string& _owner, const string& _name)
{
    const string writable = _owner + "." + _name;
    const string read_only = _owner + ".Const" + _name;
    _rows.push_back(Class(Name(writable)));
    // Two rows share this path and differ in constness and return type; both are needed, since
    // each form of an overloaded method has a row of its own.
    _rows.push_back(Method<>(Name(writable + ".Get"), Const, "const Ptr&"));
    _rows.push_back(Method<>(Name(writable + ".Get"), NonConst, "Ptr&"));
    _rows.push_back(Method<>(Name(writable + ".Next"), NonConst, "void"));
    _rows.push_back(Method<>(Name(writable + ".IsEnd"), Const, "bool"));
    _rows.push_back(Class(Name(read_only)));
    _rows.push_back(Method<>(Name(read_only + ".Get"), Const, "const Ptr&"));
    _rows.push_back(Method<>(Name(read_only + ".Next"), NonConst, "void"));
    _rows.push_back(Method<>(Name(read_only + ".IsEnd"), Const, "bool"));
}

// Taking the array by reference lets the compiler find its length, so a block can gain or lose
// rows with no count to keep in step.
template <size_t N>
void Append(std::vector<ApiRow>& _rows, const ApiRow (&_more)[N])
{
    _rows.insert(_rows.end(), _more, _more + N);
}

// The table, in the order of its declaration.
std::vector<ApiRow> SceneRows()
{
    // The table is built afresh on each call. It is cut into blocks so that the rows made by
    // AddPointer and AddIterators come between those written out by hand. A change to the bindings
    // needs its row changed here too, or the comparison in the first test fails.
    std::vector<ApiRow> rows;
    // The template arguments are the parameter types, the last text is the return type, and the
    // flag between them is the method's constness. So Method<CScene*>(..., NonConst, "void")
    // stands for void SetScene(CScene*). Functions have no constness to give.
    const ApiRow widgets[] = {
        Function<const oxel::misc::anim::CClip*>("zorn.GetClipTime", "float"),
        Class("zorn.CLuaThreadManager"),
        Method<>("zorn.CLuaThreadManager.ResumeLuaThreads", NonConst, "void"),
        Method<>("zorn.CLuaThreadManager.Clear", NonConst, "void"),
        Method<oxel::lua::CLua&>("zorn.CLuaThreadManager.SetLua", NonConst, "void"),
        Method<const CTimer*>("zorn.CLuaThreadManager.SetTimer", NonConst, "void"),
        Method<const string&>("zorn.CLuaThreadManager.Error", NonConst, "void"),
        Method<>("zorn.CLuaThreadManager.GetElapsedTime", Const, "float"),
        Function<>("zorn.g_LuaThreadManager.Instance", "CLuaThreadManager&"),
        Class("zorn.CSceneWidget", "oxel.gui.CWidget"),
        Ctor<>("zorn.CSceneWidget"),
        Method<CScene*>("zorn.CSceneWidget.SetScene", NonConst, "void"),
        Method<>("zorn.CSceneWidget.GetScene", Const, "CScene*"),
        Method<>("zorn.CSceneWidget.GetSceneId", Const, "wstring"),
        Method<CBaseSceneObject*, const FV&>("zorn.CSceneWidget.RunMouseCickScript", NonConst, "void"),
        Method<const IV&, MouseButtons, int, bool>("zorn.CSceneWidget.OnMouseDown", NonConst, "bool"),
        Method<const IV&, MouseButtons, int, bool>("zorn.CSceneWidget.OnMouseUp", NonConst, "bool"),
        Method<>("zorn.CSceneWidget.IsDead", Const, "bool"),
        Function<>("zorn.CSceneWidget.ClearScriptCache", "void"),
    };
    Append(rows, widgets);
    AddPointer<CSceneWidget>(rows, "zorn.CSceneWidget");
    // The flags are single bits, 1 to 16, so that SetObjectFlags can take several at once as one
    // int: 3 is disabled and hidden. CTreeNode and CBaseSceneObject have no constructor row;
    // samples of the latter are made by casting a derived object. The words in brackets after
    // Clone's return type are part of the expected text.
    const ApiRow objects[] = {
        Class("zorn.CTreeNode"),
        Class("zorn.CBaseSceneObject", "zorn.CTreeNode"),
        Constant("zorn.CBaseSceneObject.ScriptMouseClick", 0),
        Constant("zorn.CBaseSceneObject.ScriptMouseEnter", 1),
        Constant("zorn.CBaseSceneObject.ScriptMouseLeave", 2),
        Constant("zorn.CBaseSceneObject.ScriptsCount", 3),
        Constant("zorn.CBaseSceneObject.ObjectFlagDisable", 1),
        Constant("zorn.CBaseSceneObject.ObjectFlagHidden", 2),
        Constant("zorn.CBaseSceneObject.ObjectFlagRemoved", 4),
        Constant("zorn.CBaseSceneObject.ObjectFlagDoNotNeed", 8),
        Constant("zorn.CBaseSceneObject.ObjectCanAlwaysTake", 16),
        Constant("zorn.CBaseSceneObject.ObjectType", 1),
        Constant("zorn.CBaseSceneObject.GroupType", 2),
        Method<const string&>("zorn.CBaseSceneObject.SetUserData", NonConst, "void"),
        Method<>("zorn.CBaseSceneObject.GetUserData", NonConst, "const string&"),
        Method<>("zorn.CBaseSceneObject.GetSize", Const, "FloatVector"),
        Method<>("zorn.CBaseSceneObject.GetPos", Const, "FloatVector"),
        Method<>("zorn.CBaseSceneObject.GetAngle", Const, "float"),
        Method<const FV&>("zorn.CBaseSceneObject.SetSize", NonConst, "void"),
        Method<const FV&>("zorn.CBaseSceneObject.SetPos", NonConst, "void"),
        Method<float>("zorn.CBaseSceneObject.SetAngle", NonConst, "void"),
        Method<>("zorn.CBaseSceneObject.GetColor", Const, "Color"),
        Method<const Color&>("zorn.CBaseSceneObject.SetColor", NonConst, "void"),
        Method<>("zorn.CBaseSceneObject.GetSourceId", Const, "wstring"),
        Method<>("zorn.CBaseSceneObject.GetId", Const, "wstring"),
        Method<>("zorn.CBaseSceneObject.GetIdRef", Const, "const wstring&"),
        Method<wstring>("zorn.CBaseSceneObject.SetId", NonConst, "void"),
        Method<>("zorn.CBaseSceneObject.GetHint", Const, "wstring"),
        Method<wstring>("zorn.CBaseSceneObject.SetHint", NonConst, "void"),
        Method<>("zorn.CBaseSceneObject.Update", NonConst, "void"),
        Method<CRenderer*>("zorn.CBaseSceneObject.Draw", Const, "void"),
        Method<CRenderer*>("zorn.CBaseSceneObject.DrawGame", Const, "void"),
        Method<>("zorn.CBaseSceneObject.GetPoly", Const, "Poly4"),
        Method<>("zorn.CBaseSceneObject.GetType", Const, "int"),
        Method<>("zorn.CBaseSceneObject.GetParentGroup", Const, "CSceneGroup*"),
        Method<CSceneGroup*>("zorn.CBaseSceneObject.SetParentGroup", NonConst, "void"),
        Method<Scripts>("zorn.CBaseSceneObject.GetLuaScript", Const, "const string&"),
        Method<const string&, Scripts>("zorn.CBaseSceneObject.SetLuaScript", NonConst, "void"),
        Method<Flags>("zorn.CBaseSceneObject.RaiseObjectFlag", NonConst, "void"),
        Method<Flags>("zorn.CBaseSceneObject.ClearObjectFlag", NonConst, "void"),
        Method<Flags>("zorn.CBaseSceneObject.ReadObjectFlag", Const, "bool"),
        Method<>("zorn.CBaseSceneObject.GetObjectFlags", Const, "int"),
        Method<int>("zorn.CBaseSceneObject.SetObjectFlags", NonConst, "void"),
        Method<>("zorn.CBaseSceneObject.Clone", NonConst, "CBaseSceneObject* (adopted)"),
        Method<oxel::misc::CXmlElement&, bool>("zorn.CBaseSceneObject.Save", NonConst, "void"),
        Method<const CSettingsGroup*, bool>("zorn.CBaseSceneObject.Load", NonConst, "void"),
    };
    Append(rows, objects);
    AddPointer<CBaseSceneObject>(rows, "zorn.CBaseSceneObject");
    // GetChilds has two rows on one path: called on a writable group it gives GroupChildIteratorT,
    // on a read-only one ConstGroupChildIteratorT. AddIterators below lists both of those classes.
    const ApiRow groups[] = {
        Class("zorn.CSceneGroup", "zorn.CBaseSceneObject"),
        Ctor<>("zorn.CSceneGroup"),
        Method<CBaseSceneObject&>("zorn.CSceneGroup.RemoveChild", NonConst, "void"),
        Method<const CBaseSceneObjectPtr&, CBaseSceneObject*>("zorn.CSceneGroup.InsertChild", NonConst, "void"),
        Method<>("zorn.CSceneGroup.EnumChilds", Const, "unsigned"),
        Method<>("zorn.CSceneGroup.GetChilds", NonConst, "GroupChildIteratorT"),
        Method<>("zorn.CSceneGroup.GetChilds", Const, "ConstGroupChildIteratorT"),
        Method<wstring>("zorn.CSceneGroup.IsCurrent", NonConst, "bool"),
        Method<const wstring&, bool, float, CTimer*>("zorn.CSceneGroup.SetCurrent", NonConst, "void"),
        Method<int>("zorn.CSceneGroup.SetCurrentByNumber", NonConst, "void"),
        Method<>("zorn.CSceneGroup.GetFirstVisibleState", NonConst, "wstring"),
        Method<wstring>("zorn.CSceneGroup.FindState", NonConst, "bool"),
        Method<wstring>("zorn.CSceneGroup.GetStateById", NonConst, "CBaseSceneObject*"),
    };
    Append(rows, groups);
    AddIterators(rows, "zorn.CSceneGroup", "GroupChildIteratorT");
    AddPointer<CSceneGroup>(rows, "zorn.CSceneGroup");
    // Many of these names also stand among the rows of CBaseSceneObject. They are separate rows
    // with their own path, so a signature changed on one class has to be changed on that class's
    // row.
    const ApiRow kinds[] = {
        Class("zorn.CSceneObject", "zorn.CBaseSceneObject"),
        Method<>("zorn.CSceneObject.GetSourceId", Const, "wstring"),
        Method<>("zorn.CSceneObject.GetPos", Const, "FloatVector"),
        Method<>("zorn.CSceneObject.GetAngle", Const, "float"),
        Method<float>("zorn.CSceneObject.SetAngle", NonConst, "void"),
        Method<const FV&>("zorn.CSceneObject.SetPos", NonConst, "void"),
        Method<const FV&>("zorn.CSceneObject.SetSize", NonConst, "void"),
        Method<>("zorn.CSceneObject.GetSize", Const, "FloatVector"),
        Method<>("zorn.CSceneObject.GetColor", Const, "Color"),
        Method<const Color&>("zorn.CSceneObject.SetColor", NonConst, "void"),
        Method<>("zorn.CSceneObject.GetSound", Const, "wstring"),
        Method<wstring>("zorn.CSceneObject.SetSound", NonConst, "void"),
    };
    Append(rows, kinds);
    AddPointer<CSceneObject>(rows, "zorn.CSceneObject");
    // SetPos takes its vector by value here and by const reference in CSceneObject. The rows keep
    // the difference, because the parameter types are part of what is compared.
    const ApiRow shown[] = {
        Class("zorn.CObject", "zorn.CSceneObject"),
        Method<>("zorn.CObject.GetSourceSize", Const, "FloatVector"),
        Method<FV>("zorn.CObject.SetPos", NonConst, "void"),
        Method<>("zorn.CObject.GetSize", Const, "FloatVector"),
        Method<const FV&>("zorn.CObject.SetSize", NonConst, "void"),
        Class("zorn.CImageObject", "zorn.CObject"),
        Ctor<>("zorn.CImageObject"),
        Method<const wstring&>("zorn.CImageObject.SetTextureId", NonConst, "void"),
        Method<>("zorn.CImageObject.PlayFromStart", NonConst, "void"),
        Method<>("zorn.CImageObject.GetTotalTime", NonConst, "float"),
        Class("zorn.CClipObject", "zorn.CObject"),
        Ctor<>("zorn.CClipObject"),
        Method<const wstring&>("zorn.CClipObject.SetClipId", NonConst, "void"),
        Method<>("zorn.CClipObject.GetClipTime", Const, "float"),
        Method<>("zorn.CClipObject.Play", NonConst, "void"),
        Method<>("zorn.CClipObject.Stop", NonConst, "void"),
        Method<>("zorn.CClipObject.Pause", NonConst, "void"),
        Method<bool>("zorn.CClipObject.DisableSounds", NonConst, "void"),
        Method<bool>("zorn.CClipObject.UseAlpha", NonConst, "void"),
        Method<>("zorn.CClipObject.IsUsingAlpha", Const, "bool"),
        Class("zorn.CArea", "zorn.CSceneObject"),
        Ctor<>("zorn.CArea"),
    };
    Append(rows, shown);
    // CQuest has two constructor rows, an empty one and a copying one. InsertLevel takes a holder
    // by reference and RemoveLevel a plain reference, so an empty holder gets as far as the call
    // while nil for RemoveLevel's level has nothing to bind to.
    const ApiRow quest[] = {
        Class("zorn.CQuest", "zorn.CTreeNode"),
        Ctor<>("zorn.CQuest"),
        Ctor<const CQuest&>("zorn.CQuest"),
        Method<>("zorn.CQuest.Load", NonConst, "void"),
        Method<const wstring&>("zorn.CQuest.Save", NonConst, "void"),
        Method<>("zorn.CQuest.EnumLevels", Const, "unsigned"),
        Method<const CLevelPtr&, CLevel*>("zorn.CQuest.InsertLevel", NonConst, "void"),
        Method<CLevel&>("zorn.CQuest.RemoveLevel", NonConst, "void"),
        Method<const wstring&>("zorn.CQuest.GetLevelById", NonConst, "CLevel*"),
        Method<>("zorn.CQuest.GetLevels", NonConst, "LevelIteratorT"),
        Method<>("zorn.CQuest.GetLevels", Const, "ConstLevelIteratorT"),
        Function<>("zorn.g_Quest.Instance", "CQuest&"),
    };
    Append(rows, quest);
    AddIterators(rows, "zorn.CQuest", "LevelIteratorT");
    // The scripts of a level are picked by a plain int, 0 or 1, while those of a scene object are
    // picked by the Scripts enumeration. InsertScene's second argument is the scene to insert
    // before; nil appends.
    const ApiRow level[] = {
        Class("zorn.CLevel", "zorn.CTreeNode"),
        Ctor<>("zorn.CLevel"),
        Ctor<const CLevel&>("zorn.CLevel"),
        Constant("zorn.CLevel.ScriptLevel", 0),
        Constant("zorn.CLevel.ScriptStart", 1),
        Constant("zorn.CLevel.ScriptsCount", 2),
        Method<const wstring&>("zorn.CLevel.GetSceneById", NonConst, "CScene*"),
        Method<>("zorn.CLevel.Clone", NonConst, "CLevel* (adopted)"),
        Method<>("zorn.CLevel.UpdateLinks", NonConst, "void"),
        Method<>("zorn.CLevel.EnumScenes", Const, "unsigned"),
        Method<>("zorn.CLevel.GetId", Const, "wstring"),
        Method<const wstring&>("zorn.CLevel.SetId", NonConst, "void"),
        Method<const CScenePtr&, CScene*>("zorn.CLevel.InsertScene", NonConst, "void"),
        Method<CScene&>("zorn.CLevel.RemoveScene", NonConst, "void"),
        Method<>("zorn.CLevel.GetScenes", NonConst, "SceneIteratorT"),
        Method<>("zorn.CLevel.GetScenes", Const, "ConstSceneIteratorT"),
        Method<const wstring&>("zorn.CLevel.RemoveObject", NonConst, "void"),
        Method<int>("zorn.CLevel.GetLuaScript", NonConst, "string"),
        Method<const string&, int>("zorn.CLevel.SetLuaScript", NonConst, "void"),
        Method<>("zorn.CLevel.RunStartLevelScript", NonConst, "void"),
        Method<>("zorn.CLevel.RunLevelScript", NonConst, "void"),
        Method<bool>("zorn.CLevel.SetShowChildSceneAreas", NonConst, "void"),
        Method<>("zorn.CLevel.GetShowChildSceneAreas", Const, "bool"),
        Method<CBaseSceneObject*>("zorn.CLevel.UpdateHint", NonConst, "void"),
        Method<CBaseSceneObject*>("zorn.CLevel.UpdateFocusedObject", NonConst, "void"),
        Method<const wstring&, bool, bool>("zorn.CLevel.FindObjectById", NonConst, "CBaseSceneObject*"),
        Method<const CSettingsGroup*, bool>("zorn.CLevel.Load", NonConst, "void"),
        Method<oxel::misc::CXmlElement&, bool>("zorn.CLevel.Save", NonConst, "void"),
    };
    Append(rows, level);
    AddPointer<CLevel>(rows, "zorn.CLevel");
    AddIterators(rows, "zorn.CLevel", "SceneIteratorT");
    // Objects and areas are both walked with the iterator classes of CSceneGroup, so there is no
    // AddIterators call for the scene. Clone's text differs from the level's in its brackets.
    const ApiRow scene[] = {
        Class("zorn.CScene", "zorn.CTreeNode"),
        Ctor<>("zorn.CScene"),
        Method<>("zorn.CScene.Clone", NonConst, "CScene* (not adopted)"),
        Method<CRenderer*>("zorn.CScene.DrawGame", Const, "void"),
        Method<>("zorn.CScene.GetOffset", Const, "FloatVector"),
        Method<>("zorn.CScene.GetId", Const, "wstring"),
        Method<const CBaseSceneObjectPtr&, CBaseSceneObject*>("zorn.CScene.InsertObject", NonConst, "void"),
        Method<>("zorn.CScene.EnumObjects", Const, "unsigned"),
        Method<>("zorn.CScene.GetObjects", NonConst, "GroupChildIteratorT"),
        Method<>("zorn.CScene.GetObjects", Const, "ConstGroupChildIteratorT"),
        Method<CBaseSceneObject&>("zorn.CScene.RemoveObject", NonConst, "void"),
        Method<>("zorn.CScene.EnumAreas", Const, "unsigned"),
        Method<>("zorn.CScene.GetAreas", NonConst, "GroupChildIteratorT"),
        Method<>("zorn.CScene.GetAreas", Const, "ConstGroupChildIteratorT"),
        Method<const CBaseSceneObjectPtr&, CBaseSceneObject*>("zorn.CScene.InsertArea", NonConst, "void"),
        Method<CBaseSceneObject&>("zorn.CScene.RemoveArea", NonConst, "void"),
        Method<const wstring&>("zorn.CScene.SetId", NonConst, "void"),
        Method<const FV&>("zorn.CScene.SetSize", NonConst, "void"),
        Method<>("zorn.CScene.GetSize", Const, "FloatVector"),
        Method<const FV&>("zorn.CScene.SetOffset", NonConst, "void"),
        Method<>("zorn.CScene.GetParentLevel", Const, "CLevel*"),
        Method<CLevel*>("zorn.CScene.SetParentLevel", NonConst, "void"),
        Method<const wstring&>("zorn.CScene.IsContentObject", NonConst, "CBaseSceneObject*"),
        Method<const wstring&>("zorn.CScene.IsContentArea", NonConst, "CBaseSceneObject*"),
    };
    Append(rows, scene);
    AddPointer<CScene>(rows, "zorn.CScene");
    // AddEffect takes a holder of the base effect, so any kind of effect goes into the same list.
    // The Instance row belongs to the separate table g_EffectsList, not to the class.
    const ApiRow effects[] = {
        Class("zorn.CEffectsList"),
        Ctor<>("zorn.CEffectsList"),
        Method<>("zorn.CEffectsList.Update", NonConst, "void"),
        Method<const CBaseEffectPtr&>("zorn.CEffectsList.AddEffect", NonConst, "void"),
        Method<>("zorn.CEffectsList.Clear", NonConst, "void"),
        Function<>("zorn.g_EffectsList.Instance", "CEffectsList&"),
        Class("zorn.CBaseEffect"),
        Ctor<>("zorn.CBaseEffect"),
    };
    Append(rows, effects);
    AddPointer<CBaseEffect>(rows, "zorn.CBaseEffect");
    rows.push_back(Class("zorn.CAlphaEffect", "zorn.CBaseEffect"));
    // The effect takes its object through a holder and the timer as a bare pointer, which is why
    // the sample in Samples can pass nil for the timer but has to build a holder for the object.
    rows.push_back(Ctor<const CBaseSceneObjectPtr&, bool, bool, float, CTimer*>("zorn.CAlphaEffect"));
    AddPointer<CAlphaEffect>(rows, "zorn.CAlphaEffect");
    // The draw method is const and the getters of the hint settings are not, except GetHintText.
    // Scripts can therefore call just Draw and GetHintText on a read-only cursor.
    const ApiRow cursor[] = {
        Class("zorn.CCursor"),
        Ctor<>("zorn.CCursor"),
        Method<CRenderer*>("zorn.CCursor.Draw", Const, "void"),
        Method<const FV&>("zorn.CCursor.SetWorkAreaSize", NonConst, "void"),
        Method<const FV&>("zorn.CCursor.SetWorkAreaOffset", NonConst, "void"),
        Method<bool>("zorn.CCursor.SetShowHints", NonConst, "void"),
        Method<>("zorn.CCursor.GetShowHints", NonConst, "bool"),
        Method<FV>("zorn.CCursor.SetHintOffset", NonConst, "void"),
        Method<>("zorn.CCursor.GetHintOffset", NonConst, "FloatVector"),
        Method<const wstring&, bool>("zorn.CCursor.SetHintText", NonConst, "void"),
        Method<>("zorn.CCursor.GetHintText", Const, "wstring"),
        Method<const wstring&>("zorn.CCursor.SetHintFont", NonConst, "void"),
        Method<bool>("zorn.CCursor.SetDisableHints", NonConst, "void"),
        Method<>("zorn.CCursor.GetDisableHints", NonConst, "bool"),
    };
    Append(rows, cursor);
    AddPointer<CCursor>(rows, "zorn.CCursor");
    rows.push_back(Function<>("zorn.g_Cursor.Instance", "CCursor&"));
    rows.push_back(Class("zorn.CAlphaImageWidget", "oxel.gui.CImageWidget"));
    // The two constructors differ in their first parameter alone, a texture's name or an image. A
    // sample has to give a string for the first and a CImage for the second to reach the right
    // one.
    rows.push_back(Ctor<const wstring&, const wstring&, int, unsigned>("zorn.CAlphaImageWidget"));
    rows.push_back(Ctor<const oxel::graphics::CImage&, const wstring&, int, unsigned>("zorn.CAlphaImageWidget"));
    AddPointer<CAlphaImageWidget>(rows, "zorn.CAlphaImageWidget");
    return rows;
}

// Lua expressions of an object of each class, fresh at each use. Objects reached as one of their
// bases are kept alive by their own record in "kept".
const std::map<string, string>& Samples()
{
    // The key is a class's path as the host reports it, the value a Lua expression evaluated anew
    // for each call. Expressions such as "group.GetChilds()", "writer" and "host" use globals of
    // SamplePrologue, so that has to run first. A row that needs a class without an entry here is
    // left out of the calls, silently, so a new class should get one.
    static const std::map<string, string> samples = {
        {"std.string", "std.string('ab')"},
        {"std.wstring", "std.wstring('ab')"},
        {"oxel.misc.FloatVector", "oxel.misc.FloatVector(1, 2)"},
        {"oxel.misc.IntVector", "oxel.misc.IntVector(1, 2)"},
        {"oxel.graphics.Color", "oxel.graphics.Color()"},
        {"oxel.graphics.CImage", "oxel.graphics.CImage('ab')"},
        {"oxel.misc.anim.CClip", "oxel.misc.anim.CClip()"},
        {"oxel.misc.CXmlElement", "oxel.misc.CXmlElement(writer, 'e')"},
        {"oxel.lua.CLua", "host"},
        {"zorn.CLuaThreadManager", "zorn.g_LuaThreadManager.Instance()"},
        {"zorn.CSceneWidget", "zorn.CSceneWidget()"},
        {"zorn.CSceneWidgetPtrT", "zorn.CSceneWidgetPtrT(zorn.CSceneWidget())"},
        {"zorn.CBaseSceneObject", "Kept(zorn.CImageObject(), zorn.CBaseSceneObject)"},
        {"zorn.CBaseSceneObjectPtrT", "zorn.CBaseSceneObjectPtrT(zorn.CImageObject())"},
        {"zorn.CSceneGroup", "zorn.CSceneGroup()"},
        {"zorn.CSceneGroup.GroupChildIteratorT", "group.GetChilds()"},
        {"zorn.CSceneGroup.ConstGroupChildIteratorT", "const_group.GetChilds()"},
        {"zorn.CSceneGroupPtrT", "zorn.CSceneGroupPtrT(zorn.CSceneGroup())"},
        {"zorn.CSceneObject", "Kept(zorn.CImageObject(), zorn.CSceneObject)"},
        {"zorn.CSceneObjectPtrT", "zorn.CSceneObjectPtrT(zorn.CImageObject())"},
        {"zorn.CObject", "Kept(zorn.CImageObject(), zorn.CObject)"},
        {"zorn.CImageObject", "zorn.CImageObject()"},
        {"zorn.CClipObject", "zorn.CClipObject()"},
        {"zorn.CArea", "zorn.CArea()"},
        {"zorn.CQuest", "zorn.CQuest()"},
        {"zorn.CQuest.LevelIteratorT", "quest.GetLevels()"},
        {"zorn.CQuest.ConstLevelIteratorT", "const_quest.GetLevels()"},
        {"zorn.CLevel", "zorn.CLevel()"},
        {"zorn.CLevelPtrT", "zorn.CLevelPtrT(zorn.CLevel())"},
        {"zorn.CLevel.SceneIteratorT", "level.GetScenes()"},
        {"zorn.CLevel.ConstSceneIteratorT", "const_level.GetScenes()"},
        {"zorn.CScene", "zorn.CScene()"},
        {"zorn.CScenePtrT", "zorn.CScenePtrT(zorn.CScene())"},
        {"zorn.CEffectsList", "zorn.CEffectsList()"},
        {"zorn.CBaseEffect", "zorn.CBaseEffect()"},
        {"zorn.CBaseEffectPtrT", "zorn.CBaseEffectPtrT(zorn.CBaseEffect())"},
        {"zorn.CAlphaEffectPtrT",
         "zorn.CAlphaEffectPtrT(zorn.CAlphaEffect(zorn.CBaseSceneObjectPtrT(zorn.CImageObject()), true, false, 1, "
         "nil))"},
        {"zorn.CCursor", "zorn.CCursor()"},
        {"zorn.CCursorPtrT", "zorn.CCursorPtrT(zorn.CCursor())"},
        {"zorn.CAlphaImageWidgetPtrT", "zorn.CAlphaImageWidgetPtrT(zorn.CAlphaImageWidget('ab', 'ab', 0, 0))"},
    };
    return samples;
}

// The objects the iterator samples walk, each list holding one element, the keeper, and the
// writer and host that outlive the calls.
constexpr const char* SamplePrologue = R"(
writer = oxel.misc.CXmlWriter(false)
host = oxel.lua.CLua('side', false)
kept = {}
function Kept(object, class) kept[#kept + 1] = object return __cast(object, class) end
local function GroupOfOne()
    local g = zorn.CSceneGroup() g.InsertChild(zorn.CBaseSceneObjectPtrT(zorn.CImageObject()), nil) return g
end
local function LevelOfOne() local l = zorn.CLevel() l.InsertScene(zorn.CScenePtrT(zorn.CScene()), nil) return l end
local function QuestOfOne() local q = zorn.CQuest() q.InsertLevel(zorn.CLevelPtrT(zorn.CLevel()), nil) return q end
group = GroupOfOne() const_group = __const(GroupOfOne())
level = LevelOfOne() const_level = __const(LevelOfOne())
quest = QuestOfOne() const_quest = __const(QuestOfOne())
)";

// The Lua text of a sample argument of the parameter; empty when the class has no sample.
string SampleArgument(tether::CHost& _host, const tether::impl::ParamInfo& _param)
{
    using tether::impl::ParamKind;
    // Strings and characters are given as Lua literals; the choice depends on the kind of the
    // parameter alone, not on the method it belongs to.
    switch (_param.Kind)
    {
    case ParamKind::ParamBool:
        return "true";
    case ParamKind::ParamChar:
    case ParamKind::ParamWChar:
        return "'a'";
    case ParamKind::ParamString:
    case ParamKind::ParamWString:
        return "'ab'";
    case ParamKind::ParamClass:
    {
        // A pointer parameter accepts nil, and this is how the rows that can't do without an
        // object come to be refused. A reference goes on to the lookup below, since nil would
        // match no form of the call.
        if (_param.Pointer)
            return "nil";
        // The class is looked up by the parameter's C++ type and then by its full name in the
        // samples. A type the host doesn't know takes the same way out as a class with no sample:
        // an empty text.
        tether::impl::GenericClass* klass = _host.FindClassByType(_param.Type);
        const auto sample = klass ? Samples().find(klass->GetFullName().c_str()) : Samples().end();
        return sample == Samples().end() ? string() : sample->second;
    }
    default:
        // For the remaining kinds 1 does, and as the index of a script it is in range: objects
        // have scripts 0 to 2, levels 0 and 1.
        return "1";
    }
}

// The call of the row from a script on sample objects and arguments; empty when some class has
// no sample. Const rows are called on a read-only object, so that the const form is the one run.
string SampleCall(tether::CHost& _host, const ApiRow& _row)
{
    // The row of CScene.SetSize, for example, becomes "local object = zorn.CScene()
    // object.SetSize(oxel.misc.FloatVector(1, 2))". Lua needs no separator between the two
    // statements.
    string arguments;
    for (int p = 0; p < _row.Sig.Arity; ++p)
    {
        const string argument = SampleArgument(_host, _row.Sig.Params[p]);
        // One parameter without a sample gives up the whole call; the caller takes the empty text
        // as a row to pass over.
        if (argument.empty())
            return string();
        arguments += (p ? ", " : "") + argument;
    }
    const string path = _row.Path;
    // Constructors and functions have no object: their path is called as it stands, as in
    // "zorn.CScene()".
    if (_row.Kind != ApiKind::Method)
        return path + "(" + arguments + ")";
    // The last dot parts the method from its class, because class paths have dots of their own:
    // "zorn.CLevel.SceneIteratorT.Next" is Next of "zorn.CLevel.SceneIteratorT".
    const size_t dot = path.rfind('.');
    const auto self = Samples().find(path.substr(0, dot));
    if (self == Samples().end())
        return string();
    const string object = _row.Const ? "__const(" + self->second + ")" : self->second;
    // The local keeps the object referenced while its method runs, so a collection in the middle
    // of the call can't take it.
    return "local object = " + object + " object." + path.substr(dot + 1) + "(" + arguments + ")";
}

// Gives each test its own Lua state with both script APIs in it. The cursor, the effects list, the
// quest and the thread manager belong to the process, though, so a test that changes one of them
// leaves the change to the next test unless it is undone here or in the test itself.
class RegisterSceneApi : public test::CSceneFixture
{
protected:
    void SetUp() override
    {
        CSceneFixture::SetUp();
        // The framework's classes come first, because scene classes name them as bases:
        // zorn.CSceneWidget derives from oxel.gui.CWidget.
        oxel::lua::RegisterFrameworkApi(m_Lua);
        RegisterLuaBindings(m_Lua);
        // Script threads that an earlier test left in the process's manager must not run on into
        // this one.
        CLuaThreadManager::Instance().Clear();
    }

    void TearDown() override
    {
        // The thread manager outlives m_Lua, which goes with the test object after TearDown, so
        // its threads are dropped while that state still exists.
        CLuaThreadManager::Instance().Clear();
        // One of the tests puts a level into the process's quest and expects to count exactly one;
        // the quest has to be empty again for whatever runs next, or for a repeated run.
        CQuest::Instance().Clear();
        CSceneFixture::TearDown();
    }

    // A chunk hands its answer over in the global "result", which comes back as text; numbers and
    // strings are compared the same way.
    std::string Evaluate(const std::string& _chunk) { return EvaluateResult(m_Lua, _chunk); }

    // Makes the object the global of that name, as a pointer Lua does not own.
    template <class T>
    void SetGlobal(const char* _name, T* _object)
    {
        // The record is left on top of the Lua stack and lua_setglobal takes it off again. As Lua
        // doesn't own the object, the test has to keep it alive for as long as scripts use the
        // global.
        tether::impl::PushUnbound<T*>(m_Lua, m_Lua.GetLuaState(), static_cast<T*>(_object));
        lua_setglobal(m_Lua.GetLuaState(), _name);
    }

    // Keeps what the script host reports in Reports, so that tests can count and read the reports.
    // They add up until cleared, which is why the loops below clear them before each case.
    CReportingLua m_Lua{L""};
};

TEST_F(RegisterSceneApi, TheTableHoldsEveryRowAndNothingElse)
{
    const std::vector<ApiRow> rows = SceneRows();
    // From a class's path to its base's. Rows with an empty text have no base and are left out.
    std::map<string, string> bases;
    for (const ApiRow& row : rows)
        if (row.Kind == ApiKind::Class && *row.Text)
            bases[row.Path] = row.Text;
    // A class table carries copies of its base's constants: those are the base's rows.
    const auto inherited = [&](const string& _failure) {
        // Takes "extra: zorn.CSceneGroup.ObjectFlagHidden" apart into the table zorn.CSceneGroup
        // and the name ObjectFlagHidden. Failures of any other kind, such as a wrong signature,
        // don't start with these words and are kept.
        const string extra = "extra: ";
        if (_failure.compare(0, extra.size(), extra) != 0)
            return false;
        const string path = _failure.substr(extra.size());
        const size_t dot = path.rfind('.');
        // Looking at the direct base is enough for longer chains too: CImageObject's base is
        // CObject, whose table carries the copies as well. Without a dot the whole path is looked
        // up, and the next condition turns it down.
        const auto base = bases.find(path.substr(0, dot));
        if (dot == string::npos || base == bases.end())
            return false;
        const string table = path.substr(0, dot);
        // The name must exist in the base and have the same value there. A name the class defines
        // differently, or one the base lacks, remains a failure.
        return Evaluate("local name = '" + path.substr(dot + 1) + "' result = tostring(" + base->second +
                        "[name] ~= nil and " + base->second + "[name] == " + table + "[name])") == "true";
    };
    std::vector<string> failures;
    // The failures are gathered and shown together, so one run tells about every row that is off
    // and not just the first.
    for (const string& failure : CheckApi(m_Lua, "zorn", rows.data(), rows.size()))
        if (!inherited(failure))
            failures.push_back(failure);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterSceneApi, SampleArgumentsReachTheirOwnForm)
{
    std::map<string, string> samples(Samples().begin(), Samples().end());
    // The sample expressions name globals such as group, level and writer, which this chunk
    // creates; without it they would evaluate to errors instead of arguments.
    ASSERT_TRUE(m_Lua.Run(string(SamplePrologue)));
    const std::vector<ApiRow> rows = SceneRows();
    // Rows that share a path, like the two constructors of CAlphaImageWidget or the two forms of
    // GetObjects, are where the arguments decide which form a script gets.
    const std::vector<string> failures = CheckPicks(m_Lua, rows.data(), rows.size(), samples);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

// Every callable row on sample objects: rows that need an object and are given nil are refused
// with one report; all others run without one.
TEST_F(RegisterSceneApi, ScriptsCallEveryRowAndNilObjectsAreRefused)
{
    // Given nil for the renderer or the settings group they need.
    const std::set<string> refused = {
        "zorn.CBaseSceneObject.Draw", "zorn.CBaseSceneObject.DrawGame", "zorn.CBaseSceneObject.Load",
        "zorn.CLevel.Load",           "zorn.CScene.DrawGame",           "zorn.CCursor.Draw",
    };
    // A box for the player, a file written, a scene nobody owns: each has its own test or none.
    const std::set<string> skipped = {"zorn.CLuaThreadManager.Error", "zorn.CQuest.Save", "zorn.CScene.Clone"};
    ASSERT_TRUE(m_Lua.Run(string(SamplePrologue)));
    const std::vector<ApiRow> rows = SceneRows();
    // Counts the calls really made, for the check after the loop.
    size_t called = 0;
    for (const ApiRow& row : rows)
    {
        // Class and constant rows have nothing to call.
        if (row.Kind != ApiKind::Method && row.Kind != ApiKind::Function && row.Kind != ApiKind::Constructor)
            continue;
        if (skipped.count(row.Path))
            continue;
        const string call = SampleCall(m_Lua, row);
        // Some class in the row has no entry in Samples, so no call can be written for it.
        if (call.empty())
            continue;
        SCOPED_TRACE(call);
        // The numbers of reports expected below are those of this one call.
        m_Lua.Reports.clear();
        // The appended statement runs only when the call before it returns to the script. "done"
        // is expected for the refused rows too: a refusal is reported, it doesn't stop the chunk.
        EXPECT_EQ("done", Evaluate(call + " result = 'done'"));
        // The set holds paths, so it covers each form of a method at that path.
        if (refused.count(row.Path))
        {
            // Has to stop the test when the count is off, since the next line reads the first
            // report.
            ASSERT_EQ(1u, m_Lua.Reports.size());
            EXPECT_NE(string::npos, m_Lua.Reports[0].find("is nil; nothing done")) << m_Lua.Reports[0];
        }
        else
            EXPECT_TRUE(m_Lua.Reports.empty()) << JoinLines(m_Lua.Reports);
        ++called;
    }
    // Were the samples to match no row at all, the loop would pass without having called anything.
    EXPECT_LT(0u, called);
    // Most samples are fresh objects, but the rows of CLuaThreadManager ran on the process's own
    // instance, with the script's "host" as its Lua and nil as its timer.
    CLuaThreadManager::Instance().Clear();
}

// Nil, or a holder that holds nothing, where a call needs an object: one report, and the lists
// stay as they were.
TEST_F(RegisterSceneApi, NilAndEmptyHoldersAreRefusedWithAReport)
{
    // Chunk sets "result" to 0 when the list stayed as it was; Report is a part of the one report
    // expected.
    struct Case
    {
        const char* Chunk;
        const char* Report;
    };
    // An empty holder or nil gets into the insert calls and is refused there with "nothing done",
    // while nil for a reference finds no matching form at all. The nil in second place is no
    // error: it means no neighbour to insert before. The removal cases put one element in first
    // and subtract 1 from the count, so an untouched list gives 1 - 1 = 0 like the others.
    const Case cases[] = {
        {"local s = zorn.CScene() s.InsertObject(zorn.CBaseSceneObjectPtrT(nil), nil) result = s.EnumObjects()",
         "nothing done"},
        {"local s = zorn.CScene() s.InsertObject(nil, nil) result = s.EnumObjects()", "nothing done"},
        {"local s = zorn.CScene() s.InsertArea(zorn.CBaseSceneObjectPtrT(nil), nil) result = s.EnumAreas()",
         "nothing done"},
        {"local g = zorn.CSceneGroup() g.InsertChild(zorn.CBaseSceneObjectPtrT(nil), nil) result = g.EnumChilds()",
         "nothing done"},
        {"local l = zorn.CLevel() l.InsertScene(zorn.CScenePtrT(nil), nil) result = l.EnumScenes()", "nothing done"},
        {"local q = zorn.CQuest() q.InsertLevel(zorn.CLevelPtrT(nil), nil) result = q.EnumLevels()", "nothing done"},
        {"local e = zorn.CEffectsList() e.AddEffect(zorn.CBaseEffectPtrT(nil)) e.Update() result = 0", "nothing done"},
        // Nil for an object taken by reference matches no form of the call.
        {"local s = zorn.CScene() s.InsertObject(zorn.CBaseSceneObjectPtrT(zorn.CImageObject()), nil) "
         "s.RemoveObject(nil) result = s.EnumObjects() - 1",
         "Can't match"},
        {"local l = zorn.CLevel() l.InsertScene(zorn.CScenePtrT(zorn.CScene()), nil) l.RemoveScene(nil) "
         "result = l.EnumScenes() - 1",
         "Can't match"},
        {"local o = zorn.CImageObject() o.Save(nil, false) result = 0", "Can't match"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        m_Lua.Reports.clear();
        // Evaluating to the end also shows that the script went on after the refusal.
        EXPECT_EQ("0", Evaluate(c.Chunk));
        // Exactly one: a refused call must be neither silent nor reported twice. Stopping here
        // also guards the read of the first report below.
        ASSERT_EQ(1u, m_Lua.Reports.size()) << JoinLines(m_Lua.Reports);
        EXPECT_NE(string::npos, m_Lua.Reports[0].find(c.Report)) << m_Lua.Reports[0];
    }
}

TEST_F(RegisterSceneApi, TheTablesCasesAsScriptsSeeThem)
{
    // Expected is the text of "result", so a number such as 2 is written as "2".
    struct Case
    {
        const char* Chunk;
        const char* Expected;
    };
    // The flag cases, in bits: with 1 set, raising 3 finds 1 & 3 = 1 and leaves 1; with nothing
    // set it gives 3. Clearing 3 from 1 leaves 0, but from 4 it finds 4 & 3 = 0 and leaves 4.
    // Reading 6 with 2 set is true, as one common bit is enough. The group's position comes from
    // its children at 2 and 6: (2 + 6) / 2 = 4.
    const Case cases[] = {
        {"result = zorn.CBaseSceneObject.ObjectFlagHidden", "2"},
        {"result = zorn.CLevel.ScriptStart", "1"},
        // Every instance function gives the one object: a change through one is seen through the next.
        {"zorn.g_Cursor.Instance().SetHintOffset(oxel.misc.FloatVector(3, 4)) "
         "result = zorn.g_Cursor.Instance().GetHintOffset().X",
         "3"},
        {"local level = zorn.CLevel() level.SetId('first') zorn.g_Quest.Instance().InsertLevel(zorn.CLevelPtrT(level), "
         "nil) result = zorn.g_Quest.Instance().EnumLevels() .. ' ' .. "
         "tostring(zorn.g_Quest.Instance().GetLevelById('first').GetId())",
         "1 first"},
        {"zorn.g_EffectsList.Instance().AddEffect(zorn.CBaseEffectPtrT(zorn.CBaseEffect())) "
         "local list = zorn.g_EffectsList.Instance() list.Clear() result = 'cleared'",
         "cleared"},
        // The iterator classes, nested in the classes whose lists they walk.
        {"result = __get_type(zorn.CScene().GetObjects())", "zorn.CSceneGroup.GroupChildIteratorT"},
        {"result = __get_type(__const(zorn.CScene()).GetAreas())", "zorn.CSceneGroup.ConstGroupChildIteratorT"},
        {"result = __get_type(zorn.CLevel().GetScenes())", "zorn.CLevel.SceneIteratorT"},
        {"result = __get_type(zorn.CQuest().GetLevels())", "zorn.CQuest.LevelIteratorT"},
        {"local s = zorn.CScene() local a = zorn.CImageObject() a.SetId('a') "
         "s.InsertObject(zorn.CBaseSceneObjectPtrT(a), nil) local it = s.GetObjects() local ids = '' "
         "while not it.IsEnd() do ids = ids .. tostring(it.Get().get().GetId()) it.Next() end result = ids",
         "a"},
        // An object handed over bare is taken over by the scene for the call's holder.
        {"local s = zorn.CScene() local o = zorn.CImageObject() o.SetId('bare') s.InsertObject(o, nil) o = nil "
         "collectgarbage() collectgarbage() result = tostring(s.GetObjects().Get().get().GetId())",
         "bare"},
        // A clip's play time; nothing without a clip or a play-once object in it.
        {"result = zorn.GetClipTime(nil)", "0"},
        {"result = zorn.GetClipTime(oxel.misc.anim.CClip())", "-1"},
        // Raising a flag changes nothing while one of its bits is set; clearing only then.
        {"local o = zorn.CImageObject() o.SetObjectFlags(1) o.RaiseObjectFlag(3) result = o.GetObjectFlags()", "1"},
        {"local o = zorn.CImageObject() o.RaiseObjectFlag(3) result = o.GetObjectFlags()", "3"},
        {"local o = zorn.CImageObject() o.SetObjectFlags(1) o.ClearObjectFlag(3) result = o.GetObjectFlags()", "0"},
        {"local o = zorn.CImageObject() o.SetObjectFlags(4) o.ClearObjectFlag(3) result = o.GetObjectFlags()", "4"},
        {"local o = zorn.CImageObject() o.SetObjectFlags(2) result = tostring(o.ReadObjectFlag(6))", "true"},
        // Down-casts to the kinds, and nil for the wrong kind.
        {"local o = zorn.CImageObject() local b = __cast(o, zorn.CBaseSceneObject) "
         "result = __get_type(__cast(b, zorn.CImageObject)) .. ' ' .. tostring(__cast(b, zorn.CClipObject))",
         "zorn.CImageObject nil"},
        {"local g = zorn.CSceneGroup() local b = __cast(g, zorn.CBaseSceneObject) "
         "result = __get_type(__cast(b, zorn.CSceneGroup)) .. ' ' .. b.GetType()",
         "zorn.CSceneGroup 2"},
        {"local a = zorn.CArea() result = __get_type(__cast(__cast(a, zorn.CBaseSceneObject), zorn.CSceneObject))",
         "zorn.CSceneObject"},
        {"local w = zorn.CSceneWidget() result = __get_type(__cast(__cast(w, oxel.gui.CWidget), zorn.CSceneWidget))",
         "zorn.CSceneWidget"},
        // Virtual rows run the kind's own operation: a group's position is its children's mean.
        {"local g = zorn.CSceneGroup() for _, x in ipairs({2, 6}) do local o = zorn.CImageObject() "
         "o.SetPos(oxel.misc.FloatVector(x, 0)) g.InsertChild(zorn.CBaseSceneObjectPtrT(o), nil) end "
         "result = __cast(g, zorn.CBaseSceneObject).GetPos().X",
         "4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        // Each case has to run without a single report of its own, so those of the case before are
        // dropped.
        m_Lua.Reports.clear();
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
        EXPECT_TRUE(m_Lua.Reports.empty()) << JoinLines(m_Lua.Reports);
    }
    // A case above adds an effect to the process's own list and clears it again. The check makes
    // sure that nothing stays behind there for later tests, as the fixture doesn't clear this
    // list.
    EXPECT_EQ(0u, CEffectsList::Instance().EnumEffects());
}

// Each instance function hands out the process's own object, every time.
TEST_F(RegisterSceneApi, EveryInstanceFunctionGivesTheProcesssObject)
{
    // Pairs the script's table with the address of the C++ object its Instance function has to
    // give.
    struct Case
    {
        const char* Table;
        const void* Object;
    };
    // The addresses come from the C++ accessors, so the comparison is between what the program
    // uses and what a script gets. A new process-wide object with an Instance row belongs in this
    // list.
    const Case cases[] = {
        {"zorn.g_Cursor", &CCursor::Instance()},
        {"zorn.g_EffectsList", &CEffectsList::Instance()},
        {"zorn.g_Quest", &CQuest::Instance()},
        {"zorn.g_LuaThreadManager", &CLuaThreadManager::Instance()},
    };
    lua_State* state = m_Lua.GetLuaState();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Table);
        // The second call would catch a function that makes a new object or hands out a copy.
        for (int call = 0; call < 2; ++call)
        {
            // The global keeps the record referenced from Lua while its fields are read below.
            ASSERT_TRUE(m_Lua.Run(string("instance = ") + c.Table + ".Instance()"));
            lua_getglobal(state, "instance");
            // Reads the record at the top of the stack, where lua_getglobal has just put it. A
            // value that is no record is expected to give null, which ends the test before the
            // fields are touched.
            const tether::impl::CustomLuaVariable* record = tether::impl::GetRecord(state, -1);
            ASSERT_NE(nullptr, record);
            EXPECT_EQ(c.Object, record->GetObject());
            // If Lua owned the record, collecting it would destroy an object that the rest of the
            // process still uses.
            EXPECT_FALSE(record->IsShownOwned());
            // Balances lua_getglobal, so that the stack doesn't grow from one call to the next.
            lua_pop(state, 1);
        }
    }
    // Drops the last record and collects it: letting go of a process-wide object must pass without
    // a report.
    ASSERT_TRUE(m_Lua.Run(string("instance = nil collectgarbage()")));
    EXPECT_TRUE(m_Lua.Reports.empty()) << JoinLines(m_Lua.Reports);
}

// Counts the objects of its kind alive.
class CCounted : public CSceneObject
{
public:
    // The three members that create or destroy an object keep s_Alive in step, so the count is
    // right however an object comes about.
    CCounted() { ++s_Alive; }
    // The compiler's own copy constructor wouldn't count, yet the destructor would still subtract,
    // and the number would come out one too low for each clone.
    CCounted(const CCounted& _other) : CSceneObject(_other) { ++s_Alive; }
    // Runs for deletion through a base pointer too, which is how the holders and the scripts let
    // go of a CCounted.
    ~CCounted() override { --s_Alive; }
    // Copying a scene or a level copies its objects through this call, so clones of those are
    // counted as well. The new object is returned bare, with no holder yet: the caller has to take
    // it over.
    CBaseSceneObject* Clone() override { return new CCounted(*this); }

    // Shared by the whole kind. A test that uses the count has to let go of its objects, or the
    // next one doesn't start from 0.
    static int s_Alive;
};
int CCounted::s_Alive = 0;

// A scene object's and a level's copies are the script's and go with its last reference; a
// scene's copy is not: it lives on until the program takes it over.
TEST_F(RegisterSceneApi, ClonesOfObjectsAndLevelsAreTheScriptsAndOfScenesNot)
{
    // The level holds the scene and the scene holds the one counted object, so a clone of any of
    // the three brings exactly one more CCounted into being.
    CLevelPtr level(new CLevel());
    CScenePtr scene(new CScene());
    level->InsertScene(scene, nullptr);
    boost::intrusive_ptr<CCounted> object(new CCounted());
    scene->InsertObject(object, nullptr);
    // CCounted isn't registered with the scripts, so the object is shown as its base class, which
    // is. Clone is virtual and still makes a CCounted.
    SetGlobal("object", static_cast<CBaseSceneObject*>(object.get()));
    SetGlobal("level", level.get());
    SetGlobal("scene", scene.get());
    // The starting point for the counts below; handing the objects to Lua as globals has made no
    // copies.
    ASSERT_EQ(1, CCounted::s_Alive);

    struct Case
    {
        const char* Clone;
        bool Owned;
    };
    const Case cases[] = {
        {"object.Clone()", true},
        {"level.Clone()", true},
        {"scene.Clone()", true},   // not the script's, but its record's count is the clone's only one
    };
    // The same state runs the chunks and is read directly below, so values have to be taken off
    // its stack by hand.
    lua_State* state = m_Lua.GetLuaState();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Clone);
        // The copy is kept in a global, not a local, because it has to live on after the chunk for
        // its record to be looked at.
        ASSERT_EQ("done", Evaluate(string("copy = ") + c.Clone + " result = 'done'"));
        // The original and the one inside the copy. 1 here would mean that the clone shares the
        // object with its source instead of having its own.
        EXPECT_EQ(2, CCounted::s_Alive);
        lua_getglobal(state, "copy");
        // The pointer is good while the record is on the stack or in the global; it must not be
        // used after the collection below.
        tether::impl::CustomLuaVariable* record = tether::impl::GetRecord(state, -1);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.Owned, record->IsOwned());
        void* copy = record->GetObject();
        // A reference left on the stack would keep the record alive through the collection, and
        // the count would stay at 2.
        lua_pop(state, 1);
        // With the global gone nothing in Lua refers to the copy. The second pass takes what
        // became free only when the first one ran the finalizers.
        ASSERT_TRUE(m_Lua.Run(string("copy = nil collectgarbage() collectgarbage()")));
        EXPECT_EQ(c.Owned ? 1 : 2, CCounted::s_Alive);
        if (!c.Owned)
        {
            CScenePtr taken(static_cast<CScene*>(copy));   // the program's now, and let go
        }
        // Back to the original alone, so the next case starts from the same count as this one.
        EXPECT_EQ(1, CCounted::s_Alive);
    }
    EXPECT_TRUE(m_Lua.Reports.empty()) << JoinLines(m_Lua.Reports);
}

// The scene widget has no release handling of its own: the base widget's hands the release to
// the child under the point; a press the children leave the scene widget takes.
TEST_F(RegisterSceneApi, AReleaseOnASceneWidgetRunsTheBaseWidgetsHandling)
{
    // The log is shared between the test and the recording child, which writes its events into it.
    auto events = std::make_shared<CRecordingWidget::Log>();
    boost::intrusive_ptr<CSceneWidget> widget(new CSceneWidget());
    // The sizes matter for the two points used: the child covers 10 to 60 both ways inside a
    // widget of 200 by 100, so (20, 30) is on the child, while (150, 80) is on the widget alone.
    widget->SetSize(200, 100);
    boost::intrusive_ptr<CRecordingWidget> child(new CRecordingWidget("child", events));
    child->At(10, 10, 50, 50);
    widget->AddWidget(child);
    // The widget is held by the test; the script gets a pointer it doesn't own.
    SetGlobal("widget", widget.get());
    // The release gives false, the child's answer passed on by the base widget. The press is at a
    // point no child covers, so the scene widget takes it and gives true.
    EXPECT_EQ("false true", Evaluate("local p = oxel.misc.IntVector(20, 30) "
                                     "result = tostring(widget.OnMouseUp(p, 0, 0, false)) .. ' ' .. "
                                     "tostring(widget.OnMouseDown(oxel.misc.IntVector(150, 80), 0, 0, false))"));
    // One event means that the press at (150, 80) never reached the child.
    ASSERT_EQ(1u, events->size());
    // The child sees the point in its own coordinates: (20, 30) less its corner (10, 10) is (10,
    // 20).
    EXPECT_EQ("child up 10 20", events->front());
    EXPECT_TRUE(m_Lua.Reports.empty()) << JoinLines(m_Lua.Reports);
    widget->RemoveAllWidgets();
}

}  // namespace
}  // namespace zorn
