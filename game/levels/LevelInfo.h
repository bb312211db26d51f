// The descriptions of the levels of a catalogue: match-3 levels with their prizes, limits,
// dependences and start field, and hidden-object levels.
#pragma once

#include "framework/misc/GenericIterator.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/Vector.h"
#include "game/gameplay/FieldCap.h"

#include <string>
#include <vector>

namespace oxel::core {
class CSettingsGroup;
}

namespace brim {

class CDifLevelInfo;

struct PrizeTime
{
    float Time = 0.0f;                          // milliseconds; 0: no limit
    int Money = 0;
};

struct Dependence
{
    std::wstring BuildingId;                    // a town building
    int BuildingLevel = 0;                      // the level of it the level depends on
};

struct StartCell
{
    oxel::misc::Vector<int> Position;           // X the column, Y the row
    CFieldCap Cap;
};

class CBaseLevelInfo
{
public:
    CBaseLevelInfo(int _chapter_index, int _level_index_in_chapter)
        : m_ChapterIndex(_chapter_index), m_LevelIndexInChapter(_level_index_in_chapter)
    {
    }
    virtual ~CBaseLevelInfo() = default;
    virtual void Load(const oxel::core::CSettingsGroup& /*_element*/) {}

    int GetChapterIndex() const { return m_ChapterIndex; }
    int GetLevelIndexInChapter() const { return m_LevelIndexInChapter; }
    int GetIndexInDifLevel() const { return m_IndexInDifLevel; }
    void SetIndexInDifLevel(int _index) { m_IndexInDifLevel = _index; }

protected:
    int m_ChapterIndex;
    int m_LevelIndexInChapter;                  // position among the chapter's elements
    int m_IndexInDifLevel = 0;                  // running position over all chapters, from 0

private:
    oxel::misc::CLifeToken m_Life;              // script records of the level watch it

    // A catalogue's Load replaces its levels: a script's record of one reads nil from then on.
    friend std::weak_ptr<const void> TetherLiveness(const CBaseLevelInfo* _level) { return _level->m_Life.Watch(); }
};

class CMatchLevelInfo : public CBaseLevelInfo
{
public:
    enum PrizeTimes
    {
        PrizeTimeUnknown = -1,
        PrizeTimeGold = 0,
        PrizeTimeSilver = 1,
        PrizeTimeDef = 2,
        PrizeTimesCount = 3
    };

    // The difficulty information is not owned.
    CMatchLevelInfo(int _chapter_index, int _level_index_in_chapter, const CDifLevelInfo* _dif_level_info);

    // Reads a "level" element and, when it names one, the level's start field file.
    void Load(const oxel::core::CSettingsGroup& _element) override;

    // Gold, silver or default; any other index gives the gold prize.
    const PrizeTime& GetPrizeTimeInfo(int _index) const;
    // Silver and default only; the time changes only when above -1.
    void SetPrizeTime(int _index, int _money, float _time);
    int GetGemsTarget() const { return m_GemsTarget; }
    int GetCharacterLevelLimit() const { return m_CharLevelLimit; }
    int GetMinMovesForWin() const { return m_MinMovesToWin; }
    int GetGemsOnStartLevel() const { return m_GemsOnStart; }
    int GetCupsOnStartLevel() const { return m_CapsOnStart; }
    unsigned EnumDependences() const { return static_cast<unsigned>(m_Dependences.size()); }
    const std::vector<Dependence>& GetDependences() const { return m_Dependences; }
    const oxel::misc::CListVersion& GetDependencesVersion() const { return m_DependencesVersion; }
    // A colour 0..6 whose bit in the forbidden mask is clear.
    bool IsCapAllowed(int _cap_type) const;
    float GetDustOutSpeed() const { return m_DustOutSpeed; }
    void SetDustOutSpeed(float _speed) { m_DustOutSpeed = _speed; }
    bool IsSteelForbidden() const { return m_ForbidSteel; }
    bool IsChainForbidden() const { return m_ForbidChain; }
    void SetForbidSteel(bool _forbid) { m_ForbidSteel = _forbid; }
    void SetForbidChain(bool _forbid) { m_ForbidChain = _forbid; }
    const CDifLevelInfo* GetDifLevelInfo() const { return m_DifLevelInfo; }
    const std::vector<StartCell>& GetStartCells() const { return m_StartCells; }
    // The puzzle hint file of the level; empty without a level guid.
    std::wstring GetHintFileName() const;

    // "minutes:seconds" in milliseconds; 0 for anything else.
    static float ParsePrizeTime(const std::wstring& _text);

private:
    void LoadStartField();

    std::vector<StartCell> m_StartCells;
    PrizeTime m_PrizeTimes[PrizeTimesCount];
    std::vector<Dependence> m_Dependences;
    oxel::misc::CListVersion m_DependencesVersion;   // changes whenever the dependences are read again
    bool m_ForbidSteel = false;
    bool m_ForbidChain = false;
    int m_GemsTarget = 0;
    int m_MinMovesToWin = -1;
    int m_CharLevelLimit = 0;
    int m_ForbidCaps = 0;                       // bit n forbids cap type n
    float m_DustOutSpeed = 0.0f;
    const CDifLevelInfo* m_DifLevelInfo;        // not owned: the catalogue's
    int m_GemsOnStart = 0;
    int m_CapsOnStart = 0;
    std::wstring m_LevelInfoGuid;               // names the start field and hint files
};

class CHogLevelInfo : public CBaseLevelInfo
{
public:
    using CBaseLevelInfo::CBaseLevelInfo;

    void Load(const oxel::core::CSettingsGroup& _element) override;

    const std::string& GetLevelId() const { return m_LevelId; }
    const std::string& GetSceneId() const { return m_SceneId; }
    const std::string& GetButtonImage() const { return m_ButtonImage; }
    int GetPrizePoints() const { return m_PrizePoints; }
    const std::wstring& GetPrizeImage() const { return m_PrizeImage; }

private:
    std::string m_LevelId;
    std::string m_SceneId;
    std::string m_ButtonImage;
    std::wstring m_PrizeImage;
    int m_PrizePoints = 0;
};

}  // namespace brim
