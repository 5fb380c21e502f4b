#pragma once

#include <sys/types.h>

#include <string>

namespace tarv::testing {

// Another process holding a repository's write turn, as another copy of the
// program does while it writes: the turn file `turn` (made when missing) is
// locked, waiting while someone else holds it, and handed to `cat` as
// descriptor 9; the lock is held once the constructor returns and until
// `release` (or the end of the value) lets `cat` end.
class TurnHolder {
public:
    explicit TurnHolder(const std::string& turn);
    ~TurnHolder();
    TurnHolder(const TurnHolder&) = delete;
    TurnHolder& operator=(const TurnHolder&) = delete;

    pid_t pid() const { return pid_; }
    // Ends the holder and waits for it.
    void release();

private:
    pid_t pid_ = -1;
    int gate_ = -1;  // the write end of cat's input
};

}  // namespace tarv::testing
