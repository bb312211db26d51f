// Free helpers of the game shared by the field and the scripts: random cells of a kind, and
// item ids by index and back.
#pragma once

#include <string>

namespace brim {
class CFieldCell;
class CGameField;
}  // namespace brim

namespace brim::game_helpers {

// A random free cell of a kind, drawn with the game's generator (never the field's strategy);
// null when there is none.
// A cap that is not a gem, not chained and has no bonus; steel only where the level allows
// bonuses on steel.
CFieldCell* GetRandomCellForBonus(CGameField* _field);
// A cap that is not a gem, not chained, has no bonus and is not steel.
CFieldCell* GetRandomCellForGem(CGameField* _field);
// A cap of a colour.
CFieldCell* GetRandomColoredCell(CGameField* _field);
// A cell without a cap.
CFieldCell* GetRandomNullCell(CGameField* _field);

// The item id of an index 0..15; an empty text for any other index.
std::wstring GetItemIdByIndex(int _index);
// The index of an item id; -1 for an id that names no item.
int FindItemIndex(const std::wstring& _id);
// The index of an item id; 0 for an id that names no item.
int GetItemIndexById(const std::wstring& _id);

}  // namespace brim::game_helpers
