// Stand-ins for what the application calls of the GUI before the widget tree exists.
#pragma once

namespace oxel::gui {

// Registers the widget type names with the factory; there are no widget types yet.
void RegisterMinimalWidgetTypes();

}  // namespace oxel::gui
