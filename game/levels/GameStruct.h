// The level catalogues of the three game types: difficulty levels made of chapters of levels,
// read once from the level structure files.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace brim {

class CBaseLevelInfo;
class CDifLevelInfo;

class CLevelsSystem
{
public:
    CLevelsSystem();
    ~CLevelsSystem();
    CLevelsSystem(const CLevelsSystem&) = delete;
    CLevelsSystem& operator=(const CLevelsSystem&) = delete;

    // Replaces the catalogue by the one of the file.
    void Load(const std::wstring& _file);

    int GetDifLevelsCount() const { return static_cast<int>(m_DifLevels.size()); }
    // Levels of a difficulty level over all its chapters; -1 for no difficulty level.
    int GetLevelsCount(int _dif) const;
    // The level at a running position of a difficulty level, or null.
    const CBaseLevelInfo* GetLevel(int _dif, int _index) const;
    const CDifLevelInfo* GetDifLevelInfo(int _dif) const;
    // The difficulty name, a space, then chapter-level counted from 1; empty for no level.
    std::wstring GetLevelName(int _dif, int _index) const;
    // The difficulty level's name from the string table; empty for no difficulty level.
    std::wstring GetDifLevelName(int _dif) const;
    // The running index over the whole catalogue: the levels of the difficulty levels before
    // _dif_level plus _index.
    int GetLevelIndex(int _dif_level, int _index) const;
    void SetUseDifLevelNames(bool _use) { m_UseDifLevelNames = _use; }

private:
    std::vector<std::vector<std::unique_ptr<CBaseLevelInfo>>> m_Levels;   // per difficulty level
    std::vector<std::unique_ptr<CDifLevelInfo>> m_DifLevels;
    bool m_UseDifLevelNames = true;
};

class CGameStruct
{
public:
    // Of type int: scripts may hand any number, which the catalogue then refuses.
    enum GameTypes : int
    {
        GameTypeUnknown = -1,
        GameTypeClassic = 0,
        GameTypeEndless = 1,
        GameTypePuzzle = 2,
        GameTypesCount = 3,
    };
    static constexpr int DifLevelsCount = 3;    // of the classic catalogue

    static CGameStruct& Instance();

    // Reads the catalogues of the three game types.
    void Init();
    // The catalogue of a game type; null for any other value.
    const CLevelsSystem* GetLevelsSystem(GameTypes _type) const;

private:
    CGameStruct() = default;

    CLevelsSystem m_LevelsSystems[3];
};

}  // namespace brim
