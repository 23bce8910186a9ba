#pragma once
// A bound on the time of a test that meets named pipes. While a FifoWatch
// lives, a watchdog waits for the bound; should the test still be running by
// then (an open or a write stuck on one of the pipes), it opens each pipe at
// both ends and drains it, so that whatever waits goes on and the test ends
// (and fails: rescued() is true) instead of hanging.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

inline bool MakeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

class FifoWatch {
public:
    FifoWatch(std::vector<std::string> fifos, std::chrono::milliseconds bound = std::chrono::seconds(5))
        : m_fifos(std::move(fifos)), m_thread([this, bound] { watch(bound); }) {}
    ~FifoWatch() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool rescued() const { return m_rescued; }

private:
    void watch(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, bound, [this] { return m_done; })) {
            return;
        }
        m_rescued = true;
        std::vector<int> fds;
        for (const std::string& fifo : m_fifos) {
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) {
                fds.push_back(fd);
            }
        }
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done; })) {
            char buffer[65536];
            for (int fd : fds) {
                while (::read(fd, buffer, sizeof(buffer)) > 0) {
                }
            }
        }
        for (int fd : fds) {
            ::close(fd);
        }
    }

    std::vector<std::string> m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

} // namespace testsupport
