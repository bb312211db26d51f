// Counts the blocks a Lua state's allocator hands out, forwarding every call to the state's own
// allocator: for benchmarks whose scripts must not make garbage once warm.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

namespace oxel::bench {

class CLuaBlockCounter
{
public:
    // Counts from here on, until Uninstall or the state's end.
    void Install(lua_State* _state)
    {
        m_Inner = lua_getallocf(_state, &m_InnerData);
        lua_setallocf(_state, &Allocate, this);
    }

    // Gives the state its own allocator back, for a state that outlives the counter.
    void Uninstall(lua_State* _state) const { lua_setallocf(_state, m_Inner, m_InnerData); }

    // Blocks made.
    uint64_t Made() const { return m_Made; }
    // Blocks made, and blocks grown in place of a copy.
    uint64_t MadeOrGrown() const { return m_MadeOrGrown; }

private:
    static void* Allocate(void* _counter, void* _block, size_t _old_size, size_t _new_size)
    {
        auto* counter = static_cast<CLuaBlockCounter*>(_counter);
        if (_new_size > (_block ? _old_size : 0))
        {
            ++counter->m_MadeOrGrown;
            if (!_block)
                ++counter->m_Made;
        }
        return counter->m_Inner(counter->m_InnerData, _block, _old_size, _new_size);
    }

    lua_Alloc m_Inner = nullptr;
    void* m_InnerData = nullptr;
    uint64_t m_Made = 0;
    uint64_t m_MadeOrGrown = 0;
};

}  // namespace oxel::bench
