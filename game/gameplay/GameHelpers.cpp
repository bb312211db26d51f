// Free helpers of the game shared by the field and the scripts.
#include "game/gameplay/GameHelpers.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/NameTables.h"

#include <map>

namespace brim::game_helpers {

std::wstring GetItemIdByIndex(int _index)
{
    if (!OXEL_ASSERT(_index >= 0 && _index < items::ItemsCount))
        return std::wstring();
    return items::g_ItemIds[_index];
}

int GetItemIndexById(const std::wstring& _id)
{
    // Built at the first lookup; main thread only, like every caller.
    static std::map<std::wstring, int> indices = [] {
        std::map<std::wstring, int> map;
        for (int i = 0; i < items::ItemsCount; ++i)
            map[items::g_ItemIds[i]] = i;
        return map;
    }();
    return indices[_id];
}

}  // namespace brim::game_helpers
