#include "mirel/base/a_orderedjobs.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(OrderedJobs, ResultsComeInOrderAndPassedJobsNeverStart) {
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<int> results(40, -1);
        std::vector<std::atomic<int>> runs(40);
        {
            aOrderedJobs jobs(
                results.size(),
                [&](size_t i) -> size_t {
                    ++runs[i];
                    // Early jobs take longest, so later ones end first.
                    std::this_thread::sleep_for(std::chrono::microseconds(i < 4 ? 3000 : 10));
                    results[i] = int(i) * 3;
                    return 0;
                },
                threads, aOrderedJobs::Limits{4, 1u << 20});
            for (size_t i = 0; i < 30; ++i) {
                if (i % 5 == 4)
                    continue; // passed over
                jobs.take(i);
                EXPECT_EQ(results[i], int(i) * 3) << threads;
            }
            jobs.stop();
        }
        for (size_t i = 0; i < 40; ++i) {
            EXPECT_LE(runs[i].load(), 1) << i;
            if (i < 30 && i % 5 != 4) {
                EXPECT_EQ(runs[i].load(), 1) << i;
            }
        }
        // Helpers stay within `ahead` of the caller: they never get near the end.
        EXPECT_EQ(runs[39].load(), 0) << threads;
    }
}

// What the jobs of a test saw: how many takes the test had begun when each
// job started (or got past its claim), and a wait for a job to start.
class TakeLog {
public:
    explicit TakeLog(size_t jobs) : m_seen(jobs, -1) {}
    void note(size_t job) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen[job] = m_takes;
        m_changed.notify_all();
    }
    void waitFor(size_t job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_seen[job] >= 0; });
    }
    void take(aOrderedJobs& jobs, size_t job) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_takes;
        }
        jobs.take(job);
    }
    int seen(size_t job) const { return m_seen[job]; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_seen;
    int m_takes = 0;
};

// One helper, results of 100 bytes, a limit of 250: once three results wait,
// job k starts only after k - 2 takes have begun. The helper runs ahead of
// the caller: the caller waits for job 2 to start before its first take.
TEST(OrderedJobs, HeldBytesKeepHelpersBack) {
    constexpr size_t kJobs = 12;
    TakeLog log(kJobs);
    aOrderedJobs jobs(
        kJobs,
        [&](size_t i) -> size_t {
            log.note(i);
            return 100;
        },
        2, aOrderedJobs::Limits{kJobs, 250});
    log.waitFor(2);
    for (size_t i = 0; i < kJobs; ++i)
        log.take(jobs, i);
    for (size_t i = 0; i < kJobs; ++i)
        EXPECT_GE(log.seen(i), int(i) - 2) << i;
}

// A job claims what it is about to make: beyond the next job to take, a
// claim that would pass the limit waits until a take makes room (one
// helper: job 0's 200 bytes wait, job 1 claims 100 more of a limit of 250);
// the next job's claim never waits, however large.
TEST(OrderedJobs, AClaimPastTheLimitWaitsForATake) {
    TakeLog started(2), claimed(2);
    aOrderedJobs jobs(
        2,
        [&](size_t i) -> size_t {
            started.note(i);
            if (i == 0)
                return 200;
            jobs.claim(1, 100);
            claimed.note(1);
            return 100;
        },
        2, aOrderedJobs::Limits{4, 250});
    started.waitFor(1);
    claimed.take(jobs, 0);
    claimed.take(jobs, 1);
    EXPECT_GE(claimed.seen(1), 1) << "job 1 got past its claim before job 0 was taken";

    TakeLog alone(1);
    aOrderedJobs next(
        1,
        [&](size_t i) -> size_t {
            next.claim(i, 1000);
            alone.note(i);
            return 0;
        },
        2, aOrderedJobs::Limits{4, 250});
    alone.take(next, 0);
    EXPECT_EQ(alone.seen(0), 1);

    // Once the jobs are stopped, a claim beyond the next job is refused (the
    // job may give up its work), whether it waited or not.
    std::atomic<int> answer{-1};
    {
        TakeLog running(2);
        aOrderedJobs stopped(
            2,
            [&](size_t i) -> size_t {
                running.note(i);
                if (i == 1)
                    answer = stopped.claim(1, 1000) ? 1 : 0;
                return 0;
            },
            2, aOrderedJobs::Limits{4, 250});
        running.waitFor(1);
        stopped.stop();
    }
    EXPECT_EQ(answer.load(), 0);
}

TEST(OrderedJobs, AJobsExceptionComesOutOfItsTake) {
    for (unsigned threads : {1u, 4u}) {
        aOrderedJobs jobs(
            6,
            [](size_t i) -> size_t {
                if (i == 2)
                    throw std::runtime_error("bad");
                return 0;
            },
            threads);
        jobs.take(0);
        jobs.take(1);
        EXPECT_THROW(jobs.take(2), std::runtime_error) << threads;
        EXPECT_NO_THROW(jobs.take(3));
        EXPECT_NO_THROW(jobs.take(5));
    }
}

// The managers give a list as many threads as the processors the process
// may run on, within their own bound: a thread held to one processor is
// given one, to two at most two.
TEST(OrderedJobs, MachineThreadsFollowTheProcessorsThisThreadMayRunOn) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all))
            cpus.push_back(c);
    ASSERT_FALSE(cpus.empty());
    std::thread([&] {
        // The affinity is this thread's own: the test's other threads keep theirs.
        for (size_t count : {size_t(1), size_t(2)}) {
            if (count > cpus.size())
                break;
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t k = 0; k < count; ++k)
                CPU_SET(cpus[k], &some);
            ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
            EXPECT_EQ(aOrderedJobs::machineThreads(4), unsigned(count));
            EXPECT_EQ(aOrderedJobs::machineThreads(1), 1u);
            EXPECT_EQ(aOrderedJobs::machineThreads(0), 1u);
        }
    }).join();
}

} // namespace
