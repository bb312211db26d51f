// The descriptions of the levels of a catalogue.
#include "game/levels/LevelInfo.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"

#include <cstdint>
#include <cwchar>
#include <limits>

namespace brim {

namespace {

// Fills level descriptions from settings elements. A match level's Load turns the prize times into
// milliseconds, reads the limits and the building dependences, and then, when the element gave a
// level guid, opens a second XML file named by it for the start field. The same guid later names
// the hint file. Silver and default prizes can be changed after loading, gold cannot.
// Hidden-object levels only read plain values.
const wchar_t* const LevelInfoFolder = L"properties\\common_settings\\level_info\\";

// A decimal integer at the text's position; false when there is none.
bool ReadInt(const wchar_t*& _text, long& _value)
{
    // wcstol leaves end at the start of the text when it finds no number, which tells a missing
    // number from a real 0. On failure _text does not move, but _value has already been
    // overwritten.
    wchar_t* end = nullptr;
    _value = std::wcstol(_text, &end, 10);
    if (end == _text)
        return false;
    _text = end;
    return true;
}

}  // namespace

CMatchLevelInfo::CMatchLevelInfo(int _chapter_index, int _level_index_in_chapter,
                                 const CDifLevelInfo* _dif_level_info)
    : CBaseLevelInfo(_chapter_index, _level_index_in_chapter), m_DifLevelInfo(_dif_level_info)
{
}

// "1:30" gives 1 * 60000 + 30 * 1000 = 90000. Seconds are not held below 60, so "0:90" gives the
// same.
float CMatchLevelInfo::ParsePrizeTime(const std::wstring& _text)
{
    const wchar_t* text = _text.c_str();
    long minutes = -1;
    long seconds = -1;
    if (!ReadInt(text, minutes) || *text != L':')
        return 0.0f;
    ++text;
    if (!ReadInt(text, seconds))
        return 0.0f;
    // A part read as -1 counts as unread.
    if (minutes == -1 || seconds == -1)
        return 0.0f;
    // wcstol saturates, so the sum is formed in 64 bits from parts already known to be small.
    constexpr long MaxMinutes = std::numeric_limits<int32_t>::max() / 60000;
    constexpr long MaxSeconds = std::numeric_limits<int32_t>::max() / 1000;
    const bool readable = minutes >= 0 && seconds >= 0 && minutes <= MaxMinutes && seconds <= MaxSeconds;
    const int64_t ms = readable ? int64_t(minutes) * 60000 + int64_t(seconds) * 1000 : -1;
    // Each part can be within its own limit, 35791 minutes or 2147483 seconds, while the sum is
    // not: "35791:23" gives 2147483000 and fits, "35791:24" gives 2147484000 and is refused.
    if (ms < 0 || ms > std::numeric_limits<int32_t>::max())
    {
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                       L"Prize time \"%ls\" is out of range; the level has no limit", _text.c_str());
        return 0.0f;
    }
    return static_cast<float>(ms);
}

void CMatchLevelInfo::Load(const oxel::core::CSettingsGroup& _element)
{
    m_PrizeTimes[PrizeTimeGold].Time = ParsePrizeTime(_element.GetValue(L"gold_time"));
    m_PrizeTimes[PrizeTimeSilver].Time = ParsePrizeTime(_element.GetValue(L"silver_time"));
    // No time is read for the default prize: 0 stands for no limit.
    m_PrizeTimes[PrizeTimeDef].Time = 0.0f;
    m_PrizeTimes[PrizeTimeGold].Money = _element.GetIntValue(L"gold_money");
    m_PrizeTimes[PrizeTimeSilver].Money = _element.GetIntValue(L"silver_money");
    m_PrizeTimes[PrizeTimeDef].Money = _element.GetIntValue(L"def_money");

    _element.ReadValue(L"gems", m_GemsTarget);
    _element.ReadValue(L"forbid_caps", m_ForbidCaps);
    _element.ReadValue(L"char_level_limit", m_CharLevelLimit);
    _element.ReadValue(L"min_moves_to_win", m_MinMovesToWin);
    _element.ReadValue(L"forbid_steel", m_ForbidSteel);
    _element.ReadValue(L"forbid_chain", m_ForbidChain);
    _element.ReadOptionalFloat(L"dust_out_speed", m_DustOutSpeed);

    m_Dependences.clear();
    // Changed on every load, even when the list read below turns out equal to the old one.
    m_DependencesVersion.Change();
    for (const auto& child : _element.GetChildren())
    {
        if (child->GetName() != L"building_dep")
            continue;
        Dependence dependence;
        dependence.BuildingId = child->GetStringValue(std::wstring(L"item_id"));
        dependence.BuildingLevel = child->GetIntValue(L"level");
        OXEL_ASSERT(!dependence.BuildingId.empty());
        OXEL_ASSERT(dependence.BuildingLevel != 0);
        m_Dependences.push_back(dependence);
    }

    _element.ReadValue(L"level_info_guid", m_LevelInfoGuid);
    if (!m_LevelInfoGuid.empty())
        LoadStartField();
}

