// Stand-ins for what the application calls of the GUI before the widget tree exists.
#include "framework/gui/MinimalWidgetTypes.h"

namespace oxel::gui {

void RegisterMinimalWidgetTypes()
{
}

}  // namespace oxel::gui
