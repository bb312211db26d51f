// The level catalogues of the three game types.
#include "game/levels/GameStruct.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/StringTable.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/LevelInfo.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace brim {

// Builds a catalogue of levels for each game type from its settings file and answers lookups by
// difficulty and level index. CGameStruct::Init must run first: it has every CLevelsSystem load
// its file, and until then the catalogues are empty. Within a system, m_Levels and m_DifLevels run
// in parallel, one entry per difficulty element, and own their objects. Lookups hand out plain
// pointers into that storage, which a further Load destroys.
static_assert(GameTypesCount == 3, "one catalogue per game type");

CLevelsSystem::CLevelsSystem() = default;
CLevelsSystem::~CLevelsSystem() = default;

void CLevelsSystem::Load(const std::wstring& _file)
{
    m_Levels.clear();
    m_DifLevels.clear();
    oxel::core::CSettings file;
    file.LoadXml(_file);
    const oxel::core::CSettingsGroup& root = file.GetChild(L"DifLevels");
    for (const oxel::core::CSettingsGroup* dif = root.GetChildRef(L"Levels", true); dif; dif = dif->GetNextSiblingRef())
    {
        m_DifLevels.push_back(std::make_unique<CDifLevelInfo>());
        // The object sits behind a unique_ptr, so this pointer stays good when m_DifLevels grows
        // and moves its elements.
        const CDifLevelInfo* dif_info = m_DifLevels.back().get();
        m_DifLevels.back()->Load(*dif);
        m_Levels.emplace_back();
        // Valid only until m_Levels grows again, so it is taken afresh for each difficulty level.
        std::vector<std::unique_ptr<CBaseLevelInfo>>& levels = m_Levels.back();

        const int steel_start_level = dif->GetIntValue(L"steel_start_level");
        const int chain_start_level = dif->GetIntValue(L"chain_start_level");
        const float def_dust_out_speed = dif->GetFloatValue(L"def_dust_out_speed");
        const int def_money = dif->GetIntValue(L"def_def_time_money");
        // Runs through the whole difficulty level, across chapters, unlike position, which
        // restarts in each one.
        int n = 0;
        int chapter_index = 0;
        for (const oxel::core::CSettingsGroup* chapter = dif->GetChildRef(L"chapter", true); chapter;
             chapter = chapter->GetNextSiblingRef(), ++chapter_index)
        {
            int position = 0;
            for (const auto& child : chapter->GetChildren())
            {
                std::unique_ptr<CBaseLevelInfo> level;
                if (child->GetName() == L"level")
                {
                    auto match = std::make_unique<CMatchLevelInfo>(chapter_index, position, dif_info);
                    // n counts from 0 and the setting from 1: a start level of 5 forbids steel for
                    // n 0 to 3, and the fifth level is the first to allow it. A value of 0 or 1
                    // forbids it nowhere. Hog levels advance n too, so they count towards both
                    // thresholds.
                    if (n < steel_start_level - 1)
                        match->SetForbidSteel(true);
                    if (n < chain_start_level - 1)
                        match->SetForbidChain(true);
                    match->Load(*child);
                    // Zero money stands for "not given": the difficulty level's default replaces
                    // it while the level's own time is kept. A level therefore cannot ask for a
                    // prize of 0 unless the default is 0 as well.
                    if (match->GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeDef).Money == 0)
                    {
                        const PrizeTime& prize = match->GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeDef);
                        match->SetPrizeTime(CMatchLevelInfo::PrizeTimeDef, def_money, prize.Time);
                    }
                    if (match->GetDustOutSpeed() == 0.0f)
                        match->SetDustOutSpeed(def_dust_out_speed);
                    level = std::move(match);
                }
                else if (child->GetName() == L"hog_level")
                {
                    level = std::make_unique<CHogLevelInfo>(chapter_index, position);
                    level->Load(*child);
                }
                if (level)
                {
                    // Only a child that became a level takes a number, which keeps this index
                    // equal to the level's place in the list.
                    level->SetIndexInDifLevel(n++);
                    levels.push_back(std::move(level));
                }
                // Advances for children of other names too: level, other, hog_level gives the two
                // levels positions 0 and 2, but indices 0 and 1.
                ++position;
            }
        }
    }
}

