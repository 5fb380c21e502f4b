#include "TarvEngine/Safety/TurnLockWait.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Files/Descriptor.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"

namespace tarv::engine::TurnLockWait {

namespace {

using Clock = std::chrono::steady_clock;

using core::Descriptor;

// How soon, in milliseconds, the lock is tried again after a close was
// heard: the kernel tells of a close a moment before it lets the lock go.
constexpr int afterClose = 10;

enum class Attempt { locked, held, unlockable };

Attempt attempt(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Attempt::locked;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Attempt::held : Attempt::unlockable;
    }
}

// Closes of the file `fd` is open on, by anyone, wherever its name went
// (the watch is on the open file itself); an empty descriptor where inotify
// cannot watch it (the interval alone finds the release then).
int watchCloses(int fd) {
    const int closes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (closes < 0) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::inotify_add_watch(closes, self.c_str(), IN_CLOSE) < 0) {
        ::close(closes);
        return -1;
    }
    return closes;
}

void drain(int fd) {
    alignas(inotify_event) char events[4096];
    while (::read(fd, events, sizeof events) > 0) {
    }
}

}  // namespace

bool lock(int fd, std::stop_token stop, const std::function<void(const std::vector<core::MarkHolder>&)>& waiting) {
    if (stop.stop_requested()) throw core::ProcessError::cancelled();
    Attempt tried = attempt(fd);
    if (tried != Attempt::held) return tried == Attempt::locked;

    const Descriptor closes(watchCloses(fd));
    const Descriptor stopped(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const std::stop_callback wake(stop, [fd = stopped.get()] {
        const std::uint64_t one = 1;
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
        }
    });
    std::optional<Clock::time_point> looked;
    int next = attemptEvery;
    for (;;) {
        if (stop.stop_requested()) throw core::ProcessError::cancelled();
        tried = attempt(fd);
        if (tried != Attempt::held) return tried == Attempt::locked;
        if (waiting && (!looked || Clock::now() - *looked >= std::chrono::milliseconds(lookEvery))) {
            waiting(MarkHolders::lockHolders(fd));
            looked = Clock::now();
        }
        pollfd waits[]{{stopped.get(), POLLIN, 0}, {closes.get(), POLLIN, 0}};
        while (::poll(waits, 2, next) < 0 && errno == EINTR) {
        }
        const bool heard = waits[1].revents != 0;
        if (heard) drain(closes.get());
        next = heard ? afterClose : attemptEvery;
    }
}

}  // namespace tarv::engine::TurnLockWait
