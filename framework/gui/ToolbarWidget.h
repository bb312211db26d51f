// The toolbar: a panel with a background image that the mouse drags around its parent; the
// widgets on it move with it.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

namespace oxel::gui {

class CImageWidget;

// Main thread only. A press on one of its children goes to that child; a press on the bare
// panel starts the drag, which follows the pointer outside and ends at any release.
class CToolbarWidget : public CWidget
{
public:
    CToolbarWidget();
    ~CToolbarWidget() override;

    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    // The element gives "draggable" and "back_image".
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;

    void SetDraggable(bool _draggable) { m_Draggable = _draggable; }
    bool IsDraggable() const { return m_Draggable; }
    bool IsDragging() const { return m_Dragging; }
    CImageWidget* GetBack() const { return m_Back.get(); }

private:
    // Keeps the grab point under the pointer.
    void Follow(const misc::Vector<int>& _point);

    bool m_Draggable = true;
    bool m_Dragging = false;
    misc::Vector<float> m_GrabPoint;            // own coordinates of the press that started the drag
    boost::intrusive_ptr<CImageWidget> m_Back;  // null until Load
};

}  // namespace oxel::gui
