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
        "oxel.gui.CWindow", "oxel.gui.g_Cursor", "oxel.gui.CSliderWidget", "oxel.gui.CProgressBarWidget",
        "oxel.gui.CCheckboxWidget", "oxel.gui.CRadioButtonGroupWidget", "oxel.gui.CScrollWidget",
        "oxel.sound.CAudioManager",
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

-- A widget of the panel by its id, as its own class; nil when there is none.
local function Find(window, id, class)
    local found = window.GetWidget(id, true).get()
    return found and __cast(found, class)
end

local colours = {"Red", "Green", "Blue", "Yellow"}

-- What the panel's widgets report: the slider drives the progress bar, the buttons move the
-- slider, the check box switches the custom cursors and the labels show the choices.
function first_window.OnChildAction(window, action_text, child)
    local action = tostring(action_text)
    local id = child and tostring(child.GetId()) or ""
    local slider = Find(window, "volume", oxel.gui.CSliderWidget)
    if action == "value_changed" and id == "volume" then
        Find(window, "progress", oxel.gui.CProgressBarWidget).SetValue(slider.GetValue())
    elseif action == "pressed" and id == "reset" then
        slider.SetValue(0, true)
    elseif action == "pressed" and id == "fill" then
        slider.SetValue(1, true)
    elseif action == "check_changed" and id == "cursors" then
        local checkbox = __cast(child, oxel.gui.CCheckboxWidget)
        oxel.gui.g_Cursor.Instance().EnableCustomCursors(checkbox.IsChecked())
    elseif action == "change_checked" and id == "choice" then
        local group = __cast(child, oxel.gui.CRadioButtonGroupWidget)
        local colour = colours[group.GetChecked() + 1] or "none"
        Find(window, "choice_label", oxel.gui.CLabelWidget).SetText("Colour: " .. colour)
    elseif action == "value_changed" and id == "scroll" then
        local bar = __cast(child, oxel.gui.CScrollWidget)
        Find(window, "scroll_label", oxel.gui.CLabelWidget).SetText(string.format("Scroll: %d", bar.GetValue()))
    end
    window.SuperOnChildAction(action_text, child)
end

function first_window.DoDraw(window, renderer)
end

-- The music starts at the first update of the screen shown once its sound type is registered
-- (the loading thread registers the sounds first of all); without an audio manager there is none.
local function StartMusic()
    if game.music == nil or game.music == 0 then
        local application = oxel.core.g_Application
        local audio = application and application.GetAudioManager()
        if audio and audio.IsSound("music_theme") then
            game.music = audio.Play("music_theme", -2, -2, -2, -2, -2)
        end
    end
end

-- The progress bar starts where the slider was loaded.
function first_window.DoUpdate(window)
    if not first_window.started then
        first_window.started = true
        local slider = Find(window, "volume", oxel.gui.CSliderWidget)
        Find(window, "progress", oxel.gui.CProgressBarWidget).SetValue(slider.GetValue())
    end
    StartMusic()
end

-- The field's window (window "game"): its events go to the window's own routing.
game_window = {}

for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel"}) do
    game_window[event] = function(window, ...)
        return window["Super" .. event](...)
    end
end

function game_window.OnChildAction(window, action_text, child)
    window.SuperOnChildAction(action_text, child)
end

function game_window.DoDraw(window, renderer)
end

function game_window.DoUpdate(window)
    StartMusic()
end

-- What the field tells the game's screens, which do not exist yet: nothing is shown, and the
-- scripts run no effects of their own.
for _, name in ipairs({"OnAddScore", "OnPlayerDestroyMatch", "OnAllGemsCollected", "OnCreateSnapshot", "OnLoseGame",
                       "OnNoEffects", "OnNoMoves"}) do
    game[name] = function() end
end

function game.IsLuaEffects()
    return false
end

avatar_widget = avatar_widget or {}
avatar_widget.ChangeMood = function() end
effects_widget = effects_widget or {}
for _, name in ipairs({"AddFlyGem", "AddBonusToCellByMatch", "AddTimeBonus", "AddMovesHint"}) do
    effects_widget[name] = function() end
end
achievements = achievements or {}
achievements._ShowPopup = function() end

-- The containers panel (F3): the events of its tree. Nothing moves into a group of user type 2
-- ("Locked"); every other move and every selection is allowed, and clicks are left to the tree.
containers = {}

local LockedUserType = 2

function containers.OnTreeEvent(tree, event, node, other)
    local events = oxel.gui.CTreeWidget
    if event == events.EventCheckNodeParent then
        return other == nil or other.GetUserType() ~= LockedUserType
    end
    return event ~= events.EventIconClicked and event ~= events.EventTextDoubleClick
end

local missing = MissingApi()
if #missing > 0 then
    error("scripts/main.lua: the script API lacks " .. table.concat(missing, ", "), 0)
end
