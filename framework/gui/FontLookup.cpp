// Font lookup by id for widgets.
#include "framework/gui/FontLookup.h"

namespace oxel::gui {

graphics::CFont* FindFont(const std::wstring&)
{
    // The application's resource manager keeps no fonts yet; widgets loaded from XML then
    // have none and draw no text.
    return nullptr;
}

}  // namespace oxel::gui
