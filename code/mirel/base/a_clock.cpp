/*
 * Supplies a steady-clock SystemClock as a function-local static. a_clock hands out either that
 * clock or one installed through a_setClock. The counter is in nanoseconds, so frequency is 1e9
 * and milliseconds divides by 1e6, then truncates to 32 bits. Only calendarSeconds reads the wall
 * clock.
 */
#include "mirel/base/a_clock.h"

#include <chrono>
#include <thread>

namespace {

class SystemClock : public aClockSource {
public:
    int64_t counter() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t frequency() override { return 1000000000; }
    uint32_t milliseconds() override { return static_cast<uint32_t>(counter() / 1000000); }
    void sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    int64_t calendarSeconds() override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

aClockSource* g_clock = nullptr;

} // namespace

aClockSource& a_systemClock() {
    static SystemClock clock;
    return clock;
}

aClockSource& a_clock() {
    return g_clock ? *g_clock : a_systemClock();
}

void a_setClock(aClockSource* clock) {
    g_clock = clock;
}
