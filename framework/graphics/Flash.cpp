// The Flash control host: control creation and set-up, playback state, the movie's texture,
// and the site and event receiver the control talks to.
#include "framework/graphics/Flash.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Library.h"
#include "platform/win32/Path.h"

#include <algorithm>

namespace oxel::graphics {

namespace {

constexpr int ScaleModeExactFit = 2;
constexpr float KeepTypeDefault = -2.0f;        // the audio manager's "use the type's value"
constexpr uint32_t NoSound = 0xFFFFFFFFu;

// Every live movie in creation order, and "flash.ocx" while any movie lives. Main thread only.
std::vector<CFlash*> g_Movies;
HMODULE g_FlashModule = nullptr;

// Gives null while there is no application. Each caller tests the result, so the control is still
// driven when there is no audio manager, and only the sound part is skipped.
sound::CAudioManager* Audio()
{
    return core::g_Application ? core::g_Application->GetAudioManager() : nullptr;
}

// Calls a control method that takes a text.
template <typename Method>
HRESULT CallWithText(IShockwaveFlash* _control, Method _method, const std::wstring& _text)
{
    // The control's text arguments are BSTRs, which carry a length in front of the characters, so
    // a plain wide string pointer would not do. An input argument stays the caller's, hence the
    // free after the call, whatever its result.
    BSTR text = SysAllocString(_text.c_str());
    const HRESULT result = (_control->*_method)(text);
    SysFreeString(text);
    return result;
}

// Takes the pointer by reference so that the field itself becomes null. A field that was never
// filled, or was already released, is left alone, which lets the destructor run after a partly
// failed CreateControl.
template <typename T>
void ReleaseAndClear(T*& _object)
{
    if (_object)
        _object->Release();
    _object = nullptr;
}

}  // namespace

// ---- the site ----

CControlSite::CControlSite(CFlash* _flash) : m_Flash(_flash)
{
}

CControlSite::~CControlSite() = default;

HRESULT CControlSite::QueryInterface(REFIID _iid, void** _object)
{
    if (!_object)
        return E_POINTER;
    *_object = nullptr;
    // The two bases sit at different addresses inside the object, so the cast decides which one
    // the caller gets. IUnknown goes through the windowless base every time, because COM compares
    // that pointer to tell whether two interfaces belong to one object.
    if (_iid == IID_IUnknown || _iid == IID_IOleWindow || _iid == IID_IOleInPlaceSite || _iid == IID_IOleInPlaceSiteEx ||
        _iid == IID_IOleInPlaceSiteWindowless || _iid == DIID__IShockwaveFlashEvents)
        *_object = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (_iid == IID_IOleClientSite)
        *_object = static_cast<IOleClientSite*>(this);
    else
        return E_NOTIMPL;
    AddRef();
    return S_OK;
}

// The count starts at 0 and not 1, so whoever creates the site must call this before handing it
// out. Otherwise the first AddRef and Release pair made by the control would delete it.
ULONG CControlSite::AddRef()
{
    return ++m_RefCount;
}

ULONG CControlSite::Release()
{
    // The new count is kept in a local because the member no longer exists after the delete.
    const ULONG count = --m_RefCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT CControlSite::GetWindow(HWND*)
{
    return E_FAIL;
}

HRESULT CControlSite::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT CControlSite::CanInPlaceActivate() { return S_OK; }
HRESULT CControlSite::OnInPlaceActivate() { return S_OK; }
HRESULT CControlSite::OnUIActivate() { return S_OK; }

// Reports success with no frame and no document window, and leaves the rectangles as they came.
// The movie's rectangle is given by LoadMovie through SetObjectRects.
HRESULT CControlSite::GetWindowContext(IOleInPlaceFrame** _frame, IOleInPlaceUIWindow** _document, RECT*, RECT*,
                                       OLEINPLACEFRAMEINFO*)
{
    if (_frame)
        *_frame = nullptr;
    if (_document)
        *_document = nullptr;
    return S_OK;
}

HRESULT CControlSite::Scroll(SIZE) { return S_OK; }
HRESULT CControlSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT CControlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT CControlSite::DiscardUndoState() { return S_OK; }
HRESULT CControlSite::DeactivateAndUndo() { return S_OK; }
HRESULT CControlSite::OnPosRectChange(const RECT*) { return S_OK; }
HRESULT CControlSite::OnInPlaceActivateEx(BOOL*, DWORD) { return S_OK; }
HRESULT CControlSite::OnInPlaceDeactivateEx(BOOL) { return S_OK; }
HRESULT CControlSite::RequestUIActivate() { return S_FALSE; }
// S_OK lets the control activate without a window; S_FALSE would tell it to create one.
HRESULT CControlSite::CanWindowlessActivate() { return S_OK; }
HRESULT CControlSite::GetCapture() { return S_FALSE; }
HRESULT CControlSite::SetCapture(BOOL) { return S_FALSE; }
HRESULT CControlSite::GetFocus() { return S_OK; }
HRESULT CControlSite::SetFocus(BOOL) { return S_OK; }
// The control gets no device context from the site, so it cannot paint when it likes. Its picture
// is taken when CFlash::GetTexture passes it a context to draw into.
HRESULT CControlSite::GetDC(const RECT*, DWORD, HDC*) { return E_INVALIDARG; }
HRESULT CControlSite::ReleaseDC(HDC) { return E_INVALIDARG; }
// Accepted but not recorded: the caller of CFlash::GetTexture decides when to redraw, not the
// control's invalidations.
HRESULT CControlSite::InvalidateRect(const RECT*, BOOL) { return S_OK; }
HRESULT CControlSite::InvalidateRgn(HRGN, BOOL) { return S_OK; }
HRESULT CControlSite::ScrollRect(int, int, const RECT*, const RECT*) { return S_OK; }

HRESULT CControlSite::AdjustRect(RECT* _rect)
{
    return _rect ? S_OK : E_INVALIDARG;
}

HRESULT CControlSite::OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) { return S_FALSE; }
HRESULT CControlSite::SaveObject() { return S_OK; }

// The out pointer is cleared even though the call fails, as COM callers may look at it regardless
// of the result.
HRESULT CControlSite::GetMoniker(DWORD, DWORD, IMoniker** _moniker)
{
    if (_moniker)
        *_moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CControlSite::GetContainer(IOleContainer** _container)
{
    if (_container)
        *_container = nullptr;
    return E_NOINTERFACE;
}

HRESULT CControlSite::ShowObject() { return E_NOTIMPL; }
HRESULT CControlSite::OnShowWindow(BOOL) { return E_NOTIMPL; }
HRESULT CControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---- the event receiver ----

CFlashSink::CFlashSink(CFlash* _flash) : m_Flash(_flash)
{
}

// ~CFlash disconnects before it releases the sink, so this normally finds no connection point and
// returns at once.
CFlashSink::~CFlashSink()
{
    Disconnect();
}

// Holds one connection at a time: a second call returns false and leaves the first in place. The
// control is asked for its container, the container for the event point, and the point then takes
// the sink.
bool CFlashSink::Connect(IUnknown* _control)
{
    if (!_control || m_ConnectionPoint)
        return false;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        !container)
        return false;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point)) && point)
    {
        // On success the member takes over the reference that FindConnectionPoint returned, and
        // Disconnect gives it back. On failure nobody keeps the point, so it is released here. The
        // cookie is what Unadvise later needs to name this connection.
        if (SUCCEEDED(point->Advise(static_cast<IUnknown*>(this), &m_Cookie)))
            m_ConnectionPoint = point;
        else
            point->Release();
    }
    container->Release();
    return m_ConnectionPoint != nullptr;
}

