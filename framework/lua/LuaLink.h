// A link to a Lua host that the holder does not own.
#pragma once

#include <memory>

namespace oxel::lua {

class CLua;

// What a widget, window, tree handler or the thread manager keeps of a host it does not own:
// reads like the pointer and is null once the host is gone. One load per use, no lookup.
class CLuaLink
{
public:
    CLuaLink() = default;
    CLuaLink(CLua* _host);   // NOLINT: reads as a pointer

    CLua* Get() const { return m_Alive.expired() ? nullptr : m_Host; }
    operator CLua*() const { return Get(); }   // NOLINT: reads as a pointer
    CLua& operator*() const { return *Get(); }
    CLua* operator->() const { return Get(); }

private:
    CLua* m_Host = nullptr;
    std::weak_ptr<const void> m_Alive;
};

}  // namespace oxel::lua
