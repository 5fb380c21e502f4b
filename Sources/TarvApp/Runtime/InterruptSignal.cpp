/*
 * Installs a SIGINT handler that only sets one process-wide atomic flag; take reads and clears
 * that flag, and release or the destructor puts the saved action back.
 */
#include "TarvApp/Runtime/InterruptSignal.hpp"

#include <atomic>

namespace tarv::app {
namespace {

// Shared by every instance, because the handler is a plain function with no object to reach.
std::atomic<bool> interrupted{false};

extern "C" void noteInterrupt(int) { interrupted.store(true); }

}  // namespace

InterruptSignal::InterruptSignal() {
    // Drops a SIGINT left over from an earlier instance, so take reports only those caught from
    // here on.
    interrupted.store(false);
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
}

InterruptSignal::~InterruptSignal() {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
}

bool InterruptSignal::take() { return interrupted.exchange(false); }

void InterruptSignal::release() {
    if (!installed_) return;
    sigaction(SIGINT, &previous_, nullptr);
    installed_ = false;
    // Raised again once the old action is back, so that action receives the SIGINT instead of
    // losing it.
    if (interrupted.exchange(false)) ::raise(SIGINT);
}

}  // namespace tarv::app
