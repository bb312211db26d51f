// The game's script API: the table "brim" with the field, the profiles and their progress, the
// level catalogue, achievements, records and the shell, and the field the scripts play on as
// "game.field".
#pragma once

namespace tether { class CHost; }

namespace brim {

class CGameField;

// Registers the scene engine's table "zorn", then "brim" with its sub-tables in one insertion.
// Run once per host, after the framework's script API (the game hands out the framework's
// vectors, widgets and windows).
void RegisterLuaApi(tether::CHost& _host);

// Makes the field the scripts' "game.field" (creating the table "game" when there is none);
// null sets it to nil. Lua holds no ownership: the record reads nil once the field went.
// False, after a report through the host, when the scripts' "game" cannot take it.
bool SetLuaGameField(tether::CHost& _host, CGameField* _field);

}  // namespace brim
