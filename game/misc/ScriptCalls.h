// What the game's script-bound calls share: refusals reported to the scripts.
#pragma once

#include <string>

namespace brim::misc {

// A script's call refused by the game: reported through the host "main" as its script errors
// are, or as a failed check without that host.
void ReportToScripts(const std::string& _text);

}  // namespace brim::misc
