// The base strategy: the game's own random numbers, and the field it was made for.
#include "game/strategy/BaseFieldStrategy.h"

#include "game/gameplay/GameField.h"
#include "game/misc/GameMath.h"
#include "game/misc/ScriptCalls.h"

namespace brim::strategy {

// Links a strategy to the field it was made for and passes random draws on to the game's
// generator. Whether a field was given is stored apart from the link, because a link that has
// become null could otherwise not be told from "any field".
CBaseFieldStrategy::CBaseFieldStrategy(CGameField* _field) : m_Field(_field), m_MadeForField(_field != nullptr)
{
}

bool CBaseFieldStrategy::IsMadeFor(const CGameField& _field) const
{
    return !m_MadeForField || m_Field.get() == &_field;
}

CGameField* CBaseFieldStrategy::GetField() const
{
    CGameField* field = m_Field.get();
    // The flag limits the report to one, though callers may ask every frame.
    if (!field && m_MadeForField && !m_FieldGoneReported)
    {
        m_FieldGoneReported = true;
        misc::ReportToScripts("CBaseFieldStrategy: error - the field the strategy was made for is gone; it steers nothing.\n");
    }
    return field;
}

int CBaseFieldStrategy::RandomInt(int _n)
{
    return misc::Random(_n);
}

float CBaseFieldStrategy::RandomFloat()
{
    return misc::Random();
}

}  // namespace brim::strategy
