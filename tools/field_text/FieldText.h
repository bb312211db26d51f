// The field's caps as text, a line per row and a token per cell, for the field runner's
// transcripts and the tests' start fields: "3 5g 0c . 7 2f 6b1 4".
//   "."      an empty cell (type -2)       "?"  a cap whose colour is still to be drawn (-1)
//   0..7     the cap's type, then any of:  g gem, c chain, f fixed, bN bonus N, xN bonus force N
#pragma once

#include "game/gameplay/FieldCap.h"

#include <string>
#include <vector>

namespace brim {
class CGameField;
}

namespace brim::field_text {

// One cap; null writes ".".
std::string FormatCap(const CFieldCap* _cap);
// The row y of the field, tokens separated by one space.
std::string FormatRow(const CGameField& _field, int _y);

// Reads a token into the cap; false, with the cap untouched, for a token that is not one.
bool ParseCap(const std::string& _token, CFieldCap& _cap);
// Reads up to eight rows of up to eight tokens; false when a token or the shape is wrong.
// _caps is [x][y], like the cells.
bool ParseRows(const std::vector<std::string>& _rows, CFieldCap (&_caps)[8][8]);

}  // namespace brim::field_text
