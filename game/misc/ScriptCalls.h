// What the game's script-bound calls share: values scripts set taken into range, and refusals
// reported to the scripts.
#pragma once

#include <cstdint>
#include <string>

namespace brim::misc {

// The value within the int range: counts and scores that scripts set are combined wide.
int ClampToInt(int64_t _value);
// A script's call refused by the game: reported through the host "main" as its script errors
// are, or as a failed check without that host.
void ReportToScripts(const std::string& _text);

}  // namespace brim::misc
