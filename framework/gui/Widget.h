// The widget that lives in another widget's children: parent, layer, broadcast mask, anchors
// and focus.
#pragma once

#include "framework/gui/BaseWidget.h"

#include <cstdint>
#include <string>

namespace oxel::gui {

class CWidget : public CBaseWidget
{
public:
    enum BroadcastBits : int32_t
    {
        BroadcastOnChar = 1,
        BroadcastOnKeyDown = 2,
        BroadcastOnKeyUp = 4,
        BroadcastOnMouseMove = 8,
        BroadcastOnMouseDrag = 16,          // carried by widgets; no dispatch tests it
        BroadcastOnMouseDown = 32,
        BroadcastOnMouseUp = 64,
        BroadcastOnDoubleClick = 128,
        BroadcastOnMouseWheel = 256,
    };

    enum Anchors : int32_t
    {
        AnchorLeft = 1,
        AnchorRight = 2,
        AnchorTop = 4,
        AnchorBottom = 8,
    };

    static constexpr uint32_t LayerTop = 0;                 // takes the top layer when added
    static constexpr uint32_t LayerAlwaysOnTop = 0xFFFFFFFF;

    CWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask);

    misc::Vector<float> GetAbsPos(bool _screen) const override;
    void SetChildFocused(CWidget* _child) override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;

    // Called by the parent's AddWidget; the pointer is not counted.
    virtual void SetParent(CBaseWidget* _parent);
    // Called when the parent drops the widget or dies.
    virtual void ResetParent();
    virtual void SetFocused(bool _focused);
    // Follows a resize of the parent by the anchors; the parent's new size is already stored.
    virtual void OnParentResized(float _old_width, float _old_height);

    CBaseWidget* GetParentWidget() { return m_Parent; }
    const CBaseWidget* GetParentWidget() const { return m_Parent; }
    // The parent re-sorts its children at its next Update.
    void SetLayer(unsigned int _layer);
    unsigned int GetLayer() const { return m_Layer; }
    void LayInFront(const CWidget& _other);
    int GetBroadcastMask() const { return m_BroadcastMask; }
    // The own mask and those of the whole subtree, dead and disabled widgets included.
    int GetChildrenBroadcastMask() const;
    void SetAnchors(int _anchors) { m_Anchors = _anchors; }
    int GetAnchors() const { return m_Anchors; }
    bool IsFocused() const { return m_Focused; }

protected:
    CBaseWidget* m_Parent = nullptr;            // not counted; null once the parent lets go
    uint32_t m_Layer;                           // higher layers draw later and get input first
    int32_t m_BroadcastMask;                    // Broadcast bits taken in the broadcast pass
    int32_t m_Anchors = AnchorLeft | AnchorTop;
    bool m_Focused = false;

private:
    friend class CBaseWidget;
    const CBaseWidget* Above() const override { return m_Parent; }

    uint64_t m_AddedAt = 0;                     // when a parent last took it, for the parent's walks
    uint32_t m_WaitingLists = 0;                // lists it waits in after another widget took it
};

}  // namespace oxel::gui
