// The fake "flash" module, both variants: its loads and unloads are counted. The variant with a
// class factory adds FakeFlashFactory.cpp.
#include "tests/support/flash/FakeFlash.h"

namespace {

struct LoadCounter
{
    LoadCounter() { ++oxel::test::FakeFlash().ModuleLoads; }
    ~LoadCounter() { ++oxel::test::FakeFlash().ModuleUnloads; }
} g_LoadCounter;

}  // namespace
