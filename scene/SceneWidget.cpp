// The scene widget and the process's cache of compiled object scripts.
#include "scene/SceneWidget.h"

#include "binding/CallLuaFunction.h"
#include "framework/graphics/Renderer.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Poly.h"
#include "scene/Level.h"
#include "scene/LuaThreadManager.h"
#include "scene/SceneGroup.h"
#include "scene/ScriptText.h"

#include <cmath>
#include <cstdint>
#include <map>

namespace zorn {

namespace {

// Shows a scene inside a widget and turns the pointer into focus changes and script starts. The
// mouse handlers let the child widgets go first, then HitObject picks an object or area, and
// either the level is told of the focus or the click script is run. Mouse scripts pass a gate that
// drops them while a click thread runs; RunObjectScript then compiles the text on first use,
// caches the function name by owner serial and kind, and hands it to the thread host. The widgets
// share one cache.
constexpr int32_t Unreachable = CBaseSceneObject::ObjectFlagDisable | CBaseSceneObject::ObjectFlagHidden |
                                CBaseSceneObject::ObjectFlagRemoved;

// One owner's compiled functions, by script kind; an empty name: not compiled yet.
struct CachedScripts
{
    std::string Names[CBaseSceneObject::ScriptsCount];
    bool Defined[CBaseSceneObject::ScriptsCount] = {};
};

// Keyed by the owner's serial, never by its address: a new object at a freed one's address
// compiles its own scripts.
struct ScriptCache
{
    std::map<uint64_t, CachedScripts> Entries;
    int32_t Counter = 0;
};

ScriptCache& Cache()
{
    // Built on first use, so it doesn't depend on the order in which other files' static objects
    // are set up.
    static ScriptCache s_Cache;
    return s_Cache;
}

bool Reachable(const CBaseSceneObject& _object)
{
    if (_object.GetObjectFlags() & Unreachable)
        return false;
    // One level up is enough, as groups hold no groups.
    const CSceneGroup* group = _object.GetParentGroup();
    return group == nullptr || !(group->GetObjectFlags() & Unreachable);
}

// "threads_managment.IsClikThread" in the host "main"; a missing one counts as false.
bool ClickThreadRuns(oxel::lua::CLua& _main)
{
    return tether::CallLuaFunction<bool>(_main, "threads_managment.IsClikThread", 0);
}

void RunGatedScript(int _kind, CBaseSceneObject* _object, bool _click)
{
    oxel::lua::CLua* main = oxel::lua::GetLua(L"main");
    // The null tests come first because ClickThreadRuns needs a host; while it answers true the
    // event is dropped, not queued.
    if (_object == nullptr || main == nullptr || ClickThreadRuns(*main))
        return;
    CSceneWidget::RunObjectScript(_kind, _object, _click);
}

}  // namespace

CSceneWidget::CSceneWidget() : CWidget(std::wstring(), 0, 0)
{
}

CSceneWidget::~CSceneWidget()
{
    m_Scene.reset();
}

void CSceneWidget::SetScene(CScene* _scene)
{
    const oxel::gui::Insets<float>& insets = GetInsets();
    oxel::misc::Vector<float> size(insets.Left + insets.Right, insets.Top + insets.Bottom);
    m_Scene.reset(_scene);
    if (m_Scene)
    {
        m_SceneOffset = oxel::misc::Vector<float>(insets.Left, insets.Top);
        size = size + m_Scene->GetSize();
    }
    // With insets of 10 left and right and 5 above and below, a scene of 800 by 600 makes a widget
    // of 820 by 610 with the scene at (10, 5); without a scene the insets alone remain.
    SetSize(size.X, size.Y);
}

std::wstring CSceneWidget::GetSceneId() const
{
    return m_Scene ? m_Scene->GetId() : std::wstring();
}

void CSceneWidget::DoDraw(oxel::graphics::CRenderer* _renderer) const
{
    if (m_Scene && _renderer)
    {
        const oxel::misc::Vector<float> size = m_Scene->GetSize();
        const oxel::misc::Rect<float> rect(m_SceneOffset.X, m_SceneOffset.Y, size.X, size.Y);
        // Its scope ends before CWidget::DoDraw, so the clip and the translation don't reach the
        // child widgets.
        const oxel::graphics::CRenderStateGuard guard(_renderer);
        const oxel::misc::Poly<4> area = oxel::misc::Poly4FromRect(rect);
        _renderer->SetClipPoly(area);
        _renderer->RenderFilledPoly4(area, oxel::graphics::Color(255, 0, 0, 0));
        // Applied after the fill, whose rectangle already includes the offset and would otherwise
        // be moved twice.
        _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(m_SceneOffset.X, m_SceneOffset.Y));
        m_Scene->DrawGame(_renderer);
    }
    CWidget::DoDraw(_renderer);
}

void CSceneWidget::DoUpdate()
{
    CWidget::DoUpdate();
    if (m_Scene)
        m_Scene->Update();
}

CBaseSceneObject* CSceneWidget::HitObject(const oxel::misc::Vector<int>& _point) const
{
    const oxel::misc::Vector<float> point(oxel::misc::Vector<int>(oxel::misc::Vector<float>(_point) - m_SceneOffset));
    // The first object is drawn last and lies on top, so the first hit in list order is the one
    // the player sees.
    for (auto object = m_Scene->GetContentObjects(); !object.IsEnd(); object.Next())
    {
        CBaseSceneObject* candidate = object.Get().get();
        if (candidate && Reachable(*candidate) && candidate->HitTest(point))
            return candidate;
    }
    // Areas answer to their own switch only, whatever their group.
    for (auto area = m_Scene->GetAreas(); !area.IsEnd(); area.Next())
    {
        CBaseSceneObject* candidate = area.Get().get();
        if (candidate && !(candidate->GetObjectFlags() & CBaseSceneObject::ObjectFlagDisable) &&
            candidate->HitTest(point))
            return candidate;
    }
    return nullptr;
}

