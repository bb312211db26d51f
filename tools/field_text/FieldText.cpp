// The field's caps as text.
#include "tools/field_text/FieldText.h"

#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <sstream>

namespace brim::field_text {

// Turns caps into short text tokens and reads them back. A token is the type number, or "?" for no
// type, followed by letters for the cap's properties, so a gem of type 3 with bonus force 2 is
// "3gx2". FormatRow joins the tokens of one field row, while ParseRows splits rows at white space
// and hands each token to ParseCap. A missing cap is written as ".", which reads back as a cap of
// the empty type.
std::string FormatCap(const CFieldCap* _cap)
{
    if (!_cap)
        return ".";
    std::string token = _cap->GetType() == CFieldCap::CapTypeNone ? "?" : std::to_string(_cap->GetType());
    if (_cap->IsGem())
        token += 'g';
    if (_cap->IsChain())
        token += 'c';
    if (_cap->IsFixed())
        token += 'f';
    if (_cap->HasBonus())
        token += 'b' + std::to_string(static_cast<int>(_cap->GetBonus()));
    if (_cap->GetBonusForce() > 0)
        token += 'x' + std::to_string(_cap->GetBonusForce());
    return token;
}

std::string FormatRow(const CGameField& _field, int _y)
{
    std::string row;
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        if (x > 0)
            row += ' ';
        const CFieldCell* cell = _field.GetCell(x, _y);
        row += FormatCap(cell ? cell->GetCap() : nullptr);
    }
    return row;
}

namespace {

// A number of one or more digits at _at; moves _at past it.
bool ReadNumber(const std::string& _token, size_t& _at, int& _value)
{
    // Stops after six digits, so the value can't overflow an int. In "x1234567" the 7 is left
    // over, and ParseCap rejects it as an unknown flag.
    const size_t start = _at;
    _value = 0;
    while (_at < _token.size() && _token[_at] >= '0' && _token[_at] <= '9' && _at - start < 6)
        _value = _value * 10 + (_token[_at++] - '0');
    return _at > start;
}

}  // namespace

// Builds the result in a local cap and copies it out only on success, so a bad token leaves _cap
// untouched. Flags may come in any order, and a repeated "b" or "x" takes the last value.
bool ParseCap(const std::string& _token, CFieldCap& _cap)
{
    if (_token.empty())
        return false;
    CFieldCap cap;
    if (_token == ".")
    {
        cap.SetType(CFieldCap::CapTypeEmpty);
        _cap = cap;
        return true;
    }
    size_t at = 0;
    int type = CFieldCap::CapTypeNone;
    if (_token[0] == '?')
        ++at;
    else if (!ReadNumber(_token, at, type) || type > CFieldCap::CapTypeSteel)
        return false;
    cap.SetType(type);
    while (at < _token.size())
    {
        const char flag = _token[at++];
        int value = 0;
        switch (flag)
        {
        case 'g':
            cap.SetGem(true);
            break;
        case 'c':
            cap.SetChain(true);
            break;
        case 'f':
            cap.SetFixed(true);
            break;
        case 'b':
            // Checked before the cast, so only a number strictly between the two limits becomes a
            // bonus type.
            if (!ReadNumber(_token, at, value) || value <= bonus::TypeNoBonus || value >= bonus::BonusTypesCount)
                return false;
            cap.SetBonus(static_cast<bonus::BonusTypes>(value));
            break;
        case 'x':
            if (!ReadNumber(_token, at, value))
                return false;
            cap.SetBonusForce(value);
            break;
        default:
            return false;
        }
    }
    _cap = cap;
    return true;
}

// The array is indexed column first: the second token of the third row goes to _caps[1][2]. Short
// or absent rows leave their cells as the caller set them, and on failure the cells read so far
// keep their new values.
bool ParseRows(const std::vector<std::string>& _rows, CFieldCap (&_caps)[8][8])
{
    if (_rows.size() > 8)
        return false;
    for (size_t y = 0; y < _rows.size(); ++y)
    {
        std::istringstream line(_rows[y]);
        std::string token;
        int x = 0;
        while (line >> token)
        {
            if (x >= 8 || !ParseCap(token, _caps[x][y]))
                return false;
            ++x;
        }
    }
    return true;
}

}  // namespace brim::field_text
