// The staged game run with main scripts of the test's own that keep the game's objects past
// their owners: a field past its window or past the next InitGameField of its widget (also one
// a hook replaced during the field's own call), a cap past its blow, a cell and the game's record
// past their field, a profile and its data past DeleteProfile, a strategy past the field that
// took it or the field it was made for. Each reads nil with one report once its object went, and
// the sanitizers find nothing. Item ids that name no item and numbers at the ends of their range
// change nothing they do not name and stay within their range.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The rows' helpers, after QuietFieldScript, whose field hooks do nothing. A row defines Steps,
// functions run one per frame; a step that returns true runs again at the next frame. After the
// last the game ends.
const char* const RowStart = R"lua(
local app = oxel.core.g_Application

function collect() collectgarbage() collectgarbage() end

-- The current player, made when there is none.
function Player()
    local profiles = brim.g_ProfileManager.Instance()
    return profiles.GetCurrentProfile() or profiles.CreateProfile("Player", true)
end

-- A field of the first level for the widget, as the game's scripts make one; returns its settings.
function Play(widget, data)
    local levels = brim.g_GameStruct.Instance().GetLevelsSystem(brim.CGameStruct.GameTypeClassic)
    local level = __const(__cast(levels.GetLevel(0, 0), brim.CMatchLevelInfo), false)
    data = data or Player().GetClassicData()
    local settings = brim.GameplaySettings(level)
    settings.GetInfoFromProfile(data)
    settings.FormSettingsInfo(level)
    widget.InitGameField(level, data, settings, false)
    return settings
end

-- Shows a window with a field playing; returns its field widget and the field's settings.
function StartGame(data)
    local window = LoadWindow("field_game")
    local widget = __cast(window.GetWidget("field", true).get(), brim.CGameFieldWidget)
    local settings = Play(widget, data)
    app.SetMainWindow(oxel.gui.CBaseWindowPtrT(window))
    return widget, settings
end

-- Leaves the field's window as the game's scripts do, through black to a window without a field;
-- false while another change runs.
function Leave()
    return brim.AddChangeMainWindowEffect(50, 50, 0, oxel.gui.CBaseWindowPtrT(LoadWindow("first")), false)
end

-- Whether the change has ended on the window without a field.
function Left()
    local main = __cast(app.GetMainWindow().get(), oxel.gui.CWindow)
    return main.GetWidget("field", true).get() == nil and not brim.WindowHasEffects(main)
end
)lua";

// One call of DoUpdate runs at most one step, and the index moves on when the step returns
// nothing, nil or false. A wait is therefore written negated: Leave gives false while another
// change runs, so "return not Leave()" yields true and the same step is tried again, until Leave
// gives true. Objects in the row's top-level locals are still held by the step functions during
// the final collect, which runs before "done" so that trouble in it keeps the note from appearing.
// Calls after the last step find Steps[at] nil and return, so "done" and Shutdown happen once.
const char* const RowEnd = R"lua(
local at = 1
function first_window.DoUpdate(window)
    local step = Steps[at]
    if step == nil or step() then
        return
    end
    at = at + 1
    if Steps[at] == nil then
        collect()
        Note("done")
        app.Shutdown()
    end
end
)lua";

