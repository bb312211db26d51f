// A token that expires with the object it is a member of: script records of objects that a
// list or a tree owns watch it, so that they notice the object is gone even when another
// object took its address.
#pragma once

#include <memory>

namespace oxel::misc {

// Made at the first watch: objects that nothing watches pay only for an empty pointer. A copy
// of the object is another object, so copies start without a token of their own. Main thread.
class CLifeToken
{
public:
    CLifeToken() = default;
    CLifeToken(const CLifeToken&) noexcept {}
    CLifeToken& operator=(const CLifeToken&) noexcept { return *this; }

    std::weak_ptr<const void> Watch() const
    {
        if (!m_Token)
            m_Token = std::make_shared<const char>(0);
        return m_Token;
    }
    // For a token that stands for storage its owner replaces while it lives on: every watch
    // made so far expires, later watches get a new token.
    void Expire() { m_Token.reset(); }

private:
    mutable std::shared_ptr<const char> m_Token;
};

// A back link to an object that another holds, for when nothing promises to clear the link
// before the object goes: it reads null from then on. T gives its token through WatchLife().
template <class T>
class CWatchedLink
{
public:
    CWatchedLink() = default;
    CWatchedLink(T* _object)   // NOLINT: reads as a pointer
        : m_Object(_object), m_Alive(_object != nullptr ? _object->WatchLife() : std::weak_ptr<const void>())
    {
    }

    T* get() const { return m_Alive.expired() ? nullptr : m_Object; }
    operator T*() const { return get(); }   // NOLINT: reads as a pointer
    T* operator->() const { return get(); }

private:
    T* m_Object = nullptr;
    std::weak_ptr<const void> m_Alive;      // expired once the object is gone
};

}  // namespace oxel::misc
