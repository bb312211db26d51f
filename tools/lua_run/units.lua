-- A tour of the framework's script API, one unit after another, for the script runner:
--   oxel_lua_run tools/lua_run/units.lua
-- Each unit's lines print what they made; the last line says the tour ran to its end.

-- core: the settings tree and the log channels (the runner has no application object).
local root = oxel.core.CSettingsGroup(std.wstring("root"))
local kid = oxel.core.CSettingsGroup(std.wstring("item"))
kid.AddValue("id", "first")
root.AddChild(oxel.core.SettingsGroupPtrT(kid), "named")
print("core", root.GetChildByAttribute("item", "id", "first", false).GetValue("id").c_str(),
      tostring(root.GetChildRef("none", true)), oxel.core.CLogClient.Warning)
oxel.core.GetLog().LogString(oxel.core.CLogClient.Info, "the tour reached the core unit")

-- graphics: the renderer's constants.
print("graphics", oxel.graphics.CRenderer.BlendAdditive)

-- misc: std strings and math, the global text functions, value types, XML and utilities.
local s = std.string("abc")
s.append("def", 2)
print("std", s.c_str(), s.find("zz", 0) == std.string.npos, std.abs(-2.5))
print("globals", FormatString(std.wstring("%s-%d"), std.wstring("a"), 7).c_str(), _T("wide").c_str())
local v = oxel.misc.FloatVector(3, 4)
print("misc", v.ModSqr(), oxel.misc.CalculateFloatVectorModule(v), oxel.misc.BitwiseOr(6, 3),
      tostring(oxel.misc.StringCompare("abc", "abd")), oxel.misc.ProxySettings().Port)
local writer = oxel.misc.CXmlWriter(false)
local element = oxel.misc.CXmlElement(writer, "tour")
element.Attr("units", "6")
element.Flush()

-- lua: the host the runner made.
print("lua", oxel.lua.CLua.GetLua("main").GetId().c_str())

-- gui: a widget and a window.
local window = oxel.gui.CWindow()
local widget = oxel.gui.CWidget("w", 0, 0)
window.AddWidget(oxel.gui.CWidgetPtrT(widget))
print("gui", widget.GetId().c_str(), __get_type(oxel.gui.CBaseWindowPtrT(window).get()))

-- sound: the manager's class, reached through the application in the program.
print("sound", oxel.sound.CAudioManager.__TETHER_LUANAMESPACEDESCRIPTIONTAG)
print("the tour ran to its end")
