// What the movie host calls of the Shockwave Flash control and of OLE: ids, values and the
// interfaces, declared as far as the host uses them. No control exists here: "flash.ocx" is not
// shipped and the class is not registered, so the host runs without one; tests put a fake
// control behind these declarations.
#pragma once

#include "platform/win32/Com.h"
#include "platform/win32/Result.h"
#include "platform/win32/Types.h"

#include <cstdint>

// Declares the COM and OLE pieces through which a host embeds a Flash control. A module's class
// factory creates the control, IOleObject ties it to the host's site and activates it,
// IShockwaveFlash steers the movie and IViewObject draws it. Events travel the other way, through
// a sink registered at a connection point. The interfaces carry only some of OLE's methods, so
// their virtual tables differ from the system's: host and control must both be compiled against
// these declarations.
struct HRGN__;
using HRGN = HRGN__*;

using DISPID = int32_t;
using LCID = DWORD;
using VARIANT_BOOL = int16_t;
using BSTR = wchar_t*;                          // made by SysAllocString, freed by SysFreeString

// All 16 bits set, not 1: compare with VARIANT_FALSE, since -1 == true does not hold in C++.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The cast is needed because the value exceeds a signed 32-bit range; the set top bit makes it
// negative, which marks a failure.
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
// The usual answer of Invoke to an id it does not handle.
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);

// Verbs below zero are OLE's predefined ones; an object's own verbs start at 0.
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr DWORD DVASPECT_CONTENT = 1;

// Dispatch ids of the control's events.
constexpr DISPID DISPID_READYSTATECHANGE = -609;
// Event ids arrive as the _id of Invoke. This one and the next are the control's own, while the
// negative id above is a standard one.
constexpr DISPID DISPID_FLASH_PROGRESS = 1958;
constexpr DISPID DISPID_FLASH_FSCOMMAND = 150;

