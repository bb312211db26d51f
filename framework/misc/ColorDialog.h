// The colour chooser of the system, owned by the main window.
#pragma once

#include "framework/misc/Color.h"

namespace oxel::misc {

// The chosen red, green and blue with the given colour's alpha when the person confirms a
// colour; the given colour when the chooser is cancelled (as it always is where no chooser
// exists).
graphics::Color ShowColorDialog(const graphics::Color& _color);

}  // namespace oxel::misc
