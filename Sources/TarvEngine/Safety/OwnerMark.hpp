#pragma once

#include <optional>
#include <string>

namespace tarv::engine {

// A file in the git folder that tells whether the files of one piece of work
// (a commit, a recovery point) still have an owner: the program that made
// the mark holds an exclusive lock on it (flock) and hands the descriptor on
// to the git it starts for that work, and so to git's hooks; the lock is
// held while any of them runs, and goes by itself when the last one ends or
// is killed. A program that finds a mark it can lock without waiting knows
// every owner is gone, and takes it over for the clean-up.
//
// Where the file system cannot lock, no mark is ever taken over: what it
// marks is left alone rather than taken from a program that may still run.
//
// The file goes when the value goes; processes the descriptor was handed to
// keep holding the lock on it until they end.
class OwnerMark {
public:
    // Creates the mark `path` (it must not exist) and locks it; a mark that
    // cannot be created is GitError::commandFailed of `command`.
    OwnerMark(std::string path, const std::string& command);
    ~OwnerMark();
    OwnerMark(OwnerMark&& other) noexcept;
    OwnerMark& operator=(OwnerMark&&) = delete;
    OwnerMark(const OwnerMark&) = delete;
    OwnerMark& operator=(const OwnerMark&) = delete;

    // The locked descriptor, for a child process that must hold the lock too.
    int descriptor() const noexcept { return fd_; }

    // Releases this program's lock without removing the file: the work it
    // marks stays marked (a clean-up that failed, a commit whose user's index
    // is still to be finished), for a later program to take over once the
    // processes the descriptor was handed to have ended.
    void leaveMarked() noexcept;

    // The mark at `path`, taken over, when nobody holds it any more; none
    // while a process holds it, while its maker is only creating it (a mark
    // still empty that a process that is there has open), or when there is
    // no such mark. An empty mark nobody has open (its maker died, or its
    // disk was full, between creating and writing it) is taken over at once.
    static std::optional<OwnerMark> takeOver(const std::string& path);

    // Whether the mark at `path` is there and nobody holds it (nor is making
    // it), looked at without taking it over: also a mark this user may not
    // write (another user's).
    static bool ownerless(const std::string& path);

private:
    OwnerMark(std::string path, int fd) noexcept : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_ = -1;
};

}  // namespace tarv::engine
