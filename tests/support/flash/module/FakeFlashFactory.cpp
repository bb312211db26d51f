// The class factory of the fake "flash" module that has one: it gives fake controls. The other
// variant exports none.
#include "tests/support/flash/FakeFlash.h"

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
