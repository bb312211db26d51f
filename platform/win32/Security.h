// Access rights on files and folders.
#pragma once

#include <string>

namespace platform {

// Gives the owner read and write access (and entry, for folders) to a Windows-style path; with
// _inherit, to everything below a folder as well. Other users' access is left as it is: the
// program's folders are private to the user who runs it. Links are not followed.
bool GrantOwnerFullAccess(const std::wstring& _path, bool _inherit);

}  // namespace platform
