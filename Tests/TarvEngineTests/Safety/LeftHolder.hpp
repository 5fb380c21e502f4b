#pragma once

// A process left holding an owner mark, as a program that was killed leaves
// one behind: for tests of what waits on, names or settles such marks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <thread>

#include "Support/ProcessTestUtil.hpp"

namespace tarv::engine::testing {

// A pipe whose write end, once closed, lets a process reading it go.
struct Gate {
    int read = -1;
    int write = -1;
    Gate() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Gate() {
        closeRead();
        open();
    }
    void open() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
};

// A mark as a program leaves it: made and locked, the descriptor handed to
// `sh -c script` as descriptor 9 (with `first` on its input and `second` as
// descriptor 3), then closed by the program, as a program that was killed.
class LeftHolder {
public:
    LeftHolder(const std::string& mark, const std::string& script) {
        const int fd = ::open(mark.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_EQ(::write(fd, "locked\n", 7), 7);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(first.read, 0);
            ::dup2(second.read, 3);
            ::dup2(fd, 9);
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fd);
        first.closeRead();
        second.closeRead();
    }
    ~LeftHolder() {
        first.open();
        second.open();
        reap();
    }
    pid_t pid() const { return pid_; }
    // Returns once the shell has become `program` (a script that ends in
    // "exec program"): only from then on is the holder that program.
    void awaitExec(const std::string& program) const {
        const std::string comm = "/proc/" + std::to_string(pid_) + "/comm";
        while (tarv::testing::processReadFile(comm) != program + "\n") std::this_thread::yield();
    }
    // Waits for the shell to end.
    void reap() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    Gate first;
    Gate second;

private:
    pid_t pid_ = -1;
};

// Whether this process holds a process descriptor of `pid` (its fdinfo
// names it): a wait for that process's end is under way.
inline bool waitsFor(pid_t pid) {
    DIR* folder = ::opendir("/proc/self/fdinfo");
    if (folder == nullptr) return false;
    bool found = false;
    const std::string line = "Pid:\t" + std::to_string(pid) + "\n";
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        if (tarv::testing::processReadFile(std::string("/proc/self/fdinfo/") + entry->d_name).find(line) !=
            std::string::npos) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Returns once a wait for the end of `pid` is under way in this process.
inline void untilWaitingFor(pid_t pid) {
    while (!waitsFor(pid)) std::this_thread::yield();
}

}  // namespace tarv::engine::testing
