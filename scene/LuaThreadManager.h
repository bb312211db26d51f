// The compiled side of the scripts' threads: the host they run in, the timer they read, the call
// that resumes them and the report of their errors; and how long a clip plays.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/lua/LuaLink.h"

#include <string>

namespace oxel::misc::anim {
class CClip;
}

namespace zorn {

// Main thread only. The threads themselves live in the scripts; nothing here resumes them
// unless a script asks.
class CLuaThreadManager
{
public:
    static CLuaThreadManager& Instance();

    CLuaThreadManager() = default;
    CLuaThreadManager(const CLuaThreadManager&) = delete;
    CLuaThreadManager& operator=(const CLuaThreadManager&) = delete;

    void SetLua(oxel::lua::CLua& _lua) { m_Lua = &_lua; }
    // Forgets the host: object scripts no longer start and nothing is resumed.
    void Clear() { m_Lua = nullptr; }
    // Null or not, not owned; null once the host is gone.
    oxel::lua::CLua* GetLua() const { return m_Lua; }
    // Scripts cannot destroy the timer while it is set; one that goes anyway reads as none.
    void SetTimer(const oxel::core::CTimer* _timer) { m_Timer.Reset(const_cast<oxel::core::CTimer*>(_timer)); }
    // The timer's time in milliseconds; 0 without one.
    float GetElapsedTime() const;
    // Calls the scripts' "ManageThreads" in the host; nothing without one.
    void ResumeLuaThreads();
    // The message and a line feed on standard error, then a box for the player.
    void Error(const std::string& _message);

private:
    oxel::lua::CLuaLink m_Lua;                      // null once the host is gone
    oxel::core::CTimerHandle m_Timer;
};

// The end of the clip's longest play-once object in milliseconds; -1 without one, 0 without a
// clip.
float GetClipTime(const oxel::misc::anim::CClip* _clip);

}  // namespace zorn
