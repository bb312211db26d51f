// The game's script API.
#include "game/RegisterGame.h"

#include "binding/CallLuaFunction.h"
#include "binding/Tether.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/Window.h"
#include "game/GameOptions.h"
#include "game/effects/CapsMove.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/misc/GameMisc.h"
#include "game/misc/ScriptFunctions.h"
#include "game/puzzle/HintLoader.h"
#include "game/shell/App.h"
#include "game/shell/FPSCounter.h"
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

CustomClass<CGameField>* DeclareField()
{
    auto* field = new CustomClass<CGameField>("CGameField");
    field->Method("DropField", &CGameField::DropField)
        ->Method("GetHintBonusTime", &CGameField::GetHintBonusTime)
        ->Method("SetHintBonusTime", &CGameField::SetHintBonusTime)
        ->Method("AddBonusToCell", &CGameField::AddBonusToCell)
        ->Method("GetHash", &CGameField::GetHash)
        ->Method("SetHintCapType", &CGameField::SetHintCapType);
    return field;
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
                     ->AddClass(DeclareCap())
                     ->AddClass(DeclareCell())
                     ->AddClass(DeclareField())
                     ->Merge(tether::Declare("puzzle")->AddClass(DeclareHintLoader()))
                     ->AddFunction(tether::Function("CahngeTestCapsCahngeDraw", &CahngeTestCapsCahngeDraw))
                     ->AddClass(DeclareGameOptions())
                     ->Merge(tether::Declare("g_GameOptions")
                                 ->AddFunction(tether::Function("Instance", &CGameOptions::Instance)))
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
