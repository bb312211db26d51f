// Flash movies: the host of the Shockwave Flash control, which plays a movie without a window
// and draws its frames into a texture, with the control's site and event receiver.
#pragma once

#include "framework/core/HeldSurface.h"
#include "framework/misc/Vector.h"
#include "platform/flash/Flash.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::graphics {

class CFlash;
class CTexture;

// The control's windowless in-place site; its IOleClientSite part shares the object's count.
// It gives the control no window, context, capture or focus.
class CControlSite : public IOleInPlaceSiteWindowless, public IOleClientSite
{
public:
    explicit CControlSite(CFlash* _flash);

    HRESULT QueryInterface(REFIID _iid, void** _object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetWindow(HWND* _window) override;
    HRESULT ContextSensitiveHelp(BOOL _enter) override;
    HRESULT CanInPlaceActivate() override;
    HRESULT OnInPlaceActivate() override;
    HRESULT OnUIActivate() override;
    HRESULT GetWindowContext(IOleInPlaceFrame** _frame, IOleInPlaceUIWindow** _document, RECT* _position,
                             RECT* _clip, OLEINPLACEFRAMEINFO* _info) override;
    HRESULT Scroll(SIZE _extent) override;
    HRESULT OnUIDeactivate(BOOL _undoable) override;
    HRESULT OnInPlaceDeactivate() override;
    HRESULT DiscardUndoState() override;
    HRESULT DeactivateAndUndo() override;
    HRESULT OnPosRectChange(const RECT* _position) override;
    HRESULT OnInPlaceActivateEx(BOOL* _no_redraw, DWORD _flags) override;
    HRESULT OnInPlaceDeactivateEx(BOOL _no_redraw) override;
    HRESULT RequestUIActivate() override;
    HRESULT CanWindowlessActivate() override;
    HRESULT GetCapture() override;
    HRESULT SetCapture(BOOL _capture) override;
    HRESULT GetFocus() override;
    HRESULT SetFocus(BOOL _focus) override;
    HRESULT GetDC(const RECT* _rect, DWORD _flags, HDC* _dc) override;
    HRESULT ReleaseDC(HDC _dc) override;
    HRESULT InvalidateRect(const RECT* _rect, BOOL _erase) override;
    HRESULT InvalidateRgn(HRGN _region, BOOL _erase) override;
    HRESULT ScrollRect(int _dx, int _dy, const RECT* _scroll, const RECT* _clip) override;
    HRESULT AdjustRect(RECT* _rect) override;
    HRESULT OnDefWindowMessage(UINT _message, WPARAM _wparam, LPARAM _lparam, LRESULT* _result) override;

    HRESULT SaveObject() override;
    HRESULT GetMoniker(DWORD _assign, DWORD _which, IMoniker** _moniker) override;
    HRESULT GetContainer(IOleContainer** _container) override;
    HRESULT ShowObject() override;
    HRESULT OnShowWindow(BOOL _show) override;
    HRESULT RequestNewObjectLayout() override;

protected:
    ~CControlSite() override;                   // through Release only

private:
    ULONG m_RefCount = 0;
    CFlash* m_Flash;                            // the owner; not used by the answers
};

// Receives the control's events; it reacts to none of them.
class CFlashSink : public _IShockwaveFlashEvents
{
public:
    explicit CFlashSink(CFlash* _flash);

    // Advises the control's events through its connection points; false when it cannot.
    bool Connect(IUnknown* _control);
    void Disconnect();

    HRESULT QueryInterface(REFIID _iid, void** _object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* _count) override;
    HRESULT GetTypeInfo(UINT _index, LCID _locale, ITypeInfo** _info) override;
    HRESULT GetIDsOfNames(REFIID _iid, wchar_t** _names, UINT _count, LCID _locale, DISPID* _ids) override;
    HRESULT Invoke(DISPID _id, REFIID _iid, LCID _locale, WORD _flags, DISPPARAMS* _parameters, VARIANT* _result,
                   EXCEPINFO* _exception, UINT* _argument_error) override;

protected:
    ~CFlashSink() override;                     // through Release only

private:
    IConnectionPoint* m_ConnectionPoint = nullptr;  // one reference while advised
    DWORD m_Cookie = 0;
    ULONG m_RefCount = 0;
    CFlash* m_Flash;                            // the owner
};

// One movie. Main thread only. Without a control (the usual case here) nothing plays:
// LoadMovie fails and every other call does nothing.
class CFlash
{
public:
    enum States : int32_t
    {
        StatePaused = 0,
        StatePlaying = 1,
        StateStopped = 2,
    };

    // Creates the control and loads the movie (nothing for an empty path).
    CFlash(const std::wstring& _path, uint32_t _width, uint32_t _height, const std::wstring& _sound_name);
    virtual ~CFlash();
    CFlash(const CFlash&) = delete;
    CFlash& operator=(const CFlash&) = delete;

    // A relative path is taken from the current folder. The movie plays from its start with
    // the sound type; its texture is made at the given size.
    bool LoadMovie(const std::wstring& _path, uint32_t _width, uint32_t _height, const std::wstring& _sound_name);
    void Play();
    void Stop();
    // Pauses nest: a movie plays again after as many Resume calls as Pause calls.
    void Pause();
    void Resume();
    // Once per frame: a movie that reached its end stops and rewinds.
    void Update();
    // The movie's texture, redrawn from the control's current frame first when asked; null
    // before the first load.
    CTexture* GetTexture(bool _redraw);
    misc::Vector<int> GetSize() const { return misc::Vector<int>(int(m_Width), int(m_Height)); }
    // -1 without a control.
    int32_t GetTotalFrames() const;
    int32_t GetCurrentFrame() const;
    int32_t GetState() const { return m_State; }
    // 0 "Low", 1 "Medium", 2 "High"; other values are ignored.
    void SetQuality(int32_t _quality);
    void SetMute(bool _mute);
    // The installed control's major version; 0 when no control can be made.
    static int32_t GetFlashVersion();

    // Pause (true) or Resume (false) of every live movie, in creation order.
    static void PauseAll(bool _pause);

private:
    void CreateControl();
    void ApplyVolume();
    // Lets go of the movie's texture and its surface's record for good.
    void DropTexture();

    CControlSite* m_Site = nullptr;             // one reference
    CFlashSink* m_Sink = nullptr;               // one reference
    IShockwaveFlash* m_Control = nullptr;       // null without a control
    IOleObject* m_Object = nullptr;
    IViewObjectEx* m_ViewObjectEx = nullptr;
    IViewObject* m_ViewObject = nullptr;
    int32_t m_State = StateStopped;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    int32_t m_PauseCount = 0;
    core::CHeldSurface m_Surface;               // the picture's
    std::unique_ptr<CTexture> m_Texture;        // over m_Surface
    std::wstring m_SoundName;
    uint32_t m_SoundHandle = 0xFFFFFFFFu;
    float m_Volume = 100.0f;
    bool m_Muted = false;
};

}  // namespace oxel::graphics
