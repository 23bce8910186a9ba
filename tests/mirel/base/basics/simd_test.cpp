// The vector level the engine's loops use, and what MIREL_SIMD makes of it.
#include "mirel/base/a_simd.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SimdLevel, MirelSimdLowersTheLevelAndLogsWhatItCannotUse) {
    struct Case {
        const char* asked;
        int best, level;
        const char* line; // the log line, or none
    } cases[] = {
        {nullptr, 3, 3, nullptr},
        {"sse2", 3, 1, nullptr},
        {"avx2", 3, 2, nullptr},
        {"avx512", 3, 3, nullptr},
        {"avx2", 2, 2, nullptr},
        {"avx512", 2, 2, "aSimd. The processor lacks the vector level 'avx512' of MIREL_SIMD; avx2 is used"},
        {"avx2", 1, 1, "aSimd. The processor lacks the vector level 'avx2' of MIREL_SIMD; sse2 is used"},
        {"AVX2", 3, 3,
         "aSimd. Unknown vector level 'AVX2' in MIREL_SIMD (sse2, avx2, avx512); avx512 is used"},
        {"", 2, 2, "aSimd. Unknown vector level '' in MIREL_SIMD (sse2, avx2, avx512); avx2 is used"},
        {"plain", 2, 2,
         "aSimd. Unknown vector level 'plain' in MIREL_SIMD (sse2, avx2, avx512); avx2 is used"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so each case checks only its own log lines.
        LogCapture log;
        // Each case asks for a level name with a given processor best; the level used is the asked
        // one if it is no higher, else the best. Example: "avx512" on best 2 gives 2 and one log
        // line naming avx2. Names match case-sensitively, so "AVX2" is unknown.
        EXPECT_EQ(a_pickSimdLevel(c.asked, c.best), c.level)
            << (c.asked ? c.asked : "(unset)") << " on " << c.best;
        if (c.line) {
            EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        }
    }
}

TEST(SimdLevel, SettingNeverRisesAboveTheProcessor) {
    // The level is process-wide: it is saved here and restored at the end for later tests.
    const int before = a_simdLevel();
    // A request above the processor is held to a_cpuSimdLevel(), and one below zero is held to 0.
    a_setSimdLevel(99);
    EXPECT_EQ(a_simdLevel(), a_cpuSimdLevel());
    a_setSimdLevel(-5);
    EXPECT_EQ(a_simdLevel(), 0);
    EXPECT_STREQ(a_simdName(0), "plain");
    // Names past the top level read as the top level's name.
    EXPECT_STREQ(a_simdName(a_cpuSimdLevel() + 5), "avx512");
    a_setSimdLevel(before);
}