// The class, its scripting interface and its event interface differ only in the last digits of the
// first field: 6E, 6C and 6D.
inline constexpr CLSID CLSID_ShockwaveFlash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID DIID__IShockwaveFlashEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Many standard OLE ids share everything after the first field, so a wrong first field silently
// names another interface.
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IViewObject = {0x0000010D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceSite = {0x00000119, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IOleInPlaceSiteEx = {0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IOleInPlaceSiteWindowless = {0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IViewObjectEx = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};

// Text of the automation calls; null stays null.
BSTR SysAllocString(const wchar_t* _text);
// Uses delete[], so null is fine but a literal or memory from elsewhere is not. The strings have
// no length prefix, unlike OLE's own: they end at the first zero character.
void SysFreeString(BSTR _text);

// An argument of a dispatch call: only text arguments are read.
constexpr uint16_t VT_BSTR = 8;
// Not a union as in OLE, and it frees nothing: copying it copies only the pointer. Check vt for
// VT_BSTR before reading bstrVal.
struct VARIANT
{
    uint16_t vt;
    BSTR bstrVal;
};

// Argument i, counted from 0, is rgvarg[cArgs - 1 - i]: of two arguments the first is rgvarg[1]
// and the second rgvarg[0].
struct DISPPARAMS
{
    VARIANT* rgvarg;                            // the arguments, last first
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// Defined in full because IOleInPlaceSite::Scroll takes it by value.
struct SIZE
{
    LONG cx;
    LONG cy;
};

// Used here only through pointers, so the names suffice; code that reads a member needs the full
// type.
struct MSG;
struct EXCEPINFO;
class ITypeInfo;
class IMoniker;
class IOleContainer;
class IOleInPlaceFrame;
class IOleInPlaceUIWindow;
struct OLEINPLACEFRAMEINFO;

class IDispatch : public IUnknown
{
public:
    virtual HRESULT GetTypeInfoCount(UINT* _count) = 0;
    virtual HRESULT GetTypeInfo(UINT _index, LCID _locale, ITypeInfo** _info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID _iid, wchar_t** _names, UINT _count, LCID _locale, DISPID* _ids) = 0;
    // Both directions meet here: scripting calls to the control and events to the host's sink.
    // _result may be null when the caller wants no value.
    virtual HRESULT Invoke(DISPID _id, REFIID _iid, LCID _locale, WORD _flags, DISPPARAMS* _parameters,
                           VARIANT* _result, EXCEPINFO* _exception, UINT* _argument_error) = 0;
};

// The control's events, delivered through IDispatch::Invoke.
class _IShockwaveFlashEvents : public IDispatch
{
};

// The control's scripting interface.
class IShockwaveFlash : public IDispatch
{
public:
    // By COM's rule for input strings the caller keeps ownership and frees the text after the
    // call.
    virtual HRESULT put_WMode(BSTR _mode) = 0;
    virtual HRESULT put_ScaleMode(int _mode) = 0;
    virtual HRESULT put_Movie(BSTR _path) = 0;
    virtual HRESULT put_Quality2(BSTR _quality) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT StopPlay() = 0;
    virtual HRESULT GotoFrame(LONG _frame) = 0;
    // The answer comes through the pointer; the HRESULT tells only whether the call worked.
    virtual HRESULT IsPlaying(VARIANT_BOOL* _playing) = 0;
    virtual HRESULT get_TotalFrames(LONG* _frames) = 0;
    virtual HRESULT CurrentFrame(LONG* _frame) = 0;
    virtual HRESULT FlashVersion(LONG* _version) = 0;
};

class IClassFactory : public IUnknown
{
public:
    // _outer is null unless the new object is aggregated into another. The returned pointer
    // carries a reference that the caller must release.
    virtual HRESULT CreateInstance(IUnknown* _outer, REFIID _iid, void** _object) = 0;
    virtual HRESULT LockServer(BOOL _lock) = 0;
};

// The export of a control module that gives its class factories.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID _clsid, REFIID _iid, void** _object);

// The host's side of the embedding, handed to IOleObject::SetClientSite. IUnknown is not a virtual
// base, so a host class that also derives from the in-place site or the event sink has several
// IUnknown parts and must choose one when converting.
class IOleClientSite : public IUnknown
{
public:
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD _assign, DWORD _which, IMoniker** _moniker) = 0;
    virtual HRESULT GetContainer(IOleContainer** _container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL _show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};

class IOleWindow : public IUnknown
{
public:
    virtual HRESULT GetWindow(HWND* _window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL _enter) = 0;
};

// The two interfaces further below extend this one in a single chain, so one object can serve all
// three, but its QueryInterface has to recognise each id separately.
class IOleInPlaceSite : public IOleWindow
{
public:
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    virtual HRESULT GetWindowContext(IOleInPlaceFrame** _frame, IOleInPlaceUIWindow** _document, RECT* _position,
                                     RECT* _clip, OLEINPLACEFRAMEINFO* _info) = 0;
    virtual HRESULT Scroll(SIZE _extent) = 0;
    virtual HRESULT OnUIDeactivate(BOOL _undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    // The control only asks here; the host grants the new place by calling
    // IOleInPlaceObject::SetObjectRects.
    virtual HRESULT OnPosRectChange(const RECT* _position) = 0;
};

class IOleInPlaceSiteEx : public IOleInPlaceSite
{
public:
    // Called in place of OnInPlaceActivate when the site offers this interface.
    virtual HRESULT OnInPlaceActivateEx(BOOL* _no_redraw, DWORD _flags) = 0;
    virtual HRESULT OnInPlaceDeactivateEx(BOOL _no_redraw) = 0;
    virtual HRESULT RequestUIActivate() = 0;
};

// A windowless control has no window of its own, so it asks the host for capture, focus, drawing
// and repainting. Several methods share names with Win32 functions: inside an implementing class
// the plain name finds the member, and the global function needs a leading ::.
class IOleInPlaceSiteWindowless : public IOleInPlaceSiteEx
{
public:
    // Yes is S_OK and no is S_FALSE; both count as success, so a test for failure cannot tell them
    // apart.
    virtual HRESULT CanWindowlessActivate() = 0;
    virtual HRESULT GetCapture() = 0;
    virtual HRESULT SetCapture(BOOL _capture) = 0;
    virtual HRESULT GetFocus() = 0;
    virtual HRESULT SetFocus(BOOL _focus) = 0;
    // Each successful call must be matched by ReleaseDC.
    virtual HRESULT GetDC(const RECT* _rect, DWORD _flags, HDC* _dc) = 0;
    virtual HRESULT ReleaseDC(HDC _dc) = 0;
    virtual HRESULT InvalidateRect(const RECT* _rect, BOOL _erase) = 0;
    virtual HRESULT InvalidateRgn(HRGN _region, BOOL _erase) = 0;
    virtual HRESULT ScrollRect(int _dx, int _dy, const RECT* _scroll, const RECT* _clip) = 0;
    virtual HRESULT AdjustRect(RECT* _rect) = 0;
    virtual HRESULT OnDefWindowMessage(UINT _message, WPARAM _wparam, LPARAM _lparam, LRESULT* _result) = 0;
};

// The site is set before the object is activated. Control and site can hold references to each
// other, so on the way out the host closes the object and sets a null site to break the circle.
class IOleObject : public IUnknown
{
public:
    virtual HRESULT SetClientSite(IOleClientSite* _site) = 0;
    virtual HRESULT DoVerb(LONG _verb, MSG* _message, IOleClientSite* _site, LONG _index, HWND _parent,
                           const RECT* _position) = 0;
    virtual HRESULT Close(DWORD _save_option) = 0;
};

class IOleInPlaceObject : public IOleWindow
{
public:
    virtual HRESULT SetObjectRects(const RECT* _position, const RECT* _clip) = 0;
};

class IViewObject : public IUnknown
{
public:
    // Draws into the device context; with no bounds, into the in-place rectangle.
    virtual HRESULT Draw(DWORD _aspect, LONG _index, void* _aspect_info, void* _target_device, HDC _target_dc,
                         HDC _draw_dc, const RECT* _bounds, const RECT* _window_bounds, void* _continue,
                         DWORD_PTR _continue_argument) = 0;
};

// Adds no methods; it gives IID_IViewObjectEx a type, and its pointers convert to IViewObject for
// drawing.
class IViewObjectEx : public IViewObject
{
};

class IConnectionPoint : public IUnknown
{
public:
    // The point keeps a reference to the sink until Unadvise is called with the same cookie, so
    // the host must keep the cookie.
    virtual HRESULT Advise(IUnknown* _sink, DWORD* _cookie) = 0;
    virtual HRESULT Unadvise(DWORD _cookie) = 0;
};

class IConnectionPointContainer : public IUnknown
{
public:
    // Asked with DIID__IShockwaveFlashEvents, it gives the point for the movie's events; the
    // caller releases that pointer.
    virtual HRESULT FindConnectionPoint(REFIID _iid, IConnectionPoint** _point) = 0;
};
