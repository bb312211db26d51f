// The edit widget, so far only as the widget factory makes it; its images, text and editing come with the GUI editors.
#pragma once

#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

class CEditWidget : public CWidget
{
public:
    CEditWidget(const std::wstring& _id, int32_t _layer, int32_t _broadcast_mask)
        : CWidget(_id, static_cast<uint32_t>(_layer), _broadcast_mask)
    {
    }
};

}  // namespace oxel::gui
