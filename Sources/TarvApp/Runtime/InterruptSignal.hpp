#pragma once

#include <signal.h>

namespace tarv::app {

// Catches SIGINT (ctrl-C on the normal screen) while the program, having
// quit, waits for work under way, so that the wait decides what ctrl-C
// does; `release` puts the action found before back and hands it a SIGINT
// still pending. Its end puts the action back too, and drops a pending
// SIGINT: the wait it belonged to is over.
//
// At most one instance is installed at a time. The handler only sets a flag.
class InterruptSignal {
public:
    InterruptSignal();
    ~InterruptSignal();
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

    // Whether a SIGINT came since the last call; clears it.
    bool take();
    // Puts the action found before back, and delivers a SIGINT that came
    // meanwhile to it.
    void release();

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

}  // namespace tarv::app
