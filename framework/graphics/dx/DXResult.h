// Names of the drawing devices' result codes, and the one check that reports failed calls.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace oxel::graphics {

// Writes the published name of a DirectDraw 7 or Direct3D 7 result code into _name and returns
// true; a code outside the table leaves _name as it was and returns false.
bool GetDXErrorName(HRESULT _result, std::string& _name);

// For a failed (negative) result: logs "<operation> failed, result: <name>" on the "graphics"
// channel at the level and returns true. A code without a name is written in hexadecimal
// ("0x88760868"), so a record never names another call's code. Success logs nothing and makes
// no string: false.
bool CheckDXResult(HRESULT _result, std::wstring_view _operation, uint32_t _level);

// The text CheckDXResult logs for a failed result.
std::wstring DXFailureText(HRESULT _result, const std::wstring& _operation);

}  // namespace oxel::graphics