// Returns -1 for an unknown difficulty, which sets it apart from a known one with 0 levels.
int CLevelsSystem::GetLevelsCount(int _dif) const
{
    if (_dif < 0 || _dif >= GetDifLevelsCount())
        return -1;
    return static_cast<int>(m_Levels[_dif].size());
}

const CBaseLevelInfo* CLevelsSystem::GetLevel(int _dif, int _index) const
{
    if (_dif < 0 || _dif >= GetDifLevelsCount() || _index < 0 || _index >= static_cast<int>(m_Levels[_dif].size()))
        return nullptr;
    return m_Levels[_dif][_index].get();
}

const CDifLevelInfo* CLevelsSystem::GetDifLevelInfo(int _dif) const
{
    return _dif >= 0 && _dif < GetDifLevelsCount() ? m_DifLevels[_dif].get() : nullptr;
}

// Chapter index 1 and level index 4 end the name with "2-5", as both are shown from 1. An unknown
// level gives an empty string.
std::wstring CLevelsSystem::GetLevelName(int _dif, int _index) const
{
    const CBaseLevelInfo* level = GetLevel(_dif, _index);
    if (!level)
        return std::wstring();
    std::wstring name = m_UseDifLevelNames ? GetDifLevelName(_dif) : std::wstring();
    return name + L" " + std::to_wstring(level->GetChapterIndex() + 1) + L"-"
           + std::to_wstring(level->GetLevelIndexInChapter() + 1);
}

std::wstring CLevelsSystem::GetDifLevelName(int _dif) const
{
    // The name table has three names; further difficulty levels have none.
    if (_dif < 0 || _dif >= GetDifLevelsCount() || _dif >= DifLevelNamesCount)
        return std::wstring();
    return oxel::misc::CStringTable::Instance().FormatByStringsID(g_DifLevelNames[_dif]);
}

// Turns an index within a difficulty level into one running over the whole catalogue by adding the
// sizes of the difficulties before it. With 40 and 50 levels in the first two, index 3 of the
// third becomes 93. The index itself is not checked against its difficulty's size.
int CLevelsSystem::GetLevelIndex(int _dif_level, int _index) const
{
    OXEL_ASSERT(_dif_level >= 0);
    // Summed wide: an index read from an edited save may be near the largest int.
    int64_t index = _index;
    for (int d = 0; d < _dif_level && d < GetDifLevelsCount(); ++d)
        index += static_cast<int64_t>(m_Levels[d].size());
    // Clamped before the cast, since narrowing a sum outside int's range would yield an unrelated
    // number.
    return static_cast<int>(std::clamp<int64_t>(index, INT_MIN, INT_MAX));
}

CGameStruct& CGameStruct::Instance()
{
    // Built on the first call; the language guarantees a single construction even if threads race
    // to it.
    static CGameStruct instance;
    return instance;
}

void CGameStruct::Init()
{
    // The enum value indexes both the systems and the file table, so the three must keep the same
    // order.
    for (int type = GameTypeClassic; type <= GameTypePuzzle; ++type)
        m_LevelsSystems[type].Load(g_LevelStructFiles[type]);
    m_LevelsSystems[GameTypePuzzle].SetUseDifLevelNames(false);
    OXEL_ASSERT(m_LevelsSystems[GameTypeClassic].GetDifLevelsCount() == DifLevelsCount);
}

// The pointer leads into this object, so the caller must not delete it. A type out of range gives
// null.
const CLevelsSystem* CGameStruct::GetLevelsSystem(GameTypes _type) const
{
    if (!OXEL_ASSERT(_type >= GameTypeClassic && _type <= GameTypePuzzle))
        return nullptr;
    return &m_LevelsSystems[_type];
}

}  // namespace brim
