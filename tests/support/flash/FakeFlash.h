// A fake Shockwave Flash control for the movie host's tests: it records every call the host
// makes and answers as the test sets. It lives in a shared library that both the test program
// and the fake "flash" module link, so one record sees controls made either way.
#pragma once

#include "platform/flash/Flash.h"

#include <string>
#include <vector>

namespace oxel::test {

struct FakeFlashRecord
{
    // What the controls were asked, in order: "SetClientSite", "put_WMode Transparent", ...
    std::vector<std::wstring> Calls;
    // Answers.
    HRESULT MovieResult = S_OK;                 // of put_Movie
    bool Ended = false;                         // IsPlaying then reports false
    LONG Version = 0x000A0000;                  // of FlashVersion
    // Counts.
    int ControlsAlive = 0;
    int ModuleLoads = 0;                        // the fake module's loads and unloads
    int ModuleUnloads = 0;
    int Draws = 0;
    int SinksAdvised = 0;                       // advised and not yet unadvised
};

FakeFlashRecord& FakeFlash();
// Clears the calls and answers; the module counts stay.
void ResetFakeFlash();
// A new fake control with one reference, as its IOleObject.
IOleObject* CreateFakeFlashControl();
// Makes CoCreateInstance of the Flash class give fake controls (or, false, forgets the class).
void RegisterFakeFlashClass(bool _register);
// A class factory of fake controls, with one reference.
IClassFactory* CreateFakeFlashFactory();

}  // namespace oxel::test