void CFlashSink::Disconnect()
{
    if (!m_ConnectionPoint)
        return;
    // Unadvise may drop the control's reference to this sink: hold one across it.
    AddRef();
    // The member is cleared before the call out, so that a nested Disconnect during Unadvise finds
    // nothing to do.
    IConnectionPoint* point = m_ConnectionPoint;
    m_ConnectionPoint = nullptr;
    // With one reference held by CFlash and one by the control, the count goes from 2 to 3 above,
    // to 2 when the control lets go here, and to 1 at the end. The owner's Release then takes it
    // to 0 and deletes the sink.
    point->Unadvise(m_Cookie);
    point->Release();
    m_Cookie = 0;
    --m_RefCount;                               // not Release: the caller still holds one
}

HRESULT CFlashSink::QueryInterface(REFIID _iid, void** _object)
{
    if (!_object)
        return E_POINTER;
    *_object = nullptr;
    // One pointer serves all three ids, since the event interface derives from IDispatch and that
    // from IUnknown in a single line.
    if (_iid != IID_IUnknown && _iid != IID_IDispatch && _iid != DIID__IShockwaveFlashEvents)
        return E_NOTIMPL;
    *_object = this;
    AddRef();
    return S_OK;
}

ULONG CFlashSink::AddRef()
{
    return ++m_RefCount;
}

