// The animation table of the misc unit: "anim" in "oxel.misc", with the clips, their objects and
// paths. The misc unit merges it after the value types.
#pragma once

namespace tether::impl { class Declarator; }

namespace oxel::misc {

// The "anim" table, to merge into the misc unit's declarator.
tether::impl::Declarator* DeclareAnimation();

}  // namespace oxel::misc
