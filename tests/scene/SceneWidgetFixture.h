// A scene in a scene widget of a window on the GUI fixture, with the host "main" whose script
// hooks write what they are asked into a log, and objects that are hit on their rectangles.
#pragma once

#include "binding/CallLuaFunction.h"
#include "framework/graphics/Renderer.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Poly.h"
#include "framework/misc/StringConversions.h"
#include "scene/Area.h"
#include "scene/Cursor.h"
#include "scene/Level.h"
#include "scene/LuaThreadManager.h"
#include "scene/Object.h"
#include "scene/RegisterScene.h"
#include "scene/SceneGroup.h"
#include "scene/SceneWidget.h"
#include "tests/support/GuiFixture.h"

#include <memory>
#include <string>

namespace zorn::test {

// Hit on its rectangle (scene coordinates); drawn as that rectangle filled with its colour.
class CBox : public CObject
{
public:
    CBox(const std::wstring& _id, float _x, float _y, float _width, float _height)
        : m_Rect(_x, _y, _width, _height)
    {
        SetId(_id);
    }
    bool HitTest(const oxel::misc::Vector<float>& _point) const override
    {
        return _point.X >= m_Rect.X && _point.Y >= m_Rect.Y && _point.X < m_Rect.X + m_Rect.Width &&
               _point.Y < m_Rect.Y + m_Rect.Height;
    }
    void DrawGame(oxel::graphics::CRenderer* _renderer) const override
    {
        _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(m_Rect), GetColor());
    }
    CBaseSceneObject* Clone() override { return new CBox(*this); }

private:
    oxel::misc::Rect<float> m_Rect;
};

// The hooks the scene widget and the level call, each noting its call in "log"; the made
// functions run at once, as a thread would start.
constexpr const char* RecordingHooks = R"(
log = {}
clik = false
quest = {}
threads_managment = {}
function threads_managment.IsClikThread() return clik end
g_QuestState = {}
function g_QuestState.SetScriptObject(object) log[#log + 1] = "SetScriptObject " .. tostring(object.GetId()) end
function CreateScript(name, object)
    log[#log + 1] = "CreateScript " .. name .. " " .. tostring(object.GetId())
    _G[name](object)
end
function PreClickEvent() log[#log + 1] = "Pre" end
function PostClickEvent() log[#log + 1] = "Post" end
function Note(text) log[#log + 1] = text end
function LogText() local text = table.concat(log, "|"); log = {}; return text end
function SourceOf(name)
    local value = _G
    for part in string.gmatch(name, "[^.]+") do value = value[part] end
    return debug.getinfo(value, "S").source
end
)";

// The widget lies at (100, 50) of the window; its insets are left 10, top 5, right 20, bottom 15,
// so scene point (x, y) is at window point (110 + x, 55 + y).
class CSceneWidgetFixture : public oxel::test::CGuiFixture
{
protected:
    static constexpr int OriginX = 110;
    static constexpr int OriginY = 55;

    void SetUp() override
    {
        CGuiFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Lua = std::make_unique<oxel::lua::CLua>(L"main", false);
        oxel::lua::RegisterFrameworkApi(*m_Lua);
        RegisterLuaBindings(*m_Lua);
        ASSERT_TRUE(m_Lua->Run(std::string(RecordingHooks)));
        CLuaThreadManager::Instance().SetLua(*m_Lua);
        CSceneWidget::ClearScriptCache();
        CCursor::Instance().SetHintText(std::wstring(), false);

        Level.reset(new CLevel());
        Scene.reset(new CScene());
        Scene->SetSize(oxel::misc::Vector<float>(300, 200));
        Level->InsertScene(Scene, nullptr);
        ShowWindow(R"(<window id="w" width="1024" height="768">
                        <scene_widget id="scene" abs_pos="true" x="100" y="50"/></window>)");
        Widget = Find<CSceneWidget>(L"scene");
        ASSERT_NE(nullptr, Widget);
        Widget->SetInsets(oxel::gui::Insets<float>(10, 5, 20, 15));
        Widget->SetScene(Scene.get());
    }

    void TearDown() override
    {
        CLuaThreadManager::Instance().Clear();
        CSceneWidget::ClearScriptCache();
        CCursor::Instance().SetHintText(std::wstring(), false);
        Widget = nullptr;
        if (m_Window)
            m_Window->RemoveAllWidgets();
        Scene.reset();
        Level.reset();
        CGuiFixture::TearDown();
        m_Lua.reset();
    }

    // A box at the scene's end (content list rebuilt), with optional click, enter and leave scripts.
    boost::intrusive_ptr<CBox> AddBox(const std::wstring& _id, float _x, float _y, float _width, float _height,
                                      const std::string& _click = "", const std::string& _enter = "",
                                      const std::string& _leave = "")
    {
        boost::intrusive_ptr<CBox> box(new CBox(_id, _x, _y, _width, _height));
        SetScripts(*box, _click, _enter, _leave);
        Scene->InsertObject(box, nullptr);
        Scene->UpdateContentObjects();
        return box;
    }

    static void SetScripts(CBaseSceneObject& _object, const std::string& _click, const std::string& _enter,
                           const std::string& _leave)
    {
        _object.SetLuaScript(_click, CBaseSceneObject::ScriptMouseClick);
        _object.SetLuaScript(_enter, CBaseSceneObject::ScriptMouseEnter);
        _object.SetLuaScript(_leave, CBaseSceneObject::ScriptMouseLeave);
    }

    // Scripts that note what ran, with the object they ran for.
    static std::string Noting(const std::string& _what)
    {
        return "Note(\"" + _what + " \" .. tostring(self.GetId()))";
    }

    // Pointer input at scene points.
    void MoveToScene(int _x, int _y) { MoveTo(OriginX + _x, OriginY + _y); }
    void ClickScene(int _x, int _y) { Click(OriginX + _x, OriginY + _y); }

    // What the hooks noted since the last call, joined by "|".
    std::string Log() { return tether::CallLuaFunction<std::string>(*m_Lua, "LogText", 0); }

    std::string Focused() const
    {
        const CBaseSceneObject* focused = Level->GetFocusedObject();
        return focused ? oxel::misc::ToNarrow(focused->GetId()) : "none";
    }

    std::unique_ptr<oxel::lua::CLua> m_Lua;
    CLevelPtr Level;
    CScenePtr Scene;
    CSceneWidget* Widget = nullptr;
};

}  // namespace zorn::test
