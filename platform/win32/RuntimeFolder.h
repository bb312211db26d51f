// Inside the platform layer: the per-user runtime folder for locks and sockets.
#pragma once

#include <string>

namespace platform::detail {

// $XDG_RUNTIME_DIR, or a 0700 folder of this user under the temporary folder when it is unset.
// Empty when that folder belongs to another user or is open to others.
std::string RuntimeFolder();

// A name made safe as one file name: '/' and control characters become '_'.
std::string SafeFileName(const std::wstring& _name);

}  // namespace platform::detail
