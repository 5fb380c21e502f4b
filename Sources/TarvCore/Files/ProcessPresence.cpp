#include "TarvCore/Files/ProcessPresence.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace tarv::core::ProcessPresence {

namespace {

// Reads the file `path` (under /proc) into `buffer`, a terminating NUL after
// what was read; its length, or -1.
long readSmall(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, size - 1)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    buffer[n < 0 ? 0 : n] = '\0';
    return n;
}

// What follows the name in a stat text ("pid (name) state ppid pgrp ..."):
// from the state on; none when the text is cut short. The name may hold
// anything, ")" too.
const char* afterName(const char* stat) {
    const char* close = std::strrchr(stat, ')');
    if (close == nullptr || close[1] != ' ' || close[2] == '\0') return nullptr;
    return close + 2;
}

// The field `index` of `text` (0 is the state), as a number; 0 when it is
// missing or no number.
template <class Number>
Number fieldOf(const char* text, int index) {
    for (int at = 0; at < index; ++at) {
        text = std::strchr(text, ' ');
        if (text == nullptr) return 0;
        ++text;
    }
    Number value = 0;
    std::from_chars(text, text + std::strcspn(text, " \n"), value);
    return value;
}

bool ended(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

// The state letter of the thread `thread` of `pid`; 0 when it is gone.
char threadState(int pid, int thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", pid, thread);
    char stat[1024];
    if (readSmall(path, stat, sizeof stat) <= 0) return 0;
    const char* rest = afterName(stat);
    return rest == nullptr ? 0 : rest[0];
}

// A thread of `pid` that has not ended, with its state; 0 when none is left.
int liveThreadOf(int pid, char& state) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR* threads = ::opendir(path);
    if (threads == nullptr) return 0;
    int found = 0;
    while (const dirent* entry = ::readdir(threads)) {
        int thread = 0;
        std::from_chars(entry->d_name, entry->d_name + std::strlen(entry->d_name), thread);
        if (thread <= 0) continue;
        const char seen = threadState(pid, thread);
        if (seen == 0 || ended(seen)) continue;
        found = thread;
        state = seen;
        break;
    }
    ::closedir(threads);
    return found;
}

}  // namespace

Presence decide(const Facts& facts, const Meant& meant) {
    if (!facts.listed || facts.signalError == ESRCH) return Presence::gone;
    if ((meant.group != 0 && facts.group != meant.group) || (meant.started != 0 && facts.started != meant.started)) {
        return Presence::another;
    }
    if (facts.liveThread == 0) return Presence::allEnded;
    if (facts.signalError != 0) return Presence::unreachable;
    return Presence::there;
}

Facts look(int pid) {
    Facts facts;
    if (pid <= 0) return facts;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    char stat[1024];
    if (readSmall(path, stat, sizeof stat) <= 0) return facts;
    const char* rest = afterName(stat);
    if (rest == nullptr) return facts;
    facts.listed = true;
    facts.state = rest[0];
    facts.group = fieldOf<long>(rest, 2);
    facts.started = fieldOf<unsigned long long>(rest, 19);
    // Its main thread is the process's own entry; only once that has ended
    // are the other threads looked at.
    facts.liveThread = ended(facts.state) ? liveThreadOf(pid, facts.state) : pid;
    facts.signalError = ::kill(pid, 0) == 0 ? 0 : errno;
    return facts;
}

Presence of(int pid, const Meant& meant) { return decide(look(pid), meant); }

}  // namespace tarv::core::ProcessPresence
