// Hands the framework's assertion reports to the test rule (AssertReports.h). Compiled into each
// test program on the framework, since a static library would leave it out.
#include "framework/misc/AssertObserver.h"
#include "tests/support/AssertReports.h"

namespace {

struct SHook
{
    SHook() { oxel::misc::SetAssertObserver(&oxel::test::NoteAssertReport); }
} g_Hook;

}  // namespace
