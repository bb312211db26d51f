// The game's script table "brim" checked whole as a name list, in the order the game builds it:
// each row at its path with its signature and constness, and nothing else in "brim". Rows whose
// owners have not landed yet are listed as pending, with their signatures, and left out.
#include "game/RegisterGame.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Vector.h"
#include "game/GameOptions.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/gameplay/GameInfo.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/GameStruct.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileDataEndless.h"
#include "game/profiles/ProfileDataPuzzle.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/ProfileRecords.h"
#include "game/profiles/RecordTable.h"
#include "game/shell/App.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <lua.hpp>

#include <filesystem>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace oxel::test;
using namespace brim;
using oxel::core::CTimer;
using oxel::graphics::CAnimatedTexture;
using oxel::graphics::Color;
using oxel::graphics::CParticleSystem;
using oxel::graphics::CRenderer;
using oxel::graphics::CTexture;
using oxel::gui::CBaseWidget;
using oxel::gui::CBaseWindow;
using oxel::gui::CWindow;
using std::string;
using std::wstring;
using FloatVector = oxel::misc::Vector<float>;
using IntVector = oxel::misc::Vector<int>;

// The five operations of a flag set over the enumeration E.
#define FLAG_ROWS(path, E)                                                                                    \
    Method<>(path ".GetFlags", Const, "int"), Method<E>(path ".SetFlags", NonConst, "void"),               \
        Method<E>(path ".RaiseFlag", NonConst, "void"), Method<E>(path ".ClearFlag", NonConst, "void"),    \
        Method<E>(path ".ReadFlag", Const, "bool")

