// The page process's memory pressure values reach the engine as written: it drops a share that
// does not fit the others (or is set in an order that passes through such a state) with only a
// warning, and the process then runs with the engine's far later defaults.
#include <gtest/gtest.h>

#include "platform/gtk/engine_memory.hpp"

namespace qorvel::platform::gtk {
namespace {

void expect_taken(const MemoryPressure& wanted) {
    MemoryPressure taken = memory_pressure_as_taken(wanted);
    EXPECT_EQ(taken.limit_mb, wanted.limit_mb);
    EXPECT_DOUBLE_EQ(taken.conservative, wanted.conservative);
    EXPECT_DOUBLE_EQ(taken.strict, wanted.strict);
    EXPECT_DOUBLE_EQ(taken.kill, wanted.kill);
    EXPECT_DOUBLE_EQ(taken.poll_seconds, wanted.poll_seconds);
}

TEST(EngineMemory, ThePageProcessGetsItsValuesAndIsNeverEndedForItsSize) {
    expect_taken(kPageMemoryPressure);
    EXPECT_EQ(kPageMemoryPressure.kill, 0.0);
}

// The engine's defaults are 0.33 and 0.5: shares on either side of them, and a strict share below
// the default conservative one, each need their own order of setting.
TEST(EngineMemory, SharesOnEitherSideOfTheEnginesDefaultsAreAllTaken) {
    const MemoryPressure cases[] = {
        {.limit_mb = 512, .conservative = 0.1, .strict = 0.2, .kill = 0, .poll_seconds = 1},
        {.limit_mb = 2048, .conservative = 0.6, .strict = 0.8, .kill = 0, .poll_seconds = 10},
        {.limit_mb = 1024, .conservative = 0.4, .strict = 0.45, .kill = 0.9, .poll_seconds = 2},
    };
    for (const auto& wanted : cases) {
        SCOPED_TRACE(testing::Message() << wanted.conservative << " / " << wanted.strict);
        expect_taken(wanted);
    }
}

}  // namespace
}  // namespace qorvel::platform::gtk
