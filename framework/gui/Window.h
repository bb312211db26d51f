// The framework window: what a window template describes (background, tooltip, open and close
// sounds and effects, tile snapping), dragging with the mouse, and a Lua handler table that
// may take over the window's events.
#pragma once

#include "framework/gui/BaseWindow.h"
#include "framework/lua/LuaLink.h"
#include "framework/misc/Insets.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::graphics { class CImage; }

namespace oxel::gui {

class CImageWidget;
class CLabelWidget;

// Main thread only.
class CWindow : public CBaseWindow
{
public:
    CWindow();
    // Sized to the image, which becomes the background anchored to all four sides.
    CWindow(const graphics::CImage& _background, const std::wstring& _id);
    ~CWindow() override;

    // Snaps the size so that the background's middle part holds whole tiles.
    void SetSize(float _width, float _height) override;
    // The background image's size; (0, 0) without a background.
    misc::Vector<float> GetPreferredSize() const override;
    // Hands the action to the handler table's "OnChildAction", or else to the action script.
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;

    // With an active handler table its function decides the result; otherwise the window's
    // routing runs. Dragging stands outside that choice.
    bool OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;

    // Reads the template's keys and the element's own (never a key from both), then the
    // common widget keys and the children.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    void DoUpdate() override;
    void AddChildWindow(const boost::intrusive_ptr<CBaseWindow>& _window) override;
    bool RemoveChildWindow() override;
    // Plays the open sound; the show effect runs at the first opening only.
    void OnOpen() override;
    // Plays the close sound; the hide effect runs at the first closing only. Always true.
    bool OnClose() override;

    // The window's routing, for handler tables that want it ("Super" methods of scripts).
    bool SuperOnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast);
    bool SuperOnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast);
    bool SuperOnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast);
    bool SuperOnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast);
    bool SuperOnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast);
    bool SuperOnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast);
    bool SuperOnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast);
    bool SuperOnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast);
    void SuperOnChildAction(const std::wstring& _action, CWidget* _child);

    void SetOverloadTable(const std::string& _table) { m_OverloadTable = _table; }
    const std::string& GetOverloadTable() const { return m_OverloadTable; }
    const std::string& GetActionScript() const { return m_ActionScript; }
    lua::CLua* GetLua() const { return m_Lua; }
    void SetCanDrag(bool _can_drag) { m_CanDrag = _can_drag; }
    bool IsCanDrag() const { return m_CanDrag; }
    bool IsDragging() const { return m_Dragging; }

    // Shows the text centred below the point (window coordinates), kept inside the window.
    void ShowToolTip(const misc::Vector<int>& _point, const std::wstring& _text);
    void HideToolTip();
    CLabelWidget* GetToolTipLabel() const { return m_ToolTipLabel.get(); }
    CImageWidget* GetToolTipBackground() const { return m_ToolTipBackground.get(); }
    CImageWidget* GetBackground() const { return m_Background.get(); }
    const misc::Vector<int>& GetTileStep() const { return m_TileStep; }
    const std::wstring& GetOpenSound() const { return m_OpenSound; }
    const std::wstring& GetCloseSound() const { return m_CloseSound; }
    const std::wstring& GetShowEffect() const { return m_ShowEffect; }
    const std::wstring& GetHideEffect() const { return m_HideEffect; }

private:
    // A handler table is used: a host is set and the table is named.
    bool IsHookActive() const;
    void PlaySound(const std::wstring& _type) const;
    // Creates the effect of that type on the window and clears the name; unknown types are ignored.
    void StartEffect(std::wstring& _type);
    // The label's rectangle less the tooltip background's insets (or the label's own without one).
    misc::Rect<float> ToolTipRect(const misc::Rect<float>& _label) const;

    lua::CLuaLink m_Lua;                        // null unless the element names a host that is alive
    std::string m_ActionScript;                 // Lua function for child actions
    std::string m_OverloadTable;                // Lua table of event handlers
    boost::intrusive_ptr<CImageWidget> m_Background;         // a child
    boost::intrusive_ptr<CImageWidget> m_ToolTipBackground;  // not a child
    Insets<int> m_ToolTipInsets;                // from the label's rectangle to the background's
    boost::intrusive_ptr<CLabelWidget> m_ToolTipLabel;       // not a child
    bool m_CanDrag = true;
    bool m_Dragging = false;
    misc::Vector<float> m_DragStart;            // where the press lay, window coordinates
    std::wstring m_ShowEffect;                  // emptied after its first use
    std::wstring m_HideEffect;
    std::wstring m_OpenSound;
    std::wstring m_CloseSound;
    misc::Vector<int> m_TileStep;               // the background's repeating middle part; 0: no snapping
};

}  // namespace oxel::gui
