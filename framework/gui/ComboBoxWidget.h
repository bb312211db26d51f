// The combo box, so far only as the widget factory makes it: its mask and its inner list.
#pragma once

#include "framework/gui/ListWidget.h"
#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

class CComboBoxWidget : public CWidget
{
public:
    CComboBoxWidget(const std::wstring& _id, int32_t _layer, int32_t _broadcast_mask)
        : CWidget(_id, static_cast<uint32_t>(_layer), _broadcast_mask | BroadcastOnMouseDown),
          m_List(new CListWidget(std::wstring(), 0, 0))
    {
    }

private:
    boost::intrusive_ptr<CListWidget> m_List;   // the drop-down list
};

}  // namespace oxel::gui
