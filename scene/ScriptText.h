// Script texts of the quest (level and object scripts) turned into global functions of a host.
#pragma once

#include <string>

namespace oxel::lua {
class CLua;
}

namespace zorn {

// Runs the source, built around the text, which defines a function. The text is compiled alone
// first: only a complete block may become a function's body, so that a stray "end" never lets
// the rest run outside the function. Either failure is reported by the host; false then, and
// nothing was defined. The source's bytes are kept exactly, zero bytes included.
bool DefineScriptFunction(oxel::lua::CLua& _lua, const std::string& _text, const std::string& _source);

}  // namespace zorn
