// Free helpers of the game shared by the field and the scripts.
#include "game/gameplay/GameHelpers.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/gameplay/NameTables.h"
#include "game/misc/GameMath.h"

#include <algorithm>
#include <map>

namespace brim::game_helpers {

namespace {

// Picks random cells for the field and the scripts, and turns item ids into indices and back. The
// public pickers differ in the condition they hand to GetRandomCell, which walks the whole field,
// keeps the free cells that fit and draws one of them, or returns null when none does. The
// condition is given a null cap for an empty cell and must cope with it. Steel is judged apart
// from the condition, by the flag.
template <typename Condition>
CFieldCell* GetRandomCell(CGameField* _field, Condition _condition, bool _allow_steel)
{
    if (!OXEL_ASSERT(_field))
        return nullptr;
    CFieldCell* kept[CGameField::FieldSize * CGameField::FieldSize];
    int count = 0;
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            CFieldCell* cell = _field->GetCell(x, y);
            if (!OXEL_ASSERT(cell))
                continue;
            const CFieldCap* cap = cell->GetCap();
            if (!cell->IsFree() || !_condition(cap))
                continue;
            if (cap && cap->IsSteel() && !_allow_steel)
                continue;
            kept[count++] = cell;
        }
    }
    return count == 0 ? nullptr : kept[misc::Random(count)];
}

// Turns down a null cap first, so an empty cell is not offered for a bonus or a gem.
bool PlainCap(const CFieldCap* _cap)
{
    return _cap && !_cap->IsGem() && !_cap->IsChain() && !_cap->HasBonus();
}

}  // namespace

CFieldCell* GetRandomCellForBonus(CGameField* _field)
{
    // A missing field or missing settings count as no steel; GetRandomCell then asserts on a null
    // field.
    const bool on_steel = _field && _field->GetGameplaySettings() && _field->GetGameplaySettings()->BonusOnSteel;
    return GetRandomCell(_field, PlainCap, on_steel);
}

CFieldCell* GetRandomCellForGem(CGameField* _field)
{
    return GetRandomCell(_field, PlainCap, false);
}

CFieldCell* GetRandomColoredCell(CGameField* _field)
{
    // Gems, chained caps and caps with a bonus are not ruled out here, as long as they have a
    // colour.
    return GetRandomCell(_field, [](const CFieldCap* _cap) { return _cap && _cap->IsColored(); }, false);
}

CFieldCell* GetRandomNullCell(CGameField* _field)
{
    // The steel flag has no effect here, since the cells kept have no cap.
    return GetRandomCell(_field, [](const CFieldCap* _cap) { return _cap == nullptr; }, false);
}

std::wstring GetItemIdByIndex(int _index)
{
    if (!OXEL_ASSERT(_index >= 0 && _index < items::ItemsCount))
        return std::wstring();
    return items::g_ItemIds[_index];
}

int FindItemIndex(const std::wstring& _id)
{
    // Built at the first lookup; main thread only, like every caller. Only the items' own ids
    // are ever in it.
    static const std::map<std::wstring, int> indices = [] {
        std::map<std::wstring, int> map;
        for (int i = 0; i < items::ItemsCount; ++i)
            map[items::g_ItemIds[i]] = i;
        return map;
    }();
    const auto found = indices.find(_id);
    return found == indices.end() ? -1 : found->second;
}

int GetItemIndexById(const std::wstring& _id)
{
    // Turns the -1 of an unknown id into 0, which is also the first item's index. A caller that
    // must tell them apart needs FindItemIndex.
    return std::max(FindItemIndex(_id), 0);
}

}  // namespace brim::game_helpers
