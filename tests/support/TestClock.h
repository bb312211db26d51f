// The process clock set by hand: while a CTestClock lives, the time source and every time
// manager read it, starting at 0 and moving only when the test moves it.
#pragma once

#include "framework/core/TimeManager.h"

namespace oxel::test {

class CTestClock
{
public:
    CTestClock()
    {
        s_NowMs = 0.0;
        core::CTimeSource::SetClock(&Read);
    }
    ~CTestClock() { core::CTimeSource::SetClock(nullptr); }
    CTestClock(const CTestClock&) = delete;
    CTestClock& operator=(const CTestClock&) = delete;

    void Set(double _ms) { s_NowMs = _ms; }
    void Advance(double _ms) { s_NowMs += _ms; }
    double Now() const { return s_NowMs; }

private:
    static double Read() { return s_NowMs; }
    static inline double s_NowMs = 0.0;
};

}  // namespace oxel::test
