// Who else hears of the failed invariants (Assert.h): a test program holds each test to the
// reports it expects.
#pragma once

namespace oxel::misc {

// Called with every report, on the thread that made it, after it is written out. One observer
// at a time; nullptr removes it. Safe to set while other threads report.
using AssertObserver = void (*)(const char* _expression, const char* _file, int _line);
void SetAssertObserver(AssertObserver _observer);

}  // namespace oxel::misc