void CMatchLevelInfo::LoadStartField()
{
    oxel::core::CSettings file;
    file.LoadXml(LevelInfoFolder + m_LevelInfoGuid + L".xml");
    const oxel::core::CSettingsGroup& info = file.GetChild(L"LevelInfo");
    for (const oxel::core::CSettingsGroup* row = info.GetChildRef(L"row", true); row; row = row->GetNextSiblingRef())
    {
        // The row gives Y and the cap gives X: a cap of index 3 in the row of index 2 stands at
        // (3, 2).
        const int y = row->GetIntValue(L"index");
        for (const oxel::core::CSettingsGroup* cap = row->GetChildRef(L"cap"); cap; cap = cap->GetNextSiblingRef())
        {
            StartCell cell;
            cell.Position = oxel::misc::Vector<int>(cap->GetIntValue(L"index"), y);
            cell.Cap.Load(*cap);
            if (cell.Cap.IsGem())
                ++m_GemsOnStart;
            // Empty caps are still stored as start cells; they are only left out of this count.
            if (cell.Cap.GetType() != CFieldCap::CapTypeEmpty)
                ++m_CapsOnStart;
            m_StartCells.push_back(cell);
        }
    }
}

const PrizeTime& CMatchLevelInfo::GetPrizeTimeInfo(int _index) const
{
    if (_index < PrizeTimeGold || _index >= PrizeTimesCount)
        _index = PrizeTimeGold;
    return m_PrizeTimes[_index];
}

void CMatchLevelInfo::SetPrizeTime(int _index, int _money, float _time)
{
    if (_index != PrizeTimeSilver && _index != PrizeTimeDef)
        return;
    m_PrizeTimes[_index].Money = _money;
    // The money is set whatever the time is. Passing -1 therefore changes the money alone, while 0
    // is stored and lifts the limit.
    if (_time > -1.0f)
        m_PrizeTimes[_index].Time = _time;
}

bool CMatchLevelInfo::IsCapAllowed(int _cap_type) const
{
    // The range test also keeps the shift below within the bits of an int. With a mask of 5,
    // binary 101, types 0 and 2 are refused and type 1 is allowed.
    if (_cap_type < CFieldCap::CapTypeGreen || _cap_type > CFieldCap::CapTypeViolet)
        return false;
    return (m_ForbidCaps & (1 << _cap_type)) == 0;
}

std::wstring CMatchLevelInfo::GetHintFileName() const
{
    if (m_LevelInfoGuid.empty())
        return std::wstring();
    return LevelInfoFolder + m_LevelInfoGuid + L".hint";
}

void CHogLevelInfo::Load(const oxel::core::CSettingsGroup& _element)
{
    _element.ReadValue(L"level_id", m_LevelId);
    _element.ReadValue(L"scene_id", m_SceneId);
    _element.ReadValue(L"button_image", m_ButtonImage);
    _element.ReadValue(L"score", m_PrizePoints);
    _element.ReadValue(L"prize_image", m_PrizeImage);
}

}  // namespace brim
