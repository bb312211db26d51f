// What the field runner reports of the field after each step: the effects added and finished,
// the flying scores and text clips shown, the combo, and the cells' locks and cap offsets when
// they change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brim {
class CGameField;
}

namespace brim::field_sim {

class CTranscript;

class CFieldWatch
{
public:
    // Forgets the last field: the next look reports everything anew.
    void Reset();
    void Look(const CGameField& _field, CTranscript& _transcript);

private:
    struct Seen
    {
        const void* Effect;
        uint64_t Serial;                        // tells a new effect at a freed address
        std::string Text;
    };
    std::vector<Seen> m_Effects;                // in the order they were first seen
    std::string m_Locks;
    std::string m_Offsets;
    int m_Combo = 0;
};

}  // namespace brim::field_sim