// In the order of the game's registration.
const ApiRow Rows[] = {
    // brim.effects, brim.items, brim.bonus, brim.puzzle.
    Class("brim.effects.CImageWave"),
    Ctor<FloatVector&, FloatVector&, FloatVector&, float>("brim.effects.CImageWave"),
    Method<CRenderer*, float, float>("brim.effects.CImageWave.Draw", Const, "void"),
    Method<>("brim.effects.CImageWave.GetMaxStep", Const, "float"),
    Method<float>("brim.effects.CImageWave.GetPosByPart", Const, "FloatVector"),
    Function<CRenderer*>("brim.effects.FlushShaderSurface", "void"),
    Function<CRenderer*>("brim.effects.StartShaderSurface", "void"),
    Function<CRenderer*, bool>("brim.effects.SetShaderSurface", "void"),
    Class("brim.effects.visual.CTextClip"),
    Ctor<const string&, const wstring&, FloatVector, float, CTimer*>("brim.effects.visual.CTextClip"),
    Method<CRenderer*>("brim.effects.visual.CTextClip.Draw", Const, "void"),
    Method<>("brim.effects.visual.CTextClip.Update", NonConst, "void"),
    Method<>("brim.effects.visual.CTextClip.IsDead", Const, "bool"),
    Constant("brim.items.ItemsCount", 16),
    Constant("brim.bonus.BonusTypesCount", 7),
    Class("brim.puzzle.CHintLoader"),
    Ctor<>("brim.puzzle.CHintLoader"),
    Method<const wstring&>("brim.puzzle.CHintLoader.Load", NonConst, "bool"),
    Method<const string&, IntVector&, IntVector&>("brim.puzzle.CHintLoader.GetHintByHash", Const, "bool"),
    Function<>("brim.CahngeTestCapsCahngeDraw", "void"),
    Class("brim.CFPSCounter"),
    Method<>("brim.CFPSCounter.GetAvrFPS", Const, "float"),
    Method<>("brim.CFPSCounter.GetMaxFPS", Const, "float"),
    Method<>("brim.CFPSCounter.GetMinFPS", Const, "float"),
    Constant("brim.ConstsFieldSizeX", 8),
    Constant("brim.ConstsFieldSizeY", 8),
    Function<CBaseWidget*, const Color&, float, float>("brim.AddEffectToWidget", "void"),
    Function<CBaseWidget*, float, float, float, CBaseWidget*>("brim.AddShowEffectToWidget", "void"),
    Function<CBaseWidget*, const Color&, const Color&, float, float, bool>("brim.AddShowToWidget", "void"),
    Function<CBaseWidget*, float, float, float, CBaseWidget*>("brim.AddHideEffectToWidget", "void"),
    Function<CBaseWidget*, float>("brim.AddRemoveEffectToWidget", "void"),
    Function<float, float, float, boost::intrusive_ptr<CBaseWindow>, bool>("brim.AddChangeMainWindowEffect", "bool"),
    Function<const CWindow&>("brim.WindowHasEffects", "bool"),
    Function<CParticleSystem&, Color&>("brim.SetParticleSystemColor", "void"),
    Function<>("brim.GetFPSCounter", "const CFPSCounter&"),
    Function<>("brim.DropFPSCounter", "void"),
    Function<bool>("brim.EnableFPSCounter", "bool"),
    Function<const wstring&>("brim.IsAllSpaces", "bool"),
    Function<const wstring&, int, int>("brim.StringFormat", "wstring"),
    Function<const wstring&, int>("brim.StringFormat", "wstring"),
    Function<const wstring&, const wstring&>("brim.StringFormat", "wstring"),
    Function<const wstring&, const wstring&, const wstring&>("brim.StringFormat", "wstring"),
    Function<CGameField&>("brim.CreateCBenchmarkStrategy", "CBenchmarkStrategy*"),
    Function<const wstring&>("brim.ReplaceDollarByS", "wstring"),
    // brim.strategy, brim.game_helpers, brim.misc. Scripts make the strategies through the
    // creators: the field takes them over, so a script-owned one would be freed twice.
    Class("brim.strategy.CBaseFieldStrategy"),
    Class("brim.strategy.CFirstMoveTutorialStrategy", "brim.strategy.CBaseFieldStrategy"),
    Class("brim.strategy.CTotemTutorialStrategy", "brim.strategy.CBaseFieldStrategy"),
    Class("brim.strategy.CBenchmarkStrategy", "brim.strategy.CBaseFieldStrategy"),
    Method<const oxel::core::CSettingsGroup*>("brim.strategy.CBenchmarkStrategy.Load", NonConst, "void"),
    Method<>("brim.strategy.CBenchmarkStrategy.GetId", Const, "const wstring&"),
    Function<CGameField&, CFieldCap::CapTypes, float>("brim.strategy.CreateFirstMoveTutorial",
                                                      "CFirstMoveTutorialStrategy*"),
    Function<CFieldCap::CapTypes, int>("brim.strategy.CreateRedTotemTutorial", "CTotemTutorialStrategy*"),
    Function<CGameField&>("brim.game_helpers.GetRandomCellForBonus", "CFieldCell*"),
    Function<CGameField&>("brim.game_helpers.GetRandomCellForGem", "CFieldCell*"),
    Function<CGameField&>("brim.game_helpers.GetRandomColoredCell", "CFieldCell*"),
    Function<brim::items::ItemsTypes>("brim.game_helpers.GetItemIdByIndex", "const wstring&"),
    Function<CGameField&>("brim.game_helpers.GetRandomNullCell", "CFieldCell*"),
    Function<>("brim.misc.CreateGUIDString", "wstring"),
    Function<CRenderer*, const CTexture*, const CTexture*, float, float>("brim.misc.RenderTextureSector", "void"),
    Function<CRenderer*, const CAnimatedTexture*, float, float, const Color&, const FloatVector*>(
        "brim.misc.RenderBorderedImage", "void"),
    // The system menu.
    Class("brim.CSystemMenu"),
    Method<>("brim.CSystemMenu.Load", NonConst, "void"),
    Function<>("brim.g_SystemMenu.Instance", "CSystemMenu&"),
    // The gem bar, the field's widget, then the level catalogue.
    Class("brim.CGemBarDrawer"),
    Ctor<GameInfo&>("brim.CGemBarDrawer"),
    Method<CRenderer*>("brim.CGemBarDrawer.Draw", Const, "void"),
    Method<int, int, CGameField*, const FloatVector&>("brim.CGemBarDrawer.Init", NonConst, "void"),
    Method<bool, CFieldCap::CapTypes>("brim.CGemBarDrawer.AddGem", NonConst, "void"),
    Method<>("brim.CGemBarDrawer.GetNextGemPos", NonConst, "FloatVector"),
    Method<>("brim.CGemBarDrawer.GetVisibleGemsCount", NonConst, "int"),
    Method<>("brim.CGemBarDrawer.Update", NonConst, "void"),
    Class("brim.CGameFieldWidget", "oxel.gui.CWidget"),
    Method<>("brim.CGameFieldWidget.GetGameField", NonConst, "CGameField*"),
    Method<const CMatchLevelInfo&, CBaseProfileData&, GameplaySettings&, bool>("brim.CGameFieldWidget.InitGameField",
                                                                               NonConst, "void"),
    Class("brim.CGameFieldWidgetPtrT", "brim.CGameFieldWidget"),
    Ctor<CGameFieldWidget*>("brim.CGameFieldWidgetPtrT"),
    Method<>("brim.CGameFieldWidgetPtrT.get", Const, "CGameFieldWidget*"),
    Method<boost::intrusive_ptr<CGameFieldWidget>&>("brim.CGameFieldWidgetPtrT.swap", NonConst, "void"),
    Class("brim.PrizeTime"),
    Property("brim.PrizeTime.Time"),
    Property("brim.PrizeTime.Money"),
    Class("brim.CBaseLevelInfo"),
    Method<>("brim.CBaseLevelInfo.GetChapterIndex", Const, "int"),
    Method<>("brim.CBaseLevelInfo.GetLevelIndexInChapter", Const, "int"),
    Class("brim.CHogLevelInfo", "brim.CBaseLevelInfo"),
    Method<>("brim.CHogLevelInfo.GetLevelId", Const, "const string&"),
    Method<>("brim.CHogLevelInfo.GetSceneId", Const, "const string&"),
    Method<>("brim.CHogLevelInfo.GetButtonImage", Const, "const string&"),
    Method<>("brim.CHogLevelInfo.GetPrizePoints", Const, "int"),
    Method<>("brim.CHogLevelInfo.GetPrizeImage", Const, "const wstring&"),
    Class("brim.Dependence"),
    Property("brim.Dependence.BuildingId"),
    Property("brim.Dependence.BuildingLevel"),
    Class("brim.CMatchLevelInfo", "brim.CBaseLevelInfo"),
    Constant("brim.CMatchLevelInfo.PrizeTimeUnknown", -1),
    Constant("brim.CMatchLevelInfo.PrizeTimeGold", 0),
    Constant("brim.CMatchLevelInfo.PrizeTimeSilver", 1),
    Constant("brim.CMatchLevelInfo.PrizeTimeDef", 2),
    Constant("brim.CMatchLevelInfo.PrizeTimesCount", 3),
    Method<>("brim.CMatchLevelInfo.GetGemsTarget", Const, "int"),
    Method<int>("brim.CMatchLevelInfo.GetPrizeTimeInfo", Const, "const PrizeTime&"),
    Method<>("brim.CMatchLevelInfo.EnumDependences", Const, "unsigned"),
    Method<>("brim.CMatchLevelInfo.GetDependences", Const, "ConstDependenceIteratorT"),
    Method<>("brim.CMatchLevelInfo.GetCharacterLevelLimit", Const, "int"),
    Method<>("brim.CMatchLevelInfo.GetGemsOnStartLevel", Const, "int"),
    Method<>("brim.CMatchLevelInfo.GetCupsOnStartLevel", Const, "int"),
    Method<>("brim.CMatchLevelInfo.GetHintFileName", Const, "wstring"),
    Method<>("brim.CMatchLevelInfo.GetMinMovesForWin", Const, "int"),
    Class("brim.CMatchLevelInfo.ConstDependenceIteratorT"),
    Method<>("brim.CMatchLevelInfo.ConstDependenceIteratorT.Next", NonConst, "void"),
    Method<>("brim.CMatchLevelInfo.ConstDependenceIteratorT.Get", Const, "const Dependence&"),
    Method<>("brim.CMatchLevelInfo.ConstDependenceIteratorT.IsEnd", Const, "bool"),
    Class("brim.CLevelsSystem"),
    Method<>("brim.CLevelsSystem.GetDifLevelsCount", Const, "int"),
    Method<int>("brim.CLevelsSystem.GetLevelsCount", Const, "int"),
    Method<int, int>("brim.CLevelsSystem.GetLevel", Const, "const CBaseLevelInfo*"),
    Method<int, int>("brim.CLevelsSystem.GetLevelName", Const, "wstring"),
    Method<int>("brim.CLevelsSystem.GetDifLevelName", Const, "wstring"),
    Method<int, int>("brim.CLevelsSystem.GetLevelIndex", Const, "int"),
    Class("brim.CGameStruct"),
    Constant("brim.CGameStruct.GameTypeClassic", 0),
    Constant("brim.CGameStruct.GameTypeEndless", 1),
    Constant("brim.CGameStruct.GameTypePuzzle", 2),
    Method<CGameStruct::GameTypes>("brim.CGameStruct.GetLevelsSystem", NonConst, "const CLevelsSystem*"),
    Function<>("brim.g_GameStruct.Instance", "CGameStruct&"),
    // The field and its rules.
    Class("brim.GameplaySettings"),
    Ctor<CMatchLevelInfo&>("brim.GameplaySettings"),
    Constant("brim.GameplaySettings.BonusesListWeak", 0),
    Constant("brim.GameplaySettings.BonusesListStrong", 1),
    Method<int>("brim.GameplaySettings.GetPrizeTimeInfo", Const, "const PrizeTime&"),
    Method<GameplaySettings::BonusesLists>("brim.GameplaySettings.EnumBonusesList", Const, "int"),
    Method<GameplaySettings::BonusesLists, unsigned>("brim.GameplaySettings.GetBonusesListElement", Const,
                                                     "bonus::BonusTypes"),
    Method<const CMatchLevelInfo&>("brim.GameplaySettings.GetInfoFromLevel", NonConst, "void"),
    Method<const CProfileDataClassic&>("brim.GameplaySettings.GetInfoFromProfile", NonConst, "void"),
    Method<const CMatchLevelInfo&>("brim.GameplaySettings.FormSettingsInfo", NonConst, "void"),
    Method<const wstring&, int>("brim.GameplaySettings.SetItemLevel", NonConst, "void"),
    Method<const wstring&>("brim.GameplaySettings.GetItemLevel", Const, "int"),
    Method<int>("brim.GameplaySettings.SetGemTarget", NonConst, "void"),
    Method<>("brim.GameplaySettings.GetGemTarget", Const, "int"),
    Method<brim::bonus::BonusTypes, int>("brim.GameplaySettings.SetBonusForce", NonConst, "void"),
    Class("brim.GameInfo"),
    Method<>("brim.GameInfo.GetBestCombo", Const, "int"),
    Method<>("brim.GameInfo.GetDestroyedCapsCount", Const, "int"),
    Method<>("brim.GameInfo.GetBonusUsed", Const, "int"),
    Method<>("brim.GameInfo.GetTotemsUsedCount", Const, "int"),
    Method<int>("brim.GameInfo.SetTotemsUsedCount", NonConst, "void"),
    Method<>("brim.GameInfo.GetAchievementRecivedCount", Const, "int"),
    Method<int>("brim.GameInfo.SetAchievementRecivedCount", NonConst, "void"),
    Method<>("brim.GameInfo.GetMovesCount", Const, "int"),
    Method<>("brim.GameInfo.GetPlayersDropsCount", Const, "int"),
    Method<int>("brim.GameInfo.SetPlayersDropsCount", NonConst, "void"),
    Class("brim.CGameField"),
    Constant("brim.CGameField.AchievementFlagSuperCombo", 1),
    Constant("brim.CGameField.AchievementFlagFastDestroy", 2),
    Constant("brim.CGameField.AchievementFlagSuperModePerLevel", 4),
    Constant("brim.CGameField.AchievementFlagSevenCaps", 8),
    Constant("brim.CGameField.AchievementFlagSuperModeTotal", 16),
    Constant("brim.CGameField.AchievementFlagCupsDestroyer", 32),
    Constant("brim.CGameField.AchievementFlagOneMillionScore", 64),
    Constant("brim.CGameField.AchievementFlagGemsDestroyer", 128),
    Constant("brim.CGameField.AchievementFlagGemsInCombo", 256),
    Constant("brim.CGameField.AchievementFlagCapsInCombo", 512),
    Constant("brim.CGameField.AchievementFlagBonusesInCombo", 1024),
    Constant("brim.CGameField.AchievementFlagChainInCombo", 2048),
    Constant("brim.CGameField.AchievementFlagFastGemsCollect", 4096),
    Method<>("brim.CGameField.DropField", NonConst, "bool"),
    Method<float>("brim.CGameField.ShowHintForMove", NonConst, "bool"),
    Method<int, int>("brim.CGameField.GetCell", NonConst, "CFieldCell*"),
    Method<int, int, int, float>("brim.CGameField.BlowUpCell", NonConst, "void"),
    Method<CFieldCell*, int, float>("brim.CGameField.BlowUpCell", NonConst, "void"),
    Method<>("brim.CGameField.GetCurrentActiveTotem", Const, "int"),
    Method<int>("brim.CGameField.SetCurrentActiveTotem", NonConst, "void"),
    Method<>("brim.CGameField.GetCurrentTotemStage", Const, "int"),
    Method<int>("brim.CGameField.SetCurrentTotemStage", NonConst, "void"),
    Method<>("brim.CGameField.AddLuaEffectsCount", NonConst, "void"),
    Method<>("brim.CGameField.DecLuaEffectsCount", NonConst, "void"),
    Method<>("brim.CGameField.GetGameTime", Const, "float"),
    Method<float>("brim.CGameField.SetGameTime", NonConst, "void"),
    Method<>("brim.CGameField.GetDestroyedGems", Const, "int"),
    Method<>("brim.CGameField.StopGameTime", NonConst, "void"),
    Method<>("brim.CGameField.GetPrizeIndex", Const, "int"),
    Method<>("brim.CGameField.GetMoneyPrize", Const, "int"),
    Method<>("brim.CGameField.GetGameplaySettings", NonConst, "const GameplaySettings&"),
    Method<>("brim.CGameField.GetPlayerProfile", NonConst, "CBaseProfileData&"),
    Method<>("brim.CGameField.GetHintResumeTime", Const, "float"),
    Method<float>("brim.CGameField.SetHintResumeTime", NonConst, "void"),
    Method<>("brim.CGameField.GetHintBonusTime", Const, "float"),
    Method<float>("brim.CGameField.SetHintBonusTime", NonConst, "void"),
    Method<int>("brim.CGameField.AddScoreToProfile", NonConst, "void"),
    Method<>("brim.CGameField.RunScoreFrenzy", NonConst, "void"),
    Method<>("brim.CGameField.IsChainShield", Const, "bool"),
    Method<bool>("brim.CGameField.SetChainShield", NonConst, "void"),
    Method<>("brim.CGameField.IsSteelShield", Const, "bool"),
    Method<bool>("brim.CGameField.SetSteelShield", NonConst, "void"),
    Method<>("brim.CGameField.GetRandomColor", NonConst, "CFieldCap::CapTypes"),
    Method<CFieldCell*, bool>("brim.CGameField.AddGemToCell", NonConst, "void"),
    Method<CFieldCell*, brim::bonus::BonusTypes, bool, int>("brim.CGameField.AddBonusToCell", NonConst, "void"),
    Method<CFieldCell*, CFieldCap::CapTypes>("brim.CGameField.ChangeCapType", NonConst, "void"),
    Method<CBaseWidget*>("brim.CGameField.SetShakedWidget", NonConst, "void"),
    Method<CMatchLevelInfo::PrizeTimes>("brim.CGameField.SetLoseTime", NonConst, "void"),
    Method<>("brim.CGameField.InitMatchesCheck", NonConst, "void"),
    Method<>("brim.CGameField.DropCollectedGems", NonConst, "void"),
    Method<>("brim.CGameField.InitNoEffectsEvent", NonConst, "void"),
    Method<>("brim.CGameField.FinishGame", NonConst, "void"),
    Method<>("brim.CGameField.GetMaxNewGemsCount", Const, "int"),
    Method<bool>("brim.CGameField.ShouldDropNewCaps", NonConst, "void"),
    Method<>("brim.CGameField.GetGameInfo", NonConst, "GameInfo&"),
    Method<IntVector, IntVector, float>("brim.CGameField.ShowHintByIndexes", NonConst, "bool"),
    Method<>("brim.CGameField.GetHash", Const, "string"),
    Method<>("brim.CGameField.GetFieldSize", Const, "FloatVector"),
    Method<const string&>("brim.CGameField.PlayClipOnField", NonConst, "void"),
    Method<>("brim.CGameField.GetGemsCountToWin", Const, "int"),
    Method<>("brim.CGameField.GetOffsetOnGameWindow", Const, "FloatVector"),
    Method<CFieldCap::CapTypes>("brim.CGameField.SetHintCapType", NonConst, "void"),
    Method<brim::strategy::CBaseFieldStrategy*>("brim.CGameField.SetStrategy", NonConst, "void"),
    Method<FloatVector, const wstring&>("brim.CGameField.AddCompositeEffect", NonConst, "void"),
    Method<CGameField::AchievementFlags>("brim.CGameField.ClearAchFlag", NonConst, "void"),
    Method<bool>("brim.CGameField.SetShowComboText", NonConst, "void"),
    Method<>("brim.CGameField.DropStrategy", NonConst, "void"),
    Method<>("brim.CGameField.ClearAllAchievements", NonConst, "void"),
    Method<>("brim.CGameField.ForceFinishOfStartLevel", NonConst, "void"),
    Method<wstring>("brim.CGameField.InitStartLevel", NonConst, "void"),
    Method<>("brim.CGameField.MixCaps", NonConst, "void"),
    Method<>("brim.CGameField.IsEffectsOnField", Const, "bool"),
    Method<const string&, const wstring&, FloatVector, float, CTimer*>("brim.CGameField.AddTextClip", NonConst,
                                                                      "void"),
    Method<>("brim.CGameField.HasStrategy", Const, "bool"),
    Class("brim.CFieldCell"),
    Method<>("brim.CFieldCell.GetCellPos", Const, "IntVector"),
    Method<bool>("brim.CFieldCell.GetCapPos", Const, "FloatVector"),
    Method<>("brim.CFieldCell.AddLock", NonConst, "void"),
    Method<>("brim.CFieldCell.DecLock", NonConst, "void"),
    Method<>("brim.CFieldCell.IsFree", Const, "bool"),
    Method<>("brim.CFieldCell.GetCellOffset", Const, "FloatVector"),
    Method<>("brim.CFieldCell.GetCap", Const, "const CFieldCap*"),
    Class("brim.CFieldCap"),
    Constant("brim.CFieldCap.CapTypeGreen", 0),
    Constant("brim.CFieldCap.CapTypeYellow", 1),
    Constant("brim.CFieldCap.CapTypeRed", 2),
    Constant("brim.CFieldCap.CapTypeBlue", 3),
    Constant("brim.CFieldCap.CapTypeOrange", 4),
    Constant("brim.CFieldCap.CapTypeWhite", 5),
    Constant("brim.CFieldCap.CapTypeViolet", 6),
    Method<>("brim.CFieldCap.IsGem", Const, "bool"),
    Method<>("brim.CFieldCap.IsSteel", Const, "bool"),
    Method<>("brim.CFieldCap.IsChain", Const, "bool"),
    Method<>("brim.CFieldCap.IsColored", Const, "bool"),
    Method<>("brim.CFieldCap.GetType", Const, "CFieldCap::CapTypes"),
    Method<CFieldCap::CapTypes>("brim.CFieldCap.SetType", NonConst, "void"),
    // The background.
    Class("brim.CGameBackground"),
    Method<int, int>("brim.CGameBackground.Init", NonConst, "void"),
    Method<>("brim.CGameBackground.AdvanceLevel", NonConst, "void"),
    Method<CRenderer*>("brim.CGameBackground.Draw", Const, "void"),
    Method<>("brim.CGameBackground.Update", NonConst, "void"),
    Method<bool>("brim.CGameBackground.DisableSounds", NonConst, "void"),
    Method<>("brim.CGameBackground.LoadSettings", NonConst, "void"),
    Method<bool>("brim.CGameBackground.SetUseClip", NonConst, "void"),
    Function<>("brim.g_GameBackground.Instance", "CGameBackground&"),
    // Profiles and their progress.
    Class("brim.LevelCoordinates"),
    Property("brim.LevelCoordinates.DifLevel"),
    Property("brim.LevelCoordinates.LevelIndex"),
    Class("brim.CBaseProfileData"),
    Method<>("brim.CBaseProfileData.GetTotalTime", Const, "float"),
    Method<float>("brim.CBaseProfileData.SetTotalTime", NonConst, "void"),
    Class("brim.CProfileDataClassic", "brim.CBaseProfileData"),
    Constant("brim.CProfileDataClassic.TutorialFlagGem", 1),
    Constant("brim.CProfileDataClassic.TutorialFlagBuy", 2),
    Constant("brim.CProfileDataClassic.TutorialFlagTotem", 4),
    Constant("brim.CProfileDataClassic.TutorialFlagHint", 8),
    Constant("brim.CProfileDataClassic.TutorialFlagHOG", 16),
    Constant("brim.CProfileDataClassic.TutorialFlagPower", 32),
    Constant("brim.CProfileDataClassic.TutorialFlagLowResources", 64),
    Constant("brim.CProfileDataClassic.TutorialFlagLevel", 128),
    Constant("brim.CProfileDataClassic.TutorialFlagDrop", 256),
    Constant("brim.CProfileDataClassic.TutorialFlagHardLevels", 512),
    Constant("brim.CProfileDataClassic.TutorialFlagExpertLevels", 1024),
    Constant("brim.CProfileDataClassic.TutorialFlagPuzzleMode", 2048),
    Constant("brim.CProfileDataClassic.TutorialFlagEndlessMode", 4096),
    Constant("brim.CProfileDataClassic.TutorialFlagFirstHog", 8192),
    Constant("brim.CProfileDataClassic.TutorialFlagFirstMove", 16384),
    Constant("brim.CProfileDataClassic.TutorialFlagAfterFirstBuy", 32768),
    Method<>("brim.CProfileDataClassic.GetMoney", Const, "int"),
    Method<int>("brim.CProfileDataClassic.SetMoney", NonConst, "void"),
    Method<const wstring&>("brim.CProfileDataClassic.GetItemLevel", Const, "int"),
    Method<const wstring&, int>("brim.CProfileDataClassic.SetItemLevel", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.GetPlayerLevel", Const, "int"),
    Method<int>("brim.CProfileDataClassic.SetPlayerLevel", NonConst, "void"),
    Method<int, int>("brim.CProfileDataClassic.GetLevelProgress", NonConst, "LevelProgressInfo"),
    Method<int, int, const LevelProgressInfo&>("brim.CProfileDataClassic.SetLevelProgress", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.GetScore", Const, "int"),
    Method<int>("brim.CProfileDataClassic.SetScore", NonConst, "void"),
    Method<int>("brim.CProfileDataClassic.AddScore", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.CreateSnapshot", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.ReturnToSnapshot", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.CreateTownSnapshot", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.ReturnToTownSnapshot", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.GetScoreDelta", Const, "int"),
    Method<>("brim.CProfileDataClassic.GetPlayerLevelDelta", Const, "int"),
    Method<>("brim.CProfileDataClassic.GetSavedLevelDifficulty", Const, "int"),
    Method<int>("brim.CProfileDataClassic.SetSavedLevelDifficulty", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.GetSavedLevelIndex", Const, "int"),
    Method<int>("brim.CProfileDataClassic.SetSavedLevelIndex", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.DropSavedLevelInfo", NonConst, "void"),
    Method<>("brim.CProfileDataClassic.HasSavedLevelInfo", Const, "bool"),
    Method<>("brim.CProfileDataClassic.GetNextNotPlayedLevel", Const, "LevelCoordinates"),
    Method<int>("brim.CProfileDataClassic.GetMatchLevelByIndex", Const, "LevelCoordinates"),
    Method<const wstring&>("brim.CProfileDataClassic.WasNotZero", Const, "bool"),
    Method<>("brim.CProfileDataClassic.GetFinishedLevels", Const, "int"),
    Method<>("brim.CProfileDataClassic.GetTutorialFlags", NonConst, "CFlags<TutorialFlags>&"),
    Class("brim.CProfileDataClassic.ClassicTutorialFlagsT"),
    FLAG_ROWS("brim.CProfileDataClassic.ClassicTutorialFlagsT", CProfileDataClassic::TutorialFlags),
    Class("brim.CProfileDataEndless", "brim.CBaseProfileData"),
    Constant("brim.CProfileDataEndless.TutorialFlagNoMoves", 1),
    Method<>("brim.CProfileDataEndless.GetScore", Const, "int"),
    Method<int>("brim.CProfileDataEndless.SetScore", NonConst, "void"),
    Method<>("brim.CProfileDataEndless.CreateStartLevelSnapshot", NonConst, "void"),
    Method<>("brim.CProfileDataEndless.ReturnToStartLevelSnapshot", NonConst, "void"),
    Method<>("brim.CProfileDataEndless.GetSavedLevelDifficulty", Const, "int"),
    Method<int>("brim.CProfileDataEndless.SetSavedLevelDifficulty", NonConst, "void"),
    Method<>("brim.CProfileDataEndless.GetSavedLevelIndex", Const, "int"),
    Method<int>("brim.CProfileDataEndless.SetSavedLevelIndex", NonConst, "void"),
    Method<>("brim.CProfileDataEndless.DropSavedLevelInfo", NonConst, "void"),
    Method<>("brim.CProfileDataEndless.HasSavedLevelInfo", Const, "bool"),
    Method<>("brim.CProfileDataEndless.DropPlayerData", NonConst, "void"),
    Method<const wstring&>("brim.CProfileDataEndless.GetItemLevel", Const, "int"),
    Method<const wstring&, int>("brim.CProfileDataEndless.SetItemLevel", NonConst, "void"),
    Method<>("brim.CProfileDataEndless.GetTutorialFlags", NonConst, "CFlags<TutorialFlags>&"),
    Class("brim.CProfileDataEndless.EndlessTutorialFlagsT"),
    FLAG_ROWS("brim.CProfileDataEndless.EndlessTutorialFlagsT", CProfileDataEndless::TutorialFlags),
    Class("brim.CProfileDataPuzzle", "brim.CBaseProfileData"),
    Constant("brim.CProfileDataPuzzle.TutorialFlagEmptyCell", 1),
    Constant("brim.CProfileDataPuzzle.TutorialFlagNoHints", 2),
    Method<>("brim.CProfileDataPuzzle.GetScore", Const, "int"),
    Method<int>("brim.CProfileDataPuzzle.SetScore", NonConst, "void"),
    Method<>("brim.CProfileDataPuzzle.CreateSnapshot", NonConst, "void"),
    Method<>("brim.CProfileDataPuzzle.ReturnToSnapshot", NonConst, "void"),
    Method<GameInfo&, int>("brim.CProfileDataPuzzle.ReturnToGameSnapShot", NonConst, "bool"),
    Method<>("brim.CProfileDataPuzzle.GetSavedLevelDifficulty", Const, "int"),
    Method<int>("brim.CProfileDataPuzzle.SetSavedLevelDifficulty", NonConst, "void"),
    Method<>("brim.CProfileDataPuzzle.GetSavedLevelIndex", Const, "int"),
    Method<int>("brim.CProfileDataPuzzle.SetSavedLevelIndex", NonConst, "void"),
    Method<>("brim.CProfileDataPuzzle.DropSavedLevelInfo", NonConst, "void"),
    Method<>("brim.CProfileDataPuzzle.HasSavedLevelInfo", Const, "bool"),
    Method<>("brim.CProfileDataPuzzle.StepBack", NonConst, "bool"),
    Method<int, int>("brim.CProfileDataPuzzle.GetLevelProgress", NonConst, "LevelProgressInfo"),
    Method<int, int, const LevelProgressInfo&>("brim.CProfileDataPuzzle.SetLevelProgress", NonConst, "void"),
    Method<>("brim.CProfileDataPuzzle.GetFinishedLevels", Const, "int"),
    Method<>("brim.CProfileDataPuzzle.GetTutorialFlags", NonConst, "CFlags<TutorialFlags>&"),
    Method<>("brim.CProfileDataPuzzle.GetNextNotPlayedLevel", Const, "LevelCoordinates"),
    Class("brim.CProfileDataPuzzle.PuzzleTutorialFlagsT"),
    FLAG_ROWS("brim.CProfileDataPuzzle.PuzzleTutorialFlagsT", CProfileDataPuzzle::TutorialFlags),
    Class("brim.CProfile"),
    Ctor<>("brim.CProfile"),
    Constant("brim.CProfile.GameModeFlagPuzzle", 1),
    Constant("brim.CProfile.GameModeFlagEndless", 2),
    Method<>("brim.CProfile.GetGUID", Const, "const wstring&"),
    Method<const wstring&>("brim.CProfile.SetName", NonConst, "void"),
    Method<>("brim.CProfile.GetName", Const, "const wstring&"),
    Method<>("brim.CProfile.IsFemale", Const, "bool"),
    Method<bool>("brim.CProfile.SetFemale", NonConst, "void"),
    Method<>("brim.CProfile.GetGameplayTime", Const, "float"),
    Method<float>("brim.CProfile.SetGameplayTime", NonConst, "void"),
    Method<>("brim.CProfile.GetClassicData", NonConst, "CProfileDataClassic&"),
    Method<>("brim.CProfile.GetEndlessData", NonConst, "CProfileDataEndless&"),
    Method<>("brim.CProfile.GetPuzzleData", NonConst, "CProfileDataPuzzle&"),
    Method<CGameStruct::GameTypes>("brim.CProfile.SaveGameType", Const, "void"),
    Method<>("brim.CProfile.GetGameModeFlags", NonConst, "CFlags<GameModeFlags>&"),
    Class("brim.CProfile.GameModeFlagsT"),
    FLAG_ROWS("brim.CProfile.GameModeFlagsT", CProfile::GameModeFlags),
    Class("brim.LevelProgressInfo"),
    Method<>("brim.LevelProgressInfo.IsFinished", Const, "bool"),
    Method<bool>("brim.LevelProgressInfo.SetFinished", NonConst, "void"),
    Method<>("brim.LevelProgressInfo.GetProgress", Const, "int"),
    Method<int>("brim.LevelProgressInfo.SetProgress", NonConst, "void"),
    Method<>("brim.LevelProgressInfo.GetBestTime", Const, "float"),
    Method<float>("brim.LevelProgressInfo.SetBestTime", NonConst, "void"),
    Method<>("brim.LevelProgressInfo.GetMovesCount", Const, "int"),
    Method<int>("brim.LevelProgressInfo.SetMovesCount", NonConst, "void"),
    Class("brim.CProfileManager"),
    Method<>("brim.CProfileManager.Save", Const, "void"),
    Method<const wstring&>("brim.CProfileManager.SetCurrentProfile", NonConst, "void"),
    Method<unsigned>("brim.CProfileManager.SetCurrentProfile", NonConst, "void"),
    Method<>("brim.CProfileManager.EnumProfiles", Const, "unsigned"),
    Method<unsigned>("brim.CProfileManager.GetProfile", Const, "const CProfile*"),
    Method<const wstring&>("brim.CProfileManager.GetProfile", Const, "const CProfile*"),
    Method<>("brim.CProfileManager.GetCurrentProfile", NonConst, "CProfile*"),
    Method<const wstring&, const wstring&>("brim.CProfileManager.Rename", NonConst, "void"),
    Method<const wstring&>("brim.CProfileManager.DeleteProfile", NonConst, "void"),
    Method<const wstring&, bool>("brim.CProfileManager.CreateProfile", NonConst, "CProfile*"),
    Method<>("brim.CProfileManager.GetSavesFolder", Const, "const wstring&"),
    Function<>("brim.g_ProfileManager.Instance", "CProfileManager&"),
    // Options and music.
    Class("brim.CGameOptions"),
    Method<>("brim.CGameOptions.UpdateLocalSettings", NonConst, "void"),
    Method<>("brim.CGameOptions.Save", NonConst, "void"),
    Method<>("brim.CGameOptions.RestoreOptions", NonConst, "void"),
    Method<>("brim.CGameOptions.RestoreResolution", NonConst, "void"),
    Method<float>("brim.CGameOptions.SetSoundVolume", NonConst, "void"),
    Method<>("brim.CGameOptions.GetSoundVolume", Const, "float"),
    Method<float>("brim.CGameOptions.SetMusicVolume", NonConst, "void"),
    Method<>("brim.CGameOptions.GetMusicVolume", Const, "float"),
    Method<>("brim.CGameOptions.GetScreenMode", Const, "ScreenModeInfo"),
    Method<const brim::ScreenModeInfo&>("brim.CGameOptions.SetScreenMode", NonConst, "bool"),
    Method<>("brim.CGameOptions.GetFullScreenMode", NonConst, "bool"),
    Method<bool>("brim.CGameOptions.SetFullScreenMode", NonConst, "void"),
    Method<>("brim.CGameOptions.GetUseCustomCursors", Const, "bool"),
    Method<bool>("brim.CGameOptions.SetUseCustomCursors", NonConst, "void"),
    Method<>("brim.CGameOptions.ApplyOptionsChanges", NonConst, "bool"),
    Method<>("brim.CGameOptions.ApplyMusicChanges", NonConst, "void"),
    Function<>("brim.g_GameOptions.Instance", "CGameOptions&"),
    Class("brim.CTrackManager"),
    Method<>("brim.CTrackManager.LoadOptions", NonConst, "void"),
    Method<const wstring&, bool>("brim.CTrackManager.UpdateCurrentTrack", NonConst, "void"),
    Method<>("brim.CTrackManager.StopCurrentTrack", NonConst, "void"),
    Function<>("brim.g_TrackManager.Instance", "CTrackManager&"),
    // Achievements and records.
    Class("brim.CAchievements"),
    Method<const CProfile&>("brim.CAchievements.GetProfileAchievements", NonConst, "CProfileAchievements&"),
    Method<const char*>("brim.CAchievements.GetAchievementSettings", Const, "const AchievementSettings&"),
    Method<>("brim.CAchievements.GetAchievementSettingsIterator", Const, "ConstSettingsIteratorT"),
    Method<>("brim.CAchievements.SaveProfilesAchievements", Const, "void"),
    Function<>("brim.g_Achievements.Instance", "CAchievements&"),
    Class("brim.CAchievements.AchievementSettings"),
    Property("brim.CAchievements.AchievementSettings.MaxProgress"),
    Property("brim.CAchievements.AchievementSettings.ShowProgressStep"),
    Property("brim.CAchievements.AchievementSettings.Score"),
    Property("brim.CAchievements.AchievementSettings.Image"),
    Property("brim.CAchievements.AchievementSettings.Title"),
    Property("brim.CAchievements.AchievementSettings.Description"),
    Property("brim.CAchievements.AchievementSettings.ShowTemplate"),
    Class("brim.CAchievements.ConstSettingsIteratorT"),
    Method<>("brim.CAchievements.ConstSettingsIteratorT.Next", NonConst, "void"),
    Method<>("brim.CAchievements.ConstSettingsIteratorT.Get", Const, "const AchievementSettingsPair&"),
    Method<>("brim.CAchievements.ConstSettingsIteratorT.IsEnd", Const, "bool"),
    Class("brim.CProfileAchievements"),
    Method<const char*>("brim.CProfileAchievements.GetProgress", Const, "int"),
    Method<const char*, unsigned>("brim.CProfileAchievements.AddProgress", NonConst, "int"),
    Method<const char*>("brim.CProfileAchievements.IsCompleted", Const, "int"),
    Method<>("brim.CProfileAchievements.GetScore", Const, "int"),
    Class("brim.RecordInfo"),
    Property("brim.RecordInfo.Name"),
    Property("brim.RecordInfo.Time"),
    Property("brim.RecordInfo.Score"),
    Property("brim.RecordInfo.Level"),
    Class("brim.CRecordTable"),
    Method<int>("brim.CRecordTable.Clear", NonConst, "void"),
    Method<int>("brim.CRecordTable.GetMinimalRecord", NonConst, "int"),
    Method<int>("brim.CRecordTable.AddRecord", NonConst, "int"),
    Method<int>("brim.CRecordTable.EnumRecords", Const, "unsigned"),
    Method<int, unsigned>("brim.CRecordTable.GetRecord", Const, "const RecordInfo&"),
    Method<int>("brim.CRecordTable.GetLastRecord", Const, "int"),
    Method<>("brim.CRecordTable.GetLastMode", Const, "int"),
    Method<>("brim.CRecordTable.Load", NonConst, "void"),
    Method<>("brim.CRecordTable.Save", Const, "void"),
    Method<const wstring&>("brim.CRecordTable.SetSavesFolder", NonConst, "void"),
    Function<>("brim.g_RecordTable.Instance", "CRecordTable&"),
};

#undef FLAG_ROWS

// Gives each test a live application object and a Lua state in which the framework's script API
// and then the game's have been registered, so the tests read the finished tables rather than the
// registration code. One test compares those tables with Rows, one feeds sample arguments to the
// same rows, and one calls the read-only methods on real objects. The Rows array is the shared
// source for all three. Googletest builds a new fixture for each test, so script globals do not
// pass from one test to the next, while the game's singletons do persist and have to be put back
// by the test that changes them.
class RegisterGameApi : public testing::Test
{
protected:
    // Registration happens in the constructor, so a test body starts with a complete "brim" table.
    // By then both members exist, because members are built before the constructor's body runs.
    RegisterGameApi()
    {
        // The framework has to go in first. The game's classes name framework classes as their
        // base, as brim.CGameFieldWidget does with oxel.gui.CWidget, and their signatures use
        // framework types such as oxel.misc.FloatVector and oxel.graphics.Color.
        oxel::lua::RegisterFrameworkApi(m_Lua);
        // Builds the table under test by the game's own entry point, so a class or function added
        // to the registration shows up in the first test as an extra until it gets its row in
        // Rows.
        brim::RegisterLuaApi(m_Lua);
    }

    // Runs a chunk and hands back its answer as text. The chunks used here store their answer in
    // the Lua global named result, already passed through tostring, so numbers, booleans and nil
    // can all be compared as strings. The text "<error>" stands for a chunk that failed, which is
    // what the last test compares against.
    std::string Evaluate(const std::string& _chunk) { return EvaluateResult(m_Lua, _chunk); }

    // The object as the scripts' global of that name, not owned by Lua.
    template <class T>
    void SetGlobal(const char* _name, T* _object)
    {
        // The raw state is needed because the push and the assignment of the global below are two
        // separate stack operations on it.
        lua_State* state = m_Lua.GetLuaState();
        // The value pushed must be exactly one, since lua_setglobal takes one value off the top of
        // the stack. T is deduced from the argument, so for the address of a const object T itself
        // is const and the pointer is pushed as a pointer to const. The assertion macro returns
        // from the function without a value, which is why this helper has to return void.
        ASSERT_EQ(1, tether::impl::PushUnbound<T*>(m_Lua, state, static_cast<T*>(_object)));
        // Pops the pushed value while assigning it, so the stack is as high afterwards as it was
        // before. The last test relies on that when it expects an empty stack at its end.
        lua_setglobal(state, _name);
    }

    // Declared before m_Lua on purpose: members are built in order of declaration and destroyed in
    // reverse, so the application exists before the Lua state does and is still there while the
    // state is torn down together with the objects its scripts made. Swapping the two lines would
    // turn that round.
    CApp m_App;
    // Besides running chunks, it gathers in Reports the messages of calls that the binding
    // refuses. Such a call does not have to fail the chunk, so a test that wants to know about it
    // must look at Reports as well as at the result.
    CReportingLua m_Lua;
};

// Works in three steps: it completes a copy of Rows with the rows whose path is known just at run
// time, lets CheckApi compare that list with the live "brim" table, and drops the failures that
// come from constants copied down from a base class. What is left must be empty. A new class,
// method or constant in the game's registration therefore needs a row in Rows, with the same path,
// signature and constness.
TEST_F(RegisterGameApi, TheTableHoldsEveryRowAtItsPathAndNothingElse)
{
    // The settings' pair is declared without a name: it stands under the one the binding gives it.
    std::vector<ApiRow> rows(std::begin(Rows), std::end(Rows));
    // Looks the class up by its C++ type, since its name is not known here. The type is the
    // value_type of the settings container, the pair that the iterator's Get hands to scripts as
    // AchievementSettingsPair, so the lookup follows the container if its key or value type
    // changes.
    const tether::impl::GenericClass* pair = m_Lua.FindClassByType(&typeid(CAchievements::SettingsT::value_type));
    // An assertion and not an expectation, because the next line reads through the pointer and a
    // null one would crash the whole test program instead of failing this test.
    ASSERT_NE(nullptr, pair);
    // The full path, from "brim" down, of the name the binding chose. It is kept in a local
    // string, as are the two member paths made from it, because the rows below are built from
    // their c_str pointers. These strings have to stay alive and unchanged until CheckApi has read
    // the rows.
    const std::string pair_path = pair->GetFullName().c_str();
    // The two members are the usual ones of std::pair, the key and the value. They stand under the
    // pair's own path, in the same way as the properties of the named classes in Rows.
    const std::string first = pair_path + ".first";
    const std::string second = pair_path + ".second";
    // A test for "starts with": a search by rfind from position 0 can match at index 0 or not at
    // all, and then gives npos. It pins the pair to the inside of the CAchievements class without
    // fixing the last part of its name. As an expectation it lets the test go on, so the
    // comparison below still reports its own failures, and the path found is printed.
    EXPECT_EQ(0u, pair_path.rfind("brim.CAchievements.", 0)) << pair_path;
    // Appended to the copy, not to Rows, which is const and shared with the other tests. Without
    // these three rows the pair and its members would come back from CheckApi as extra entries in
    // "brim".
    rows.push_back(Class(pair_path.c_str()));
    rows.push_back(Property(first.c_str()));
    rows.push_back(Property(second.c_str()));
    // The field widget's table carries copies of its base's constants, which are the base's rows.
    const auto inherited = [&](const std::string& _failure) {
        // The final dot matters. It limits the exception to entries inside the widget's own table,
        // so a failure such as "extra: brim.CGameFieldWidgetPtrT.x" does not match and is still
        // reported. The text must agree with the wording CheckApi uses for an entry without a row;
        // if that wording changes, the inherited constants turn up as failures.
        const std::string prefix = "extra: brim.CGameFieldWidget.";
        // A failure shorter than the prefix is handled too: compare looks at no more characters
        // than there are, and the shorter text then counts as different. Failures of other kinds,
        // for example a row whose entry was not found or has another signature, leave here and are
        // kept.
        if (_failure.compare(0, prefix.size(), prefix) != 0)
            return false;
        // What follows the 29 characters of the prefix is the entry's name, so "extra:
        // brim.CGameFieldWidget.Foo" gives "Foo". A nested entry gives a name with a dot in it,
        // such as "Foo.Bar", which is looked up below as one single key.
        const std::string name = _failure.substr(prefix.size());
        // An entry is excused just when the base class has a number under the same name and the
        // widget's value is equal to it. The test for nil comes first and makes the whole
        // expression false for a name the base lacks. An extra method, or a constant of the same
        // name with another value, gives "false" as well and stays in the list of failures, so the
        // exception cannot hide a real addition to the widget.
        return Evaluate("local n = '" + name + "' result = tostring(oxel.gui.CWidget[n] ~= nil and "
                        "type(oxel.gui.CWidget[n]) == 'number' and oxel.gui.CWidget[n] == brim.CGameFieldWidget[n])") ==
               "true";
    };
    // Failures are gathered and shown together, so one run names all the rows that disagree. After
    // a change to the registration that saves finding them one at a time.
    std::vector<std::string> failures;
    // Takes a pointer and a count because the checked list is the extended copy, not the array.
    // The name "brim" limits the comparison to the game's table, which is why the framework's own
    // classes, registered in the same state, need no rows here.
    for (const std::string& failure : CheckApi(m_Lua, "brim", rows.data(), rows.size()))
        if (!inherited(failure))
            failures.push_back(failure);
    // The joined text is the useful part of a failure: it holds one entry for each row or table
    // entry that does not agree and was not excused above.
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
    // The screen mode stays undeclared: scripts change it through the full-screen flag.
    EXPECT_EQ(nullptr, m_Lua.FindClassByType(&typeid(ScreenModeInfo)));
}

// Several paths in Rows carry more than one form. The name brim.StringFormat has four, told apart
// by the number and the types of their arguments: one text with two ints, one text with one int,
// two texts, and three texts. The check builds calls from the samples below and expects the call
// to reach the row it was made for, so a change in how the binding chooses among forms shows up
// here even when the table of names is unchanged.
TEST_F(RegisterGameApi, SampleArgumentsReachTheirOwnForm)
{
    // Made a global because the samples below are expressions that refer to it by name.
    // GetClassicData returns a reference to data inside the profile, and the global keeps Lua from
    // collecting the profile while such a reference is in use. The assertion stops the test here
    // if the profile cannot be made, as three of the samples would then be useless.
    ASSERT_TRUE(m_Lua.Run("sample_profile = brim.CProfile()"));
    // Maps the script name of an argument's type to a Lua expression that yields a value of it.
    // The strings are wrapped in std.wstring and std.string instead of being plain Lua strings,
    // which carry no hint of which of the two is meant. A row that takes a new class by value or
    // reference may need an entry here, written under the path the class has in the script tables.
    const std::map<std::string, std::string> samples = {
        {"std.wstring", "std.wstring('ab')"},
        {"std.string", "std.string('ab')"},
        {"oxel.misc.IntVector", "oxel.misc.IntVector(1, 2)"},
        {"oxel.misc.FloatVector", "oxel.misc.FloatVector(1, 2)"},
        {"oxel.graphics.Color", "oxel.graphics.Color(1, 2, 3, 4)"},
        {"brim.CProfile", "sample_profile"},
        {"brim.CProfileDataClassic", "sample_profile.GetClassicData()"},
        {"brim.LevelProgressInfo", "sample_profile.GetClassicData().GetLevelProgress(0, 0)"},
    };
    // Gets the plain Rows array, not the extended copy of the first test, so the pair of the
    // achievement settings takes no part. That costs nothing here, as the pair adds a class and
    // two properties and no callable row.
    const std::vector<std::string> failures = CheckPicks(m_Lua, Rows, samples);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

}  // namespace

// Every read-only operation without arguments runs from a script on an object of its class,
// and reports nothing.
TEST_F(RegisterGameApi, EveryReadOnlyRowWithoutArgumentsRunsOnAnObjectOfItsClass)
{
    // Lives on the test's stack and is lent to Lua, which does not free it. The global made from
    // it must not be used once the test body has returned. With the null pointer as its source the
    // level has no dependences, so an iterator over them is at its end from the start, and that
    // decides one of the refused calls below.
    const CMatchLevelInfo match(0, 0, nullptr);
    // Serves two entries of the object map: its own class and CBaseLevelInfo. For the second, the
    // methods come from the rows of the base class but are called on an object of a derived one,
    // so the inheritance declared in the registration is tried as well.
    const CHogLevelInfo hog(0, 1);
    // The name must match the one used in the object map, where both "match" and
    // "match.GetDependences()" refer to this global.
    SetGlobal("match", &match);
    SetGlobal("hog", &hog);
    // These two objects can be made from a script, so Lua owns them, unlike the two levels above.
    // The clip's arguments follow its constructor row: two texts, a position, a float and a timer,
    // with nil for the timer pointer. Of the clip's methods the loop below runs IsDead alone,
    // because Draw takes a renderer and Update is not const.
    ASSERT_TRUE(m_Lua.Run("profile = brim.CProfile() "
                          "clip = brim.effects.visual.CTextClip('none', 'text', oxel.misc.FloatVector(1, 2), 1, nil)"));
    // Maps a class's script path to a Lua expression that yields an object of it. The expression
    // is evaluated anew for each method, so the iterator entry starts from a fresh iterator every
    // time and the order of the rows does not matter. The argument 0 of GetLevelsSystem is the
    // value of GameTypeClassic. The widget pointer is made from nil, so its get is tried on an
    // empty pointer and no field widget has to be built.
    const std::map<std::string, std::string> objects = {
        {"brim.effects.visual.CTextClip", "clip"},
        {"brim.CFPSCounter", "brim.GetFPSCounter()"},
        {"brim.CBaseLevelInfo", "hog"},
        {"brim.CHogLevelInfo", "hog"},
        {"brim.CMatchLevelInfo", "match"},
        {"brim.CMatchLevelInfo.ConstDependenceIteratorT", "match.GetDependences()"},
        {"brim.CLevelsSystem", "brim.g_GameStruct.Instance().GetLevelsSystem(0)"},
        {"brim.CBaseProfileData", "profile.GetEndlessData()"},
        {"brim.CProfileDataClassic", "profile.GetClassicData()"},
        {"brim.CProfileDataClassic.ClassicTutorialFlagsT", "profile.GetClassicData().GetTutorialFlags()"},
        {"brim.CProfileDataEndless", "profile.GetEndlessData()"},
        {"brim.CProfileDataEndless.EndlessTutorialFlagsT", "profile.GetEndlessData().GetTutorialFlags()"},
        {"brim.CProfileDataPuzzle", "profile.GetPuzzleData()"},
        {"brim.CProfileDataPuzzle.PuzzleTutorialFlagsT", "profile.GetPuzzleData().GetTutorialFlags()"},
        {"brim.CProfile", "profile"},
        {"brim.CProfile.GameModeFlagsT", "profile.GetGameModeFlags()"},
        {"brim.LevelProgressInfo", "profile.GetClassicData().GetLevelProgress(0, 0)"},
        {"brim.CProfileManager", "brim.g_ProfileManager.Instance()"},
        {"brim.CGameOptions", "brim.g_GameOptions.Instance()"},
        {"brim.CAchievements", "brim.g_Achievements.Instance()"},
        {"brim.CRecordTable", "brim.g_RecordTable.Instance()"},
        {"brim.CGameFieldWidgetPtrT", "brim.CGameFieldWidgetPtrT(nil)"},
    };
    // Refused: the screen mode's class is declared nowhere, by design; and the sample level has
    // no dependences, and reading at the end of a list is reported.
    const std::set<std::string> refused = {"brim.CGameOptions.GetScreenMode",
                                           "brim.CMatchLevelInfo.ConstDependenceIteratorT.Get"};
    // The game's singletons save here, not in the current folder; their folders are put back
    // (the record table's was none).
    oxel::test::CTempDir saves;
    // The same object that scripts reach through brim.g_ProfileManager.Instance(), so the folder
    // set here from C++ is the one used by the script calls in the loop.
    CProfileManager& profiles = CProfileManager::Instance();
    CRecordTable& records = CRecordTable::Instance();
    // A copy, not a reference: the row of GetSavesFolder shows that it returns a reference to a
    // string, and through a reference the old folder could no longer be read after the change on
    // the next line.
    const std::wstring profiles_folder = profiles.GetSavesFolder();
    // Has to come before the loop. Being const does not keep a method from writing files: the rows
    // of CProfileManager.Save, CAchievements.SaveProfilesAchievements and CRecordTable.Save are
    // all const and take no arguments, so the loop calls all three.
    profiles.SetSavesFolder(saves.Path().wstring());
    // The record table keeps its own folder, apart from the profile manager's, so it has to be
    // redirected by itself. CRecordTable.Save runs in the loop like the other const methods.
    records.SetSavesFolder(saves.Path().wstring());
    // The classes of the object map that have had at least one method called. It is compared with
    // the map after the loop.
    std::set<std::string> classes;
    // Walks the table itself, so a new const method without arguments on one of the mapped classes
    // is called here as soon as its row is added, with no change to this test.
    for (const ApiRow& row : Rows)
    {
        // Leaves the const methods that can be called with nothing but an object.
        // CRecordTable.EnumRecords is const but takes an int and is skipped;
        // CGameOptions.GetFullScreenMode takes nothing but is not const and is skipped too.
        // Constructors, free functions, constants and properties fall out by their kind, including
        // the Instance functions.
        if (row.Kind != ApiKind::Method || !row.Const || row.Sig.Arity != 0)
            continue;
        const std::string path = row.Path;
        // The last dot parts the class from the method, since classes can be nested. The path
        // "brim.CMatchLevelInfo.ConstDependenceIteratorT.IsEnd" gives the class
        // "brim.CMatchLevelInfo.ConstDependenceIteratorT" and the method "IsEnd"; a split at an
        // earlier dot would look for the wrong class.
        const size_t dot = path.rfind('.');
        // The search is by the exact path in the row. An object of a derived class is not picked
        // up for its base by itself, which is why CBaseLevelInfo and CBaseProfileData have entries
        // of their own in the map.
        const auto object = objects.find(path.substr(0, dot));
        // A class without a sample object is passed over without a failure. That is the case for
        // brim.CGameField, brim.GameInfo and brim.GameplaySettings, among others, so their const
        // methods are checked by the first test for name and signature but are not run here.
        // Adding an entry to the map is enough to have them called.
        if (object == objects.end())
            continue;
        // Inserted once per class however many of its methods run, so the set can be compared in
        // size with the map.
        classes.insert(object->first);
        // Empties the messages left by the row before. Without it the first refused call would
        // make all the later rows look refused as well.
        m_Lua.Reports.clear();
        // For brim.CProfile.GetName the chunk is "local o = profile result =
        // tostring((o.GetName()))". The local keeps an object made by the expression, such as an
        // iterator, alive during the call. The inner parentheses cut the call's results to exactly
        // one value: a void method like Save returns none, and tostring raises an error when it
        // gets no argument, whereas with the parentheses it gets nil and gives "nil".
        EXPECT_NE("<error>", Evaluate("local o = " + object->second + " result = tostring((o." +
                                      path.substr(dot + 1) + "()))"))
            << path;
        // A refused call is reported, not raised.
        EXPECT_EQ(refused.count(path) == 0, m_Lua.Reports.empty()) << path << ": " << JoinLines(m_Lua.Reports);
    }
    // Guards the map against dead entries. A key with a spelling mistake, or a class whose const
    // methods without arguments have all gone from Rows, would otherwise just not be looked up,
    // and the test would pass while calling less than it seems to. An entry is counted when one of
    // its methods has been called.
    EXPECT_EQ(objects.size(), classes.size());
    // Checks that nothing used above, from SetGlobal to the chunks of the loop, leaves a value on
    // the Lua stack. One value left per call would add up over the many rows.
    EXPECT_EQ(0, lua_gettop(m_Lua.GetLuaState()));
    // Shows that the redirection took effect and that the save calls in the loop did write. If the
    // folder had not been changed, the file would have gone elsewhere and the calls themselves
    // would still have looked fine.
    EXPECT_TRUE(std::filesystem::exists(saves.Path() / "saves_new.xml"));
    // The same proof for the second redirected folder. It has to be looked for here, while the
    // temporary folder is still in scope.
    EXPECT_TRUE(std::filesystem::exists(saves.Path() / "records.xml"));
    // The manager is a singleton and outlives this test, while the temporary folder belongs to it.
    // Tests that run later in the same process must not be left pointing at it, so the copy taken
    // before the loop goes back in.
    profiles.SetSavesFolder(profiles_folder);
    records.SetSavesFolder(std::wstring());
}