// One script and what its run must leave behind. The rows fill it by position, so the order of the
// fields is the order of the values in GameRows, and a field put in the middle shifts every row.
// The pointers refer to string literals, which live as long as the program, so copies of a row may
// share them.
struct GameRow
{
    // A sentence saying what the script does and what must come of it; it is shown with a failing
    // row and takes no part in the checks.
    const char* Name;
    // Lua text that sets Steps, unless Shipped is set. Locals at its top are shared by the step
    // functions and carry an object from one frame to the next. They also keep it reachable, so a
    // row that wants a script's handle gone sets the local to nil before it calls collect. A
    // handle held in a local inside a step goes out of reach when that step returns.
    const char* Steps;
    // Values that differ from run to run are noted by their type: a game time becomes "time
    // number", while a value that must be gone goes through tostring and becomes "kept nil". The
    // closing "done" is not listed here, since the test adds it for every row.
    std::vector<std::string> Noted;     // lines the row notes, in any order
    // A piece of the report's text, which has to stand on the same line as the report's opening
    // mark. Rows that give only "used after it was destroyed" accept that report for whichever
    // class it names; rows that begin with the class, such as "brim.CFieldCap", pin it down.
    const char* Report;                 // the one report the row makes; null for none
    // Without the helpers there is no step runner either, so such a row wraps the shipped windows'
    // DoUpdate functions, calls the earlier ones from its own, and must note "done" and shut the
    // game down itself. Rows that leave the value out run with the helpers.
    bool Shipped = false;               // Steps follow the shipped main script, not the helpers
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GameRow. Without it a failing row would be printed as the raw bytes of the struct instead of its
// name.
void PrintTo(const GameRow& _row, std::ostream* _out)
{
    *_out << _row.Name;
}

// Rows that blow up a cell wait twice: first until effects run on the field, then until they have
// ended. With the second wait alone, a blow whose effects had not begun yet would count as over,
// and the cap would be read too early. The int range row shows why its results are held: from a
// snapshot at -2147483648 to a score of 2147483647 the difference is 4294967295, which no int
// holds, so the delta expected is 2147483647. In the item row the misspelt id reads -1 while the
// right one stays at 0, so the write reached neither.
const GameRow GameRows[] = {
    {"a field kept across leaving its window reads nil once the window went",
     R"lua(
local field
Steps = {
    function() field = StartGame().GetGameField() Note("time " .. type(field.GetGameTime())) end,
    function() return not Leave() end,
    function() return not Left() end,
    function() collect() Note("kept " .. tostring(field.GetGameTime())) end,
}
)lua",
     {"time number", "kept nil"},
     "brim.CGameField used after it was destroyed"},
    {"a field kept across InitGameField on its running widget reads nil, the new one plays",
     R"lua(
local widget, old
Steps = {
    function() widget = StartGame() old = widget.GetGameField() end,
    function()
        Play(widget)
        collect()
        Note("old " .. tostring(old.GetGameTime()))
        Note("new " .. type(widget.GetGameField().GetGameTime()))
        widget = nil
    end,
}
)lua",
     {"old nil", "new number"},
     "brim.CGameField used after it was destroyed"},
    {"a cap kept across its blow reads nil once the blow ended",
     R"lua(
local field, cell, cap
Steps = {
    function() field = StartGame().GetGameField() end,
    function() return field.IsEffectsOnField() end,
    function()
        -- A plain cap, which a blow destroys (a chain only breaks).
        for x = 0, 7 do
            for y = 0, 7 do
                local found = field.GetCell(x, y)
                local kept = found.GetCap()
                if cap == nil and kept and kept.IsColored() and not kept.IsChain() and found.IsFree() then
                    cell, cap = found, kept
                end
            end
        end
        Note("cap " .. type(cap.GetType()))
        field.BlowUpCell(cell, 0, 0)
    end,
    function() return not field.IsEffectsOnField() end,
    function() return field.IsEffectsOnField() end,
    function() collect() Note("blown " .. tostring(cap.GetType())) Note("refilled " .. type(cell.GetCap().GetType())) end,
}
)lua",
     {"cap number", "blown nil", "refilled number"},
     "brim.CFieldCap used after it was destroyed"},
    {"a cell kept after its field went reads nil",
     R"lua(
local widget, cell
Steps = {
    function() widget = StartGame() cell = widget.GetGameField().GetCell(1, 2) Note("cell " .. cell.GetCellPos().Y) end,
    function() Play(widget) widget = nil collect() Note("kept " .. tostring(cell.GetCellPos())) end,
}
)lua",
     {"cell 2", "kept nil"},
     "brim.CFieldCell used after it was destroyed"},
    {"the game's record of a field kept after the field went reads nil",
     R"lua(
local widget, info
Steps = {
    function() widget = StartGame() info = widget.GetGameField().GetGameInfo() Note("moves " .. info.GetMovesCount()) end,
    function() Play(widget) widget = nil collect() Note("kept " .. tostring(info.GetMovesCount())) end,
}
)lua",
     {"moves 0", "kept nil"},
     "used after it was destroyed"},
    {"the field's gameplay settings kept after the field went read nil",
     R"lua(
local widget, settings
Steps = {
    function()
        widget = StartGame()
        settings = widget.GetGameField().GetGameplaySettings()
        Note("target " .. type(settings.GetGemTarget()))
    end,
    function() Play(widget) widget = nil collect() Note("kept " .. tostring(settings.GetGemTarget())) end,
}
)lua",
     {"target number", "kept nil"},
     "used after it was destroyed"},
    {"a gem bar kept after its field went goes on without the field's record",
     R"lua(
local widget, bar
Steps = {
    function()
        widget = StartGame()
        local field = widget.GetGameField()
        bar = brim.CGemBarDrawer(field.GetGameInfo())
        bar.Init(0, 10, field, oxel.misc.FloatVector(48, 600))
    end,
    function()
        Play(widget)
        widget = nil
        collect()
        bar.AddGem(false, 0)
        bar.AddGem(true, 0)
        Note("gems " .. bar.GetVisibleGemsCount())
    end,
}
)lua",
     {"gems 1"},
     nullptr},
    {"a record read from the record table stays readable across the table's Load",
     R"lua(
Steps = {
    function()
        local records = brim.g_RecordTable.Instance()
        local record = records.GetRecord(brim.CGameStruct.GameTypeClassic, 0)
        records.Load()
        collect()
        Note("score " .. type(record.Score) .. " " .. type(record.Name))
    end,
}
)lua",
     {"score number userdata"},
     nullptr},
    {"a profile and its data kept across DeleteProfile read nil; a profile a script made is its own",
     R"lua(
Steps = {
    function()
        local profiles = brim.g_ProfileManager.Instance()
        local doomed = profiles.CreateProfile("Doomed", false)
        local data = doomed.GetClassicData()
        data.SetMoney(5)
        Note("money " .. data.GetMoney())
        profiles.DeleteProfile("Doomed")
        collect()
        Note("profile " .. tostring(doomed.GetName()))
        local own = brim.CProfile()
        own.SetName("mine")
        local own_data = own.GetClassicData()
        own_data.SetMoney(7)
        own = nil
        collect()
        Note("own " .. own_data.GetMoney())
    end,
}
)lua",
     {"money 5", "profile nil", "own 7"},
     "brim.CProfile used after it was destroyed"},
    {"the data of a profile kept across DeleteProfile reads nil",
     R"lua(
Steps = {
    function()
        local profiles = brim.g_ProfileManager.Instance()
        local data = profiles.CreateProfile("Doomed", false).GetClassicData()
        profiles.DeleteProfile("Doomed")
        collect()
        Note("data " .. tostring(data.GetMoney()))
    end,
}
)lua",
     {"data nil"},
     "used after it was destroyed"},
    {"the field's player data reads nil once the current profile is deleted under the field, which plays on",
     R"lua(
local field, data
Steps = {
    function()
        local profiles = brim.g_ProfileManager.Instance()
        profiles.CreateProfile("Doomed", true)
        field = StartGame().GetGameField()
        data = field.GetPlayerProfile()
        Note("total " .. type(data.GetTotalTime()))
        profiles.DeleteProfile("Doomed")
    end,
    function() return field.IsEffectsOnField() end,
    function()
        field.BlowUpCell(3, 3, 1, 0)
        collect()
        Note("data " .. tostring(data.GetTotalTime()))
        Note("now " .. tostring(field.GetPlayerProfile()))
    end,
    function() return not field.IsEffectsOnField() end,
    function() return field.IsEffectsOnField() end,
    function() Note("time " .. type(field.GetGameTime())) end,
}
)lua",
     {"total number", "data nil", "now nil", "time number"},
     "brim.CBaseProfileData used after it was destroyed"},
    {"a strategy the field dropped is its record's again, which can give it to the field again",
     R"lua(
local field, strategy
Steps = {
    function()
        field = StartGame().GetGameField()
        strategy = brim.CreateCBenchmarkStrategy(field)
        field.SetStrategy(strategy)
        Note("has " .. tostring(field.HasStrategy()))
        field.DropStrategy()
        collect()
        Note("kept " .. tostring(strategy.GetId() ~= nil))
        field.SetStrategy(strategy)
        strategy = nil
        collect()
        Note("again " .. tostring(field.HasStrategy()))
    end,
    function() Note("time " .. type(field.GetGameTime())) end,
}
)lua",
     {"has true", "kept true", "again true", "time number"},
     nullptr},
    {"a benchmark strategy made for the first level's field is refused by the next level's field",
     R"lua(
local strategy, widget
Steps = {
    function() strategy = brim.CreateCBenchmarkStrategy(StartGame().GetGameField()) end,
    function() return not Leave() end,
    function() return not Left() end,
    function()
        collect()
        widget = StartGame()
        widget.GetGameField().SetStrategy(strategy)
        Note("has " .. tostring(widget.GetGameField().HasStrategy()))
    end,
    function() return widget.GetGameField().IsEffectsOnField() end,
    function() strategy = nil collect() Note("time " .. type(widget.GetGameField().GetGameTime())) end,
}
)lua",
     {"has false", "time number"},
     "the strategy was made for another field"},
    {"a first-move tutorial is refused by the field that replaced its own, and goes cleanly after its field",
     R"lua(
local widget, tutorial, own
Steps = {
    function()
        widget = StartGame()
        tutorial = brim.strategy.CreateFirstMoveTutorial(widget.GetGameField(), 2, 10)
    end,
    function()
        Play(widget)
        local field = widget.GetGameField()
        field.SetStrategy(tutorial)
        Note("foreign " .. tostring(field.HasStrategy()))
        own = brim.strategy.CreateFirstMoveTutorial(field, 2, 10)
        field.SetStrategy(own)
        Note("own " .. tostring(field.HasStrategy()))
    end,
    function() return widget.GetGameField().IsEffectsOnField() end,
    function() Play(widget) tutorial, own = nil, nil collect() end,
    function() Note("time " .. type(widget.GetGameField().GetGameTime())) end,
}
)lua",
     {"foreign false", "own true", "time number"},
     "the strategy was made for another field"},
    {"strategies made and never installed go with their records",
     R"lua(
Steps = {
    function()
        local field = StartGame().GetGameField()
        for _ = 1, 3 do
            brim.CreateCBenchmarkStrategy(field)
            brim.strategy.CreateFirstMoveTutorial(field, 1, 5)
            brim.strategy.CreateRedTotemTutorial(0, 1)
        end
        collect()
        Note("made")
    end,
}
)lua",
     {"made"},
     nullptr},
    {"RunScoreFrenzy whose mood hook replaces the field returns on the old field, which goes after",
     R"lua(
local widget, field
Steps = {
    function() widget = StartGame() field = widget.GetGameField() end,
    function()
        avatar_widget.ChangeMood = function(mood)
            if mood == "on_score_frenzy" then
                Play(widget)
                collect()
            end
        end
        field.RunScoreFrenzy()
        avatar_widget.ChangeMood = Ignore
        collect()
        Note("old " .. tostring(field.GetGameTime()))
        Note("new " .. type(widget.GetGameField().GetGameTime()))
    end,
}
)lua",
     {"old nil", "new number"},
     "brim.CGameField used after it was destroyed"},
    {"a misspelt item id changes no item and reads as the profile data reads it",
     R"lua(
Steps = {
    function()
        local levels = brim.g_GameStruct.Instance().GetLevelsSystem(brim.CGameStruct.GameTypeClassic)
        local level = __const(__cast(levels.GetLevel(0, 0), brim.CMatchLevelInfo), false)
        local settings = brim.GameplaySettings(level)
        settings.SetItemLevel("green_totem", 1)
        settings.SetItemLevel("lightning_bonuss", 3)
        Note("first " .. settings.GetItemLevel("green_totem"))
        Note("typo " .. settings.GetItemLevel("lightning_bonuss"))
        Note("data " .. Player().GetClassicData().GetItemLevel("lightning_bonuss"))
        Note("other " .. settings.GetItemLevel("lightning_bonus"))
    end,
}
)lua",
     {"first 1", "typo -1", "data -1", "other 0"},
     "\"lightning_bonuss\" names no item"},
    {"gem counts and scores at the ends of the int range stay within it",
     R"lua(
local field, data, settings
Steps = {
    function()
        local widget
        widget, settings = StartGame()
        field = widget.GetGameField()
        data = Player().GetClassicData()
        settings.SetGemTarget(-2^31)
        Note("to win " .. field.GetGemsCountToWin())
        Note("new gems " .. field.GetMaxNewGemsCount())
        data.SetScore(-2^31)
        data.CreateSnapshot()
        data.SetScore(2^31 - 1)
        Note("delta " .. data.GetScoreDelta())
        data.SetScore(-2^31)
        data.CreateSnapshot()
        -- The next frame starts at the lowest score and ends at the highest.
        game.OnNoEffects = function() data.SetScore(2^31 - 1) end
        field.InitNoEffectsEvent()
    end,
    function() return field.IsEffectsOnField() end,
    function() field.BlowUpCell(3, 3, 1, 0) field.BlowUpCell(5, 5, 1, 0) end,
    function() return not field.IsEffectsOnField() end,
    function() return field.IsEffectsOnField() end,
    function() Note("score " .. data.GetScore()) data.SetScore(0) end,
}
)lua",
     {"to win -2147483648", "new gems -2147483648", "delta 2147483647", "score 2147483647"},
     nullptr},
    {"the shipped script ends a level whose player was deleted during it, and the menu comes back",
     R"lua(
-- The menu starts the first level; once it plays, its player is deleted and its time runs out.
local phase = "menu"
local MenuUpdate = menu_window.DoUpdate
function menu_window.DoUpdate(window)
    local result = MenuUpdate(window)
    if phase == "menu" and StartClassic(0, 0) then
        phase = "level"
    elseif phase == "deleted" and game.ending and game.ending.left then
        phase = "done"
        Note("menu")
        Note("done")
        oxel.core.g_Application.Shutdown()
    end
    return result
end
local GameUpdate = game_window.DoUpdate
function game_window.DoUpdate(window)
    if phase == "level" and game.field then
        phase = "deleted"
        local profiles = brim.g_ProfileManager.Instance()
        profiles.DeleteProfile(profiles.GetCurrentProfile().GetName())
        game.field.SetGameTime(1e7)
        Note("deleted")
    end
    return GameUpdate(window)
end
)lua",
     {"deleted", "menu"},
     nullptr,
     true},
};

