#include "mirel/base/a_simd.h"

#include "mirel/base/a_log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

int bestSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("avx2")) {
        return 1;
    }
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 3 : 2;
#else
    return 0;
#endif
}

const char* const kLevelNames[] = {"plain", "sse2", "avx2", "avx512"};

} // namespace

// The log is open by the time the first loop asks.
std::atomic<int> a_simd_detail::level{-1};

int a_pickSimdLevel(const char* asked, int best) {
    if (!asked) {
        return best;
    }
    for (int level = 1; level <= 3; ++level) {
        if (std::strcmp(asked, kLevelNames[level]) != 0) {
            continue;
        }
        if (level > best) {
            a_log("aSimd. The processor lacks the vector level '%s' of MIREL_SIMD; %s is used", asked,
                  kLevelNames[best]);
            return best;
        }
        return level;
    }
    a_log("aSimd. Unknown vector level '%s' in MIREL_SIMD (sse2, avx2, avx512); %s is used", asked,
          kLevelNames[best]);
    return best;
}

int a_simd_detail::firstLevel() {
    int picked = a_pickSimdLevel(std::getenv("MIREL_SIMD"), bestSimdLevel());
    int unset = -1;
    // The first to ask logs and sets it; a second thread asking at the same
    // moment takes what the first set.
    if (!level.compare_exchange_strong(unset, picked)) {
        picked = unset;
    }
    return picked;
}

int a_cpuSimdLevel() {
    return bestSimdLevel();
}

const char* a_simdName(int level) {
    return kLevelNames[level < 0 ? 0 : level > 3 ? 3 : level];
}

void a_setSimdLevel(int level) {
    const int best = bestSimdLevel();
    a_simd_detail::level.store(level < 0 ? 0 : level < best ? level : best);
}
