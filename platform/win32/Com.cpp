// COM initialisation of a thread, the class table behind CoCreateInstance, and new GUIDs.
#include "platform/win32/Com.h"

#include "platform/win32/Uuid.h"

#include <mutex>
#include <vector>

namespace {

// Classes are found in a process-wide table, guarded by one lock, that RegisterComClass fills and
// CoCreateInstance searches. The initialisation count is kept per thread and only shapes
// CoInitialize's answer; creating an object does not consult it.
thread_local int g_InitCount = 0;               // CoInitialize calls not yet paired on this thread

struct ClassEntry
{
    CLSID Id;
    platform::ComFactory Factory;
};

std::mutex g_ClassesLock;

std::vector<ClassEntry>& Classes()
{
    static auto* classes = new std::vector<ClassEntry>;   // never destroyed: used until exit
    return *classes;
}

}  // namespace

HRESULT CoInitialize(void*)
{
    // The first call on a thread gives S_OK, a nested one S_FALSE; both count and need their own
    // CoUninitialize.
    return g_InitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (g_InitCount > 0)
        --g_InitCount;
}

HRESULT CoCreateInstance(REFCLSID _clsid, IUnknown* _outer, DWORD _context, REFIID _iid, void** _object)
{
    if (!_object)
        return E_POINTER;
    *_object = nullptr;
    if (_outer)
        return CLASS_E_NOAGGREGATION;
    if ((_context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;

    // The factory is copied out under the lock and called after it is released, so a factory may
    // itself create or register classes without deadlock.
    platform::ComFactory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_ClassesLock);
        for (const ClassEntry& entry : Classes())
            if (entry.Id == _clsid)
                factory = entry.Factory;
    }
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    return factory(_iid, _object);
}

HRESULT CoCreateGuid(GUID* _guid)
{
    if (!_guid)
        return E_POINTER;
    UUID made;
    if (UuidCreate(&made) != RPC_S_OK)
        return E_FAIL;
    *_guid = made;
    return S_OK;
}

namespace platform {

void RegisterComClass(REFCLSID _clsid, ComFactory _factory)
{
    std::lock_guard<std::mutex> lock(g_ClassesLock);
    auto& classes = Classes();
    // Replacing in place keeps at most one entry per id. The loop must end after erase, which
    // invalidates the iterator.
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->Id == _clsid)
        {
            if (_factory)
                it->Factory = _factory;
            else
                classes.erase(it);
            return;
        }
    if (_factory)
        classes.push_back({_clsid, _factory});
}

}  // namespace platform
