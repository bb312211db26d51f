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
#include "game/profiles/ProfileDataClassic.h"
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
    // A copy of the player's campaign data, items and all: what the field scores and plays stays
    // with the demo, and the saves never see it. The data of a field started before is let go
    // once that field has been replaced.
    auto data = std::make_unique<CProfileDataClassic>(profile->GetClassicData());
    m_Settings = std::make_shared<GameplaySettings>(level);
    m_Settings->GetInfoFromProfile(data.get());
    m_Settings->FormSettingsInfo();
    widget->InitGameField(level, data.get(), m_Settings, false);
    m_Data = std::move(data);
    // The field counts achievements for the current player: the demo's play earns none.
    if (CGameField* field = widget->GetGameField())
        field->ClearAllAchievements();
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
