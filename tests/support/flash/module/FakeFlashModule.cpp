// The fake "flash" module: gives fake controls through its class factory, or, built with
// FAKE_FLASH_NO_FACTORY, exports no factory at all. Its loads and unloads are counted.
#include "tests/support/flash/FakeFlash.h"

namespace {

struct LoadCounter
{
    LoadCounter() { ++oxel::test::FakeFlash().ModuleLoads; }
    ~LoadCounter() { ++oxel::test::FakeFlash().ModuleUnloads; }
} g_LoadCounter;

}  // namespace

#ifndef FAKE_FLASH_NO_FACTORY
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID _clsid, REFIID _iid,
                                                                           void** _object)
{
    oxel::test::FakeFlash().Calls.push_back(L"DllGetClassObject");
    if (!_object)
        return E_POINTER;
    *_object = nullptr;
    if (_clsid != CLSID_ShockwaveFlash)
        return CLASS_E_CLASSNOTAVAILABLE;
    IClassFactory* factory = oxel::test::CreateFakeFlashFactory();
    const HRESULT result = factory->QueryInterface(_iid, _object);
    factory->Release();
    return result;
}
#endif
