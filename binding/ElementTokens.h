// The tokens that records and positions of single elements watch, shared by the binding's
// containers and the framework's lists. Light on purpose; main thread.
#pragma once

#include <memory>
#include <unordered_map>

namespace tether {

// One token per watched element, by its address (stable while it is in the container). It
// expires when its element leaves (Removed), when every element is replaced at once (Changed)
// or when the container ends (End), after which no token is given.
class ElementTokens
{
public:
    std::weak_ptr<const void> Watch(const void* _element)
    {
        if (m_Ended)
            return {};
        std::shared_ptr<const char>& token = m_Tokens[_element];
        if (!token)
            token = std::make_shared<const char>(0);
        return token;
    }
    void Removed(const void* _element) { m_Tokens.erase(_element); }
    void Changed() { m_Tokens.clear(); }
    void End()
    {
        m_Ended = true;
        m_Tokens.clear();
    }
    bool IsEnded() const { return m_Ended; }

private:
    std::unordered_map<const void*, std::shared_ptr<const char>> m_Tokens;
    bool m_Ended = false;
};

}  // namespace tether
