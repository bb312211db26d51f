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

private:
    mutable std::shared_ptr<const char> m_Token;
};

}  // namespace oxel::misc