bool CSceneWidget::WithinWidget(const oxel::misc::Vector<int>& _point) const
{
    return !(static_cast<float>(_point.X) > GetSize().X) && !(static_cast<float>(_point.Y) > GetSize().Y);
}

bool CSceneWidget::OnMouseMove(const oxel::misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    // A handler called below may drop the last other reference to the widget, so this one keeps it
    // alive until the return.
    const CSceneWidgetPtr self(this);
    if (CWidget::OnMouseMove(_point, _modifiers, _broadcast))
        return true;
    if (_broadcast)
        return false;
    if (!m_Scene)
        return true;
    const CScenePtr scene = m_Scene;            // a script may change the scene
    if (CBaseSceneObject* hit = HitObject(_point))
    {
        if (CLevel* level = scene->GetParentLevel())
            level->UpdateFocusedObject(hit);
        return true;
    }
    // Beyond the widget's extent the level keeps the focus it has.
    if (WithinWidget(_point))
        if (CLevel* level = scene->GetParentLevel())
            level->UpdateFocusedObject(nullptr);
    return true;
}

bool CSceneWidget::OnMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                               bool _broadcast)
{
    const CSceneWidgetPtr self(this);
    if (CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast))
        return true;
    ProcessMouseDown(_point, _button, _modifiers, _broadcast);
    return true;
}

bool CSceneWidget::ProcessMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons, int, bool)
{
    if (m_Scene)
    {
        const CScenePtr scene = m_Scene;
        if (CBaseSceneObject* hit = HitObject(_point))
        {
            const oxel::misc::Vector<float> position =
                GetAbsPos(true) + oxel::misc::Vector<float>(static_cast<float>(_point.X), static_cast<float>(_point.Y));
            RunMouseCickScript(hit, position);
            return true;
        }
    }
    return WithinWidget(_point);
}

void CSceneWidget::RunMouseCickScript(CBaseSceneObject* _object, const oxel::misc::Vector<float>&)
{
    RunGatedScript(CBaseSceneObject::ScriptMouseClick, _object, true);
}

void CSceneWidget::RunMouseEnterScript(CBaseSceneObject* _object)
{
    RunGatedScript(CBaseSceneObject::ScriptMouseEnter, _object, false);
}

void CSceneWidget::RunMouseLeaveScript(CBaseSceneObject* _object)
{
    RunGatedScript(CBaseSceneObject::ScriptMouseLeave, _object, false);
}

void CSceneWidget::RunObjectScript(int _kind, CBaseSceneObject* _object, bool _click)
{
    oxel::lua::CLua* main = oxel::lua::GetLua(L"main");
    if (_object == nullptr || main == nullptr || _kind < 0 || _kind >= CBaseSceneObject::ScriptsCount)
        return;
    const auto kind = static_cast<CBaseSceneObject::Scripts>(_kind);
    CSceneGroup* group = _object->GetParentGroup();
    if (group && group->ReadObjectFlag(CBaseSceneObject::ObjectFlagDisable))
        return;
    CBaseSceneObject* owner = _object;
    // A child without its own text uses its group's: the group is then the owner, so such children
    // share one compiled function and the script gets the group as self.
    if (_object->GetLuaScript(kind).empty() && group)
        owner = group;
    // Kept while scripts run with it.
    const CBaseSceneObjectPtr keep(owner);
    const std::string script = owner->GetLuaScript(kind);
    if (script.empty())
        return;

    ScriptCache& cache = Cache();
    CachedScripts& entry = cache.Entries[owner->GetSerial()];
    if (entry.Names[kind].empty())
    {
        std::string name = "__object_script_" + std::to_string(cache.Counter++);
        std::string source = "function " + name + "(self)\n";
        // The hooks are compiled in and the cache key doesn't include _click, so a kind must be
        // run with the same value every time; the callers here pass true for clicks only.
        if (_click)
            source += "PreClickEvent()\n";
        source += script;
        // The newline keeps a Lua comment on the script's last line from swallowing the call.
        if (_click)
            source += "\nPostClickEvent()";
        source += "\nend";
        // The name stays even when the text does not compile, so it is not tried again.
        entry.Defined[kind] = DefineScriptFunction(*main, script, source);
        entry.Names[kind] = std::move(name);
    }
    // A failed text starts nothing: a function of that name may be an older one.
    if (!entry.Defined[kind])
        return;
    // A copy, since scripts called below may clear the cache and end the entry's life.
    const std::string name = entry.Names[kind];
    oxel::lua::CLua* host = CLuaThreadManager::Instance().GetLua();
    if (host == nullptr)
        return;
    // Set before CreateScript, so that the click's object is known when the thread starts.
    if (_click)
        tether::CallLuaFunction<void>(*host, "g_QuestState.SetScriptObject", 1, owner);
    tether::CallLuaFunction<void>(*host, "CreateScript", 2, name, owner);
}

void CSceneWidget::ClearScriptCache()
{
    Cache().Entries.clear();
    // Names are then given out again, so __object_script_0 may still be an older function until it
    // is redefined; the Defined flag in RunObjectScript keeps that one from being started.
    Cache().Counter = 0;
}

}  // namespace zorn
