// GUIDs as the texts that name profiles.
#include "game/misc/GUIDText.h"

#include "platform/win32/Com.h"

#include <cwchar>

namespace brim::misc {

std::wstring CreateGUIDString()
{
    GUID guid{};
    CoCreateGuid(&guid);                        // on failure the zero GUID still names a profile
    return GUIDToString(guid);
}

std::wstring GUIDToString(const GUID& _guid)
{
    wchar_t text[GUIDTextLength + 1];          // every field at its full width, and no wider
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
                  unsigned(_guid.Data1),
                  unsigned(_guid.Data2), unsigned(_guid.Data3), unsigned(_guid.Data4[0]), unsigned(_guid.Data4[1]),
                  unsigned(_guid.Data4[2]), unsigned(_guid.Data4[3]), unsigned(_guid.Data4[4]),
                  unsigned(_guid.Data4[5]), unsigned(_guid.Data4[6]), unsigned(_guid.Data4[7]));
    return text;
}

}  // namespace brim::misc
