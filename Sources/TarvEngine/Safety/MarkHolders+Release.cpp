#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "TarvCore/Files/Descriptor.hpp"
#include "TarvCore/Files/SameFile.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"

// Waiting for an owner mark's lock to go. The lock goes in the kernel's
// last close of the mark's open file, which a process does when it closes
// it or ends. A close is seen through inotify, but that news comes a moment
// before the lock is let go; a process's end is seen through its process
// descriptor only once everything it held is let go. So each holder seen is
// waited for through its descriptor, and a close wakes a fresh look (a
// holder that closed the mark and lives on, another copy of the program).
namespace tarv::engine::MarkHolders {

namespace {

using core::Descriptor;

// How often, in milliseconds, the lock is looked at whatever the wait has
// heard: a release nothing tells of (a holder of another user, one that
// ended as it was seen, one between closing the mark and letting go of its
// lock) is found within this.
constexpr int releaseLook = 500;

Descriptor required(int fd, const char* what) {
    if (fd < 0) throw std::system_error(errno, std::generic_category(), what);
    return Descriptor(fd);
}

// Whether the mark once at `path` (the file `watched`, open as `mark`) is
// free: its name is gone or names another file, or a shared lock on it is
// had at once (and let go). A mark that cannot be locked at all is no
// longer waited for. The mark stays open for the whole wait: a close of the
// wait's own would wake it.
bool isFree(const std::string& path, const struct stat& watched, const Descriptor& mark) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !core::sameFile(named, watched)) {
        return true;
    }
    if (mark.get() < 0) return true;
    int locked = 0;
    while ((locked = ::flock(mark.get(), LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        ::flock(mark.get(), LOCK_UN);
        return true;
    }
    return errno != EWOULDBLOCK;
}

// The holders of `path` but this process.
std::vector<core::MarkHolder> others(const std::string& path) {
    auto holders = of(path);
    std::erase_if(holders, [self = ::getpid()](const auto& holder) { return holder.pid == self; });
    return holders;
}

void drain(int fd) {
    alignas(inotify_event) char events[4096];
    while (::read(fd, events, sizeof events) > 0) {
    }
}

}  // namespace

std::vector<core::MarkHolder> leftBehind(const std::string& path) {
    auto holders = of(path);
    for (const auto& holder : holders) {
        if (runsThisProgram(holder.pid)) return {};
    }
    return holders;
}

bool awaitRelease(const std::string& path, std::stop_token stop) {
    const Descriptor mark(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    struct stat watched {};
    if (mark.get() < 0 || ::fstat(mark.get(), &watched) != 0) return true;
    const Descriptor closes = required(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK), "inotify_init1");
    const Descriptor stopped = required(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
    if (::inotify_add_watch(closes.get(), path.c_str(),
                            IN_CLOSE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW) < 0) {
        if (errno == ENOENT) return true;
        throw std::system_error(errno, std::generic_category(), "inotify_add_watch");
    }
    const std::stop_callback wake(stop, [fd = stopped.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    });
    // The holders seen so far, until they have ended.
    std::map<int, Descriptor> ends;
    for (;;) {
        if (stop.stop_requested()) return false;
        const auto holders = others(path);
        if (isFree(path, watched, mark)) return true;
        for (const auto& holder : holders) {
            if (ends.contains(holder.pid)) continue;
            const int end = static_cast<int>(::syscall(SYS_pidfd_open, holder.pid, 0));
            if (end >= 0) ends.emplace(holder.pid, Descriptor(end));
        }
        std::vector<pollfd> waits{{stopped.get(), POLLIN, 0}, {closes.get(), POLLIN, 0}};
        for (const auto& [pid, end] : ends) waits.push_back({end.get(), POLLIN, 0});
        while (::poll(waits.data(), waits.size(), releaseLook) < 0 && errno == EINTR) {
        }
        drain(closes.get());
        std::size_t at = 2;
        for (auto it = ends.begin(); it != ends.end(); ++at) {
            it = waits[at].revents != 0 ? ends.erase(it) : std::next(it);
        }
    }
}

}  // namespace tarv::engine::MarkHolders
