// The tree widget, so far only as the widget factory makes it; its nodes come with the GUI containers.
#pragma once

#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

class CTreeWidget : public CWidget
{
public:
    CTreeWidget() : CWidget(std::wstring(), 0, 0) {}
};

}  // namespace oxel::gui
