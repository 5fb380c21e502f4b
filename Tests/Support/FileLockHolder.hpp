#pragma once

#include <sys/types.h>

#include <string>

namespace tarv::testing {

// Another process that holds an exclusive flock on `path` (made when
// missing), as a copy of the program stopped or stuck in its change would:
// a forked child takes the lock itself, so it is the holder the system
// names, and keeps it until `release` (or the end of the value). `held`
// tells whether it got it.
class FileLockHolder {
public:
    // Who holds the lock once it is taken: the child that took it, or a
    // child of that one to which it handed its descriptor, the taker having
    // ended (and been waited for) or let its descriptor go and lived on.
    enum class Holder { taker, childOfEndedTaker, childOfLivingTaker };

    explicit FileLockHolder(const std::string& path, Holder holder = Holder::taker);
    ~FileLockHolder();
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    bool held() const { return held_; }
    // The process that took the lock.
    pid_t pid() const { return pid_; }
    // Lets the lock go: the children end, and the lock is free on return.
    void release();

private:
    std::string path_;
    Holder holder_;
    pid_t pid_ = -1;
    bool waited_ = false;
    int gate_ = -1;  // closing it lets the children end
    bool held_ = false;
};

}  // namespace tarv::testing
