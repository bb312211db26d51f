// The game's script API.
#include "game/RegisterGame.h"

#include "binding/CallLuaFunction.h"
#include "binding/Tether.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/Window.h"
#include "framework/misc/StringConversions.h"
#include "game/GameOptions.h"
#include "game/effects/CapsMove.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/gameplay/GameInfo.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/levels/LevelInfo.h"
#include "game/misc/GameMisc.h"
#include "game/misc/ScriptFunctions.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/BaseProfileData.h"
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/RecordTable.h"
#include "game/puzzle/HintLoader.h"
#include "game/shell/App.h"
#include "game/shell/FPSCounter.h"
#include "game/shell/GameBackground.h"
#include "game/shell/SystemMenu.h"
#include "game/shell/TrackManager.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "scene/RegisterScene.h"

#include <lua.hpp>

#include <string>

namespace brim {

namespace {

using tether::impl::CustomClass;

CustomClass<CFieldCap>* DeclareCap()
{
    auto* cap = new CustomClass<CFieldCap>("CFieldCap");
    cap->Method("GetType", &CFieldCap::GetType)
        ->Method("SetType", &CFieldCap::SetType)
        ->Method("IsColored", &CFieldCap::IsColored)
        ->Method("IsChain", &CFieldCap::IsChain)
        ->Method("IsSteel", &CFieldCap::IsSteel)
        ->Method("IsGem", &CFieldCap::IsGem)
        ->Constant("CapTypeGreen", static_cast<int>(CFieldCap::CapTypeGreen))
        ->Constant("CapTypeYellow", static_cast<int>(CFieldCap::CapTypeYellow))
        ->Constant("CapTypeRed", static_cast<int>(CFieldCap::CapTypeRed))
        ->Constant("CapTypeBlue", static_cast<int>(CFieldCap::CapTypeBlue))
        ->Constant("CapTypeOrange", static_cast<int>(CFieldCap::CapTypeOrange))
        ->Constant("CapTypeWhite", static_cast<int>(CFieldCap::CapTypeWhite))
        ->Constant("CapTypeViolet", static_cast<int>(CFieldCap::CapTypeViolet));
    return cap;
}

CustomClass<CFieldCell>* DeclareCell()
{
    auto* cell = new CustomClass<CFieldCell>("CFieldCell");
    cell->Method("GetCellPos", &CFieldCell::GetCellPos)
        ->Method("GetCapPos", &CFieldCell::GetCapPos)
        ->Method("AddLock", &CFieldCell::AddLock)
        ->Method("DecLock", &CFieldCell::DecLock)
        ->Method("IsFree", &CFieldCell::IsFree)
        ->Method("GetCellOffset", &CFieldCell::GetCellOffset)
        ->Method("GetCap", &CFieldCell::GetCap);
    return cell;
}

// The field's operations in the scripts' own forms.
const GameplaySettings& GetFieldGameplaySettings(const CGameField& _field)
{
    return *_field.GetGameplaySettings();
}

// Nil for a field without profile data.
CBaseProfileData* GetFieldPlayerProfile(CGameField& _field)
{
    return _field.GetProfileData();
}

bool ShowFieldHintByIndexes(CGameField& _field, const oxel::misc::Vector<int>& _from,
                            const oxel::misc::Vector<int>& _to, float _time)
{
    return _field.ShowHintByIndexes(_from.X, _from.Y, _to.X, _to.Y, _time);
}

oxel::misc::Vector<float> GetFieldSize(const CGameField& _field)
{
    return _field.GetFieldSize();
}

oxel::misc::Vector<float> GetFieldOffsetOnGameWindow(const CGameField& _field)
{
    return _field.GetOffsetOnGameWindow();
}

void AddFieldCompositeEffect(CGameField& _field, oxel::misc::Vector<float> _pos, const std::wstring& _name)
{
    _field.AddCompositeEffect(_pos.X, _pos.Y, oxel::misc::ToNarrow(_name));
}

void AddFieldTextClip(CGameField& _field, const std::string& _clip_id, const std::wstring& _text,
                      oxel::misc::Vector<float> _pos, float _scale, oxel::core::CTimer* _timer)
{
    _field.AddTextClip(_clip_id, _text, _pos, _scale, _timer);
}

// Every operation of the field, in the order the scripts' documentation lists them.
CustomClass<CGameField>* DeclareField()
{
    using BlowCell = void (CGameField::*)(CFieldCell*, int, float);
    using BlowIndexes = void (CGameField::*)(int, int, int, float);
    auto* field = new CustomClass<CGameField>("CGameField");
    field->Method("DropField", &CGameField::DropField)
        ->Method("ShowHintForMove", &CGameField::ShowHintForMove)
        ->Method("GetCell", static_cast<CFieldCell* (CGameField::*)(int, int)>(&CGameField::GetCell))
        ->Method("BlowUpCell", static_cast<BlowCell>(&CGameField::BlowUpCell))
        ->Method("BlowUpCell", static_cast<BlowIndexes>(&CGameField::BlowUpCell))
        ->Method("GetCurrentActiveTotem", &CGameField::GetCurrentActiveTotem)
        ->Method("SetCurrentActiveTotem", &CGameField::SetCurrentActiveTotem)
        ->Method("GetCurrentTotemStage", &CGameField::GetCurrentTotemStage)
        ->Method("SetCurrentTotemStage", &CGameField::SetCurrentTotemStage)
        ->Method("AddLuaEffectsCount", &CGameField::AddLuaEffectsCount)
        ->Method("DecLuaEffectsCount", &CGameField::DecLuaEffectsCount)
        ->Method("GetGameTime", &CGameField::GetGameTime)
        ->Method("SetGameTime", &CGameField::SetGameTime)
        ->Method("GetDestroyedGems", &CGameField::GetDestroyedGems)
        ->Method("StopGameTime", &CGameField::StopGameTime)
        ->Method("GetPrizeIndex", &CGameField::GetPrizeIndex)
        ->Method("GetMoneyPrize", &CGameField::GetMoneyPrize)
        ->GlobalMethod("GetGameplaySettings", &GetFieldGameplaySettings)
        ->GlobalMethod("GetPlayerProfile", &GetFieldPlayerProfile)
        ->Method("GetHintResumeTime", &CGameField::GetHintResumeTime)
        ->Method("SetHintResumeTime", &CGameField::SetHintResumeTime)
        ->Method("GetHintBonusTime", &CGameField::GetHintBonusTime)
        ->Method("SetHintBonusTime", &CGameField::SetHintBonusTime)
        ->Method("AddScoreToProfile", &CGameField::AddScoreToProfile)
        ->Method("RunScoreFrenzy", &CGameField::RunScoreFrenzy)
        ->Method("IsChainShield", &CGameField::IsChainShield)
        ->Method("SetChainShield", &CGameField::SetChainShield)
        ->Method("IsSteelShield", &CGameField::IsSteelShield)
        ->Method("SetSteelShield", &CGameField::SetSteelShield)
        ->Method("GetRandomColor", &CGameField::GetRandomColor)
        ->Method("AddGemToCell", &CGameField::AddGemToCell)
        ->Method("AddBonusToCell", &CGameField::AddBonusToCell)
        ->Method("ChangeCapType", &CGameField::ChangeCapType)
        ->Method("SetShakedWidget", &CGameField::SetShakedWidget)
        ->Method("SetLoseTime", &CGameField::SetLoseTime)
        ->Method("InitMatchesCheck", &CGameField::InitMatchesCheck)
        ->Method("DropCollectedGems", &CGameField::DropCollectedGems)
        ->Method("InitNoEffectsEvent", &CGameField::InitNoEffectsEvent)
        ->Method("FinishGame", &CGameField::FinishGame)
        ->Method("GetMaxNewGemsCount", &CGameField::GetMaxNewGemsCount)
        ->Method("ShouldDropNewCaps", &CGameField::SetDropNewCaps)
        ->Method("GetGameInfo", static_cast<GameInfo& (CGameField::*)()>(&CGameField::GetGameInfo))
        ->GlobalMethod("ShowHintByIndexes", &ShowFieldHintByIndexes)
        ->Method("GetHash", &CGameField::GetHash)
        ->GlobalMethod("GetFieldSize", &GetFieldSize)
        ->Method("PlayClipOnField", &CGameField::PlayClipOnField)
        ->Method("GetGemsCountToWin", &CGameField::GetGemsCountToWin)
        ->GlobalMethod("GetOffsetOnGameWindow", &GetFieldOffsetOnGameWindow)
        ->Method("SetHintCapType", &CGameField::SetHintCapType)
        ->Method("SetStrategy", &CGameField::SetStrategy)
        ->GlobalMethod("AddCompositeEffect", &AddFieldCompositeEffect)
        ->Method("ClearAchFlag", &CGameField::ClearAchFlag)
        ->Method("SetShowComboText", &CGameField::SetShowComboText)
        ->Method("DropStrategy", &CGameField::DropStrategy)
        ->Method("ClearAllAchievements", &CGameField::ClearAllAchievements)
        ->Method("ForceFinishOfStartLevel", &CGameField::ForceFinishOfStartLevel)
        ->Method("InitStartLevel", &CGameField::InitStartLevel)
        ->Method("MixCaps", &CGameField::MixCaps)
        ->Method("IsEffectsOnField", &CGameField::IsEffectsOnField)
        ->GlobalMethod("AddTextClip", &AddFieldTextClip)
        ->Method("HasStrategy", &CGameField::HasStrategy)
        ->Constant("AchievementFlagSuperCombo", static_cast<int>(CGameField::AchievementFlagSuperCombo))
        ->Constant("AchievementFlagFastDestroy", static_cast<int>(CGameField::AchievementFlagFastDestroy))
        ->Constant("AchievementFlagSuperModePerLevel", static_cast<int>(CGameField::AchievementFlagSuperModePerLevel))
        ->Constant("AchievementFlagSevenCaps", static_cast<int>(CGameField::AchievementFlagSevenCaps))
        ->Constant("AchievementFlagSuperModeTotal", static_cast<int>(CGameField::AchievementFlagSuperModeTotal))
        ->Constant("AchievementFlagCupsDestroyer", static_cast<int>(CGameField::AchievementFlagCupsDestroyer))
        ->Constant("AchievementFlagOneMillionScore", static_cast<int>(CGameField::AchievementFlagOneMillionScore))
        ->Constant("AchievementFlagGemsDestroyer", static_cast<int>(CGameField::AchievementFlagGemsDestroyer))
        ->Constant("AchievementFlagGemsInCombo", static_cast<int>(CGameField::AchievementFlagGemsInCombo))
        ->Constant("AchievementFlagCapsInCombo", static_cast<int>(CGameField::AchievementFlagCapsInCombo))
        ->Constant("AchievementFlagBonusesInCombo", static_cast<int>(CGameField::AchievementFlagBonusesInCombo))
        ->Constant("AchievementFlagChainInCombo", static_cast<int>(CGameField::AchievementFlagChainInCombo))
        ->Constant("AchievementFlagFastGemsCollect", static_cast<int>(CGameField::AchievementFlagFastGemsCollect));
    return field;
}

CustomClass<GameInfo>* DeclareGameInfo()
{
    auto* info = new CustomClass<GameInfo>("GameInfo");
    info->Method("GetBestCombo", &GameInfo::GetBestCombo)
        ->Method("GetDestroyedCapsCount", &GameInfo::GetDestroyedCapsCount)
        ->Method("GetBonusUsed", &GameInfo::GetBonusUsed)
        ->Method("GetTotemsUsedCount", &GameInfo::GetTotemsUsedCount)
        ->Method("SetTotemsUsedCount", &GameInfo::SetTotemsUsedCount)
        ->Method("GetAchievementRecivedCount", &GameInfo::GetAchievementRecivedCount)
        ->Method("SetAchievementRecivedCount", &GameInfo::SetAchievementRecivedCount)
        ->Method("GetMovesCount", &GameInfo::GetMovesCount)
        ->Method("GetPlayersDropsCount", &GameInfo::GetPlayersDropsCount)
        ->Method("SetPlayersDropsCount", &GameInfo::SetPlayersDropsCount);
    return info;
}

void GetSettingsInfoFromLevel(GameplaySettings& _settings, const CMatchLevelInfo& _level)
{
    _settings.GetInfoFromLevel(&_level);
}

void GetSettingsInfoFromProfile(GameplaySettings& _settings, const CProfileDataClassic& _profile)
{
    _settings.GetInfoFromProfile(&_profile);
}

// The level's values first: the effective settings are built for the level given.
void FormSettingsInfo(GameplaySettings& _settings, const CMatchLevelInfo& _level)
{
    _settings.GetInfoFromLevel(&_level);
    _settings.FormSettingsInfo();
}

CustomClass<GameplaySettings>* DeclareGameplaySettings()
{
    auto* settings = new CustomClass<GameplaySettings>("GameplaySettings");
    settings->Constructor<const CMatchLevelInfo*>()
        ->Constant("BonusesListWeak", static_cast<int>(GameplaySettings::BonusesListWeak))
        ->Constant("BonusesListStrong", static_cast<int>(GameplaySettings::BonusesListStrong))
        ->Method("GetPrizeTimeInfo", &GameplaySettings::GetPrizeTimeInfo)
        ->Method("EnumBonusesList", &GameplaySettings::EnumBonusesList)
        ->Method("GetBonusesListElement", &GameplaySettings::GetBonusesListElement)
        ->GlobalMethod("GetInfoFromLevel", &GetSettingsInfoFromLevel)
        ->GlobalMethod("GetInfoFromProfile", &GetSettingsInfoFromProfile)
        ->GlobalMethod("FormSettingsInfo", &FormSettingsInfo)
        ->Method("SetItemLevel", &GameplaySettings::SetItemLevel)
        ->Method("GetItemLevel", &GameplaySettings::GetItemLevel)
        ->Method("SetGemTarget", &GameplaySettings::SetGemTarget)
        ->Method("GetGemTarget", &GameplaySettings::GetGemTarget)
        ->Method("SetBonusForce", &GameplaySettings::SetBonusForce);
    return settings;
}

void InitWidgetGameField(CGameFieldWidget& _widget, const CMatchLevelInfo& _level, CBaseProfileData& _profile_data,
                         GameplaySettings& _settings, bool _restore)
{
    _widget.InitGameField(&_level, &_profile_data, &_settings, _restore);
}

CustomClass<CGameFieldWidget>* DeclareFieldWidget()
{
    auto* widget = new CustomClass<CGameFieldWidget>("CGameFieldWidget");
    widget->Base<oxel::gui::CWidget>()
        ->Method("GetGameField", &CGameFieldWidget::GetGameField)
        ->GlobalMethod("InitGameField", &InitWidgetGameField);
    return widget;
}

CustomClass<puzzle::CHintLoader>* DeclareHintLoader()
{
    auto* loader = new CustomClass<puzzle::CHintLoader>("CHintLoader");
    loader->Constructor<>()
        ->Method("Load", &puzzle::CHintLoader::Load)
        ->Method("GetHintByHash", &puzzle::CHintLoader::GetHintByHash);
    return loader;
}

CustomClass<CFPSCounter>* DeclareFPSCounter()
{
    auto* counter = new CustomClass<CFPSCounter>("CFPSCounter");
    counter->Method("GetAvrFPS", &CFPSCounter::GetAvrFPS)
        ->Method("GetMaxFPS", &CFPSCounter::GetMaxFPS)
        ->Method("GetMinFPS", &CFPSCounter::GetMinFPS);
    return counter;
}

// The screen mode is declared to no script: "GetScreenMode" and "SetScreenMode" are there, but
// scripts change the mode through the full-screen flag.
CustomClass<CGameOptions>* DeclareGameOptions()
{
    auto* options = new CustomClass<CGameOptions>("CGameOptions");
    options->Method("UpdateLocalSettings", &CGameOptions::UpdateLocalSettings)
        ->Method("Save", &CGameOptions::Save)
        ->Method("RestoreOptions", &CGameOptions::RestoreOptions)
        ->Method("RestoreResolution", &CGameOptions::RestoreResolution)
        ->Method("SetSoundVolume", &CGameOptions::SetSoundVolume)
        ->Method("GetSoundVolume", &CGameOptions::GetSoundVolume)
        ->Method("SetMusicVolume", &CGameOptions::SetMusicVolume)
        ->Method("GetMusicVolume", &CGameOptions::GetMusicVolume)
        ->Method("GetScreenMode", &CGameOptions::GetScreenMode)
        ->Method("SetScreenMode", &CGameOptions::SetScreenMode)
        ->Method("GetFullScreenMode", &CGameOptions::GetFullScreenMode)
        ->Method("SetFullScreenMode", &CGameOptions::SetFullScreenMode)
        ->Method("GetUseCustomCursors", &CGameOptions::GetUseCustomCursors)
        ->Method("SetUseCustomCursors", &CGameOptions::SetUseCustomCursors)
        ->Method("ApplyOptionsChanges", &CGameOptions::ApplyOptionsChanges)
        ->Method("ApplyMusicChanges", &CGameOptions::ApplyMusicChanges);
    return options;
}

CustomClass<CTrackManager>* DeclareTrackManager()
{
    auto* tracks = new CustomClass<CTrackManager>("CTrackManager");
    tracks->Method("LoadOptions", &CTrackManager::LoadOptions)
        ->Method("UpdateCurrentTrack", &CTrackManager::UpdateCurrentTrack)
        ->Method("StopCurrentTrack", &CTrackManager::StopCurrentTrack);
    return tracks;
}

CustomClass<CGameBackground>* DeclareGameBackground()
{
    auto* background = new CustomClass<CGameBackground>("CGameBackground");
    background->Method("Init", &CGameBackground::Init)
        ->Method("AdvanceLevel", &CGameBackground::AdvanceLevel)
        ->Method("Draw", &CGameBackground::Draw)
        ->Method("Update", &CGameBackground::Update)
        ->Method("DisableSounds", &CGameBackground::DisableSounds)
        ->Method("LoadSettings", &CGameBackground::LoadSettings)
        ->Method("SetUseClip", &CGameBackground::SetUseClip);
    return background;
}

CustomClass<CSystemMenu>* DeclareSystemMenu()
{
    auto* menu = new CustomClass<CSystemMenu>("CSystemMenu");
    menu->Method("Load", &CSystemMenu::Load);
    return menu;
}

CustomClass<CProfileManager>* DeclareProfileManager()
{
    auto* manager = new CustomClass<CProfileManager>("CProfileManager");
    manager->Method("Save", &CProfileManager::Save)
        ->Method("SetCurrentProfile",
                 static_cast<void (CProfileManager::*)(const std::wstring&)>(&CProfileManager::SetCurrentProfile))
        ->Method("SetCurrentProfile",
                 static_cast<void (CProfileManager::*)(unsigned)>(&CProfileManager::SetCurrentProfile))
        ->Method("EnumProfiles", &CProfileManager::EnumProfiles)
        ->Method("GetProfile",
                 static_cast<const CProfile* (CProfileManager::*)(unsigned) const>(&CProfileManager::GetProfile))
        ->Method("GetProfile", static_cast<const CProfile* (CProfileManager::*)(const std::wstring&) const>(
                                   &CProfileManager::GetProfile))
        ->Method("GetCurrentProfile", &CProfileManager::GetCurrentProfile)
        ->Method("Rename", &CProfileManager::Rename)
        ->Method("DeleteProfile", &CProfileManager::DeleteProfile)
        ->Method("CreateProfile", &CProfileManager::CreateProfile)
        ->Method("GetSavesFolder", &CProfileManager::GetSavesFolder);
    return manager;
}

CustomClass<CProfile>* DeclareProfile()
{
    auto* profile = new CustomClass<CProfile>("CProfile");
    profile->Constructor<>()
        ->Method("GetGUID", &CProfile::GetGUID)
        ->Method("SetName", &CProfile::SetName)
        ->Method("GetName", &CProfile::GetName)
        ->Method("GetClassicData", static_cast<CProfileDataClassic& (CProfile::*)()>(&CProfile::GetClassicData))
        ->Method("SaveGameType", &CProfile::SaveGameType)
        ->Constant("GameModeFlagPuzzle", static_cast<int>(CProfile::GameModeFlagPuzzle))
        ->Constant("GameModeFlagEndless", static_cast<int>(CProfile::GameModeFlagEndless));
    return profile;
}

CustomClass<CProfileDataClassic>* DeclareProfileDataClassic()
{
    auto* data = new CustomClass<CProfileDataClassic>("CProfileDataClassic");
    data->Method("GetMoney", &CProfileDataClassic::GetMoney)
        ->Method("SetMoney", &CProfileDataClassic::SetMoney)
        ->Method("GetScore", &CProfileDataClassic::GetScore)
        ->Method("SetScore", &CProfileDataClassic::SetScore)
        ->Method("GetItemLevel", &CProfileDataClassic::GetItemLevel)
        ->Method("SetItemLevel", &CProfileDataClassic::SetItemLevel);
    return data;
}

CustomClass<CAchievements::AchievementSettings>* DeclareAchievementSettings()
{
    using Settings = CAchievements::AchievementSettings;
    auto* settings = new CustomClass<Settings>("AchievementSettings");
    settings->Property("MaxProgress", &Settings::MaxProgress)
        ->Property("ShowProgressStep", &Settings::ShowProgressStep)
        ->Property("Score", &Settings::Score)
        ->Property("Image", &Settings::Image)
        ->Property("Title", &Settings::Title)
        ->Property("Description", &Settings::Description)
        ->Property("ShowTemplate", &Settings::ShowTemplate);
    return settings;
}

CustomClass<CAchievements::ConstSettingsIteratorT>* DeclareSettingsIterator()
{
    using Iterator = CAchievements::ConstSettingsIteratorT;
    auto* iterator = new CustomClass<Iterator>("ConstSettingsIteratorT");
    iterator->Method("Next", &Iterator::Next)->Method("Get", &Iterator::Get)->Method("IsEnd", &Iterator::IsEnd);
    return iterator;
}

// The iterator's (id, settings) pair, a class without a name of its own.
CustomClass<CAchievements::SettingsT::value_type>* DeclareSettingsPair()
{
    using Pair = CAchievements::SettingsT::value_type;
    auto* pair = new CustomClass<Pair>("");
    pair->Property("first", &Pair::first)->Property("second", &Pair::second);
    return pair;
}

CustomClass<CAchievements>* DeclareAchievements()
{
    auto* achievements = new CustomClass<CAchievements>("CAchievements");
    achievements->Method("GetProfileAchievements", &CAchievements::GetProfileAchievements)
        ->Method("GetAchievementSettings", &CAchievements::GetAchievementSettings)
        ->Method("GetAchievementSettingsIterator", &CAchievements::GetAchievementSettingsIterator)
        ->Method("SaveProfilesAchievements", &CAchievements::SaveProfilesAchievements);
    return achievements;
}

CustomClass<CProfileAchievements>* DeclareProfileAchievements()
{
    auto* progress = new CustomClass<CProfileAchievements>("CProfileAchievements");
    progress->Method("GetProgress", &CProfileAchievements::GetProgress)
        ->Method("AddProgress", &CProfileAchievements::AddProgress)
        ->Method("IsCompleted", &CProfileAchievements::IsCompleted)
        ->Method("GetScore", &CProfileAchievements::GetScore);
    return progress;
}

CustomClass<CRecordTable>* DeclareRecordTable()
{
    auto* table = new CustomClass<CRecordTable>("CRecordTable");
    table->Method("Clear", &CRecordTable::Clear)
        ->Method("GetMinimalRecord", &CRecordTable::GetMinimalRecord)
        ->Method("AddRecord", &CRecordTable::AddRecord)
        ->Method("EnumRecords", &CRecordTable::EnumRecords)
        ->Method("GetRecord", &CRecordTable::GetRecord)
        ->Method("GetLastRecord", &CRecordTable::GetLastRecord)
        ->Method("GetLastMode", &CRecordTable::GetLastMode)
        ->Method("Load", &CRecordTable::Load)
        ->Method("Save", &CRecordTable::Save)
        ->Method("SetSavesFolder", &CRecordTable::SetSavesFolder);
    return table;
}

CustomClass<RecordInfo>* DeclareRecordInfo()
{
    auto* record = new CustomClass<RecordInfo>("RecordInfo");
    record->Property("Name", &RecordInfo::Name)
        ->Property("Time", &RecordInfo::Time)
        ->Property("Score", &RecordInfo::Score)
        ->Property("Level", &RecordInfo::Level);
    return record;
}

// The frame-rate functions of the game's application; without it the counter stays off.
bool EnableFPSCounter(bool _on)
{
    CApp* app = GetApp();
    return app && app->EnableFPSCounter(_on);
}

void DropFPSCounter()
{
    if (CApp* app = GetApp())
        app->DropFPSCounter();
}

const CFPSCounter& GetFPSCounter()
{
    static const CFPSCounter none;              // never counts
    const CApp* app = GetApp();
    return app ? app->GetFPSCounter() : none;
}

// Plays the first classic level on the window's field, until scripts start levels themselves.
bool StartSampleLevel(oxel::gui::CWindow* _window)
{
    CApp* app = GetApp();
    return app && _window && app->StartSampleLevel(*_window);
}

// Protected: a script's "game" may be anything, even a table whose "__newindex" raises.
// Takes the value to store as its one argument.
int StoreGameField(lua_State* _state)
{
    lua_getglobal(_state, "game");
    if (lua_isnil(_state, -1))
    {
        lua_pop(_state, 1);
        lua_newtable(_state);
        lua_pushvalue(_state, -1);
        lua_setglobal(_state, "game");
    }
    lua_pushvalue(_state, 1);
    lua_setfield(_state, -2, "field");
    return 0;
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    // The four forms of "StringFormat", which the binding tells apart by their arguments.
    std::wstring (*const FormatIntegers)(const std::wstring&, int, int) = &StringFormat;
    std::wstring (*const FormatInteger)(const std::wstring&, int) = &StringFormat;
    std::wstring (*const FormatText)(const std::wstring&, const std::wstring&) = &StringFormat;
    std::wstring (*const FormatTexts)(const std::wstring&, const std::wstring&, const std::wstring&) = &StringFormat;
    zorn::RegisterLuaBindings(_host);
    _host.Insert(tether::Declare("brim")
                     ->Merge(tether::Declare("strategy")->AddClass(
                         new CustomClass<strategy::CBaseFieldStrategy>("CBaseFieldStrategy")))
                     ->AddClass(DeclareFieldWidget())
                     ->AddClass(new CustomClass<PrizeTime>("PrizeTime"))
                     ->AddClass(new CustomClass<CMatchLevelInfo>("CMatchLevelInfo"))
                     ->AddClass(DeclareGameplaySettings())
                     ->AddClass(DeclareGameInfo())
                     ->AddClass(DeclareCap())
                     ->AddClass(DeclareCell())
                     ->AddClass(DeclareField())
                     ->AddClass(new CustomClass<CBaseProfileData>("CBaseProfileData"))
                     ->Merge(tether::Declare("puzzle")->AddClass(DeclareHintLoader()))
                     ->AddFunction(tether::Function("CahngeTestCapsCahngeDraw", &CahngeTestCapsCahngeDraw))
                     ->AddClass(DeclareGameOptions())
                     ->Merge(tether::Declare("g_GameOptions")
                                 ->AddFunction(tether::Function("Instance", &CGameOptions::Instance)))
                     ->AddClass(DeclareTrackManager())
                     ->Merge(tether::Declare("g_TrackManager")
                                 ->AddFunction(tether::Function("Instance", &CTrackManager::Instance)))
                     ->AddClass(DeclareGameBackground())
                     ->Merge(tether::Declare("g_GameBackground")
                                 ->AddFunction(tether::Function("Instance", &CGameBackground::Instance)))
                     ->AddClass(DeclareSystemMenu())
                     ->Merge(tether::Declare("g_SystemMenu")
                                 ->AddFunction(tether::Function("Instance", &CSystemMenu::Instance)))
                     ->AddClass(DeclareProfileManager())
                     ->Merge(tether::Declare("g_ProfileManager")
                                 ->AddFunction(tether::Function("Instance", &CProfileManager::Instance)))
                     ->AddClass(DeclareProfile())
                     ->AddClass(DeclareProfileDataClassic())
                     ->AddClass(DeclareAchievements())
                     ->Merge(tether::Declare("CAchievements")
                                 ->AddClass(DeclareAchievementSettings())
                                 ->AddClass(DeclareSettingsIterator())
                                 ->AddClass(DeclareSettingsPair()))
                     ->Merge(tether::Declare("g_Achievements")
                                 ->AddFunction(tether::Function("Instance", &CAchievements::Instance)))
                     ->AddClass(DeclareProfileAchievements())
                     ->AddClass(DeclareRecordTable())
                     ->AddClass(DeclareRecordInfo())
                     ->Merge(tether::Declare("g_RecordTable")
                                 ->AddFunction(tether::Function("Instance", &CRecordTable::Instance)))
                     ->AddClass(DeclareFPSCounter())
                     ->AddFunction(tether::Function("AddEffectToWidget", &AddEffectToWidget))
                     ->AddFunction(tether::Function("AddShowEffectToWidget", &AddShowEffectToWidget))
                     ->AddFunction(tether::Function("AddShowToWidget", &AddShowToWidget))
                     ->AddFunction(tether::Function("AddHideEffectToWidget", &AddHideEffectToWidget))
                     ->AddFunction(tether::Function("AddRemoveEffectToWidget", &AddRemoveEffectToWidget))
                     ->AddFunction(tether::Function("AddChangeMainWindowEffect", &AddChangeMainWindowEffect))
                     ->AddFunction(tether::Function("WindowHasEffects", &WindowHasEffects))
                     ->AddFunction(tether::Function("SetParticleSystemColor", &SetParticleSystemColor))
                     ->AddFunction(tether::Function("GetFPSCounter", &GetFPSCounter))
                     ->AddFunction(tether::Function("EnableFPSCounter", &EnableFPSCounter))
                     ->AddFunction(tether::Function("DropFPSCounter", &DropFPSCounter))
                     ->AddFunction(tether::Function("IsAllSpaces", &IsAllSpaces))
                     ->AddFunction(tether::Function("StringFormat", FormatIntegers))
                     ->AddFunction(tether::Function("StringFormat", FormatInteger))
                     ->AddFunction(tether::Function("StringFormat", FormatText))
                     ->AddFunction(tether::Function("StringFormat", FormatTexts))
                     ->AddFunction(tether::Function("ReplaceDollarByS", &ReplaceDollarByS))
                     ->AddFunction(tether::Function("StartSampleLevel", &StartSampleLevel))
                     ->Merge(tether::Declare("misc")
                                 ->AddFunction(tether::Function("CreateGUIDString", &misc::CreateGUIDString))
                                 ->AddFunction(tether::Function("RenderTextureSector", &misc::RenderTextureSector))
                                 ->AddFunction(tether::Function("RenderBorderedImage", &misc::RenderBorderedImage))));
}

bool SetLuaGameField(tether::CHost& _host, CGameField* _field)
{
    lua_State* state = _host.GetLuaState();
    const int top = lua_gettop(state);
    lua_pushcfunction(state, &StoreGameField);
    if (tether::impl::PushResult<CGameField*>(_host, state, static_cast<CGameField*>(_field)) != 1)
    {
        lua_settop(state, top);         // the host has reported the class it lacks
        return false;
    }
    const int status = lua_pcall(state, 1, 0, 0);
    tether::impl::SettleCall(_host, state, status, false);
    lua_settop(state, top);
    return status == 0;
}

}  // namespace brim
