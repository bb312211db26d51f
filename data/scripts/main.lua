-- The game's main script. The program runs it once at start-up, right after the framework
-- has started and registered its script API into the host "main".
--
-- The game calls the globals below at their times: Init once the saved state is read, Run
-- when loading has finished, OnActivate when the window gains or loses the focus, and OnClose
-- when the window is asked to close.

game = game or {}

-- Checks that the script API the game relies on is in place; returns the missing names.
local function MissingApi()
    local missing = {}
    local paths = {
        "std.string", "std.wstring",
        "oxel.core.CSettingsGroup", "oxel.misc.IntVector", "oxel.graphics.CRenderer",
        "oxel.gui.CBaseWidget", "oxel.gui.CWidget", "oxel.gui.CBaseWindow", "oxel.gui.CLuaWidget",
        "oxel.gui.CWindow", "oxel.sound.CAudioManager",
    }
    for _, path in ipairs(paths) do
        local value = _G
        for part in string.gmatch(path, "[^.]+") do
            value = type(value) == "table" and value[part] or nil
        end
        if value == nil then
            missing[#missing + 1] = path
        end
    end
    return missing
end

function Init()
end

function Run()
end

function OnActivate(active)
    game.active = active
end

function OnClose()
end

-- The first screen's panel (window "first" of properties/gui.xml). Every event goes through
-- here; each handler hands it back to the window's own routing, so a press on a free spot
-- that nothing takes lets the window start a drag.
first_window = {}

-- Each input event goes to the window's own handler of the same name with "Super" in front.
for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel"}) do
    first_window[event] = function(window, ...)
        return window["Super" .. event](...)
    end
end

function first_window.OnChildAction(window, action, child)
    window.SuperOnChildAction(action, child)
end

function first_window.DoDraw(window, renderer)
end

-- The music starts at the panel's first update once its sound type is registered (the
-- loading thread registers the sounds first of all).
function first_window.DoUpdate(window)
    if game.music == nil or game.music == 0 then
        local audio = oxel.core.g_Application.GetAudioManager()
        if audio.IsSound("music_theme") then
            game.music = audio.Play("music_theme", -2, -2, -2, -2, -2)
        end
    end
end

local missing = MissingApi()
if #missing > 0 then
    error("scripts/main.lua: the script API lacks " .. table.concat(missing, ", "), 0)
end
