// The scripts' thread manager.
#include "scene/LuaThreadManager.h"

#include "framework/core/TimeManager.h"
#include "framework/lua/Lua.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipObject.h"
#include "platform/win32/MessageBox.h"

#include <cstdio>

namespace zorn {

CLuaThreadManager& CLuaThreadManager::Instance()
{
    static CLuaThreadManager s_Manager;
    return s_Manager;
}

float CLuaThreadManager::GetElapsedTime() const
{
    // The handle is read at each call, so a timer that has gone since SetTimer gives 0 rather than
    // a stale pointer.
    const oxel::core::CTimer* timer = m_Timer.Get();
    return timer ? timer->GetTime() : 0.0f;
}

void CLuaThreadManager::ResumeLuaThreads()
{
    if (m_Lua)
        m_Lua->CallLuaFunction("ManageThreads");
}

void CLuaThreadManager::Error(const std::string& _message)
{
    // Written as bytes: the message may hold anything, "%" included.
    std::fwrite(_message.data(), 1, _message.size(), stderr);
    std::fputc('\n', stderr);
    // Flushed before the box, which blocks until the player closes it; the text is out by then
    // even if the process ends meanwhile.
    std::fflush(stderr);
    MessageBoxW(nullptr, oxel::misc::Utf8ToWide(_message).c_str(), L"Lua Error!", MB_OK);
}

float GetClipTime(const oxel::misc::anim::CClip* _clip)
{
    if (_clip == nullptr)
        return 0.0f;
    // Starts below zero so that a play-once object of length 0 still counts and gives 0. Play-once
    // objects of 400 and 900 beside one of another type lasting 5000 give 900.
    float longest = -1.0f;
    for (const oxel::misc::anim::CClipObject* object : _clip->GetObjects())
    {
        if (object == nullptr || object->GetAnimationType() != oxel::misc::anim::CClipObject::AnimationTypeOnce)
            continue;
        const float period = static_cast<float>(object->GetPeriodTime());
        if (period > longest)
            longest = period;
    }
    return longest;
}

}  // namespace zorn
