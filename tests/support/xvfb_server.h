#pragma once
// A virtual X server (Xvfb) for a test program, on a display it picks itself
// (-displayfd): no TCP clients, no reset when its last client leaves (a
// test's next connection could arrive in the middle of one), and it ends
// with this object or, by a signal, with the test program.
//
//   static XvfbServer server;
//   if (!server.Start(1024, 768))
//       GTEST_SKIP() << server.Why();
//   XOpenDisplay(server.Display().c_str());

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace xvfb {

// The program's path on PATH (or in the usual folders), empty when missing.
inline std::string FindProgram(const std::string& name) {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/bin:/usr/local/bin:/bin";
    std::stringstream list(dirs);
    for (std::string dir; std::getline(list, dir, ':');) {
        const std::string path = dir + "/" + name;
        if (!dir.empty() && ::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Starts a program that gets the signal when this process ends, in the
// folder (empty: this one), with the variables set (an empty value unsets
// one), its output to the file (empty: nowhere) and no descriptor of ours but
// keepFd.
inline pid_t Spawn(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {},
                   const std::string& dir = std::string(), const std::string& output = std::string(),
                   int keepFd = -1, int deathSignal = SIGKILL) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    if (::getppid() != parent)
        ::_exit(1);
    const int out = ::open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            ::close(fd);
    for (const auto& [name, value] : env) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (!dir.empty() && ::chdir(dir.c_str()) != 0)
        ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Ends a program Spawn started: SIGTERM, then SIGKILL when it is still there
// two seconds later.
inline void End(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = 0;
}

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { End(m_pid); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server with one screen of that size and waits until a
    // client gets through; false, with the reason in Why(), when Xvfb is
    // missing or does not start within 30 seconds.
    bool Start(int width, int height) {
        const std::string program = FindProgram("Xvfb");
        if (program.empty()) {
            m_why = "Xvfb is not installed";
            return false;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            m_why = "no pipe";
            return false;
        }
        m_pid = Spawn({program, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                       "-noreset"},
                      {}, std::string(), std::string(), fds[1], SIGTERM);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (m_pid > 0 && ::poll(&p, 1, 30000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            m_why = "Xvfb did not start";
            End(m_pid);
            return false;
        }
        m_display = ":" + number;
        // The number comes once the server listens; a client gets through soon after.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (::Display* d = XOpenDisplay(m_display.c_str())) {
                XCloseDisplay(d);
                return true;
            }
            if (std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_why = "the X server takes no clients";
        End(m_pid);
        return false;
    }

    // ":<number>".
    const std::string& Display() const { return m_display; }
    const std::string& Why() const { return m_why; }

private:
    pid_t m_pid = 0;
    std::string m_display;
    std::string m_why;
};

} // namespace xvfb
