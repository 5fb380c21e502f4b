#include "Support/FileLockHolder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarv::testing {

FileLockHolder::FileLockHolder(const std::string& path, Holder holder) : path_(path), holder_(holder) {
    int ready[2];
    int gate[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(gate, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only calls that are safe after fork in a threaded process.
        ::close(ready[0]);
        ::close(gate[1]);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        if (holder != Holder::taker) {
            const pid_t child = ::fork();
            if (child < 0) ::_exit(1);
            if (child == 0) {
                // Holds the descriptor it was handed until the gate closes.
                ::close(ready[1]);
                char byte = 0;
                [[maybe_unused]] const auto got = ::read(gate[0], &byte, 1);
                ::_exit(0);
            }
            ::close(fd);
            if (holder == Holder::childOfEndedTaker) {
                [[maybe_unused]] const auto said = ::write(ready[1], "x", 1);
                ::_exit(0);
            }
        }
        [[maybe_unused]] const auto said = ::write(ready[1], "x", 1);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(gate[0], &byte, 1);  // until the gate closes
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(gate[0]);
    gate_ = gate[1];
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (pid_ > 0 && holder == Holder::childOfEndedTaker) {
        ::waitpid(pid_, nullptr, 0);
        waited_ = true;
    }
}

FileLockHolder::~FileLockHolder() { release(); }

void FileLockHolder::release() {
    if (gate_ >= 0) ::close(gate_);
    gate_ = -1;
    if (pid_ > 0 && !waited_) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (holder_ == Holder::taker || !held_) return;
    // The child that holds it is no child of ours: the lock is free once
    // it can be had.
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::flock(fd, LOCK_EX);
        ::close(fd);
    }
    held_ = false;
}

}  // namespace tarv::testing
