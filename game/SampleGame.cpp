// The level played on a field window.
#include "game/SampleGame.h"

#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "game/RegisterGame.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/levels/GameStruct.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/ProfileManager.h"

namespace brim {

CSampleGame::CSampleGame() = default;
CSampleGame::~CSampleGame() = default;

bool CSampleGame::Start(oxel::gui::CWindow& _window)
{
    auto* widget = dynamic_cast<CGameFieldWidget*>(_window.GetWidget(L"field", true).get());
    if (!widget)
        return false;
    const CLevelsSystem* classic = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic);
    const auto* level = dynamic_cast<const CMatchLevelInfo*>(classic ? classic->GetLevel(0, 0) : nullptr);
    CProfile* profile = CProfileManager::Instance().GetCurrentProfile();
    if (!level || !profile)
        return false;
    m_Settings = std::make_shared<GameplaySettings>(level);
    m_Settings->GetInfoFromProfile(&profile->GetClassicData());
    m_Settings->FormSettingsInfo();
    widget->InitGameField(level, &profile->GetClassicData(), m_Settings, false);
    // The scripts play on it as "game.field".
    if (oxel::lua::CLua* scripts = oxel::lua::GetLua(L"main"))
        SetLuaGameField(*scripts, widget->GetGameField());
    return widget->GetGameField() != nullptr;
}

void CSampleGame::TakeFieldFromScripts()
{
    if (oxel::lua::CLua* scripts = oxel::lua::GetLua(L"main"))
        SetLuaGameField(*scripts, nullptr);
}

}  // namespace brim
