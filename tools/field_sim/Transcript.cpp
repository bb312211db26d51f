// The field runner's transcript.
#include "tools/field_sim/Transcript.h"

#include "framework/core/Settings.h"
#include "framework/lua/Lua.h"
#include "framework/misc/StringConversions.h"
#include "framework/sound/AudioManager.h"

#include <lua.hpp>

namespace brim::field_sim {

namespace {

// A failed start takes a handle and leaves no sound; this many unused handles in a row end the
// search for newer sounds.
constexpr uint32_t SoundHandleGap = 16;

// The game's hooks, by the names the field calls. Arguments are written so that two runs compare
// equal: numbers without needless decimals, vectors as "(x, y)", other objects without their
// addresses.
const char* const Hooks = R"lua(
local record = ...
local hooks = {
    "game.OnAddScore", "game.OnPlayerDestroyMatch", "game.OnAllGemsCollected", "game.OnNoEffects",
    "game.OnNoMoves", "game.IsLuaEffects", "game.OnCreateSnapshot", "game.OnLoseGame",
    "game.OnBenchmarkUpdateGemBar", "game.OnFinishBenchmark",
    "avatar_widget.ChangeMood",
    "effects_widget.AddBonusToCellByMatch", "effects_widget.AddFlyGem", "effects_widget.AddMovesHint",
    "effects_widget.AddTimeBonus",
    "achievements._ShowPopup",
    "gameplay_tutorial.DestroyMatcGem", "gameplay_tutorial.ShowGemMatchTutorial",
    "totem_tutorial.TutorialOnRedTotem", "totem_tutorial.OnFinishTutorial",
    "start_level_effect.OnFormFieldCaps",
}
-- What the game reads back when the scripts have no function of their own.
local defaults = {["game.IsLuaEffects"] = false}

local function show(value)
    local kind = type(value)
    if kind == "number" then
        if value == math.floor(value) and math.abs(value) < 1e15 then
            return string.format("%d", value)
        end
        return string.format("%.6g", value)
    elseif kind ~= "userdata" and kind ~= "table" then
        return tostring(value)
    end
    local class = kind == "userdata" and __get_type and __get_type(value)
    if class == "oxel.misc.FloatVector" or class == "oxel.misc.IntVector" then
        return "(" .. show(value.X) .. ", " .. show(value.Y) .. ")"
    elseif class == "brim.CFieldCell" then
        local pos = value.GetCellPos()
        return "cell(" .. show(pos.X) .. ", " .. show(pos.Y) .. ")"
    end
    return (string.gsub(tostring(value), "0x%x+", "@"))
end

for _, name in ipairs(hooks) do
    local table_name, field = string.match(name, "^([%w_]+)%.([%w_]+)$")
    local owner = _G[table_name]
    if type(owner) ~= "table" then
        owner = {}
        _G[table_name] = owner
    end
    local own = owner[field]
    local default = defaults[name]
    owner[field] = function(...)
        local parts = {}
        for i = 1, select("#", ...) do
            parts[#parts + 1] = show((select(i, ...)))
        end
        record(name .. "(" .. table.concat(parts, ", ") .. ")")
        if own then
            return own(...)
        end
        return default
    end
end
)lua";

// record(text): writes "hook text" to the transcript in the closure's upvalue.
int RecordHook(lua_State* _state)
{
    // The upvalue is the bare pointer InstallHooks stored, so the transcript must outlive every
    // call of a hook in that Lua state.
    auto* transcript = static_cast<CTranscript*>(lua_touserdata(_state, lua_upvalueindex(1)));
    size_t length = 0;
    // Raises a Lua error when the argument is neither string nor number. It runs before any
    // std::string is built, because such an error may leave by longjmp and skip destructors.
    const char* text = luaL_checklstring(_state, 1, &length);
    transcript->Line("hook " + std::string(text, length));
    return 0;
}

}  // namespace

// Every line of the transcript passes through here, which is what lets a waiting header come out
// ahead of whichever line is first.
void CTranscript::Line(const std::string& _text)
{
    // Cleared once written, so a frame with three lines shows its header once, and a frame with
    // none never shows it.
    if (!m_Header.empty())
    {
        std::fprintf(m_Out, "%s\n", m_Header.c_str());
        m_Header.clear();
    }
    std::fprintf(m_Out, "%s\n", _text.c_str());
    // Whole lines only: reports on standard error land between lines, never inside one.
    std::fflush(m_Out);
}

// Loads the hook chunk and runs it with RecordHook as its one argument, the chunk's "record". The
// chunk picks up the scripts' functions at this moment, so a script that defines one of them later
// replaces the hook. A second call on the same host would wrap the hooks again and write each line
// twice.
bool CTranscript::InstallHooks(oxel::lua::CLua& _lua)
{
    lua_State* state = _lua.GetLuaState();
    // Each way out goes back to this height, so the host's stack is left as it was found.
    const int top = lua_gettop(state);
    if (luaL_loadbuffer(state, Hooks, std::char_traits<char>::length(Hooks), "field_sim hooks") != 0)
    {
        // The error message lies on top of the stack, so it is reported before lua_settop drops
        // it.
        _lua.ReportLastError();
        lua_settop(state, top);
        return false;
    }
    // A light userdata is a plain pointer to Lua: it is not collected, and the transcript stays
    // its owner's.
    lua_pushlightuserdata(state, this);
    lua_pushcclosure(state, RecordHook, 1);
    const bool ran = lua_pcall(state, 1, 0, 0) == 0;
    if (!ran)
        _lua.ReportLastError();
    lua_settop(state, top);
    return ran;
}

// Walks the settings tree depth first and keys each name by the address of its sound type, the
// same pointer CollectSounds gets from a sound. It has to run before CollectSounds for the names
// to appear.
void CTranscript::NameSounds(const oxel::sound::CAudioManager& _audio, const oxel::core::CSettingsGroup& _sounds)
{
    for (const oxel::core::CSettingsGroup* child = _sounds.GetFirstChildRef(); child; child = child->GetNextSiblingRef())
    {
        // An element with children is searched and then still tested itself, so sounds are found
        // at any depth of grouping.
        if (child->GetFirstChildRef())
            NameSounds(_audio, *child);
        const std::wstring& id = child->GetValue(L"id");
        // An id the audio manager doesn't know is passed over. If two ids lead to one type, the
        // later one names it.
        if (child->GetName() == L"sound" && !id.empty())
            if (const auto* type = _audio.FindType(id))
                m_SoundNames[type] = oxel::misc::ToUtf8(id);
    }
}

// Tries handles upward from the first one after the last sound found. From 5, with sounds at 5 and
// 7 only, it writes two lines, tries 8 to 23 without success and stops.
void CTranscript::CollectSounds(const oxel::sound::CAudioManager& _audio)
{
    uint32_t unused = 0;
    for (uint32_t handle = m_NextSoundHandle; unused < SoundHandleGap; ++handle)
    {
        const oxel::sound::CAudioManager::CSound* sound = _audio.FindSound(handle);
        if (!sound)
        {
            ++unused;
            continue;
        }
        unused = 0;
        // Moves on only past a sound that was found, so the unused handles at the end are tried
        // again at the next call, when a sound may have taken one.
        m_NextSoundHandle = handle + 1;
        // A sound whose type NameSounds didn't record is still reported, as "?".
        const auto name = m_SoundNames.find(sound->GetType());
        Line("sound " + (name != m_SoundNames.end() ? name->second : std::string("?")));
    }
}

// A falling score is written as well as a rising one. SetScore gives the value to start from
// without writing a line.
void CTranscript::CheckScore(int _score)
{
    if (_score == m_Score)
        return;
    m_Score = _score;
    Line("score " + std::to_string(_score));
}

}  // namespace brim::field_sim
