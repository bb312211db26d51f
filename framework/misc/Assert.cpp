// The report of a failed invariant.
#include "framework/misc/Assert.h"
#include "framework/misc/AssertObserver.h"

#include "framework/core/LogClient.h"

#include <atomic>
#include <cstdio>

namespace oxel::misc {

namespace {
std::atomic<uint32_t> g_AssertReports{0};       // reached by every thread
std::atomic<AssertObserver> g_AssertObserver{nullptr};
}

bool Assert(const char* _expression, const char* _file, int _line)
{
    // Counted before the observer runs, so an observer that asks for the count finds its own
    // report included.
    ++g_AssertReports;
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", _expression, _file, _line);
    std::fflush(stderr);
    core::GetLog().LogFormat(core::CLogClient::Error, "Assertion failed: %s, file %s, line %d",
                             _expression, _file, _line);
    // Loaded once, so the null test and the call see the same pointer even when another thread
    // removes the observer in between; an observer just removed can still get a last call.
    if (const AssertObserver observer = g_AssertObserver.load())
        observer(_expression, _file, _line);
    return false;
}

uint32_t GetAssertReportCount()
{
    return g_AssertReports.load();
}

void SetAssertObserver(AssertObserver _observer)
{
    g_AssertObserver.store(_observer);
}

}  // namespace oxel::misc
