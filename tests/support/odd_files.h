#pragma once
// Odd things a test plants where the program writes: a socket, and a file the
// program may not write (one left by a run as another user).
//
// Such a file needs a user the permissions bind: the superuser writes
// anything. Under the superuser, the scratch tree is handed to "nobody" and
// the check runs in a child process as nobody, so that a file the test plants
// afterwards as the superuser is another user's; otherwise the test's own user
// runs it, and ForeignFile makes the file read-only.

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace testsupport {

constexpr uid_t kNobody = 65534;

// A socket file bound at the path (the socket itself closed again); false
// when it cannot be made. Bound from inside its folder, so that a long path
// still fits the address.
inline bool MakeSocketFile(const std::string& path) {
    const std::filesystem::path p(path);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = p.filename().string();
    std::strncpy(address.sun_path, name.c_str(), sizeof(address.sun_path) - 1);
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(p.parent_path());
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    std::filesystem::current_path(back);
    ::close(s);
    return bound;
}

// Hands every file and folder of the tree to the user the check runs as.
inline void GiveToPlainUser(const std::string& tree) {
    if (::geteuid() != 0) {
        return;
    }
    namespace fs = std::filesystem;
    [[maybe_unused]] int ignored = ::lchown(tree.c_str(), kNobody, kNobody);
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        ignored = ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
}

// A file with the text that the user the check runs as may read but not write.
inline void ForeignFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), ::geteuid() == 0 ? 0644 : 0444);
}

// Runs the check in a child process as that user: its result (0 for a pass,
// as the check returns it), -1 when the child did not end normally.
inline int RunAsPlainUser(const std::function<int()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(100);
        }
        ::_exit(check());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace testsupport