ULONG CFlashSink::Release()
{
    const ULONG count = --m_RefCount;
    if (count == 0)
        delete this;
    return count;
}

// The control calls the events by number through Invoke, so type information and name lookup are
// declined.
HRESULT CFlashSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT CFlashSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT CFlashSink::GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CFlashSink::Invoke(DISPID _id, REFIID, LCID, WORD, DISPPARAMS* _parameters, VARIANT*, EXCEPINFO*, UINT*)
{
    switch (_id)
    {
    case DISPID_READYSTATECHANGE:
    case DISPID_FLASH_PROGRESS:
        return S_OK;
    case DISPID_FLASH_FSCOMMAND:
        // The movie's command and its argument are read and not acted on.
        if (_parameters && _parameters->cArgs == 2 && _parameters->rgvarg && _parameters->rgvarg[0].vt == VT_BSTR &&
            _parameters->rgvarg[1].vt == VT_BSTR)
        {
            // Automation passes arguments in reverse order, so index 1 is the first argument, the
            // command, and index 0 the second. A null BSTR stands for an empty text and must not
            // reach the wstring constructor, which needs a real pointer.
            const std::wstring command = _parameters->rgvarg[1].bstrVal ? _parameters->rgvarg[1].bstrVal : L"";
            const std::wstring argument = _parameters->rgvarg[0].bstrVal ? _parameters->rgvarg[0].bstrVal : L"";
            (void)command;
            (void)argument;
        }
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- the movie ----

CFlash::CFlash(const std::wstring& _path, uint32_t _width, uint32_t _height, const std::wstring& _sound_name)
{
    g_Movies.push_back(this);
    // COM has to be started on this thread before CreateControl can ask for an object.
    CoInitialize(nullptr);
    CreateControl();
    // The result is dropped: with an empty path or no control the object still exists, just
    // without a movie. GetFlashVersion relies on this.
    LoadMovie(_path, _width, _height, _sound_name);
}

void CFlash::CreateControl()
{
    // A copy of the control beside the program takes precedence over the registered one.
    if (!g_FlashModule)
        g_FlashModule = LoadLibraryW(L"flash.ocx");
    if (g_FlashModule)
    {
        // The class factory is asked for directly from the loaded module, so this copy need not be
        // registered. Once the module has loaded there is no return to the registered control: if
        // the factory fails, m_Object stays null.
        const auto get_class_object =
            reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(g_FlashModule, "DllGetClassObject"));
        IClassFactory* factory = nullptr;
        if (get_class_object &&
            SUCCEEDED(get_class_object(CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
            factory)
        {
            factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&m_Object));
            factory->Release();
        }
    }
    else
        CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                         reinterpret_cast<void**>(&m_Object));
    if (!m_Object)
        return;

    m_Site = new CControlSite(this);
    // This is the movie's own reference, taken before the control sees the site, so that the
    // control's releases cannot bring the count to 0.
    m_Site->AddRef();
    m_Object->SetClientSite(static_cast<IOleClientSite*>(m_Site));
    m_Object->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&m_Control));
    if (m_Control)
    {
        // Both are set before the activation below. Transparent is a windowless mode, in which the
        // control draws through its view interface; exact fit stretches the movie over the whole
        // rectangle without keeping its proportions.
        CallWithText(m_Control, &IShockwaveFlash::put_WMode, L"Transparent");
        m_Control->put_ScaleMode(ScaleModeExactFit);
    }
    m_Object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_Site), 0, nullptr, nullptr);
    m_Object->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&m_ViewObjectEx));
    m_Object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&m_ViewObject));
    m_Sink = new CFlashSink(this);
    m_Sink->AddRef();
    m_Sink->Connect(m_Control ? static_cast<IUnknown*>(m_Control) : static_cast<IUnknown*>(m_Object));
}

