// The misc unit of the framework's script API: "std", the global text functions, and
// "oxel.misc" with the value types and the animation table.
#pragma once

namespace tether { class CHost; }

namespace oxel::misc {

class CXmlElement;

// Inserts the unit's declarations into the host; run once per host, in the entry's order.
void RegisterLuaApi(tether::CHost& _host);

// The standard strings and math in "std"; the misc unit runs it first.
void RegisterStdLuaApi(tether::CHost& _host);

// Whether a script may still write into the element: false, reported, once the writer or the
// parent element of an element a script made is gone. Elements of compiled code are writable.
bool IsWritableByScript(tether::CHost& _host, CXmlElement& _element);

}  // namespace oxel::misc
