// A Lua allocator that a test can make refuse allocations, to walk the paths that run out of
// memory in the middle of a call into Lua.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace oxel::test {

// Pass Allocate with the allocator's address to lua_newstate; the allocator outlives the state.
class CFailingAllocator
{
public:
    // The allocation function Lua calls: frees and shrinks always succeed (Lua takes them for
    // granted); a request for more is refused once the failure point has come.
    static void* Allocate(void* _allocator, void* _block, size_t _old_size, size_t _new_size)
    {
        auto& self = *static_cast<CFailingAllocator*>(_allocator);
        if (_new_size == 0)
        {
            std::free(_block);
            return nullptr;
        }
        if (_new_size > _old_size && self.m_FailFrom != 0 && ++self.m_Requests >= self.m_FailFrom)
        {
            self.m_Refused = true;
            return nullptr;
        }
        return std::realloc(_block, _new_size);
    }

    // Refuses every request for more memory from the _nth one on, counting from 1 now.
    void FailFrom(size_t _nth)
    {
        m_FailFrom = _nth;
        m_Requests = 0;
        m_Refused = false;
    }
    // Grants every request from now on; what was refused stays known.
    void Succeed() { m_FailFrom = 0; }
    bool HasRefused() const { return m_Refused; }

private:
    size_t m_FailFrom = 0;                  // 0: nothing is refused
    size_t m_Requests = 0;                  // requests for more since FailFrom
    bool m_Refused = false;                 // since FailFrom
};

}  // namespace oxel::test
