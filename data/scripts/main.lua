-- The game's main script. The program runs it once at start-up, right after the framework
-- has started and registered its script API into the host "main".
--
-- The game calls the globals below at their times: Init once the saved state is read, Run
-- when loading has finished, OnActivate when the window gains or loses the focus, and OnClose
-- when the window is asked to close. The field being played is game.field (nil while there is
-- none); it calls the hooks of "game", "avatar_widget", "effects_widget" and "achievements".

game = game or {}

-- Checks that the script API the game relies on is in place; returns the missing names.
local function MissingApi()
    local missing = {}
    local paths = {
        "std.string", "std.wstring",
        "oxel.core.CSettingsGroup", "oxel.misc.IntVector", "oxel.misc.FloatVector", "oxel.graphics.CRenderer",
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

-- A window of "properties/gui.xml" by its id, loaded with the GUI templates.
local function LoadWindow(id)
    local settings = oxel.core.g_Application.GetSettings()
    local window = oxel.gui.CWindow()
    window.Load(settings.GetChildByAttribute("window", "id", id, true), settings.GetChild("GUITemplates", false))
    return window
end

-- Makes the window the main window; the pointer takes it over from the script.
local function Show(window)
    oxel.core.g_Application.SetMainWindow(oxel.gui.CBaseWindowPtrT(window))
end

-- Changes screens through black: the current one fades out over 300 ms and the window comes out
-- of black over 300 ms. A change asked for while one runs is dropped.
local function ChangeTo(window)
    return brim.AddChangeMainWindowEffect(300, 300, 0, oxel.gui.CBaseWindowPtrT(window), false)
end

-- Keeps the current profile's options for the next start; false when they could not be written.
local function SaveOptions()
    local options = brim.g_GameOptions.Instance()
    options.UpdateLocalSettings()
    return options.Save()
end

-- The music of a screen: a track of the group fades in once the playing one has faded out; a
-- group already playing goes on.
local function PlayMusic(group)
    brim.g_TrackManager.Instance().UpdateCurrentTrack(group, false)
end

-- The living background behind the menu and the field, looked up once: it lives as long as the
-- game, and each lookup would make a new handle for the scripts to collect.
local background
local function Background()
    background = background or brim.g_GameBackground.Instance()
    return background
end

-- A save that failed (a folder that cannot be written, a full disk) is told to the player, who
-- would otherwise lose the progress without a word; the game goes on.
local function ShowSaveFailed()
    oxel.misc.MessageBox("Your progress could not be saved.", "Brim", 0)
end

-- The current player's campaign data; nil without a player.
local function ClassicData()
    local profile = brim.g_ProfileManager.Instance().GetCurrentProfile()
    return profile and profile.GetClassicData()
end

-- The campaign's records as one text, every place's name, score, time and level: what tells
-- whether an entry changed the table.
local function ClassicRecordsText()
    local records = brim.g_RecordTable.Instance()
    local places = {}
    for index = 0, records.EnumRecords(brim.CGameStruct.GameTypeClassic) - 1 do
        local record = records.GetRecord(brim.CGameStruct.GameTypeClassic, index)
        places[#places + 1] = table.concat({tostring(record.Name), record.Score, record.Time, tostring(record.Level)},
                                           "\t")
    end
    return table.concat(places, "\n")
end

-- The current player's total enters the campaign's records, as at a level's end, and reaches the
-- disk when it changed them: a save stopped between the profiles and the records leaves the total
-- ahead of them. A player without points leaves the places empty.
local function RecordTotal()
    local data = ClassicData()
    if data == nil or data.GetScore() <= 0 then
        return
    end
    local records = brim.g_RecordTable.Instance()
    local before = ClassicRecordsText()
    if records.AddRecord(brim.CGameStruct.GameTypeClassic) > 0 and ClassicRecordsText() ~= before
       and not records.Save() then
        ShowSaveFailed()
    end
end

-- The player: the profiles read from disk, or a first one, "Player", whose six bonuses are at
-- level 1 so that matches can fire them, saved at once with the list: the options and whatever
-- else is saved under its GUID before the first full save find it at the next start. Without a
-- current profile the first one plays. The player's total then enters the records.
local SampleBonuses = {
    "lightning_bonus", "dynamite_bonus", "score_mul_bonus", "solidarity_bonus", "time_bonus", "hint_bonus",
}

local function EnsurePlayer()
    local profiles = brim.g_ProfileManager.Instance()
    if profiles.EnumProfiles() == 0 then
        local player = profiles.CreateProfile("Player", true)
        -- Refused when the saves could not take it: the player plays on unsaved, and is told.
        if player == nil then
            ShowSaveFailed()
            return
        end
        local data = player.GetClassicData()
        for _, bonus in ipairs(SampleBonuses) do
            data.SetItemLevel(bonus, 1)
        end
        if not profiles.Save() then
            ShowSaveFailed()
        end
    elseif profiles.GetCurrentProfile() == nil then
        profiles.SetCurrentProfile(0)
    end
    RecordTotal()
end

function Init()
    EnsurePlayer()
end

-- Everything the player keeps: the profiles with their achievements, the options, the records.
function SaveAll()
    local saved = brim.g_ProfileManager.Instance().Save()
    saved = brim.g_Achievements.Instance().SaveProfilesAchievements() and saved
    saved = SaveOptions() and saved
    saved = brim.g_RecordTable.Instance().Save() and saved
    if not saved then
        ShowSaveFailed()
    end
end

-- What a level keeps when it ends: its moves and its time played, for a win also the finish, the
-- lower best time and the prize money its time reached; the score the player made stays either
-- way and enters the campaign's records, so that the records and the total agree.
local function KeepLevel(field, level, won)
    local data = ClassicData()
    local time = data and field.GetGameTime()
    if time == nil then
        return
    end
    local progress = data.GetLevelProgress(level.dif, level.index)
    progress.SetMovesCount(field.GetGameInfo().GetMovesCount())
    if won then
        progress.SetFinished(true)
        local best = progress.GetBestTime()
        if best <= 0 or time < best then
            progress.SetBestTime(time)
        end
        data.SetMoney(data.GetMoney() + field.GetMoneyPrize())
    end
    data.SetLevelProgress(level.dif, level.index, progress)
    local profile = brim.g_ProfileManager.Instance().GetCurrentProfile()
    profile.SetGameplayTime(profile.GetGameplayTime() + time / 1000)
    brim.g_RecordTable.Instance().AddRecord(brim.CGameStruct.GameTypeClassic)
end

-- A level that ends reaches the disk at once. The field scores nothing from now on. The game
-- window then shows its message, the one of the reason when given.
function LevelEnded(won, reason)
    local field = game.field
    local level = game.level
    if field == nil or level == nil or game.ending then
        return
    end
    local data = ClassicData()
    local points = data and game.start_score and data.GetScore() - game.start_score or 0
    local prize = won and field.GetMoneyPrize() or 0
    KeepLevel(field, level, won)
    SaveAll()
    game.ending = {won = won, reason = reason, points = points, prize = prize}
end

-- The campaign's table for the main menu, as three columns of lines: the ranks, the names and the
-- scores. A place no player has taken yet holds no score above 0 (the table fills its empty places
-- with such entries, whatever their name), and shows only its rank.
function RecordsColumns()
    local records = brim.g_RecordTable.Instance()
    local ranks, names, scores = {}, {}, {}
    for index = 0, records.EnumRecords(brim.CGameStruct.GameTypeClassic) - 1 do
        local record = records.GetRecord(brim.CGameStruct.GameTypeClassic, index)
        ranks[#ranks + 1] = string.format("%d.", index + 1)
        if record.Score > 0 then
            names[#names + 1] = tostring(record.Name)
            scores[#scores + 1] = tostring(record.Score)
        else
            names[#names + 1] = ""
            scores[#scores + 1] = ""
        end
    end
    return table.concat(ranks, "\n"), table.concat(names, "\n"), table.concat(scores, "\n")
end

-- The records the menu shows, as one text, to tell when the table has changed.
local shown_records

-- Fills the menu's records with the table as it is now, unless it shows them so already.
local function ShowRecords(menu, always)
    local ranks, names, scores = RecordsColumns()
    local records = ranks .. "\0" .. names .. "\0" .. scores
    if records == shown_records and not always then
        return
    end
    shown_records = records
    for id, text in pairs({records_rank = ranks, records_name = names, records_score = scores}) do
        local label = menu.GetWidget(id, true).get()
        if label then
            __cast(label, oxel.gui.CLabelWidget).SetText(text)
        end
    end
end

-- The main menu with the records as they are now. It is made before the screen it replaces has
-- gone, which may still add a record: its update shows the table as it is while it shows.
local function MainMenu()
    local menu = LoadWindow("main_menu")
    ShowRecords(menu, true)
    return menu
end

-- A dark backing under text that stands over a changing picture (a lua_widget with the table
-- "text_backing"): the widget's own rectangle filled in the widget's colour. It takes no input.
text_backing = {polys = {}}

for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel", "OnChildAction", "DoUpdate"}) do
    text_backing[event] = function()
        return false
    end
end

function text_backing.__CreateInstance()
    return ""
end

function text_backing.Load(widget, element, templates)
end

-- The widget's colour tints the drawing; the rectangle of each size is made once.
local White = oxel.graphics.Color()

function text_backing.DoDraw(widget, renderer)
    local size = widget.GetSize()
    local key = size.X .. "x" .. size.Y
    local poly = text_backing.polys[key]
    if poly == nil then
        poly = oxel.misc.Poly4FromRect(oxel.misc.FloatRect(0, 0, size.X, size.Y))
        text_backing.polys[key] = poly
    end
    renderer.RenderFilledPoly4(poly, White)
    return true
end

-- Loading has finished: the main menu over the first background and the menu's music.
function Run()
    Show(MainMenu())
    Background().Init(0, 0)
    -- The background comes up muted: its ambience plays at the player's sound volume.
    Background().DisableSounds(false)
    PlayMusic("menu")
end

function OnActivate(active)
    game.active = active
end

-- The window closes, and the game with it: everything the player keeps is saved.
function OnClose()
    SaveAll()
end

-- A level still being played when the window closes ends there, not won, and keeps what it made
-- as a level that ends any other way, before the close saves it.
local SaveAtClose = OnClose

function OnClose()
    if game.field and game.level and not game.ending then
        KeepLevel(game.field, game.level, false)
        game.ending = {won = false}
    end
    SaveAtClose()
end

-- Plays a level of the campaign: its window "game" comes in over the menu, the field made for the
-- level with the current player's items and lost once the silver time has passed. False when
-- there is no such level or player or the screen is still changing.
function StartClassic(dif_level, index)
    local levels = brim.g_GameStruct.Instance().GetLevelsSystem(brim.CGameStruct.GameTypeClassic)
    local info = levels and levels.GetLevel(dif_level, index)
    local level = info and __cast(info, brim.CMatchLevelInfo)
    local data = ClassicData()
    local main = oxel.core.g_Application.GetMainWindow().get()
    main = main and __cast(main, oxel.gui.CWindow)
    if level == nil or data == nil or (main and brim.WindowHasEffects(main)) then
        return false
    end
    level = __const(level, false)
    local window = LoadWindow("game")
    local widget = window.GetWidget("field", true).get()
    widget = widget and __cast(widget, brim.CGameFieldWidget)
    if widget == nil then
        return false
    end
    -- The field keeps using the settings: the script keeps them, and the last level's until its
    -- window has surely gone.
    local settings = brim.GameplaySettings(level)
    settings.GetInfoFromProfile(data)
    settings.FormSettingsInfo(level)
    game.previous_settings, game.settings = game.settings, settings
    widget.InitGameField(level, data, settings, false)
    local field = widget.GetGameField()
    if field == nil or not ChangeTo(window) then
        return false
    end
    game.lose_prize = brim.CMatchLevelInfo.PrizeTimeDef
    field.SetLoseTime(game.lose_prize)
    -- Blows shake the picture behind the field; the field itself moves half as far.
    local background = window.GetWidget("game_background", true).get()
    if background then
        field.SetShakedWidget(background)
    end
    game.field = field
    game.level = {dif = dif_level, index = index}
    game.ending = nil
    game.start_score = data.GetScore()
    game.mixed_at_move = nil
    game.shown = {}
    gem_bar.Reset(field)
    -- The level opens with its caps dropping in under its name: the difficulty's, then the
    -- chapter and the level. A start field with a ready match is busy destroying it and opens
    -- without.
    if not field.IsEffectsOnField() then
        local difficulty = tostring(oxel.misc.g_StringTable.Instance().FormatByStringsID("$449"))
        field.InitStartLevel(string.format("%s %d-%d", difficulty, dif_level + 1, index + 1))
    end
    PlayMusic("game")
    Background().AdvanceLevel()
    -- A new background set comes up muted as the first one did.
    Background().DisableSounds(false)
    return true
end

-- The level is over: its message goes, the menu comes in, and the field is the scripts' no more.
-- Tried again at the next update while the screen is still changing.
local function LeaveLevel()
    if game.ending and not game.ending.left and ChangeTo(MainMenu()) then
        game.ending.left = true
        game.field = nil
        PlayMusic("menu")
    end
end

-- The level "play" opens: the first of the first chapter's match levels, in their order, that the
-- player's saved progress does not hold as won; once every one of them is won, the first again.
local function NextClassicLevel()
    local levels = brim.g_GameStruct.Instance().GetLevelsSystem(brim.CGameStruct.GameTypeClassic)
    local data = ClassicData()
    local first = levels and levels.GetLevel(0, 0)
    if first == nil or data == nil then
        return 0, 0
    end
    local chapter = first.GetChapterIndex()
    for index = 0, levels.GetLevelsCount(0) - 1 do
        local info = levels.GetLevel(0, index)
        if info == nil or info.GetChapterIndex() ~= chapter then
            break
        end
        if __cast(info, brim.CMatchLevelInfo) and not data.GetLevelProgress(0, index).IsFinished() then
            return 0, index
        end
    end
    return 0, 0
end

-- The main menu's buttons: "play" opens the field on the player's next level, "quit" asks first,
-- "attic" shows the hidden-object scene.
function MenuAction(window, action_text, child)
    local id = child and tostring(child.GetId()) or ""
    if tostring(action_text) ~= "pressed" then
        return
    end
    if id == "play" then
        StartClassic(NextClassicLevel())
    elseif id == "quit" then
        window.AddChildWindow(oxel.gui.CBaseWindowPtrT(LoadWindow("quit_dialog")))
    elseif id == "attic" then
        ShowScene("attic", "attic_scene")
    end
end

-- The menu's "quit?" dialog: "yes" ends the game, "no" closes the dialog, which shrinks away.
function QuitDialogAction(window, action_text, child)
    local id = child and tostring(child.GetId()) or ""
    if tostring(action_text) ~= "pressed" then
        return
    end
    if id == "yes" then
        SaveAll()
        oxel.core.g_Application.Shutdown()
    elseif id == "no" and window.GetParentWindow() then
        window.GetParentWindow().RemoveChildWindow()
    end
end

-- The field's hooks. Positions come as oxel.misc.FloatVector on the game window, cells as
-- brim.CFieldCell.
function game.OnAddScore()
end

function game.OnPlayerDestroyMatch(cap_type)
end

-- Every gem is in: a level the scripts started finishes, and is won once its last effects have
-- played. Other fields (the demo's, the field runner's) play on.
function game.OnAllGemsCollected()
    if game.field and game.level then
        game.field.FinishGame()
        game.field.InitNoEffectsEvent()
    end
end

function game.OnNoEffects()
    LevelEnded(true)
end

-- No move is left on the idle field: the caps are shuffled and glide to their new places. When
-- the field comes to rest from that shuffle still without a move (steel everywhere, say), no
-- shuffle can help: the level is lost.
function game.OnNoMoves()
    local field = game.field
    if field == nil then
        return
    end
    local moves = field.GetGameInfo().GetMovesCount()
    if game.mixed_at_move == moves and game.level then
        field.StopGameTime()
        field.FinishGame()
        LevelEnded(false, "no_moves")
        return
    end
    game.mixed_at_move = moves
    field.MixCaps()
end

-- The scripts run no effects of their own, so the field takes its snapshots at turn ends.
function game.IsLuaEffects()
    return false
end

function game.OnCreateSnapshot()
end

function game.OnLoseGame()
    LevelEnded(false)
end

avatar_widget = avatar_widget or {}

function avatar_widget.ChangeMood(mood)
end

effects_widget = effects_widget or {}

-- A gem the field collects is announced to the gem bar at once and lands there after its flight.
function effects_widget.AddFlyGem(cap_type, position)
    gem_bar.Announce(cap_type)
end

-- A match of more than three caps offers a bonus for a cell; it is placed at once, with its
-- burst and the item's own force.
function effects_widget.AddBonusToCellByMatch(cell, bonus)
    if game.field then
        game.field.AddBonusToCell(cell, bonus, false, 0)
    end
end

function effects_widget.AddTimeBonus(value, position)
end

-- A fired hint bonus shows every possible move's hint for its time (milliseconds).
function effects_widget.AddMovesHint(time, position)
    if game.field then
        game.field.SetHintBonusTime(time)
    end
end

achievements = achievements or {}

function achievements._ShowPopup(id, progress, completed)
end

-- The strategies' hooks. The first-move tutorial frames a move that takes a gem along: the text
-- point and the box (x, y, width, height) on the game window are kept until the move is made.
-- The red-totem tutorial points at each match of its colour until its last one.
gameplay_tutorial = gameplay_tutorial or {}

function gameplay_tutorial.ShowGemMatchTutorial(text_x, text_y, x, y, width, height)
    gameplay_tutorial.frame = {text_x = text_x, text_y = text_y, x = x, y = y, width = width, height = height}
end

function gameplay_tutorial.DestroyMatcGem()
    gameplay_tutorial.frame = nil
end

totem_tutorial = totem_tutorial or {}

function totem_tutorial.TutorialOnRedTotem(x, y)
end

function totem_tutorial.OnFinishTutorial()
end

-- The benchmark: the gems collected start again at the target, and the end is noted for
-- whoever runs it.
function game.OnBenchmarkUpdateGemBar()
end

function game.OnFinishBenchmark()
    game.benchmark_finished = true
end

start_level_effect = start_level_effect or {}

-- The level's opening has shown its gems, chains and bonuses.
function start_level_effect.OnFormFieldCaps()
end

-- A window's handler table whose hooks hand every input event, and every action of its widgets,
-- to the window's own handling: the window's handler of the same name with "Super" in front. The
-- hooks a window sets on the table afterwards take the place of these.
local function WindowHandlers()
    local handlers = {}
    for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                            "OnDoubleClick", "OnMouseWheel"}) do
        handlers[event] = function(window, ...)
            return window["Super" .. event](...)
        end
    end
    function handlers.OnChildAction(window, action_text, child)
        window.SuperOnChildAction(action_text, child)
    end
    return handlers
end

-- The first screen's panel (window "first" of properties/gui.xml). Every event goes through
-- here; each handler hands it back to the window's own routing, so a press on a free spot
-- that nothing takes lets the window start a drag.
first_window = WindowHandlers()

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

-- The progress bar starts where the slider was loaded.
function first_window.DoUpdate(window)
    if not first_window.started then
        first_window.started = true
        local slider = Find(window, "volume", oxel.gui.CSliderWidget)
        Find(window, "progress", oxel.gui.CProgressBarWidget).SetValue(slider.GetValue())
    end
end

-- The field's window (window "game"): its events go to the window's own routing.
game_window = WindowHandlers()

-- The background is drawn by the window's widget "game_background", below. The colour-to-offset
-- pass opens before the window's children draw; its last child, "shader_flush", closes it.
function game_window.DoDraw(window, renderer)
    brim.effects.StartShaderSurface(renderer)
end

-- The last child of window "game": the frame drawn so far goes to the screen through the pass.
shader_flush = {}

for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel", "OnChildAction", "DoUpdate"}) do
    shader_flush[event] = function()
        return false
    end
end

function shader_flush.__CreateInstance()
    return ""
end

function shader_flush.Load(widget, element, templates)
end

function shader_flush.DoDraw(widget, renderer)
    brim.effects.FlushShaderSurface(renderer)
    return true
end

-- What the game window's update reads on every frame, looked up once for the level's field: the
-- labels as they are found and the campaign data it plays on. A lookup on every frame would make new
-- handles for the scripts to collect.
local function LevelHandles()
    local handles = game.handles
    if handles == nil or not rawequal(handles.field, game.field) then
        handles = {field = game.field, labels = {}}
        game.handles = handles
    end
    return handles
end

-- The campaign data the level's field plays on and scores into: the player's for the game's own
-- levels, a copy of its own for the demo's field. Read on the level's first frame and kept, read
-- again only while there is none. The player may be deleted during the level: the field's own
-- handle of the data then reads nil, where the kept one would report its first use. Nil once the
-- data went.
local function LevelData(field)
    local data = field.GetPlayerProfile()
    if data == nil then
        return nil
    end
    local handles = LevelHandles()
    handles.data = handles.data or __cast(data, brim.CProfileDataClassic)
    return handles.data
end

-- A label of the window, set only when its text changes.
local function ShowText(window, id, text)
    game.shown = game.shown or {}
    if game.shown[id] == text then
        return
    end
    local labels = LevelHandles().labels
    local label = labels[id] or Find(window, id, oxel.gui.CLabelWidget)
    if label then
        labels[id] = label
        label.SetText(text)
        game.shown[id] = text
    end
end

-- The level's prizes by prize index, in the order the time passes them.
local PrizeNames = {[0] = "gold", [1] = "silver", [2] = "bronze"}

-- The prize the time still reaches, as the label names it: none once the time has reached the
-- prize at which the level is lost, or the prize pays nothing. A level started without a losing
-- prize (the sample game's, which the benchmark plays) is not lost on time.
local function PrizeText(field)
    local prize = field.GetPrizeIndex()
    local reachable = game.lose_prize == nil or prize < game.lose_prize
    local money = PrizeNames[prize] and reachable and field.GetMoneyPrize() or 0
    if money <= 0 then
        return "Prize: none"
    end
    return string.format("Prize: %s %d", PrizeNames[prize], money)
end

-- The labels beside the field: the campaign's total score, the gems still to collect, the time
-- played and the prize the time still reaches. The level is won with its last gem: its clock
-- stops there, while the last blows play out. False when the level's field or data went.
local function ShowLevelState(window)
    local field = game.field
    local data = field and LevelData(field)
    local to_win = data and field.GetGemsCountToWin()
    if to_win == nil then
        return false
    end
    if to_win <= 0 then
        field.StopGameTime()
    end
    local seconds = math.floor(field.GetGameTime() / 1000)
    ShowText(window, "score", string.format("Total: %d", data.GetScore()))
    ShowText(window, "gems", string.format("Gems: %d", math.max(field.GetGemsCountToWin(), 0)))
    ShowText(window, "time", string.format("Time: %d:%02d", math.floor(seconds / 60), seconds % 60))
    ShowText(window, "prize", PrizeText(field))
    return true
end

-- The message of a level that ends for a reason other than its own: the time's is the window's.
local EndingTexts = {no_moves = "No moves left!"}

-- The line under the message: the points the level made and, after a win, the prize paid in coins.
local function EndingResult(ending)
    if ending.won then
        return string.format("Points: %d   Prize: %d %s", ending.points, ending.prize,
                             ending.prize == 1 and "coin" or "coins")
    end
    return string.format("Points: %d", ending.points)
end

-- How long the message of a level's end stays unless it is clicked away, in milliseconds.
local MessageTime = 3000

-- The time manager lives as long as the game: looked up once, as the background is.
local time_manager
local function Now()
    time_manager = time_manager or oxel.core.g_Application.GetTimeManager()
    return time_manager.GetTime()
end

function game_window.DoUpdate(window)
    Background().Update()
    -- An error in the level's state does not keep the level from ending: it is reported once,
    -- after the ending has had its turn. A level whose field or data went ends, lost.
    local shown, result = pcall(ShowLevelState, window)
    if shown and not result and game.field and not game.ending then
        LevelEnded(false)
    end
    local ending = game.ending
    if ending and not ending.shown then
        ending.shown = Now()
        local message = LoadWindow(ending.won and "level_won" or "level_lost")
        if ending.reason then
            Find(message, "message", oxel.gui.CLabelWidget).SetText(EndingTexts[ending.reason])
        end
        local result = EndingResult(ending)
        Find(message, "result", oxel.gui.CLabelWidget).SetText(result)
        -- Also on the standard output, where a run without a person reads how the level ended.
        print(string.format("%s %s", tostring(Find(message, "message", oxel.gui.CLabelWidget).GetText()), result))
        window.AddChildWindow(oxel.gui.CBaseWindowPtrT(message))
    elseif ending and Now() - ending.shown >= MessageTime then
        LeaveLevel()
    end
    if not shown and not game.state_failed then
        game.state_failed = true
        error(result, 0)
    end
end

-- A message window over a scene: a click anywhere takes it away, calling leave; every other
-- event goes to the window's own handling.
local function ClickAwayMessage(leave)
    local handlers = WindowHandlers()
    function handlers.OnMouseDown(window, ...)
        leave()
        return true
    end
    function handlers.DoDraw(window, renderer)
    end
    function handlers.DoUpdate(window)
    end
    return handlers
end

-- The message of a level's end (windows "level_won" and "level_lost"), over the game window: a
-- click anywhere takes the player to the menu.
message_window = ClickAwayMessage(LeaveLevel)

-- The picture behind the field (widget "game_background" of window "game"): the background drawn
-- where the widget stands, so that blows shaking the widget shake it. It takes no input.
field_background = {}

for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel", "OnChildAction", "DoUpdate"}) do
    field_background[event] = function()
        return false
    end
end

function field_background.__CreateInstance()
    return ""
end

function field_background.Load(widget, element, templates)
end

function field_background.DoDraw(widget, renderer)
    Background().Draw(renderer)
    return true
end

-- The gem bar left of the field (widget "gem_bar" of window "game"): the gems collected towards
-- the level's goal, stacked from the bottom. It takes no input.
gem_bar = {flying = {}}

local GemFlightTime = 350                       -- milliseconds from the field to the bar

for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel", "OnChildAction"}) do
    gem_bar[event] = function()
        return false
    end
end

-- A new field: the bar starts from the gems it has collected, its goal the level's gem target.
function gem_bar.Reset(field)
    gem_bar.flying = {}
    gem_bar.bar = nil
    if field then
        local bar = brim.CGemBarDrawer(field.GetGameInfo())
        bar.Init(field.GetDestroyedGems(), field.GetGameplaySettings().GetGemTarget(), field,
                 oxel.misc.FloatVector(48, 600))
        gem_bar.bar = bar
    end
end

function gem_bar.Announce(cap_type)
    if gem_bar.bar then
        gem_bar.bar.AddGem(false, cap_type)
        gem_bar.flying[#gem_bar.flying + 1] = {color = cap_type, lands = Now() + GemFlightTime}
    end
end

function gem_bar.__CreateInstance()
    return ""
end

function gem_bar.Load(widget, element, templates)
end

function gem_bar.DoUpdate(widget)
    local bar = gem_bar.bar
    if not bar then
        return false
    end
    -- The gems still in flight close up in place: no new list on every frame.
    local now = Now()
    local flying = gem_bar.flying
    local count = #flying
    local waiting = 0
    for i = 1, count do
        local gem = flying[i]
        if now >= gem.lands then
            bar.AddGem(true, gem.color)
        else
            waiting = waiting + 1
            flying[waiting] = gem
        end
    end
    for i = count, waiting + 1, -1 do
        flying[i] = nil
    end
    bar.Update()
    return false
end

function gem_bar.DoDraw(widget, renderer)
    if gem_bar.bar then
        gem_bar.bar.Draw(renderer)
    end
    return true
end

-- The main menu (window "main_menu"): the background under its buttons; its events go to the
-- window's own routing and its buttons' actions to MenuAction.
menu_window = WindowHandlers()

function menu_window.OnChildAction(window, action_text, child)
    MenuAction(window, action_text, child)
end

function menu_window.DoDraw(window, renderer)
    Background().Draw(renderer)
end

function menu_window.DoUpdate(window)
    Background().Update()
    ShowRecords(window, false)
end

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

-- The hidden-object levels of properties/quest.xml. Object scripts run as threads: the scene
-- widget compiles each into a global function and hands its name to CreateScript; the hog
-- window's update resumes them through ManageThreads and advances the scene effects.
quest = quest or {}
threads_managment = threads_managment or {}
g_QuestState = g_QuestState or {}

local threads = {}
local click_thread = false

-- No object script starts while a click script's thread runs.
function threads_managment.IsClikThread()
    return click_thread
end

function PreClickEvent()
    click_thread = true
end

function PostClickEvent()
    click_thread = false
end

function g_QuestState.SetScriptObject(object)
    g_QuestState.object = object
end

function CreateScript(name, object)
    local body = _G[name]
    if type(body) == "function" then
        threads[#threads + 1] = {thread = coroutine.create(body), object = object}
    end
end

-- Resumes every thread once; the first resume hands it its object. A failed thread is reported
-- and dropped, and no longer holds the click.
function ManageThreads()
    local running = threads
    threads = {}
    for _, entry in ipairs(running) do
        local ok, message
        if entry.object ~= nil then
            local object = entry.object
            entry.object = nil
            ok, message = coroutine.resume(entry.thread, object)
        else
            ok, message = coroutine.resume(entry.thread)
        end
        if not ok then
            click_thread = false
            zorn.g_LuaThreadManager.Instance().Error(tostring(message))
        elseif coroutine.status(entry.thread) ~= "dead" then
            threads[#threads + 1] = entry
        end
    end
end

-- Inside a thread: gives way until that many milliseconds of the game timer have passed.
function Wait(milliseconds)
    local manager = zorn.g_LuaThreadManager.Instance()
    local finish = manager.GetElapsedTime() + milliseconds
    while manager.GetElapsedTime() < finish do
        coroutine.yield()
    end
end

-- The hint of the object under the pointer: its white text stands at the pointer's upper right,
-- clear of the pointer's picture (which lies below and right of its tip) and of the spot it points
-- at, on a dark backing of its own (hog_hint below), which the scene does not show through.
local HintFont = "main"
local HintOffset = {x = 22, y = -38}
local HintPadding = 6
local HintBacking = oxel.graphics.Color(224, 22, 16, 10)

local InitBeforeScenes = Init

function Init()
    InitBeforeScenes()
    local manager = zorn.g_LuaThreadManager.Instance()
    manager.SetLua(oxel.lua.CLua.GetLua("main"))
    manager.SetTimer(oxel.core.g_Application.GetTimeManager().GetTimer("game_timer"))
    local cursor = zorn.g_Cursor.Instance()
    cursor.SetHintFont(HintFont)
    cursor.SetHintOffset(oxel.misc.FloatVector(HintOffset.x, HintOffset.y))
end

-- Shows the scene of the level, read afresh, in the window "hog", which comes in through black as
-- every screen does, and runs the level's start script. Nothing happens while the screen is still
-- changing.
function ShowScene(level_id, scene_id)
    local quest_file = zorn.g_Quest.Instance()
    quest_file.Load()
    zorn.CSceneWidget.ClearScriptCache()
    local level = quest_file.GetLevelById(level_id)
    local scene = level and level.GetSceneById(scene_id)
    if scene == nil then
        return
    end
    -- The stairs are the background's; the areas' outlines are for checking a scene.
    level.SetShowChildSceneAreas(false)
    local window = LoadWindow("hog")
    __cast(window.GetWidget("scene_widget", true).get(), zorn.CSceneWidget).SetScene(scene)
    if not ChangeTo(window) then
        return
    end
    -- The fonts are loaded once the loading window is done.
    zorn.g_Cursor.Instance().SetHintFont(HintFont)
    quest.level = level
    quest.level_id = level_id
    quest.found_names = {}
    quest.found_ids = {}
    quest.left = false
    threads = {}
    click_thread = false
    level.RunStartLevelScript()
end

-- A thread of the scene's own, resumed with the object scripts: a click script hands its waits to
-- one, so that the click lets go at once and the next click on the scene counts.
local function Spawn(body)
    threads[#threads + 1] = {thread = coroutine.create(body)}
end

-- A found object is out of play at once: it fades out over 400 ms and goes, its hint with it even
-- where the pointer still rests; the level script then looks at the count. The attic's second find
-- pays the chest's prize at once, whatever the player does next; its message follows the chest.
-- Clicks that reach an object in one frame each run its script before it has gone: it counts once.
function quest.Found(object)
    local id = tostring(object.GetId())
    quest.found_ids = quest.found_ids or {}
    if quest.found_ids[id] then
        return
    end
    quest.found_ids[id] = true
    local effect = zorn.CAlphaEffect(zorn.CBaseSceneObjectPtrT(object), false, false, 400, nil)
    zorn.g_EffectsList.Instance().AddEffect(zorn.CBaseEffectPtrT(effect))
    object.RaiseObjectFlag(zorn.CBaseSceneObject.ObjectFlagHidden)
    quest.found_names = quest.found_names or {}
    quest.found_names[#quest.found_names + 1] = tostring(oxel.misc.g_StringTable.Instance().FormatByStringsID(object.GetHint()))
    object.SetHint("")
    quest.level.UpdateHint(object)
    -- The pointer may rest where the object was: nothing there is focused any more.
    quest.level.UpdateFocusedObject(nil)
    local paid = quest.level_id == "attic" and #quest.found_names == 2 and quest.PayPrize()
    Spawn(function()
        Wait(400)
        object.RaiseObjectFlag(zorn.CBaseSceneObject.ObjectFlagRemoved)
        quest.attic_found = (quest.attic_found or 0) + 1
        quest.level.RunLevelScript()
        if paid then
            quest.Finish(paid)
        end
    end)
end

-- The campaign's entry of a hidden-object level, by the level's id, with its difficulty level
-- and index; nil when it has none.
local function HogLevelInfo(level_id)
    local levels = brim.g_GameStruct.Instance().GetLevelsSystem(brim.CGameStruct.GameTypeClassic)
    if levels == nil then
        return nil
    end
    for dif_level = 0, levels.GetDifLevelsCount() - 1 do
        for index = 0, levels.GetLevelsCount(dif_level) - 1 do
            local info = levels.GetLevel(dif_level, index)
            local hog = info and __cast(info, brim.CHogLevelInfo)
            if hog and tostring(hog.GetLevelId()) == level_id then
                return hog, dif_level, index
            end
        end
    end
    return nil
end

-- What was found, as a line of the attic's message: "You found a brass ring and an old coin."
local function FoundLine(names)
    local lowered = {}
    for _, name in ipairs(names or {}) do
        lowered[#lowered + 1] = string.lower(string.sub(name, 1, 1)) .. string.sub(name, 2)
    end
    if #lowered == 0 then
        return ""
    end
    local last = table.remove(lowered)
    if #lowered == 0 then
        return "You found " .. last .. "."
    end
    return "You found " .. table.concat(lowered, ", ") .. " and " .. last .. "."
end

-- What the chest paid, as the message's last line.
local function ResultLine(points)
    return points > 0 and string.format("Prize: %d points", points) or "The prize was paid before."
end

-- The message of the attic's end over the scene (window "attic_found"): what was found and the
-- prize points paid. It stays until the player clicks, which leaves as the stairs do.
local function ShowFound(points)
    local main = oxel.core.g_Application.GetMainWindow().get()
    main = main and __cast(main, oxel.gui.CWindow)
    if main == nil then
        quest.Leave()
        return
    end
    local message = LoadWindow("attic_found")
    Find(message, "found", oxel.gui.CLabelWidget).SetText(FoundLine(quest.found_names))
    Find(message, "result", oxel.gui.CLabelWidget).SetText(ResultLine(points))
    main.AddChildWindow(oxel.gui.CBaseWindowPtrT(message))
end

-- The level is done: its prize points join the player's campaign score and records the first
-- time the player finishes it, and reach the disk at once, before the player can leave; the
-- points paid, 0 when it was paid before.
function quest.PayPrize()
    local hog, dif_level, index = HogLevelInfo(quest.level_id)
    local data = ClassicData()
    local progress = hog and data and data.GetLevelProgress(dif_level, index)
    local paid = 0
    if progress and not progress.IsFinished() then
        progress.SetFinished(true)
        data.SetLevelProgress(dif_level, index, progress)
        paid = hog.GetPrizePoints()
        data.SetScore(data.GetScore() + paid)
        brim.g_RecordTable.Instance().AddRecord(brim.CGameStruct.GameTypeClassic)
        SaveAll()
    end
    print(string.format("The chest is open! %s %s", FoundLine(quest.found_names), ResultLine(paid)))
    return paid
end

-- Once the chest has opened, the message says what was found and what it paid, unless the player
-- has left; the player leaves by a click or the stairs.
function quest.Finish(paid)
    Wait(600)
    if not quest.left then
        ShowFound(paid)
    end
end

function quest.OpenChest()
    local chest = quest.level.FindObjectById("chest", false, false)
    if chest then
        __cast(chest, zorn.CSceneGroup).SetCurrent("chest_open", false, 300, nil)
    end
end

-- The bird hops once more from the start of its clip, which plays on by itself: the click lets go
-- at once.
function quest.Chirp(object)
    local bird = __cast(object, zorn.CClipObject)
    bird.Stop()
    bird.Play()
end

function quest.Leave()
    quest.level.UpdateFocusedObject(nil)
    if not quest.left and ChangeTo(MainMenu()) then
        quest.left = true
    end
end

-- The attic's message: a click anywhere takes the player to the menu.
attic_message = ClickAwayMessage(function() quest.Leave() end)

hog_window = WindowHandlers()

function hog_window.DoDraw(window, renderer)
end

function hog_window.DoUpdate(window)
    zorn.g_LuaThreadManager.Instance().ResumeLuaThreads()
    zorn.g_EffectsList.Instance().Update()
end

-- The layer over the scene: it draws the hint and takes no input.
hog_hint = {}

-- The backing under the hint's text, where the scene cursor will draw the text: at the pointer
-- and the hint offset, moved left to end at the screen's right edge.
local function DrawHintBacking(cursor, renderer)
    if not cursor.GetShowHints() or cursor.GetDisableHints() then
        return
    end
    local text = cursor.GetHintText()
    if tostring(text) == "" then
        return
    end
    hog_hint.font = hog_hint.font or oxel.core.g_Application.GetResourceManager().GetFont(HintFont)
    local font = hog_hint.font
    if font == nil then
        return
    end
    local width = font.GetStringWidth(text)
    local pointer = oxel.gui.g_Cursor.Instance().GetPosition()
    local x = math.min(pointer.X + HintOffset.x, 1024 - width)
    local y = pointer.Y + HintOffset.y
    local box = oxel.misc.FloatRect(x - HintPadding, y - HintPadding / 2, width + 2 * HintPadding,
                                    font.PixHeight + HintPadding)
    renderer.RenderFilledPoly4(oxel.misc.Poly4FromRect(box), HintBacking)
end

for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel", "OnChildAction", "DoUpdate"}) do
    hog_hint[event] = function()
        return false
    end
end

function hog_hint.__CreateInstance()
    return ""
end

function hog_hint.Load(widget, element, templates)
end

function hog_hint.DoDraw(widget, renderer)
    local cursor = zorn.g_Cursor.Instance()
    DrawHintBacking(cursor, renderer)
    cursor.Draw(renderer)
    return true
end

-- The containers panel's window (window "containers"): its events go to the window's own routing.
-- At its first update it hands the events of its tree to containers.OnTreeEvent above.
containers_window = WindowHandlers()

function containers_window.DoDraw(window, renderer)
end

function containers_window.DoUpdate(window)
    if not containers.tree_handled then
        local tree = Find(window, "files", oxel.gui.CTreeWidget)
        if tree then
            tree.SetEventHandler(oxel.lua.CLua.GetLua("main"), "containers.OnTreeEvent")
            containers.tree_handled = true
        end
    end
end

local missing = MissingApi()
if #missing > 0 then
    error("scripts/main.lua: the script API lacks " .. table.concat(missing, ", "), 0)
end