// Needs no set-up of its own: each row starts a separate run of the game, so nothing a script does
// to profiles, fields or hooks in memory carries over to the next row.
class ProgramGameObjects : public testing::TestWithParam<GameRow>
{
};

// Builds the row's script, runs the game with it to the end, then checks three things: the exit
// code, the lines the script noted, and the reports in the game's output. The notes show that the
// script got where it should and read what it should. The output shows that it did so with exactly
// the report the row names, or with none. A script that stops halfway lacks its later notes and
// "done", even if the game were to exit with 0.
TEST_P(ProgramGameObjects, AScriptAtTheGameObjectsLastEdgesRunsCleanlyToItsEnd)
{
    const GameRow& row = GetParam();
    // Fatal, unlike the checks after the run: with no program to start, every later failure would
    // only repeat this one.
    ASSERT_TRUE(fs::exists(brim::test::Program())) << brim::test::Program();
    // The parts form one Lua chunk, and their order matters. The local "app" declared in RowStart
    // is visible only to the text after it, and RowEnd uses it for Shutdown. A shipped row comes
    // after the whole main script because it picks up menu_window.DoUpdate and
    // game_window.DoUpdate as already defined and replaces them. It cannot use "app", Player or
    // collect, which belong to the helpers. The shipped script is looked up from the current
    // directory, so the test has to run where "scripts/main.lua" can be found.
    const std::string script =
        row.Shipped ? brim::test::ReadText(fs::current_path() / "scripts" / "main.lua") + row.Steps
                    : std::string(brim::test::QuietFieldScript) + RowStart + row.Steps + RowEnd;
    // The script's own notes and the game's printed output come back apart, so a line noted by a
    // row cannot be taken for a report, nor a report for a note.
    const brim::test::ScriptRun run = brim::test::RunWithMainScript(script, brim::test::AddFieldWindow);
    // Not fatal, so that after a bad exit the checks below still tell which notes are missing and
    // which report was printed.
    EXPECT_EQ(0, run.ExitCode) << run.Printed;
    std::vector<std::string> lines = row.Noted;
    // The last line noted in every row, so its presence tells that the script was not cut short.
    // It goes into a copy, as the parameter is const.
    lines.push_back("done");
    // The line break belongs to the text searched for, so a longer value does not pass for a
    // shorter one: "gems 1" is not found in "gems 10". Lines noted beyond the expected ones do not
    // fail the row.
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, run.Noted.find(line + "\n")) << "missing \"" << line << "\" in:\n" << run.Noted;
    const std::string& printed = run.Printed;
    // These are looked for by text as well as through the exit code, and the whole output is shown
    // when one is found, since the stack that explains it follows the headline.
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "Assertion failed"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
    // Every report is shown in its box: the row's own, once, and no other.
    const std::string shown = "[Lua Error!] ";
    // Counts every report, whatever its text; own counts those among them that carry the row's
    // text, so it is never the larger of the two.
    size_t reports = 0;
    size_t own = 0;
    // Each search starts one character past the last find, so that the same mark is not found
    // again and the loop ends.
    for (size_t at = printed.find(shown); at != std::string::npos; at = printed.find(shown, at + 1))
    {
        ++reports;
        // The row's text is sought only up to the end of this line, so words of a later line are
        // not credited to this report. If the output ends without a line break, end is npos; the
        // length is then larger than what is left, and substr stops at the end of the text.
        const size_t end = printed.find('\n', at);
        if (row.Report && printed.substr(at, end - at).find(row.Report) != std::string::npos)
            ++own;
    }
    // Both counts are needed. A row that makes its report and a different one has own 1 but
    // reports 2, and fails on the second check. A row without a report has own 0 whatever was
    // printed, so there only the second check catches a stray one.
    EXPECT_EQ(row.Report ? 1u : 0u, own) << printed;
    EXPECT_EQ(row.Report ? 1u : 0u, reports) << printed;
}

// The rows are told apart by their index from 0 in the test's name, because the sentences in Name
// hold spaces, which GoogleTest does not allow there. A row added in the middle renumbers those
// after it, which matters to filters that pick a row by number.
INSTANTIATE_TEST_SUITE_P(Rows, ProgramGameObjects, testing::ValuesIn(GameRows));

}  // namespace
