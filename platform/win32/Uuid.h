// UUIDs: new random identifiers and their standard text form.
#pragma once

#include "platform/win32/Types.h"

#include <string>

using UUID = GUID;
using RPC_STATUS = LONG;
constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;

// A version 4 (random) UUID from the kernel's random source.
RPC_STATUS UuidCreate(UUID* _uuid);
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case, in a string that RpcStringFree releases.
RPC_STATUS UuidToStringA(const UUID* _uuid, unsigned char** _text);
RPC_STATUS UuidToStringW(const UUID* _uuid, wchar_t** _text);
RPC_STATUS RpcStringFreeA(unsigned char** _text);
RPC_STATUS RpcStringFreeW(wchar_t** _text);

namespace platform {

std::string UuidText(const UUID& _uuid);

}  // namespace platform
