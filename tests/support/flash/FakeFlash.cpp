// The fake Flash control: one object answering every interface the host asks for.
#include "tests/support/flash/FakeFlash.h"

#include <string>

namespace oxel::test {

namespace {

// Stands in for the Flash control in tests: one object answers each interface the host queries and
// appends most calls it gets to the shared record from FakeFlash(). Controls are made through the
// class factory or through the function registered for CoCreateInstance, and both ways end in the
// same create, query, release sequence. The test sets the answers in the record before the host
// runs and reads the calls and counts afterwards. The references to the host's site and event sink
// are real ones, so a missing or extra release shows in object lifetimes.
std::wstring Text(const wchar_t* _text)
{
    // A null pointer cannot build a wstring; the marker also lets a test tell null from an empty
    // string.
    return _text ? std::wstring(_text) : std::wstring(L"(null)");
}

// All six interfaces share one reference count, and the private destructor leaves Release as the
// way to end the object.
class CFakeFlashControl : public IOleObject,
                          public IShockwaveFlash,
                          public IViewObjectEx,
                          public IOleInPlaceObject,
                          public IConnectionPointContainer,
                          public IConnectionPoint
{
public:
    CFakeFlashControl() { ++FakeFlash().ControlsAlive; }

    HRESULT QueryInterface(REFIID _iid, void** _object) override
    {
        if (!_object)
            return E_POINTER;
        *_object = nullptr;
        // Each branch casts to the exact interface before storing: the bases lie at different
        // addresses, and a void pointer carries no adjustment. IUnknown comes through IOleObject
        // every time, so the control keeps one identity.
        if (_iid == IID_IUnknown || _iid == IID_IOleObject)
            *_object = static_cast<IOleObject*>(this);
        else if (_iid == IID_IShockwaveFlash || _iid == IID_IDispatch)
            *_object = static_cast<IShockwaveFlash*>(this);
        else if (_iid == IID_IViewObject || _iid == IID_IViewObjectEx)
            *_object = static_cast<IViewObjectEx*>(this);
        else if (_iid == IID_IOleInPlaceObject || _iid == IID_IOleWindow)
            *_object = static_cast<IOleInPlaceObject*>(this);
        else if (_iid == IID_IConnectionPointContainer)
            *_object = static_cast<IConnectionPointContainer*>(this);
        else if (_iid == IID_IConnectionPoint)
            *_object = static_cast<IConnectionPoint*>(this);
        else
            return E_NOINTERFACE;
        // Reached only on a match; an unknown id returns earlier with a null pointer and the count
        // unchanged.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_RefCount; }
    ULONG Release() override
    {
        // The count is copied out because the member is gone after the delete.
        const ULONG count = --m_RefCount;
        if (count == 0)
        {
            // The record outlives the control, so a test can check where "Destroyed" falls among
            // the host's calls.
            Record(L"Destroyed");
            delete this;
        }
        return count;
    }

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* _site) override
    {
        if (m_Site)
            m_Site->Release();
        m_Site = _site;
        if (m_Site)
            m_Site->AddRef();
        Record(_site ? L"SetClientSite" : L"SetClientSite null");
        return S_OK;
    }
    HRESULT DoVerb(LONG _verb, MSG*, IOleClientSite* _site, LONG _index, HWND _parent, const RECT* _position) override
    {
        // The text says whether the site passed is the one set before. Verb 1 with that site,
        // index 0 and neither parent nor position gives "DoVerb 1 site 0"; a null or different
        // site gives "other".
        Record(L"DoVerb " + std::to_wstring(_verb) + (_site && _site == m_Site ? L" site" : L" other") + L" " +
               std::to_wstring(_index) + (_parent || _position ? L" window" : L""));
        return S_OK;
    }
    HRESULT Close(DWORD _save_option) override
    {
        Record(L"Close " + std::to_wstring(_save_option));
        if (m_Site)
            m_Site->Release();
        // Cleared so that neither the destructor nor a later SetClientSite releases the site a
        // second time.
        m_Site = nullptr;
        return S_OK;
    }

    // IDispatch, not used by the host
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // IShockwaveFlash
    HRESULT put_WMode(BSTR _mode) override { return Record(L"put_WMode " + Text(_mode)); }
    HRESULT put_ScaleMode(int _mode) override { return Record(L"put_ScaleMode " + std::to_wstring(_mode)); }
    HRESULT put_Movie(BSTR _path) override
    {
        // Recorded before the answer is chosen, so a load that the test makes fail still appears
        // in the calls.
        Record(L"put_Movie " + Text(_path));
        return FakeFlash().MovieResult;
    }
    HRESULT put_Quality2(BSTR _quality) override { return Record(L"put_Quality2 " + Text(_quality)); }
    HRESULT Play() override { return Record(L"Play"); }
    HRESULT StopPlay() override { return Record(L"StopPlay"); }
    HRESULT GotoFrame(LONG _frame) override { return Record(L"GotoFrame " + std::to_wstring(_frame)); }
    // This and the three queries below leave no entry in Calls, so however often the host polls,
    // the recorded sequence stays the same.
    HRESULT IsPlaying(VARIANT_BOOL* _playing) override
    {
        *_playing = FakeFlash().Ended ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_TotalFrames(LONG* _frames) override
    {
        *_frames = 24;
        return S_OK;
    }
    HRESULT CurrentFrame(LONG* _frame) override
    {
        *_frame = 3;
        return S_OK;
    }
    HRESULT FlashVersion(LONG* _version) override
    {
        *_version = FakeFlash().Version;
        return S_OK;
    }

    // IViewObject
    HRESULT Draw(DWORD _aspect, LONG _index, void*, void* _target_device, HDC, HDC _draw_dc, const RECT* _bounds,
                 const RECT*, void*, DWORD_PTR) override
    {
        // Counted as well as recorded, so a test can check the number of draws without searching
        // the calls. Aspect 1, index -1, a drawing context and bounds but no device give "Draw 1
        // -1 dc bounds".
        ++FakeFlash().Draws;
        return Record(L"Draw " + std::to_wstring(_aspect) + L" " + std::to_wstring(_index) +
                      (_target_device ? L" device" : L"") + (_draw_dc ? L" dc" : L" no dc") +
                      (_bounds ? L" bounds" : L""));
    }

    // IOleInPlaceObject
    HRESULT GetWindow(HWND*) override { return E_FAIL; }
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
    HRESULT SetObjectRects(const RECT* _position, const RECT* _clip) override
    {
        // Compares the values of the rectangles, not their pointers. Two copies of 0, 0, 640, 480
        // give "SetObjectRects 0 0 640 480 clip"; a null on either side counts as "other clip",
        // and a null position prints -1 four times.
        const bool same = _position && _clip && _position->left == _clip->left && _position->top == _clip->top &&
                          _position->right == _clip->right && _position->bottom == _clip->bottom;
        return Record(L"SetObjectRects " + std::to_wstring(_position ? _position->left : -1) + L" " +
                      std::to_wstring(_position ? _position->top : -1) + L" " +
                      std::to_wstring(_position ? _position->right : -1) + L" " +
                      std::to_wstring(_position ? _position->bottom : -1) + (same ? L" clip" : L" other clip"));
    }

    // IConnectionPointContainer, IConnectionPoint
    HRESULT FindConnectionPoint(REFIID _iid, IConnectionPoint** _point) override
    {
        Record(_iid == DIID__IShockwaveFlashEvents ? L"FindConnectionPoint events" : L"FindConnectionPoint other");
        if (_iid != DIID__IShockwaveFlashEvents)
            return E_NOINTERFACE;
        *_point = static_cast<IConnectionPoint*>(this);
        // The connection point is the control itself, so the pointer handed out holds a reference
        // on the whole control.
        AddRef();
        return S_OK;
    }
    HRESULT Advise(IUnknown* _sink, DWORD* _cookie) override
    {
        // Asks the sink for the events interface only to record whether it answers. That reference
        // is given back at once; the one kept below is on the pointer as the host passed it.
        IUnknown* events = nullptr;
        const bool answers = _sink && SUCCEEDED(_sink->QueryInterface(DIID__IShockwaveFlashEvents,
                                                                         reinterpret_cast<void**>(&events)));
        if (events)
            events->Release();
        if (m_Sink)
            m_Sink->Release();
        m_Sink = _sink;
        if (m_Sink)
            m_Sink->AddRef();
        ++FakeFlash().SinksAdvised;
        *_cookie = 42;
        return Record(answers ? L"Advise events" : L"Advise other");
    }
    HRESULT Unadvise(DWORD _cookie) override
    {
        // Without a sink nothing is released or counted down, so a repeated Unadvise only adds its
        // entry. The cookie is recorded but not compared.
        if (m_Sink)
        {
            m_Sink->Release();
            --FakeFlash().SinksAdvised;
        }
        m_Sink = nullptr;
        return Record(L"Unadvise " + std::to_wstring(_cookie));
    }

private:
    // Releases what the host left set. SinksAdvised is not lowered here, so a sink that was never
    // unadvised still shows in the count.
    ~CFakeFlashControl()
    {
        if (m_Site)
            m_Site->Release();
        if (m_Sink)
            m_Sink->Release();
        --FakeFlash().ControlsAlive;
    }

    // Returns S_OK so that a method with nothing else to do can record and answer in one
    // statement.
    HRESULT Record(const std::wstring& _call)
    {
        FakeFlash().Calls.push_back(_call);
        return S_OK;
    }

    // The creator owns this first reference and has to release it.
    ULONG m_RefCount = 1;
    IOleClientSite* m_Site = nullptr;           // one reference until Close
    IUnknown* m_Sink = nullptr;                 // one reference while advised
};

class CFakeFlashFactory : public IClassFactory
{
public:
    HRESULT QueryInterface(REFIID _iid, void** _object) override
    {
        if (_iid != IID_IClassFactory)
            return IUnknown::QueryInterface(_iid, _object);
        AddRef();
        *_object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_RefCount; }
    ULONG Release() override
    {
        const ULONG count = --m_RefCount;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT CreateInstance(IUnknown* _outer, REFIID _iid, void** _object) override
    {
        FakeFlash().Calls.push_back(L"CreateInstance");
        *_object = nullptr;
        // The refusal comes after the call is recorded and the output cleared, so the attempt is
        // still visible to the test.
        if (_outer)
            return CLASS_E_NOAGGREGATION;
        IOleObject* control = CreateFakeFlashControl();
        const HRESULT result = control->QueryInterface(_iid, _object);
        // Drops the creator's reference: the count goes 1, 2 after a successful query, then 1 for
        // the caller. If the query fails it goes from 1 to 0, and the control is destroyed here.
        control->Release();
        return result;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~CFakeFlashFactory() = default;
    ULONG m_RefCount = 1;
};

// The creation function for the registered class. It uses no factory and leaves "CoCreateInstance"
// in the calls where the factory leaves "CreateInstance", so a test can tell which way the host
// took.
HRESULT CreateFromTable(REFIID _iid, void** _object)
{
    FakeFlash().Calls.push_back(L"CoCreateInstance");
    IOleObject* control = CreateFakeFlashControl();
    const HRESULT result = control->QueryInterface(_iid, _object);
    control->Release();
    return result;
}

}  // namespace

FakeFlashRecord& FakeFlash()
{
    // Built on the first call, so it is ready even for the module's load counter, which runs while
    // the module is being loaded.
    static FakeFlashRecord record;
    return record;
}

// ControlsAlive and SinksAdvised stay too: controls still alive will count themselves down later,
// and clearing would drive the numbers below zero.
void ResetFakeFlash()
{
    FakeFlashRecord& record = FakeFlash();
    record.Calls.clear();
    record.MovieResult = S_OK;
    record.Ended = false;
    // Keep equal to the default in FakeFlashRecord, or the first test would see another version
    // than those after a reset.
    record.Version = 0x000A0000;
    record.Draws = 0;
}

IOleObject* CreateFakeFlashControl()
{
    return new CFakeFlashControl();
}

IClassFactory* CreateFakeFlashFactory()
{
    return new CFakeFlashFactory();
}

void RegisterFakeFlashClass(bool _register)
{
    // A null function takes the registration back.
    platform::RegisterComClass(CLSID_ShockwaveFlash, _register ? &CreateFromTable : nullptr);
}

}  // namespace oxel::test
