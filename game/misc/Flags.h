// A set of flags over an enumeration's bits, held in one 32-bit word.
#pragma once

#include <cstdint>

namespace brim::misc {

template <typename E>
class CFlags
{
public:
    int GetFlags() const { return static_cast<int>(m_Flags); }
    void SetFlags(E _flags) { m_Flags = static_cast<uint32_t>(_flags); }
    // Only when no bit of the mask is set yet.
    void RaiseFlag(E _mask)
    {
        if (!ReadFlag(_mask))
            m_Flags |= static_cast<uint32_t>(_mask);
    }
    // Clears all the mask's bits, but only when one of them is set.
    void ClearFlag(E _mask)
    {
        if (ReadFlag(_mask))
            m_Flags &= ~static_cast<uint32_t>(_mask);
    }
    // Whether any bit of the mask is set.
    bool ReadFlag(E _mask) const { return (m_Flags & static_cast<uint32_t>(_mask)) != 0; }

    bool operator==(const CFlags& _other) const { return m_Flags == _other.m_Flags; }

private:
    uint32_t m_Flags = 0;
};

}  // namespace brim::misc
