// The game's script API: the field, its cells and caps in the table "brim", and the field the
// scripts play on as "game.field".
#pragma once

namespace tether { class CHost; }

namespace brim {

class CGameField;

// Registers "brim.CFieldCell", "brim.CFieldCap", "brim.CGameField" and the free functions of the
// table "brim". Run once per host, after the framework's script API (the cells hand out the
// framework's vectors).
void RegisterLuaApi(tether::CHost& _host);

// Makes the field the scripts' "game.field" (creating the table "game" when there is none);
// null sets it to nil. Lua holds no ownership: call it again with null before the field goes.
// False, after a report through the host, when the scripts' "game" cannot take it.
bool SetLuaGameField(tether::CHost& _host, CGameField* _field);

}  // namespace brim
