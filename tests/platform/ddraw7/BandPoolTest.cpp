// The software device's band threads: every band of a call runs once, and the call returns only
// when all of them have.
#include "platform/ddraw7/BandPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(BandPool, RunsEveryBandOnceBeforeTheCallReturns)
{
    struct Case { int Workers, Bands, Calls; };
    const Case cases[] = {
        {0, 1, 1}, {0, 5, 3},                   // the caller alone
        {1, 1, 200}, {1, 2, 500},               // as on a two-core machine
        {3, 8, 500}, {3, 64, 50},               // more bands than threads
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Workers << " workers, " << c.Bands << " bands");
        platform::ddraw7::CBandPool pool(c.Workers);
        EXPECT_EQ(c.Workers + 1, pool.Threads());
        for (int call = 0; call < c.Calls; ++call)
        {
            std::vector<std::atomic<int>> runs(size_t(c.Bands));
            auto job = [&](int _band) { runs[size_t(_band)].fetch_add(1); };
            pool.Run(c.Bands, job);
            int wrong = 0;
            for (int band = 0; band < c.Bands; ++band)
                if (runs[size_t(band)].load() != 1 && wrong++ < 3)
                    ADD_FAILURE() << "call " << call << ", band " << band << " ran " << runs[size_t(band)].load() << " times";
            if (wrong > 0)
                break;
        }
    }
}
