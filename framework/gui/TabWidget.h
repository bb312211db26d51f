// The tab widget, so far only as the widget factory makes it; its tabs come with the GUI containers.
#pragma once

#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

class CTabWidget : public CWidget
{
public:
    CTabWidget(const std::wstring& _id, int32_t _layer, int32_t _broadcast_mask)
        : CWidget(_id, static_cast<uint32_t>(_layer), _broadcast_mask)
    {
    }
};

}  // namespace oxel::gui
