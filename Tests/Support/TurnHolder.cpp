#include "Support/TurnHolder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarv::testing {

TurnHolder::TurnHolder(const std::string& turn) {
    const int fd = ::open(turn.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    EXPECT_GE(fd, 0) << turn;
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    int input[2];
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(input[0], 0);
        // dup2 onto itself would leave the descriptor closed at exec.
        if (fd == 9) {
            ::fcntl(fd, F_SETFD, 0);
        } else {
            ::dup2(fd, 9);
        }
        ::execl("/bin/sh", "sh", "-c", "exec cat >/dev/null", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_GT(pid_, 0);
    // The lock stays with the open file, which only the holder has now.
    ::close(fd);
    ::close(input[0]);
    gate_ = input[1];
}

TurnHolder::~TurnHolder() { release(); }

void TurnHolder::release() {
    if (gate_ >= 0) ::close(gate_);
    gate_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace tarv::testing