CFlash::~CFlash()
{
    // A looping sound would have no owner left to stop it.
    sound::CAudioManager* audio = Audio();
    // The handle outlives Stop, so the state is tested too: a stopped movie has already ended its
    // sound.
    if (m_State != StateStopped && m_SoundHandle != NoSound && audio)
        audio->Stop(m_SoundHandle, 0.0f);
    DropTexture();
    ReleaseAndClear(m_ViewObjectEx);
    ReleaseAndClear(m_ViewObject);
    ReleaseAndClear(m_Control);
    if (m_Sink)
    {
        // m_Object still keeps the control alive here, so the connection point can be called.
        m_Sink->Disconnect();
        ReleaseAndClear(m_Sink);
    }
    if (m_Object)
    {
        // Closed before the last reference goes. The site is released after the object, since the
        // control may call it while closing.
        m_Object->Close(OLECLOSE_NOSAVE);
        ReleaseAndClear(m_Object);
    }
    ReleaseAndClear(m_Site);
    g_Movies.erase(std::remove(g_Movies.begin(), g_Movies.end(), this), g_Movies.end());
    // The control's code lives in this module, so it is unloaded only after the interfaces above
    // are released and no other movie is left.
    if (g_Movies.empty() && g_FlashModule)
    {
        FreeLibrary(g_FlashModule);
        g_FlashModule = nullptr;
    }
}

bool CFlash::LoadMovie(const std::wstring& _path, uint32_t _width, uint32_t _height, const std::wstring& _sound_name)
{
    if (!m_Control || _path.empty())
        return false;
    std::wstring path = _path;
    if (PathIsRelativeW(_path.c_str()))
    {
        wchar_t folder[MAX_PATH];
        // On success the length excludes the terminator; when the buffer is too small, the result
        // is the size needed. A value of MAX_PATH or more therefore means that the folder was not
        // written.
        const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
        if (length == 0 || length >= MAX_PATH)
            return false;
        path.assign(folder, length);
        PathAppendW(path, _path);
        // Refused rather than cut: a cut path names another file.
        if (path.size() > MAX_PATH)
            return false;
    }

    // Play acts only on a stopped movie, so without this a load over a running one would start
    // neither the new movie nor its sound. It also ends the old sound while its handle is still
    // known.
    Stop();
    // When this fails, the previous size, sound name and texture stay, but the movie remains
    // stopped.
    if (FAILED(CallWithText(m_Control, &IShockwaveFlash::put_Movie, path)))
        return false;
    m_Width = _width;
    m_Height = _height;
    m_SoundName = _sound_name;
    Play();

    DropTexture();
    core::CResourceManager* resources = core::g_Application ? core::g_Application->GetResourceManager() : nullptr;
    // Without a resource manager the surface stays empty and no texture is made. The load still
    // succeeds, and GetTexture then returns null.
    if (resources)
        m_Surface = resources->CreateHeldImageSurface(_width, _height, false);
    if (m_Surface.Get())
        m_Texture = std::make_unique<CTexture>(m_Surface.Get());

    IOleInPlaceObject* in_place = nullptr;
    if (SUCCEEDED(m_Object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place))) && in_place)
    {
        // The rectangle starts at the origin and matches the surface: a 320 by 240 movie gets 0,
        // 0, 320, 240.
        const RECT rect{0, 0, LONG(_width), LONG(_height)};
        in_place->SetObjectRects(&rect, &rect);
        in_place->Release();
    }
    return true;
}

void CFlash::DropTexture()
{
    // The texture's use first, so that the holder's release is the last and the record goes.
    m_Texture.reset();
    m_Surface.Release();
}

void CFlash::Play()
{
    if (!m_Control || m_State != StateStopped)
        return;
    // Pauses counted while the movie was stopped are forgotten, so the next single Pause needs a
    // single Resume.
    m_PauseCount = 0;
    m_Control->Play();
    if (sound::CAudioManager* audio = Audio())
    {
        m_SoundHandle = audio->Play(m_SoundName, KeepTypeDefault, KeepTypeDefault, -2, -2, KeepTypeDefault);
        // The sound's own volume is remembered before muting is applied, so that SetMute(false)
        // can bring it back.
        m_Volume = audio->GetVolume(m_SoundHandle);
        ApplyVolume();
    }
    m_State = StatePlaying;
}

void CFlash::Stop()
{
    if (!m_Control || m_State == StateStopped)
        return;
    m_Control->GotoFrame(0);
    m_Control->StopPlay();
    if (sound::CAudioManager* audio = Audio())
        audio->Stop(m_SoundHandle, 0.0f);
    m_State = StateStopped;
}

void CFlash::Pause()
{
    if (!m_Control)
        return;
    // Counted in every state, though only a playing movie is halted. Two Pause calls and two
    // Resume calls give 1, 2, 1, 0, and the movie runs again at the last.
    ++m_PauseCount;
    if (m_State != StatePlaying)
        return;
    m_Control->StopPlay();
    if (sound::CAudioManager* audio = Audio())
        audio->Pause(m_SoundHandle, true);
    m_State = StatePaused;
}

