// COM as far as the program needs it: thread initialisation, the one IUnknown every stand-in
// object derives from, and creation of registered classes by class id. No apartment or
// registry exists here: a class is known only once a part of the platform registers a factory
// for it, and every other id answers "not registered".
#pragma once

#include "platform/win32/Result.h"
#include "platform/win32/Types.h"

#include <cstring>

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline bool operator==(const GUID& _a, const GUID& _b)
{
    return std::memcmp(&_a, &_b, sizeof(GUID)) == 0;
}

inline bool operator!=(const GUID& _a, const GUID& _b)
{
    return !(_a == _b);
}

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Reference counting as in COM: the creator holds one reference, Release at zero deletes.
// Objects that answer further interfaces override QueryInterface; the default answers only
// IUnknown itself.
class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID _iid, void** _object)
    {
        if (!_object)
            return E_POINTER;
        if (_iid == IID_IUnknown)
        {
            AddRef();
            *_object = this;
            return S_OK;
        }
        *_object = nullptr;
        return E_NOINTERFACE;
    }
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

HRESULT CoInitialize(void* _reserved);
void CoUninitialize();

// Makes an object of a registered class and asks it for the interface. Aggregation is not
// supported (CLASS_E_NOAGGREGATION for an outer object); an unknown class gives
// REGDB_E_CLASSNOTREG and a null object.
HRESULT CoCreateInstance(REFCLSID _clsid, IUnknown* _outer, DWORD _context, REFIID _iid, void** _object);

// A new random (version 4) GUID. E_POINTER for a null target, E_FAIL when the system's random
// source does not answer; the target is then unchanged.
HRESULT CoCreateGuid(GUID* _guid);

namespace platform {

// A class factory: makes one object and answers the asked interface through *_object.
using ComFactory = HRESULT (*)(REFIID _iid, void** _object);

// Adds or replaces the factory of a class; a null factory removes the class.
void RegisterComClass(REFCLSID _clsid, ComFactory _factory);

}  // namespace platform
