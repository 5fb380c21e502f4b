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
    explicit FileLockHolder(const std::string& path);
    ~FileLockHolder();
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // Lets the lock go: the child ends, and is waited for.
    void release();

private:
    pid_t pid_ = -1;
    int gate_ = -1;  // closing it lets the child end
    bool held_ = false;
};

}  // namespace tarv::testing
