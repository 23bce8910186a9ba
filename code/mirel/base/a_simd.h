#pragma once
// The vector instruction sets the engine's inner loops may use (the
// rasterizer's kernels, the video's colour conversion, the window's scaling
// of frames): 0 none (the plain loops), 1 SSE2, 2 AVX2, 3 AVX-512 (F and
// BW).

#include <atomic>

namespace a_simd_detail {
extern std::atomic<int> level; // -1 until the first loop asks
int firstLevel();
} // namespace a_simd_detail

// The level in use: at the first call the best the processor has, or the
// lower one that the environment variable MIREL_SIMD names ("sse2", "avx2",
// "avx512"; an unknown name or a level the processor lacks is logged and the
// processor's best is used). Asked in every inner loop: read inline.
inline int a_simdLevel() {
    const int level = a_simd_detail::level.load(std::memory_order_relaxed);
    return level >= 0 ? level : a_simd_detail::firstLevel();
}
// The best level the processor has.
int a_cpuSimdLevel();
// Sets the level in use (tests run every level); never above what the
// processor has.
void a_setSimdLevel(int level);
// The level that MIREL_SIMD = asked (null: not set) gives on a processor
// whose best level is best.
int a_pickSimdLevel(const char* asked, int best);
// "plain", "sse2", "avx2" or "avx512".
const char* a_simdName(int level);
