// The field's drawing.
#include "game/gameplay/GameField.h"

namespace brim {

void CGameField::Draw(oxel::graphics::CRenderer* /*_renderer*/)
{
}

}  // namespace brim
