// The game's script API.
#include "game/RegisterGame.h"

#include "binding/CallGuard.h"
#include "binding/CallLuaFunction.h"
#include "binding/Dispatch.h"
#include "binding/Tether.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/Window.h"
#include "framework/lua/Iterators.h"
#include "framework/lua/PointerClass.h"
#include "framework/lua/RawCall.h"
#include "framework/lua/ScriptShare.h"
#include "framework/misc/Assert.h"
#include "framework/misc/GenericIterator.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/animation/Clip.h"
#include "game/GameOptions.h"
#include "game/effects/CapsMove.h"
#include "game/effects/ColorToOffsetShader.h"
#include "game/effects/ImageWave.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/gameplay/GameHelpers.h"
#include "game/gameplay/GameInfo.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/gameplay/GemBarDrawer.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/GameStruct.h"
#include "game/levels/LevelInfo.h"
#include "game/misc/Flags.h"
#include "game/misc/GUIDText.h"
#include "game/misc/GameDrawing.h"
#include "game/misc/ScriptFunctions.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/BaseProfileData.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileDataEndless.h"
#include "game/profiles/ProfileDataPuzzle.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/ProfileRecords.h"
#include "game/profiles/RecordTable.h"
#include "game/puzzle/HintLoader.h"
#include "game/shell/App.h"
#include "game/shell/FPSCounter.h"
#include "game/shell/GameBackground.h"
#include "game/shell/SystemMenu.h"
#include "game/shell/TrackManager.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "game/strategy/BenchmarkStrategy.h"
#include "game/strategy/FirstMoveTutorialStrategy.h"
#include "game/strategy/TotemTutorialStrategy.h"
#include "scene/RegisterScene.h"

#include <lua.hpp>

#include <string>
#include <typeinfo>
#include <vector>