void CFlash::Resume()
{
    if (!m_Control)
        return;
    if (--m_PauseCount > 0)
        return;
    // A Resume without a Pause brings the count to -1. Setting it back to 0 keeps surplus calls
    // from cancelling a later Pause.
    m_PauseCount = 0;
    if (m_State != StatePaused)
        return;
    m_Control->Play();
    if (sound::CAudioManager* audio = Audio())
        audio->Pause(m_SoundHandle, false);
    m_State = StatePlaying;
}

void CFlash::Update()
{
    if (!m_Control || m_State != StatePlaying)
        return;
    // Starts as true and is checked with the result, so a failed query leaves the movie playing.
    VARIANT_BOOL playing = VARIANT_TRUE;
    if (SUCCEEDED(m_Control->IsPlaying(&playing)) && playing == VARIANT_FALSE)
        Stop();
}

// Every path returns the same texture. When a step of the redraw fails, the picture drawn earlier
// simply remains.
CTexture* CFlash::GetTexture(bool _redraw)
{
    if (!_redraw || !m_Texture || !m_ViewObject || !g_DX)
        return m_Texture.get();
    CSurface* surface = m_Texture->GetSurface(0);
    DXTexture* device_texture = surface ? surface->GetDeviceTexture() : nullptr;
    if (!device_texture)
        return m_Texture.get();
    // DirectDraw's texture is its own top surface; Direct3D 9 draws into level 0.
    DXSurface* level = nullptr;
    DXSurface* target = nullptr;
    if (g_DX->GetVersion() == 7)
        target = reinterpret_cast<DXSurface*>(device_texture);
    else if (SUCCEEDED(g_DX->GetSurfaceLevel(device_texture, 0, &level)))
        target = level;
    HDC__* dc = nullptr;
    if (target && SUCCEEDED(g_DX->GetDC(target, &dc)) && dc)
    {
        // The null bounds are meant for an active windowless object, which draws into the
        // rectangle set by SetObjectRects.
        m_ViewObject->Draw(DVASPECT_CONTENT, 1, nullptr, nullptr, nullptr, dc, nullptr, nullptr, nullptr, 0);
        g_DX->ReleaseDC(target, dc);
    }
    // GetSurfaceLevel adds a reference that must be given back. In the version 7 case level stays
    // null, because target is only another view of the texture and has no reference of its own.
    if (level)
        g_DX->ReleaseSurface(level);
    return m_Texture.get();
}

int32_t CFlash::GetTotalFrames() const
{
    LONG frames = -1;
    if (!m_Control || FAILED(m_Control->get_TotalFrames(&frames)))
        return -1;
    return frames;
}

int32_t CFlash::GetCurrentFrame() const
{
    LONG frame = -1;
    if (!m_Control || FAILED(m_Control->CurrentFrame(&frame)))
        return -1;
    return frame;
}

void CFlash::SetQuality(int32_t _quality)
{
    static const wchar_t* const names[] = {L"Low", L"Medium", L"High"};
    if (!m_Control || _quality < 0 || _quality > 2)
        return;
    CallWithText(m_Control, &IShockwaveFlash::put_Quality2, names[_quality]);
}

void CFlash::SetMute(bool _mute)
{
    // Stored even when no sound is playing; the next Play applies it through ApplyVolume.
    m_Muted = _mute;
    ApplyVolume();
}

void CFlash::ApplyVolume()
{
    sound::CAudioManager* audio = Audio();
    if (audio && m_SoundHandle != NoSound)
        audio->SetVolume(m_SoundHandle, m_Muted ? 0.0f : m_Volume, 0.0f, 0.0f);
}

int32_t CFlash::GetFlashVersion()
{
    // A temporary movie with an empty path: it creates the control but loads and plays nothing,
    // and releases it on return.
    CFlash probe(std::wstring(), 0, 0, std::wstring());
    LONG version = 0;
    if (!probe.m_Control || FAILED(probe.m_Control->FlashVersion(&version)))
        return 0;
    // The major number is in the upper 16 bits: 655400 / 65536 gives 10, and the lower part is
    // dropped.
    return version / 65536;
}

void CFlash::PauseAll(bool _pause)
{
    // A copy: a movie may be made or destroyed while the calls run.
    const std::vector<CFlash*> movies = g_Movies;
    for (CFlash* movie : movies)
    {
        // Goes through the nested count, so a movie that was already paused on its own goes from 1
        // to 2 and back to 1, and stays paused after the general resume.
        if (_pause)
            movie->Pause();
        else
            movie->Resume();
    }
}

}  // namespace oxel::graphics
