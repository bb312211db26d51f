// The few system facts the logging client needs: process id, computer name, local time, a fresh
// UUID, the current folder and one value of an INI file.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <string>

namespace platform {

uint32_t CurrentProcessId();
std::wstring ComputerName();
SYSTEMTIME LocalTime();
// The standard lower-case form of a new random UUID; empty when none can be made.
std::string CreateUuidString();
std::wstring CurrentFolder();
// The value of a key in a section of an INI file (both compared without regard to case), trimmed
// of surrounding blanks; empty when the file, the section or the key is missing.
std::wstring ReadIniString(const std::wstring& _path, const std::wstring& _section, const std::wstring& _key);

}  // namespace platform
