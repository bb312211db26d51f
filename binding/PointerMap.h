// A small map from addresses to pointers, for the lookups on every call from Lua (classes by
// type identity, member routes by interned name): open addressing, no division, no allocation
// on a hit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tether::impl {

template <class V>
class PointerMap
{
public:
    // The value stored for the key, or null. Keys are never null.
    V* Find(const void* _key) const
    {
        if (m_Slots.empty())
            return nullptr;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(_key);; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.Key == _key)
                return slot.Value;
            if (!slot.Key)
                return nullptr;
        }
    }

    // Enters or replaces the value of a key.
    void Set(const void* _key, V* _value)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        Slot& slot = Locate(_key);
        if (!slot.Key)
        {
            slot.Key = _key;
            ++m_Count;
        }
        slot.Value = _value;
    }

private:
    struct Slot
    {
        const void* Key = nullptr;
        V* Value = nullptr;
    };

    // Fibonacci hashing: the top bits of the address times 2^64 / golden ratio.
    size_t Hash(const void* _key) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(_key) * 0x9E3779B97F4A7C15ull) >> m_Shift);
    }

    Slot& Locate(const void* _key)
    {
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(_key);; i = (i + 1) & mask)
        {
            if (m_Slots[i].Key == _key || !m_Slots[i].Key)
                return m_Slots[i];
        }
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        const size_t size = old.empty() ? 16 : old.size() * 2;
        m_Slots.resize(size);
        m_Shift = 64;
        for (size_t bits = size; bits > 1; bits >>= 1)
            --m_Shift;
        for (const Slot& slot : old)
        {
            if (slot.Key)
                Locate(slot.Key) = slot;
        }
    }

    std::vector<Slot> m_Slots;   // a power of two in size, at most half full
    size_t m_Count = 0;
    unsigned m_Shift = 64;       // 64 - log2 of the size
};

}  // namespace tether::impl
