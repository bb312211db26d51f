// UUIDs from the kernel's random source.
#include "platform/win32/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// Draws random UUIDs and turns them into text. UuidCreate collects 16 bytes, stamps the version
// and variant bits, then packs them with the first byte highest, so that UuidText prints them in
// the order they were drawn. The two string functions copy UuidText's result into new[] arrays,
// which the matching free function must release.
RPC_STATUS UuidCreate(UUID* _uuid)
{
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        // The call may return fewer bytes than asked, or be interrupted, so the loop asks for the
        // rest; other failures leave the caller's record unwritten.
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return RPC_S_UUID_NO_ADDRESS;
        filled += static_cast<size_t>(got);
    }
    // The low four bits stay random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);    // version 4
    // The low six bits stay random: 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);    // the standard variant
    _uuid->Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    _uuid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    _uuid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(_uuid->Data4, bytes + 8, 8);
    return RPC_S_OK;
}

RPC_STATUS UuidToStringA(const UUID* _uuid, unsigned char** _text)
{
    const std::string text = platform::UuidText(*_uuid);
    auto* copy = new (std::nothrow) unsigned char[text.size() + 1];
    if (!copy)
        return RPC_S_OUT_OF_MEMORY;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *_text = copy;
    return RPC_S_OK;
}

RPC_STATUS UuidToStringW(const UUID* _uuid, wchar_t** _text)
{
    const std::string text = platform::UuidText(*_uuid);
    auto* copy = new (std::nothrow) wchar_t[text.size() + 1];
    if (!copy)
        return RPC_S_OUT_OF_MEMORY;
    // The text is plain ASCII, so widening each character is exact; the <= takes the terminator
    // along.
    for (size_t i = 0; i <= text.size(); ++i)
        copy[i] = static_cast<wchar_t>(text.c_str()[i]);
    *_text = copy;
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeA(unsigned char** _text)
{
    // Deleting null does nothing, so a second call on the same variable is harmless.
    delete[] *_text;
    *_text = nullptr;
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(wchar_t** _text)
{
    delete[] *_text;
    *_text = nullptr;
    return RPC_S_OK;
}

namespace platform {

std::string UuidText(const UUID& _uuid)
{
    // 36 characters and the terminator.
    char text[37];
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", _uuid.Data1,
                  _uuid.Data2, _uuid.Data3, _uuid.Data4[0], _uuid.Data4[1], _uuid.Data4[2], _uuid.Data4[3],
                  _uuid.Data4[4], _uuid.Data4[5], _uuid.Data4[6], _uuid.Data4[7]);
    return text;
}

}  // namespace platform
