// The base strategy: the game's own random numbers.
#include "game/strategy/BaseFieldStrategy.h"

#include "game/misc/GameMisc.h"

namespace brim::strategy {

int CBaseFieldStrategy::RandomInt(int _n)
{
    return misc::Random(_n);
}

float CBaseFieldStrategy::RandomFloat()
{
    return misc::Random();
}

}  // namespace brim::strategy
