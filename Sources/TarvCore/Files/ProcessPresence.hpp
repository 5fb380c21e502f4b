#pragma once

// Whether a process is still there, as everything that waits on a process
// or names one decides it: the program's look at who holds a lock or a mark
// and the keeper of a writing git (Sources/TarvCLI/tarv_keeper.cpp), which
// compiles this file in and links nothing else, so both always agree.
//
// A process is there while any of its threads is: a process whose main
// thread ended (pthread_exit; `ps` shows its leader as a zombie) lives on in
// its other threads, writes and holds what it has open. A process whose
// every thread has ended holds nothing and cannot be ended (only its parent
// reaps it), and one that signals cannot reach (another user's, a
// set-user-id program) cannot be ended from here either: neither is waited
// for. The id of a process that has gone may name another process by the
// time it is looked at; the caller tells which process it means.
//
// Only the C library is used, and nothing is allocated.
namespace tarv::core::ProcessPresence {

// What /proc and a signal tell of one process at one moment.
struct Facts {
    // Its entry (/proc/PID/stat) could be read.
    bool listed = false;
    // A thread of it that has not ended, its main thread when that has not;
    // 0 when every one has (all zombies).
    int liveThread = 0;
    // The state letter of that thread (of the main thread when none lives).
    char state = 0;
    // Its process group.
    long group = 0;
    // When it started, in clock ticks after the system's start.
    unsigned long long started = 0;
    // What a signal 0 to it said: 0, EPERM (it cannot be signalled from
    // here) or ESRCH (no such process).
    int signalError = 0;

    bool operator==(const Facts&) const = default;
};

// The process the caller means: a member of the group `group`, one that
// started at `started`; 0 for either means any.
struct Meant {
    long group = 0;
    unsigned long long started = 0;
};

enum class Presence {
    // Alive and within reach of signals: it holds what it has open.
    there,
    // No such process.
    gone,
    // Every thread of it has ended; it waits to be reaped.
    allEnded,
    // Signals cannot reach it.
    unreachable,
    // The id names another process than the one meant (another group, a
    // later start: the id was taken again).
    another,
};

// The one rule, over what was seen of a process.
Presence decide(const Facts& facts, const Meant& meant = {});

// What is seen of `pid` now.
Facts look(int pid);

// `decide` over `look`.
Presence of(int pid, const Meant& meant = {});

}  // namespace tarv::core::ProcessPresence
