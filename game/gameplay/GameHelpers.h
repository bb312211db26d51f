// Free helpers of the game shared by the field and the scripts: item ids by index and back.
#pragma once

#include <string>

namespace brim::game_helpers {

// The item id of an index 0..15; an empty text for any other index.
std::wstring GetItemIdByIndex(int _index);
// The index of an item id. An id that names no item gives 0 and is remembered with 0.
int GetItemIndexById(const std::wstring& _id);

}  // namespace brim::game_helpers
