// GUIDs as the texts that name profiles.
#pragma once

#include <cstddef>
#include <string>

struct GUID;

namespace brim::misc {

// A new GUID as text: Data1, Data2, Data3 and the eight bytes of Data4 in lower-case hex, each
// at its full width, without separators: always 32 digits, so that two GUIDs never share a
// text (and the profile files it names). Readers take whatever digits a file holds.
std::wstring CreateGUIDString();
// The length of every text CreateGUIDString makes.
constexpr size_t GUIDTextLength = 32;
// The text CreateGUIDString makes of a GUID.
std::wstring GUIDToString(const GUID& _guid);

}  // namespace brim::misc