namespace brim {

namespace {

using oxel::lua::DeclarePointer;
using tether::impl::CustomClass;

// Builds the script-side description of the cap class and returns it, as the other Declare
// functions here do for theirs. Each allocates a description under the name scripts use, fills it
// through chained calls and hands back the bare pointer, which RegisterLuaApi hangs into the
// "brim" tree. None of them touches the host or a Lua state, so they can be called before anything
// of the game is registered.
CustomClass<CFieldCap>* DeclareCap()
{
    // The string is the class's name for scripts and is independent of the C++ name. Renaming the
    // C++ class leaves scripts alone, while changing the string breaks any script that uses it.
    auto* cap = new CustomClass<CFieldCap>("CFieldCap");
    // The enumerators are cast to int, so scripts see plain numbers. No constructor is declared: a
    // script reaches a cap through a cell's "GetCap" and does not make one by itself.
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

// Cells have no constructor for scripts either. They come out of the field's "GetCell" and the
// random-cell functions of "game_helpers", as pointers to cells that belong to the field.
CustomClass<CFieldCell>* DeclareCell()
{
    auto* cell = new CustomClass<CFieldCell>("CFieldCell");
    // The cast on GetCap spells out the full signature and so selects the const form. What a
    // script receives from a cell is therefore a pointer to a const cap, whatever other forms the
    // cell class has.
    cell->Method("GetCellPos", &CFieldCell::GetCellPos)
        ->Method("GetCapPos", &CFieldCell::GetCapPos)
        ->Method("AddLock", &CFieldCell::AddLock)
        ->Method("DecLock", &CFieldCell::DecLock)
        ->Method("IsFree", &CFieldCell::IsFree)
        ->Method("GetCellOffset", &CFieldCell::GetCellOffset)
        ->Method("GetCap", static_cast<const CFieldCap* (CFieldCell::*)() const>(&CFieldCell::GetCap));
    return cell;
}

// The field's operations in the scripts' own forms.
const GameplaySettings& GetFieldGameplaySettings(CGameField& _field)
{
    // Turns what the field holds into a reference, so the field's own settings leave here and not
    // a copy. The field must already have its settings when a script asks for them.
    return *_field.GetGameplaySettings();
}

// Nil for a field without profile data. The data is its profile's, which can be deleted while
// the field plays: the record is checked against the data itself, not against the field.
int PushFieldPlayerProfile(const tether::impl::Results& _out, CGameField& _field)
{
    // The pointer is read once and kept, so the null test and the push below work on the same
    // data.
    CBaseProfileData* data = _field.GetProfileData();
    if (!data)
    {
        // A raw function has to report exactly what it left on the Lua stack. Here that is one nil
        // and a count of 1, so the script still gets a value it can test.
        lua_pushnil(_out.State);
        return 1;
    }
    // The type named is the base class, the static type of the pointer, because the field may play
    // with the data of different game types. The life watched is the data's own, taken from the
    // same object that is pushed. The return value is again the count of pushed results.
    return tether::impl::PushWatched(_out, &typeid(CBaseProfileData), data, false, data->WatchLife());
}

// Takes two cell positions as vectors and passes them on as four numbers, X before Y in each pair.
// A hint from (2, 3) to (4, 3) becomes ShowHintByIndexes(2, 3, 4, 3, _time). Swapping a pair would
// still compile, since all four are ints.
bool ShowFieldHintByIndexes(CGameField& _field, oxel::misc::Vector<int> _from, oxel::misc::Vector<int> _to,
                            float _time)
{
    return _field.ShowHintByIndexes(_from.X, _from.Y, _to.X, _to.Y, _time);
}

// Returns the size by value, so the script holds a vector of its own. Nothing in it refers back
// into the field, and it stays valid after the field is gone.
oxel::misc::Vector<float> GetFieldSize(const CGameField& _field)
{
    return _field.GetFieldSize();
}

// By value for the same reason as the size: the offset is a snapshot, and a script that needs the
// current one has to ask again.
oxel::misc::Vector<float> GetFieldOffsetOnGameWindow(const CGameField& _field)
{
    return _field.GetOffsetOnGameWindow();
}

// Adapts the scripts' form to the field's. The position arrives as one vector and goes on as two
// floats, and the effect's name arrives as wide text and goes on narrow.
void AddFieldCompositeEffect(CGameField& _field, oxel::misc::Vector<float> _pos, const std::wstring& _name)
{
    _field.AddCompositeEffect(_pos.X, _pos.Y, oxel::misc::ToNarrow(_name));
}

// The arguments go through unchanged; the wrapper fixes the signature that scripts are matched
// against. The timer is passed on as the plain pointer it came as, with no check here, so what a
// null one means is up to the field.
void AddFieldTextClip(CGameField& _field, const std::string& _clip_id, const std::wstring& _text,
                      oxel::misc::Vector<float> _pos, float _scale, oxel::core::CTimer* _timer)
{
    _field.AddTextClip(_clip_id, _text, _pos, _scale, _timer);
}

// A field method that runs script hooks, called by a script: a hook may start another level,
// which replaces the field, and the field must outlive the call.
template <auto Method>
struct GuardedFieldCall;
// Takes the method pointer apart into its result and argument types, so Run becomes a plain
// function with the field as its first parameter, the shape GlobalMethod is given elsewhere. The
// primary template has no body: a const method, or a method of another class, does not match this
// form and fails to compile instead of being bound unguarded.
template <class R, class... A, R (CGameField::*Method)(A...)>
struct GuardedFieldCall<Method>
{
    // The argument types are the method's own, so a parameter the method takes by reference stays
    // a reference here, and one taken by value is copied into this call.
    static R Run(CGameField& _field, A... _args)
    {
        // The guard is declared before the call and so is destroyed after the method has returned
        // and its result has been made. Without it a hook that starts another level could delete
        // the field while its own method is still running on it.
        tether::CallGuard guard(&_field);
        return (_field.*Method)(_args...);
    }
};

// Scripts hand the level's text over by value.
void InitFieldStartLevel(CGameField& _field, std::wstring _level_text)
{
    // The text is this call's own variable. Should the field's method change it, the change ends
    // here and does not reach the script's string.
    _field.InitStartLevel(_level_text);
}

// Every operation of the field, in the order the scripts' documentation lists them. Fields,
// their cells and their caps are checked handles (their owners delete them while scripts run);
// the field's records (its game info, its settings) are borrowed from it.
CustomClass<CGameField>* DeclareField()
{
    using BlowCell = void (CGameField::*)(CFieldCell*, int, float);
    using BlowIndexes = void (CGameField::*)(int, int, int, float);
    // The two aliases above name the forms of BlowUpCell, and both are registered under one script
    // name. A call with a cell, an int and a float has three arguments; one with three ints and a
    // float has four, so the count alone keeps the two apart.
    auto* field = new CustomClass<CGameField>("CGameField");
    // The cast on GetCell selects the non-const form, so scripts get cells they may change, for
    // instance to lock them. "GetGameplaySettings" goes through the free function above, since
    // scripts are given a reference to the settings.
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
        ->GlobalMethod("GetGameplaySettings", &GetFieldGameplaySettings);
    // This operation pushes its own result, so it is added by a free function and the chain has to
    // break here. Its place between two chained blocks keeps the documented order. The result kind
    // says "Checked" to agree with PushFieldPlayerProfile, which pushes a watched record; changing
    // one means changing the other.
    oxel::lua::AddRaw<CGameField, &PushFieldPlayerProfile>(field, "GetPlayerProfile", false,
                                                           tether::impl::ResultKind::Checked);
    // Of the field's methods, "RunScoreFrenzy" goes through GuardedFieldCall; another method that
    // starts to run script hooks needs the same wrapper. "ShouldDropNewCaps" is bound to
    // SetDropNewCaps, so the script name and the C++ name differ. The cast on GetGameInfo selects
    // the form that returns a changeable record, which the setters declared on GameInfo rely on.
    field->Method("GetHintResumeTime", &CGameField::GetHintResumeTime)
        ->Method("SetHintResumeTime", &CGameField::SetHintResumeTime)
        ->Method("GetHintBonusTime", &CGameField::GetHintBonusTime)
        ->Method("SetHintBonusTime", &CGameField::SetHintBonusTime)
        ->Method("AddScoreToProfile", &CGameField::AddScoreToProfile)
        ->GlobalMethod("RunScoreFrenzy", &GuardedFieldCall<&CGameField::RunScoreFrenzy>::Run)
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
        ->GlobalMethod("InitStartLevel", &InitFieldStartLevel)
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

// The field's record, checked: it goes with its field.
CustomClass<GameInfo>* DeclareGameInfo()
{
    // No constructor is declared, so a script gets this record from the field's "GetGameInfo". The
    // same record is what the constructor of "CGemBarDrawer" takes.
    auto* info = new CustomClass<GameInfo>("GameInfo");
    // The strings are what scripts call, spelling included, as in "GetAchievementRecivedCount".
    // Correcting one here without changing the scripts would make their calls fail.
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

// Scripts pass the level as an object, while the settings' method wants a pointer. Taking the
// address of the reference bridges the two.
void GetSettingsInfoFromLevel(GameplaySettings& _settings, const CMatchLevelInfo& _level)
{
    _settings.GetInfoFromLevel(&_level);
}

// The parameter is the classic game's data. The endless and puzzle data share only the base class
// with it, so they do not fit here.
void GetSettingsInfoFromProfile(GameplaySettings& _settings, const CProfileDataClassic& _profile)
{
    _settings.GetInfoFromProfile(&_profile);
}

// The level's values first: the effective settings are built for the level given.
void FormSettingsInfo(GameplaySettings& _settings, const CMatchLevelInfo& _level)
{
    // Filling in the level first means a script can call "FormSettingsInfo" with a level directly,
    // without a "GetInfoFromLevel" call before it. That is also why the script's form takes a
    // level although the C++ method takes nothing.
    _settings.GetInfoFromLevel(&_level);
    _settings.FormSettingsInfo();
}

// The scripts' constructor takes the level itself (a catalogue's level made writable first).
void* CreateGameplaySettings(lua_State* _state, tether::CHost& _host, int _first)
{
    // The slots hold the converted arguments for the length of the call. Fetch reads them from
    // stack position _first on; if the level cannot be read, null is returned and no settings
    // object has been made.
    tether::impl::SlotsFor<CMatchLevelInfo&> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    // Made shared: a field given them keeps its own share beside the record's.
    return slots.Apply([_state](CMatchLevelInfo& _level) -> void* {
        // The settings are owned by a shared pointer from their first moment. InitWidgetGameField
        // depends on this: it asks the object for its own share through weak_from_this, which
        // yields nothing for an object made with plain new.
        return oxel::lua::ShareWithRecord(_state, std::make_shared<GameplaySettings>(&_level));
    });
}

// Declares the one class here whose objects are shared between a script's record and a field. The
// creation function, the finaliser and InitWidgetGameField together keep that sharing intact, so
// none of them can be changed alone.
CustomClass<GameplaySettings>* DeclareGameplaySettings()
{
    // The finaliser is the one for records that hold a share, which is the kind
    // CreateGameplaySettings makes through ShareWithRecord. The usual end of a record's object
    // would not suit a shared one, as a field may still hold its share.
    auto* settings =
        new CustomClass<GameplaySettings>("GameplaySettings", &oxel::lua::FinaliseShared<GameplaySettings>);
    // The constructor is described by hand, because the usual Constructor form, used by other
    // classes here, leaves no room for making the object shared. The signature given to ArgPack
    // has to name the same argument types as SlotsFor in CreateGameplaySettings: the one describes
    // the call, the other reads it.
    settings->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(GameplaySettings), tether::impl::ArgPack<CMatchLevelInfo&>::Sig, &CreateGameplaySettings, nullptr,
        false));
    // The three functions that read a level or a profile are bound through the wrappers above, the
    // rest directly. The "BonusesList" constants are plain numbers for scripts, like the
    // enumerators of the other classes.
    settings->Constant("BonusesListWeak", static_cast<int>(GameplaySettings::BonusesListWeak))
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

// Starts a level in the widget from objects a script holds. The level, the profile data and the
// settings arrive as references and go on as two pointers and a share; _restore is passed through
// as it is.
void InitWidgetGameField(CGameFieldWidget& _widget, const CMatchLevelInfo& _level, CBaseProfileData& _profile_data,
                         GameplaySettings& _settings, bool _restore)
{
    // The field keeps a share; settings that no share holds could go under it, and are refused.
    std::shared_ptr<GameplaySettings> share = _settings.weak_from_this().lock();
    // The lock gives an empty share when no shared pointer owns the settings. The check then
    // reports it and the function returns before the widget is touched, so whatever the widget
    // showed before stays as it was.
    if (!OXEL_ASSERT(share != nullptr))
        return;
    // The local share is moved, not copied, since it is not needed after this line. From here the
    // widget's side holds its own share, and the script's record can be collected without taking
    // the settings away.
    _widget.InitGameField(&_level, &_profile_data, std::move(share), _restore);
}

// Scripts reach the field through the widget they hold, as a field they may change.
CGameField* GetWidgetGameField(CGameFieldWidget& _widget)
{
    return _widget.GetGameField();
}

// Describes the widget that carries the field. Both its functions go through wrappers: one to hand
// out a changeable field, the other to turn the script's settings into a share before the field
// gets them.
CustomClass<CGameFieldWidget>* DeclareFieldWidget()
{
    auto* widget = new CustomClass<CGameFieldWidget>("CGameFieldWidget");
    widget->Base<oxel::gui::CWidget>()
        ->GlobalMethod("GetGameField", &GetWidgetGameField)
        ->GlobalMethod("InitGameField", &InitWidgetGameField);
    return widget;
}

// Draws the text while the clip runs; a nil renderer is reported and draws nothing.
void DrawTextClip(const effects::visual::CTextClip& _clip, oxel::graphics::CRenderer* _renderer)
{
    // The order of the tests matters. The renderer is checked first, so a nil one is reported even
    // for a clip that has ended; the test of GetClip comes last and guards the call on the next
    // line.
    if (OXEL_ASSERT(_renderer) && !_clip.IsDead() && _clip.GetClip())
        _clip.GetClip()->Draw(_renderer);
}

// Scripts own and drive such a clip: they make it, call "Update" and "Draw", and ask "IsDead" to
// learn when to let it go. A "Draw" after the end does nothing, so a script need not test before
// each frame.
CustomClass<effects::visual::CTextClip>* DeclareTextClip()
{
    using effects::visual::CTextClip;
    auto* clip = new CustomClass<CTextClip>("CTextClip");
    // The type list selects the C++ constructor and fixes the order of the script's arguments: id,
    // text, position, scale, timer. It is the same order as in the field's "AddTextClip".
    clip->Constructor<const std::string&, const std::wstring&, oxel::misc::Vector<float>, float,
                      oxel::core::CTimer*>()
        ->GlobalMethod("Draw", &DrawTextClip)
        ->Method("Update", &CTextClip::Update)
        ->Method("IsDead", &CTextClip::IsDead);
    return clip;
}

// The field's random cells for scripts, which hand the field itself.
CFieldCell* GetRandomCellForBonus(CGameField& _field)
{
    // The helper takes the field as a pointer and the script hands over the object; the reference
    // supplies an address that is not null. The three functions below adapt their helpers in the
    // same way.
    return game_helpers::GetRandomCellForBonus(&_field);
}

// Like its neighbours, it passes the helper's result on untested, so a null from the helper goes
// to the binding as it is.
CFieldCell* GetRandomCellForGem(CGameField& _field)
{
    return game_helpers::GetRandomCellForGem(&_field);
}

CFieldCell* GetRandomColoredCell(CGameField& _field)
{
    return game_helpers::GetRandomColoredCell(&_field);
}

CFieldCell* GetRandomNullCell(CGameField& _field)
{
    return game_helpers::GetRandomNullCell(&_field);
}

// Gathers the helpers under the name "game_helpers", which RegisterLuaApi merges into "brim". The
// four functions that take a field are registered through the adapters above; GetItemIdByIndex
// needs no field and is registered directly.
tether::impl::Declarator* DeclareGameHelpers()
{
    return tether::Declare("game_helpers")
        ->AddFunction(tether::Function("GetRandomCellForBonus", &GetRandomCellForBonus))
        ->AddFunction(tether::Function("GetRandomCellForGem", &GetRandomCellForGem))
        ->AddFunction(tether::Function("GetRandomColoredCell", &GetRandomColoredCell))
        ->AddFunction(tether::Function("GetItemIdByIndex", &game_helpers::GetItemIdByIndex))
        ->AddFunction(tether::Function("GetRandomNullCell", &GetRandomNullCell));
}

// The empty Constructor list declares a constructor without arguments, so scripts make loaders of
// their own. That differs from the managers below, which scripts reach through an "Instance"
// function.
CustomClass<puzzle::CHintLoader>* DeclareHintLoader()
{
    auto* loader = new CustomClass<puzzle::CHintLoader>("CHintLoader");
    loader->Constructor<>()
        ->Method("Load", &puzzle::CHintLoader::Load)
        ->Method("GetHintByHash", &puzzle::CHintLoader::GetHintByHash);
    return loader;
}

// The application's counter, which lives as long as the application and so outlives its scripts.
CustomClass<CFPSCounter>* DeclareFPSCounter()
{
    auto* counter = new CustomClass<CFPSCounter>("CFPSCounter");
    // Scripts can only read the figures here. Switching the counter on or off and dropping its
    // counts are functions of "brim" itself, because they go through the application and not
    // through the counter object that GetFPSCounter returns as const.
    counter->Method("GetAvrFPS", &CFPSCounter::GetAvrFPS)
        ->Method("GetMaxFPS", &CFPSCounter::GetMaxFPS)
        ->Method("GetMinFPS", &CFPSCounter::GetMinFPS);
    return counter;
}

// The screen mode is declared to no script: "GetScreenMode" and "SetScreenMode" are there, but
// scripts change the mode through the full-screen flag. The one object lives until exit.
CustomClass<CGameOptions>* DeclareGameOptions()
{
    // No constructor is declared, so scripts use the one object, which they get from "Instance"
    // under "g_GameOptions". The same split into a class and a "g_" name holds for the track
    // manager, the background, the menu, the profile manager, the game structure, the achievements
    // and the record table.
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

// The one manager lives until exit.
CustomClass<CTrackManager>* DeclareTrackManager()
{
    // The short list is all that scripts can do with the music through this class. The music's
    // volume is set elsewhere, on "CGameOptions".
    auto* tracks = new CustomClass<CTrackManager>("CTrackManager");
    tracks->Method("LoadOptions", &CTrackManager::LoadOptions)
        ->Method("UpdateCurrentTrack", &CTrackManager::UpdateCurrentTrack)
        ->Method("StopCurrentTrack", &CTrackManager::StopCurrentTrack);
    return tracks;
}

// The one background lives until exit; its release at the end empties it, the object stays.
CustomClass<CGameBackground>* DeclareGameBackground()
{
    auto* background = new CustomClass<CGameBackground>("CGameBackground");
    // These are bound straight to the class's methods, so a change of a method's parameters
    // changes the script call with it and needs the scripts to follow.
    background->Method("Init", &CGameBackground::Init)
        ->Method("AdvanceLevel", &CGameBackground::AdvanceLevel)
        ->Method("Draw", &CGameBackground::Draw)
        ->Method("Update", &CGameBackground::Update)
        ->Method("DisableSounds", &CGameBackground::DisableSounds)
        ->Method("LoadSettings", &CGameBackground::LoadSettings)
        ->Method("SetUseClip", &CGameBackground::SetUseClip);
    return background;
}

// A widget, counted; the one menu is held for the process as well.
CustomClass<CSystemMenu>* DeclareSystemMenu()
{
    auto* menu = new CustomClass<CSystemMenu>("CSystemMenu");
    // The description names no base class, so "Load" is the one method scripts get from it.
    // Anything else of the menu that scripts should use has to be added here.
    menu->Method("Load", &CSystemMenu::Load);
    return menu;
}

// The one manager lives until exit; its profiles are checked handles.
CustomClass<CProfileManager>* DeclareProfileManager()
{
    auto* manager = new CustomClass<CProfileManager>("CProfileManager");
    // "SetCurrentProfile" and "GetProfile" each stand here twice, once by name and once by index.
    // Both forms take a single argument, so its type and not the count decides: a text picks the
    // name form, a number the index form. The casts are needed because the address of an
    // overloaded method says nothing about which form is meant. Both "GetProfile" forms return a
    // const profile.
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

// A flag set of one enumeration; its bits stand on the class that declares the enumeration.
template <class E>
CustomClass<misc::CFlags<E>>* DeclareFlags(const char* _name)
{
    using Flags = misc::CFlags<E>;
    // Each enumeration makes a C++ type of its own, so each needs a description and a name of its
    // own. The classic flags and the puzzle flags are thus different classes to the binding, even
    // though both are called tutorial flags.
    auto* flags = new CustomClass<Flags>(_name);
    // The bits that scripts pass to these methods are the int constants on the owning class, such
    // as "TutorialFlagGem" on "CProfileDataClassic". A new enumerator has to be added there as a
    // constant before scripts can name it.
    flags->Method("GetFlags", &Flags::GetFlags)
        ->Method("SetFlags", &Flags::SetFlags)
        ->Method("RaiseFlag", &Flags::RaiseFlag)
        ->Method("ClearFlag", &Flags::ClearFlag)
        ->Method("ReadFlag", &Flags::ReadFlag);
    return flags;
}

// The classes' own flag sets: the profile's or the data's, changed in place by scripts.
template <class T, class E>
using FlagsGetter = misc::CFlags<E>& (T::*)();

// Checked handles of the manager's profiles; a profile a script made is its record's own. Their
// data and flags are borrowed from the profile's record.
CustomClass<CProfile>* DeclareProfile()
{
    // The description offers a constructor, so a script can also make a profile outside the
    // manager. The life of such a profile follows the script's record and not the manager's list.
    auto* profile = new CustomClass<CProfile>("CProfile");
    // The casts on the three data getters and on GetGameModeFlags select the forms that return
    // changeable references. What a script sets through them lands in the profile itself, with no
    // call needed to store it back.
    profile->Constructor<>()
        ->Constant("GameModeFlagPuzzle", static_cast<int>(CProfile::GameModeFlagPuzzle))
        ->Constant("GameModeFlagEndless", static_cast<int>(CProfile::GameModeFlagEndless))
        ->Method("GetGUID", &CProfile::GetGUID)
        ->Method("SetName", &CProfile::SetName)
        ->Method("GetName", &CProfile::GetName)
        ->Method("IsFemale", &CProfile::IsFemale)
        ->Method("SetFemale", &CProfile::SetFemale)
        ->Method("GetGameplayTime", &CProfile::GetGameplayTime)
        ->Method("SetGameplayTime", &CProfile::SetGameplayTime)
        ->Method("GetClassicData", static_cast<CProfileDataClassic& (CProfile::*)()>(&CProfile::GetClassicData))
        ->Method("GetEndlessData", static_cast<CProfileDataEndless& (CProfile::*)()>(&CProfile::GetEndlessData))
        ->Method("GetPuzzleData", static_cast<CProfileDataPuzzle& (CProfile::*)()>(&CProfile::GetPuzzleData))
        ->Method("SaveGameType", &CProfile::SaveGameType)
        ->Method("GetGameModeFlags",
                 static_cast<FlagsGetter<CProfile, CProfile::GameModeFlags>>(&CProfile::GetGameModeFlags));
    return profile;
}

CustomClass<CBaseProfileData>* DeclareBaseProfileData()
{
    // Holds what the three game types' data have in common for scripts. Each of them names this
    // class as its base, and the field's "GetPlayerProfile" hands out its data under this type.
    auto* data = new CustomClass<CBaseProfileData>("CBaseProfileData");
    data->Method("GetTotalTime", &CBaseProfileData::GetTotalTime)
        ->Method("SetTotalTime", &CBaseProfileData::SetTotalTime);
    return data;
}

// The scripts read a level's record as a copy, through the data itself.
template <class T>
LevelProgressInfo GetDataLevelProgress(T& _data, int _dif_level, int _index)
{
    // The return type is a value, so the record is copied here whatever the data's method returns.
    // A script that changes the copy, say with "SetBestTime", changes nothing in the profile until
    // it passes the copy to "SetLevelProgress". Both data classes that use this template declare
    // that method too.
    return _data.GetLevelProgress(_dif_level, _index);
}

// The saved level every game type's data keeps (its difficulty and index), in the order the
// scripts' documentation lists them.
template <class Data>
CustomClass<Data>* AddSavedLevelMethods(CustomClass<Data>* _data)
{
    // Returns the description again, so a caller can go on chaining where the shared block ends.
    // The template is resolved for each data class, and a class that lacks one of the six methods
    // fails to compile.
    return _data->Method("GetSavedLevelDifficulty", &Data::GetSavedLevelDifficulty)
        ->Method("SetSavedLevelDifficulty", &Data::SetSavedLevelDifficulty)
        ->Method("GetSavedLevelIndex", &Data::GetSavedLevelIndex)
        ->Method("SetSavedLevelIndex", &Data::SetSavedLevelIndex)
        ->Method("DropSavedLevelInfo", &Data::DropSavedLevelInfo)
        ->Method("HasSavedLevelInfo", &Data::HasSavedLevelInfo);
}

// Describes the data of the classic game: money, items, levels, score and the snapshots to go back
// to. It is the longest of the three data classes, and the only one here with money and a player
// level.
CustomClass<CProfileDataClassic>* DeclareProfileDataClassic()
{
    using Data = CProfileDataClassic;
    auto* data = new CustomClass<Data>("CProfileDataClassic");
    // The "TutorialFlag" constants are the bits for the set that "GetTutorialFlags" returns. That
    // set's class is registered right after this one, nested under the name "CProfileDataClassic".
    data->Base<CBaseProfileData>()
        ->Constant("TutorialFlagGem", static_cast<int>(Data::TutorialFlagGem))
        ->Constant("TutorialFlagBuy", static_cast<int>(Data::TutorialFlagBuy))
        ->Constant("TutorialFlagTotem", static_cast<int>(Data::TutorialFlagTotem))
        ->Constant("TutorialFlagHint", static_cast<int>(Data::TutorialFlagHint))
        ->Constant("TutorialFlagHOG", static_cast<int>(Data::TutorialFlagHOG))
        ->Constant("TutorialFlagPower", static_cast<int>(Data::TutorialFlagPower))
        ->Constant("TutorialFlagLowResources", static_cast<int>(Data::TutorialFlagLowResources))
        ->Constant("TutorialFlagLevel", static_cast<int>(Data::TutorialFlagLevel))
        ->Constant("TutorialFlagDrop", static_cast<int>(Data::TutorialFlagDrop))
        ->Constant("TutorialFlagHardLevels", static_cast<int>(Data::TutorialFlagHardLevels))
        ->Constant("TutorialFlagExpertLevels", static_cast<int>(Data::TutorialFlagExpertLevels))
        ->Constant("TutorialFlagPuzzleMode", static_cast<int>(Data::TutorialFlagPuzzleMode))
        ->Constant("TutorialFlagEndlessMode", static_cast<int>(Data::TutorialFlagEndlessMode))
        ->Constant("TutorialFlagFirstHog", static_cast<int>(Data::TutorialFlagFirstHog))
        ->Constant("TutorialFlagFirstMove", static_cast<int>(Data::TutorialFlagFirstMove))
        ->Constant("TutorialFlagAfterFirstBuy", static_cast<int>(Data::TutorialFlagAfterFirstBuy))
        ->Method("GetMoney", &Data::GetMoney)
        ->Method("SetMoney", &Data::SetMoney)
        ->Method("GetItemLevel", &Data::GetItemLevel)
        ->Method("SetItemLevel", &Data::SetItemLevel)
        ->Method("GetPlayerLevel", &Data::GetPlayerLevel)
        ->Method("SetPlayerLevel", &Data::SetPlayerLevel)
        ->GlobalMethod("GetLevelProgress", &GetDataLevelProgress<Data>)
        ->Method("SetLevelProgress", &Data::SetLevelProgress)
        ->Method("GetScore", &Data::GetScore)
        ->Method("SetScore", &Data::SetScore)
        ->Method("AddScore", &Data::AddScore)
        ->Method("CreateSnapshot", &Data::CreateSnapshot)
        ->Method("ReturnToSnapshot", &Data::ReturnToSnapshot)
        ->Method("CreateTownSnapshot", &Data::CreateTownSnapshot)
        ->Method("ReturnToTownSnapshot", &Data::ReturnToTownSnapshot)
        ->Method("GetScoreDelta", &Data::GetScoreDelta)
        ->Method("GetPlayerLevelDelta", &Data::GetPlayerLevelDelta);
    // The chain breaks here so that the shared saved-level methods fall into their documented
    // place; it then goes on from the pointer the helper returns. The cast on GetTutorialFlags
    // selects the form with a changeable reference, so scripts raise and clear the flags in place.
    AddSavedLevelMethods(data)
        ->Method("GetNextNotPlayedLevel", &Data::GetNextNotPlayedLevel)
        ->Method("GetMatchLevelByIndex", &Data::GetMatchLevelByIndex)
        ->Method("WasNotZero", &Data::WasNotZero)
        ->Method("GetFinishedLevels", &Data::GetFinishedLevels)
        ->Method("GetTutorialFlags", static_cast<FlagsGetter<Data, Data::TutorialFlags>>(&Data::GetTutorialFlags));
    return data;
}

// Describes the data of the endless game. Unlike the classic and puzzle data it declares no level
// progress, so the copy made by GetDataLevelProgress has no use here.
CustomClass<CProfileDataEndless>* DeclareProfileDataEndless()
{
    using Data = CProfileDataEndless;
    auto* data = new CustomClass<Data>("CProfileDataEndless");
    // The snapshot methods carry other names than the classic ones: "CreateStartLevelSnapshot"
    // goes with "ReturnToStartLevelSnapshot". A script written for the classic data cannot simply
    // be handed this data.
    data->Base<CBaseProfileData>()
        ->Constant("TutorialFlagNoMoves", static_cast<int>(Data::TutorialFlagNoMoves))
        ->Method("GetScore", &Data::GetScore)
        ->Method("SetScore", &Data::SetScore)
        ->Method("CreateStartLevelSnapshot", &Data::CreateStartLevelSnapshot)
        ->Method("ReturnToStartLevelSnapshot", &Data::ReturnToStartLevelSnapshot);
    AddSavedLevelMethods(data)
        ->Method("DropPlayerData", &Data::DropPlayerData)
        ->Method("GetItemLevel", &Data::GetItemLevel)
        ->Method("SetItemLevel", &Data::SetItemLevel)
        ->Method("GetTutorialFlags", static_cast<FlagsGetter<Data, Data::TutorialFlags>>(&Data::GetTutorialFlags));
    return data;
}

// Describes the data of the puzzle game, which has level progress as the classic data does and
// adds "StepBack". Its flag constants are its own: a constant with the classic prefix is not found
// on this class unless it is declared here.
CustomClass<CProfileDataPuzzle>* DeclareProfileDataPuzzle()
{
    using Data = CProfileDataPuzzle;
    auto* data = new CustomClass<Data>("CProfileDataPuzzle");
    // Two returns stand beside one "CreateSnapshot", and they are separate operations. Scripts
    // must write "ReturnToGameSnapShot" with its capital S in the middle, since Lua names are
    // case-sensitive.
    data->Base<CBaseProfileData>()
        ->Constant("TutorialFlagEmptyCell", static_cast<int>(Data::TutorialFlagEmptyCell))
        ->Constant("TutorialFlagNoHints", static_cast<int>(Data::TutorialFlagNoHints))
        ->Method("GetScore", &Data::GetScore)
        ->Method("SetScore", &Data::SetScore)
        ->Method("CreateSnapshot", &Data::CreateSnapshot)
        ->Method("ReturnToSnapshot", &Data::ReturnToSnapshot)
        ->Method("ReturnToGameSnapShot", &Data::ReturnToGameSnapShot);
    // As in the other data classes, the shared methods come in the middle and the chain goes on
    // from the returned pointer. "GetLevelProgress" uses the copying wrapper, while
    // "SetLevelProgress" is the class's own method and writes to the data.
    AddSavedLevelMethods(data)
        ->Method("StepBack", &Data::StepBack)
        ->GlobalMethod("GetLevelProgress", &GetDataLevelProgress<Data>)
        ->Method("SetLevelProgress", &Data::SetLevelProgress)
        ->Method("GetFinishedLevels", &Data::GetFinishedLevels)
        ->Method("GetTutorialFlags", static_cast<FlagsGetter<Data, Data::TutorialFlags>>(&Data::GetTutorialFlags))
        ->Method("GetNextNotPlayedLevel", &Data::GetNextNotPlayedLevel);
    return data;
}

// The setters work on whatever record the script holds. For one from "GetLevelProgress" that is a
// copy, which has to go back through "SetLevelProgress". With no constructor declared, such a copy
// is where a script starts.
CustomClass<LevelProgressInfo>* DeclareLevelProgressInfo()
{
    auto* info = new CustomClass<LevelProgressInfo>("LevelProgressInfo");
    info->Method("IsFinished", &LevelProgressInfo::IsFinished)
        ->Method("SetFinished", &LevelProgressInfo::SetFinished)
        ->Method("GetProgress", &LevelProgressInfo::GetProgress)
        ->Method("SetProgress", &LevelProgressInfo::SetProgress)
        ->Method("GetBestTime", &LevelProgressInfo::GetBestTime)
        ->Method("SetBestTime", &LevelProgressInfo::SetBestTime)
        ->Method("GetMovesCount", &LevelProgressInfo::GetMovesCount)
        ->Method("SetMovesCount", &LevelProgressInfo::SetMovesCount);
    return info;
}

CustomClass<LevelCoordinates>* DeclareLevelCoordinates()
{
    auto* coordinates = new CustomClass<LevelCoordinates>("LevelCoordinates");
    // The members are bound as properties and not as methods, so a script reads them without a
    // call, as in coordinates.DifLevel.
    coordinates->Property("DifLevel", &LevelCoordinates::DifLevel)
        ->Property("LevelIndex", &LevelCoordinates::LevelIndex);
    return coordinates;
}

// The catalogue of a game type; nil, after the failed check, for any other number.
const CLevelsSystem* GetLevelsSystem(CGameStruct& _game_struct, CGameStruct::GameTypes _type)
{
    // The result leaves as a pointer to const, whichever form of the method is called on the
    // changeable structure. Scripts can therefore look levels up in a catalogue without being
    // given one to change.
    return _game_struct.GetLevelsSystem(_type);
}

// The one object lives until exit, and its catalogues with it; their levels are checked handles.
CustomClass<CGameStruct>* DeclareGameStruct()
{
    auto* game_struct = new CustomClass<CGameStruct>("CGameStruct");
    // The constants are the values to pass to "GetLevelsSystem". A script takes the structure from
    // "g_GameStruct", asks it with, for example, "GameTypePuzzle", and works on with the catalogue
    // it gets.
    game_struct->Constant("GameTypeClassic", static_cast<int>(CGameStruct::GameTypeClassic))
        ->Constant("GameTypeEndless", static_cast<int>(CGameStruct::GameTypeEndless))
        ->Constant("GameTypePuzzle", static_cast<int>(CGameStruct::GameTypePuzzle))
        ->GlobalMethod("GetLevelsSystem", &GetLevelsSystem);
    return game_struct;
}

// A catalogue of the game structure, which lives until exit.
CustomClass<CLevelsSystem>* DeclareLevelsSystem()
{
    auto* levels = new CustomClass<CLevelsSystem>("CLevelsSystem");
    // Scripts get this class as const from GetLevelsSystem, so the methods declared here are for
    // reading. One that changes the catalogue would not fit the objects that scripts hold.
    levels->Method("GetDifLevelsCount", &CLevelsSystem::GetDifLevelsCount)
        ->Method("GetLevelsCount", &CLevelsSystem::GetLevelsCount)
        ->Method("GetLevel", &CLevelsSystem::GetLevel)
        ->Method("GetLevelName", &CLevelsSystem::GetLevelName)
        ->Method("GetDifLevelName", &CLevelsSystem::GetDifLevelName)
        ->Method("GetLevelIndex", &CLevelsSystem::GetLevelIndex);
    return levels;
}

// Carries the two methods that both kinds of level share. The hidden-object and match levels name
// it as their base, and RegisterLuaApi adds it to the tree before either of them.
CustomClass<CBaseLevelInfo>* DeclareBaseLevelInfo()
{
    auto* level = new CustomClass<CBaseLevelInfo>("CBaseLevelInfo");
    level->Method("GetChapterIndex", &CBaseLevelInfo::GetChapterIndex)
        ->Method("GetLevelIndexInChapter", &CBaseLevelInfo::GetLevelIndexInChapter);
    return level;
}

CustomClass<CHogLevelInfo>* DeclareHogLevelInfo()
{
    auto* level = new CustomClass<CHogLevelInfo>("CHogLevelInfo");
    // Naming the base gives scripts the chapter methods on this level as well, without declaring
    // them again. A method that both kinds of level should have belongs on the base class.
    level->Base<CBaseLevelInfo>()
        ->Method("GetLevelId", &CHogLevelInfo::GetLevelId)
        ->Method("GetSceneId", &CHogLevelInfo::GetSceneId)
        ->Method("GetButtonImage", &CHogLevelInfo::GetButtonImage)
        ->Method("GetPrizePoints", &CHogLevelInfo::GetPrizePoints)
        ->Method("GetPrizeImage", &CHogLevelInfo::GetPrizeImage);
    return level;
}

using ConstDependenceIteratorT = oxel::misc::CConstGenericIterator<std::vector<Dependence>>;

// A walk over the level's own list, which lives as long as the catalogue.
ConstDependenceIteratorT GetLevelDependences(const CMatchLevelInfo& _level)
{
    // The iterator receives the list together with the list's version, both read from the same
    // level in this one call. It is returned by value, so each call from a script starts a new
    // walk of its own.
    return ConstDependenceIteratorT(_level.GetDependences(), _level.GetDependencesVersion());
}

CustomClass<CMatchLevelInfo>* DeclareMatchLevelInfo()
{
    using Level = CMatchLevelInfo;
    // The iterator type that "GetDependences" returns is registered in RegisterLuaApi, nested
    // under this class's name. Removing it there would leave this method with a result the binding
    // does not know.
    auto* level = new CustomClass<Level>("CMatchLevelInfo");
    // "GetDependences" is the one entry here that goes through a wrapper, because the iterator has
    // to be put together first. The others are bound directly to the level's methods.
    level->Base<CBaseLevelInfo>()
        ->Constant("PrizeTimeUnknown", static_cast<int>(Level::PrizeTimeUnknown))
        ->Constant("PrizeTimeGold", static_cast<int>(Level::PrizeTimeGold))
        ->Constant("PrizeTimeSilver", static_cast<int>(Level::PrizeTimeSilver))
        ->Constant("PrizeTimeDef", static_cast<int>(Level::PrizeTimeDef))
        ->Constant("PrizeTimesCount", static_cast<int>(Level::PrizeTimesCount))
        ->Method("GetGemsTarget", &Level::GetGemsTarget)
        ->Method("GetPrizeTimeInfo", &Level::GetPrizeTimeInfo)
        ->Method("EnumDependences", &Level::EnumDependences)
        ->GlobalMethod("GetDependences", &GetLevelDependences)
        ->Method("GetCharacterLevelLimit", &Level::GetCharacterLevelLimit)
        ->Method("GetGemsOnStartLevel", &Level::GetGemsOnStartLevel)
        ->Method("GetCupsOnStartLevel", &Level::GetCupsOnStartLevel)
        ->Method("GetHintFileName", &Level::GetHintFileName)
        ->Method("GetMinMovesForWin", &Level::GetMinMovesForWin);
    return level;
}

CustomClass<Dependence>* DeclareDependence()
{
    auto* dependence = new CustomClass<Dependence>("Dependence");
    // These two values are what a script reads at each step of a walk from "GetDependences", which
    // runs over a vector of this type.
    dependence->Property("BuildingId", &Dependence::BuildingId)
        ->Property("BuildingLevel", &Dependence::BuildingLevel);
    return dependence;
}

CustomClass<PrizeTime>* DeclarePrizeTime()
{
    auto* prize = new CustomClass<PrizeTime>("PrizeTime");
    // Both values are bound as data members, so their script types follow the members' C++ types.
    prize->Property("Time", &PrizeTime::Time)->Property("Money", &PrizeTime::Money);
    return prize;
}

// Borrowed from the achievements object, which lives until exit and never drops a setting.
CustomClass<CAchievements::AchievementSettings>* DeclareAchievementSettings()
{
    using Settings = CAchievements::AchievementSettings;
    // The type is nested in CAchievements, and its script name is nested too: RegisterLuaApi
    // merges it under "CAchievements" after that class has been added.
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

// The iterator's (id, settings) pair, a class without a name of its own.
CustomClass<CAchievements::SettingsT::value_type>* DeclareSettingsPair()
{
    using Pair = CAchievements::SettingsT::value_type;
    auto* pair = new CustomClass<Pair>("");
    // The properties keep the standard pair's member names, so a script walking the settings reads
    // entry.first for the id and entry.second.Title for the title. The second one is of the type
    // declared just above.
    pair->Property("first", &Pair::first)->Property("second", &Pair::second);
    return pair;
}

// The one object lives until exit, and each profile's progress in it too.
CustomClass<CAchievements>* DeclareAchievements()
{
    auto* achievements = new CustomClass<CAchievements>("CAchievements");
    // A script goes from here either to one profile's progress or to the settings that hold for
    // everyone. The iterator and pair types that "GetAchievementSettingsIterator" needs are
    // registered next to this class.
    achievements->Method("GetProfileAchievements", &CAchievements::GetProfileAchievements)
        ->Method("GetAchievementSettings", &CAchievements::GetAchievementSettings)
        ->Method("GetAchievementSettingsIterator", &CAchievements::GetAchievementSettingsIterator)
        ->Method("SaveProfilesAchievements", &CAchievements::SaveProfilesAchievements);
    return achievements;
}

// A profile's progress is kept under its GUID until exit, also after the profile went.
CustomClass<CProfileAchievements>* DeclareProfileAchievements()
{
    auto* progress = new CustomClass<CProfileAchievements>("CProfileAchievements");
    // Scripts can add to the progress but have no method here to set it to a given value or to
    // take it back.
    progress->Method("GetProgress", &CProfileAchievements::GetProgress)
        ->Method("AddProgress", &CProfileAchievements::AddProgress)
        ->Method("IsCompleted", &CProfileAchievements::IsCompleted)
        ->Method("GetScore", &CProfileAchievements::GetScore);
    return progress;
}

// A copy of an entry: the table sorts, refills and reads anew its entries while scripts run.
const RecordInfo GetTableRecord(const CRecordTable& _table, int _mode, unsigned _index)
{
    return _table.GetRecord(_mode, _index);
}

// The one table lives until exit.
CustomClass<CRecordTable>* DeclareRecordTable()
{
    auto* table = new CustomClass<CRecordTable>("CRecordTable");
    // "GetRecord" alone goes through a wrapper, for the copy that GetTableRecord makes. Binding
    // the table's own method in its place would bring back handles on entries that move when the
    // table is sorted or loaded.
    table->Method("Clear", &CRecordTable::Clear)
        ->Method("GetMinimalRecord", &CRecordTable::GetMinimalRecord)
        ->Method("AddRecord", &CRecordTable::AddRecord)
        ->Method("EnumRecords", &CRecordTable::EnumRecords)
        ->GlobalMethod("GetRecord", &GetTableRecord)
        ->Method("GetLastRecord", &CRecordTable::GetLastRecord)
        ->Method("GetLastMode", &CRecordTable::GetLastMode)
        ->Method("Load", &CRecordTable::Load)
        ->Method("Save", &CRecordTable::Save)
        ->Method("SetSavesFolder", &CRecordTable::SetSavesFolder);
    return table;
}

CustomClass<RecordInfo>* DeclareRecordInfo()
{
    // Describes a single row of the table. The row a script has from "GetRecord" is its own copy,
    // so it stays as it was read even after "Clear" or "Load".
    auto* record = new CustomClass<RecordInfo>("RecordInfo");
    record->Property("Name", &RecordInfo::Name)
        ->Property("Time", &RecordInfo::Time)
        ->Property("Score", &RecordInfo::Score)
        ->Property("Level", &RecordInfo::Level);
    return record;
}

// The bar's own update tells whether its glow has died; scripts only drive it.
void UpdateGemBar(CGemBarDrawer& _bar)
{
    // The wrapper returns nothing, so what the bar's own update reports does not reach scripts.
    _bar.Update();
}

// Scripts ask these of a bar they may change.
oxel::misc::Vector<float> GetNextGemPos(CGemBarDrawer& _bar)
{
    return _bar.GetNextGemPos();
}

// Takes a changeable bar as GetNextGemPos does, which keeps the signature that scripts are matched
// against the same for both questions.
int GetVisibleGemsCount(CGemBarDrawer& _bar)
{
    return _bar.GetVisibleGemsCount();
}

CustomClass<CGemBarDrawer>* DeclareGemBarDrawer()
{
    auto* bar = new CustomClass<CGemBarDrawer>("CGemBarDrawer");
    // A script makes a bar from a field's record: it calls the field's "GetGameInfo" and passes
    // the result to this constructor. The parameter is a changeable reference, so a const record
    // does not fit.
    bar->Constructor<GameInfo&>()
        ->Method("Draw", &CGemBarDrawer::Draw)
        ->Method("Init", &CGemBarDrawer::Init)
        ->Method("AddGem", &CGemBarDrawer::AddGem)
        ->GlobalMethod("GetNextGemPos", &GetNextGemPos)
        ->GlobalMethod("GetVisibleGemsCount", &GetVisibleGemsCount)
        ->GlobalMethod("Update", &UpdateGemBar);
    return bar;
}

CustomClass<effects::CImageWave>* DeclareImageWave()
{
    using oxel::misc::Vector;
    auto* wave = new CustomClass<effects::CImageWave>("CImageWave");
    // The three vectors are taken by non-const reference, so each must be an existing vector
    // object and the constructor is free to write to it. The fourth argument is a plain number.
    wave->Constructor<Vector<float>&, Vector<float>&, Vector<float>&, float>()
        ->Method("Draw", &effects::CImageWave::Draw)
        ->Method("GetMaxStep", &effects::CImageWave::GetMaxStep)
        ->Method("GetPosByPart", &effects::CImageWave::GetPosByPart);
    return wave;
}

// The frame-rate functions of the game's application; without it the counter stays off.
bool EnableFPSCounter(bool _on)
{
    // The application is asked for on each call and not kept. When there is none, the test stops
    // before the call and the script gets false; otherwise it gets the application's own answer.
    CApp* app = GetApp();
    return app && app->EnableFPSCounter(_on);
}

void DropFPSCounter()
{
    // Without an application there is no counter to drop, so the call does nothing and reports
    // nothing.
    if (CApp* app = GetApp())
        app->DropFPSCounter();
}

const CFPSCounter& GetFPSCounter()
{
    static const CFPSCounter none;              // never counts
    const CApp* app = GetApp();
    // Both sides of the choice have to name existing objects of the same type. If one of them
    // became a value, the expression would make a temporary copy, and the reference returned would
    // point at something already gone.
    return app ? app->GetFPSCounter() : none;
}

// The strategies. Scripts get them from the creation functions only and hand them to a field
// with "SetStrategy". They count their holders: the record a creation function gives holds its
// strategy, so one that no field took goes with its record, and one a field let go of is the
// record's again.
strategy::CFirstMoveTutorialStrategy* CreateFirstMoveTutorial(CGameField& _field, CFieldCap::CapTypes _type,
                                                              float _delay)
{
    // The bare pointer is handed to the binding, and the script's record becomes its first holder.
    // The field is given at creation, but the strategy works for it only after "SetStrategy".
    return new strategy::CFirstMoveTutorialStrategy(_field, _type, _delay);
}

// Takes no field, unlike the other two creation functions: the strategy is made from the cap type
// and the count alone. The type is an argument in spite of the script name, so a script has to
// pass the one it wants.
strategy::CTotemTutorialStrategy* CreateRedTotemTutorial(CFieldCap::CapTypes _type, int _count)
{
    return new strategy::CTotemTutorialStrategy(_type, _count);
}

// This function is registered on "brim" itself, while the other two are under "strategy" beside
// the classes. Scripts find it under that place and spelling, so it cannot be moved without
// changing them.
strategy::CBenchmarkStrategy* CreateCBenchmarkStrategy(CGameField& _field)
{
    return new strategy::CBenchmarkStrategy(_field);
}

tether::impl::Declarator* DeclareStrategies()
{
    // The benchmark is described apart because it has methods of its own. The two tutorial
    // strategies are only named and given their base, which is enough for a script to hold one and
    // pass it on.
    auto* benchmark = new CustomClass<strategy::CBenchmarkStrategy>("CBenchmarkStrategy");
    benchmark->Base<strategy::CBaseFieldStrategy>()
        ->Method("Load", &strategy::CBenchmarkStrategy::Load)
        ->Method("GetId", &strategy::CBenchmarkStrategy::GetId);
    // The base class is added before the three classes that name it as their base. Keep it first
    // when a strategy is added: the shared base is what lets any of them be handed to the field.
    return tether::Declare("strategy")
        ->AddClass(new CustomClass<strategy::CBaseFieldStrategy>("CBaseFieldStrategy"))
        ->AddClass((new CustomClass<strategy::CFirstMoveTutorialStrategy>("CFirstMoveTutorialStrategy"))
                       ->Base<strategy::CBaseFieldStrategy>())
        ->AddClass((new CustomClass<strategy::CTotemTutorialStrategy>("CTotemTutorialStrategy"))
                       ->Base<strategy::CBaseFieldStrategy>())
        ->AddClass(benchmark)
        ->AddFunction(tether::Function("CreateFirstMoveTutorial", &CreateFirstMoveTutorial))
        ->AddFunction(tether::Function("CreateRedTotemTutorial", &CreateRedTotemTutorial));
}

// Protected: a script's "game" may be anything, even a table whose "__newindex" raises.
// Takes the value to store as its one argument.
int StoreGameField(lua_State* _state)
{
    // Puts the global at position 2, above the value to store at position 1. The lookup can run a
    // metamethod and raise, which is one reason why this function is called through lua_pcall.
    lua_getglobal(_state, "game");
    // Only a missing "game" is replaced. Any other value is left in place, so a table that scripts
    // have filled keeps its other fields, and a value that cannot be indexed raises at the store
    // below.
    if (lua_isnil(_state, -1))
    {
        // Removes the nil, so the new table takes position 2, the same place an existing "game"
        // would have. The code after the branch then works for both cases.
        lua_pop(_state, 1);
        lua_newtable(_state);
        // lua_setglobal pops what it stores. With the copy the stack goes from value, table, table
        // back to value, table, and the table is still there to receive the field.
        lua_pushvalue(_state, -1);
        lua_setglobal(_state, "game");
    }
    // The value is copied from its fixed position 1 to the top, which leaves "game" directly below
    // it at -2.
    lua_pushvalue(_state, 1);
    // Pops the value and sets it in "game", running "__newindex" if the table has one. An error
    // from here ends this function and comes out as the status of the caller's lua_pcall.
    lua_setfield(_state, -2, "field");
    return 0;
}

}  // namespace

// Registers everything scripts can reach of the game: first the bindings this code builds on, then
// one tree made by the Declare functions, inserted in a single step. It has to run before a script
// uses "brim", and before SetLuaGameField, which needs the field's class to be known.
void RegisterLuaApi(tether::CHost& _host)
{
    // The four forms of "StringFormat", which the binding tells apart by their arguments.
    std::wstring (*const FormatIntegers)(const std::wstring&, int, int) = &StringFormat;
    // The declared type of each pointer selects one overload; &StringFormat passed straight to
    // Function would be ambiguous. Two forms take two arguments and two take three, so the count
    // is not enough: a text with one number and a text with one text differ only in the type of
    // the last argument.
    std::wstring (*const FormatInteger)(const std::wstring&, int) = &StringFormat;
    std::wstring (*const FormatText)(const std::wstring&, const std::wstring&) = &StringFormat;
    std::wstring (*const FormatTexts)(const std::wstring&, const std::wstring&, const std::wstring&) = &StringFormat;
    // These bindings go into the host first, ahead of the game's tree, which enters it only with
    // the Insert at the end.
    zorn::RegisterLuaBindings(_host);
    // One tree in the scripts' documented order; a class comes before the names nested in it.
    tether::impl::Declarator* brim = tether::Declare("brim");
    // Merging under the name of a class, as with "CMatchLevelInfo" or "CAchievements", adds names
    // nested in that class, so each such merge follows the class's own AddClass. The "g_" names
    // hold the "Instance" functions through which scripts get the single objects. Both field size
    // constants come from the one FieldSize, as the field is square. Names such as
    // "CahngeTestCapsCahngeDraw" are spelled as the scripts write them. A new class takes its line
    // here, or its Declare function has no effect.
    brim->Merge(tether::Declare("effects")
                    ->AddClass(DeclareImageWave())
                    ->AddFunction(tether::Function("FlushShaderSurface", &effects::FlushShaderSurface))
                    ->AddFunction(tether::Function("StartShaderSurface", &effects::StartShaderSurface))
                    ->AddFunction(tether::Function("SetShaderSurface", &effects::SetShaderSurface))
                    ->Merge(tether::Declare("visual")->AddClass(DeclareTextClip())))
        ->Merge(tether::Declare("items")->AddConstant(tether::Constant("ItemsCount", static_cast<int>(items::ItemsCount))))
        ->Merge(tether::Declare("bonus")->AddConstant(
            tether::Constant("BonusTypesCount", static_cast<int>(bonus::BonusTypesCount))))
        ->Merge(tether::Declare("puzzle")->AddClass(DeclareHintLoader()))
        ->AddFunction(tether::Function("CahngeTestCapsCahngeDraw", &CahngeTestCapsCahngeDraw))
        ->AddClass(DeclareFPSCounter())
        ->AddConstant(tether::Constant("ConstsFieldSizeX", CGameField::FieldSize))
        ->AddConstant(tether::Constant("ConstsFieldSizeY", CGameField::FieldSize))
        ->AddFunction(tether::Function("AddEffectToWidget", &AddEffectToWidget))
        ->AddFunction(tether::Function("AddShowEffectToWidget", &AddShowEffectToWidget))
        ->AddFunction(tether::Function("AddShowToWidget", &AddShowToWidget))
        ->AddFunction(tether::Function("AddHideEffectToWidget", &AddHideEffectToWidget))
        ->AddFunction(tether::Function("AddRemoveEffectToWidget", &AddRemoveEffectToWidget))
        ->AddFunction(tether::Function("AddChangeMainWindowEffect", &AddChangeMainWindowEffect))
        ->AddFunction(tether::Function("WindowHasEffects", &WindowHasEffects))
        ->AddFunction(tether::Function("SetParticleSystemColor", &SetParticleSystemColor))
        ->AddFunction(tether::Function("GetFPSCounter", &GetFPSCounter))
        ->AddFunction(tether::Function("DropFPSCounter", &DropFPSCounter))
        ->AddFunction(tether::Function("EnableFPSCounter", &EnableFPSCounter))
        ->AddFunction(tether::Function("IsAllSpaces", &IsAllSpaces))
        ->AddFunction(tether::Function("StringFormat", FormatIntegers))
        ->AddFunction(tether::Function("StringFormat", FormatInteger))
        ->AddFunction(tether::Function("StringFormat", FormatText))
        ->AddFunction(tether::Function("StringFormat", FormatTexts))
        ->AddFunction(tether::Function("CreateCBenchmarkStrategy", &CreateCBenchmarkStrategy))
        ->AddFunction(tether::Function("ReplaceDollarByS", &ReplaceDollarByS))
        ->Merge(DeclareStrategies())
        ->Merge(DeclareGameHelpers())
        ->Merge(tether::Declare("misc")
                    ->AddFunction(tether::Function("CreateGUIDString", &misc::CreateGUIDString))
                    ->AddFunction(tether::Function("RenderTextureSector", &misc::RenderTextureSector))
                    ->AddFunction(tether::Function("RenderBorderedImage", &misc::RenderBorderedImage)))
        ->AddClass(DeclareSystemMenu())
        ->Merge(tether::Declare("g_SystemMenu")->AddFunction(tether::Function("Instance", &CSystemMenu::Instance)))
        ->AddClass(DeclareGemBarDrawer())
        ->AddClass(DeclareFieldWidget())
        ->AddClass(DeclarePointer<CGameFieldWidget>("CGameFieldWidgetPtrT"))
        ->AddClass(DeclarePrizeTime())
        ->AddClass(DeclareBaseLevelInfo())
        ->AddClass(DeclareHogLevelInfo())
        ->AddClass(DeclareDependence())
        ->AddClass(DeclareMatchLevelInfo())
        ->Merge(tether::Declare("CMatchLevelInfo")
                    ->AddClass(oxel::misc::DeclareConstIterator<ConstDependenceIteratorT>("ConstDependenceIteratorT")))
        ->AddClass(DeclareLevelsSystem())
        ->AddClass(DeclareGameStruct())
        ->Merge(tether::Declare("g_GameStruct")->AddFunction(tether::Function("Instance", &CGameStruct::Instance)))
        ->AddClass(DeclareGameplaySettings())
        ->AddClass(DeclareGameInfo())
        ->AddClass(DeclareField())
        ->AddClass(DeclareCell())
        ->AddClass(DeclareCap())
        ->AddClass(DeclareGameBackground())
        ->Merge(tether::Declare("g_GameBackground")
                    ->AddFunction(tether::Function("Instance", &CGameBackground::Instance)))
        ->AddClass(DeclareLevelCoordinates())
        ->AddClass(DeclareBaseProfileData())
        ->AddClass(DeclareProfileDataClassic())
        ->Merge(tether::Declare("CProfileDataClassic")
                    ->AddClass(DeclareFlags<CProfileDataClassic::TutorialFlags>("ClassicTutorialFlagsT")))
        ->AddClass(DeclareProfileDataEndless())
        ->Merge(tether::Declare("CProfileDataEndless")
                    ->AddClass(DeclareFlags<CProfileDataEndless::TutorialFlags>("EndlessTutorialFlagsT")))
        ->AddClass(DeclareProfileDataPuzzle())
        ->Merge(tether::Declare("CProfileDataPuzzle")
                    ->AddClass(DeclareFlags<CProfileDataPuzzle::TutorialFlags>("PuzzleTutorialFlagsT")))
        ->AddClass(DeclareProfile())
        ->Merge(tether::Declare("CProfile")->AddClass(DeclareFlags<CProfile::GameModeFlags>("GameModeFlagsT")))
        ->AddClass(DeclareLevelProgressInfo())
        ->AddClass(DeclareProfileManager())
        ->Merge(tether::Declare("g_ProfileManager")
                    ->AddFunction(tether::Function("Instance", &CProfileManager::Instance)))
        ->AddClass(DeclareGameOptions())
        ->Merge(tether::Declare("g_GameOptions")->AddFunction(tether::Function("Instance", &CGameOptions::Instance)))
        ->AddClass(DeclareTrackManager())
        ->Merge(tether::Declare("g_TrackManager")
                    ->AddFunction(tether::Function("Instance", &CTrackManager::Instance)))
        ->AddClass(DeclareAchievements())
        ->Merge(tether::Declare("g_Achievements")
                    ->AddFunction(tether::Function("Instance", &CAchievements::Instance)))
        ->Merge(tether::Declare("CAchievements")
                    ->AddClass(DeclareAchievementSettings())
                    ->AddClass(oxel::misc::DeclareConstIterator<CAchievements::ConstSettingsIteratorT>(
                        "ConstSettingsIteratorT"))
                    ->AddClass(DeclareSettingsPair()))
        ->AddClass(DeclareProfileAchievements())
        ->AddClass(DeclareRecordInfo())
        ->AddClass(DeclareRecordTable())
        ->Merge(tether::Declare("g_RecordTable")->AddFunction(tether::Function("Instance", &CRecordTable::Instance)));
    // Until this call the tree is only a description in memory and the host knows nothing of it.
    // Entries have to be added before this point.
    _host.Insert(brim);
}

// Stores the field as "field" in the scripts' global "game" and tells whether that worked. False
// means the store did not take place or did not finish, either because the record could not be
// made or because the script side raised; the error does not travel on to the caller.
bool SetLuaGameField(tether::CHost& _host, CGameField* _field)
{
    // The record is allocated before the store's own protected call: both run protected.
    bool stored = false;
    // The result starts as false and is set only by the last step. An error that ends the
    // protected part early therefore leaves it false, with no handling of its own.
    tether::RunProtected(_host, [&](lua_State* _state) {
        // The function goes on the stack before its argument, as lua_pcall expects. PushUnbound
        // then has to leave exactly one value above it; with any other count there is no argument
        // to call with, and the store is given up.
        lua_pushcfunction(_state, &StoreGameField);
        if (tether::impl::PushUnbound<CGameField*>(_host, _state, static_cast<CGameField*>(_field)) != 1)
            return;                     // the host has reported the class it lacks
        // One argument, no results and no message handler. This inner call catches what
        // StoreGameField raises, so the status can be settled here and not in the outer
        // protection.
        const int status = lua_pcall(_state, 1, 0, 0);
        // SettleCall turns the status into the answer returned to the caller, so a failed store
        // gives false like a record that could not be pushed.
        stored = tether::impl::SettleCall(_host, _state, status, false);
    });
    return stored;
}

}  // namespace brim
