#include "TarvSystem/Process/ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvSystem/Process/CStringArray.hpp"
#include "TarvSystem/Process/SpawnAttributes.hpp"
#include "TarvSystem/Process/TerminalVariables.hpp"

extern char** environ;

namespace tarv::system::child {

namespace {

using std::chrono::milliseconds;

[[noreturn]] void throwSpawnFailed(int error) { throw core::ProcessError::spawnFailed(error); }

bool containsNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

bool hasNulByte(const core::ProcessSpec& spec) {
    return containsNul(spec.executable) || std::ranges::any_of(spec.arguments, containsNul) ||
           (spec.currentDirectory && containsNul(*spec.currentDirectory)) ||
           std::ranges::any_of(spec.environment,
                               [](const auto& entry) { return containsNul(entry.first) || containsNul(entry.second); });
}

// The child's environment as "key=value" strings.
std::vector<std::string> makeEnvironment(const core::ProcessSpec& spec) {
    std::map<std::string, std::string> variables;
    if (spec.inheritEnvironment) {
        for (char** entry = environ; entry && *entry; ++entry) {
            std::string_view text(*entry);
            const auto equals = text.find('=');
            if (equals == std::string_view::npos) continue;
            // The first entry of a name wins, as getenv sees it.
            variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
    }
    for (const auto& name : spec.clearedVariables) variables.erase(name);
    for (const std::string_view name : terminalVariables) variables.erase(std::string(name));
    for (const auto& [key, value] : spec.environment) variables[key] = value;
    std::vector<std::string> strings;
    strings.reserve(variables.size());
    for (const auto& [key, value] : variables) strings.push_back(key + "=" + value);
    return strings;
}

// Makes a pipe whose ends are close-on-exec and above the standard descriptors
// (even when this process runs with 0, 1 or 2 closed), so that the child's
// moves onto 0, 1 and 2 can never overwrite one another. Returns 0 or errno.
int makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    for (Descriptor* end : {&readEnd, &writeEnd}) {
        if (end->get() >= 3) continue;
        const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0) return errno;
        end->reset(moved);
    }
    return 0;
}

// A file in memory (close-on-exec, above the standard descriptors) for the
// input of a child: the child reads from it whether or not this process is
// still there. Returns 0 or errno.
int makeMemoryFile(Descriptor& file, const char* name) {
    file.reset(::memfd_create(name, MFD_CLOEXEC));
    if (!file) return errno;
    if (file.get() < 3) {
        const int moved = ::fcntl(file.get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0) return errno;
        file.reset(moved);
    }
    return 0;
}

// A memory file holding `bytes`, to be read from its start. Returns 0 or errno.
int makeInputFile(Descriptor& file, const core::Bytes& bytes) {
    if (const int error = makeMemoryFile(file, "stdin"); error != 0) return error;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        written += std::size_t(n);
    }
    return ::lseek(file.get(), 0, SEEK_SET) == 0 ? 0 : errno;
}

class FileActions {
public:
    FileActions() { error_ = ::posix_spawn_file_actions_init(&actions_); initialised_ = error_ == 0; }
    ~FileActions() {
        if (initialised_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void dup2(int from, int to) { add(::posix_spawn_file_actions_adddup2(&actions_, from, to)); }
    void openReadOnly(int fd, const char* path) { add(::posix_spawn_file_actions_addopen(&actions_, fd, path, O_RDONLY, 0)); }
    void closeFrom(int fd) { add(::posix_spawn_file_actions_addclosefrom_np(&actions_, fd)); }
    void chdir(const char* path) { add(::posix_spawn_file_actions_addchdir_np(&actions_, path)); }

    int error() const noexcept { return error_; }
    const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

private:
    void add(int result) {
        if (error_ == 0) error_ = result;
    }
    posix_spawn_file_actions_t actions_{};
    bool initialised_ = false;
    int error_ = 0;
};

// Whether the child runs under a keeper: one that holds descriptors for it,
// and every child that outlives this process (the keeper drains its output
// once this process is gone).
bool keeps(const core::ProcessSpec& spec) {
    return spec.outlivesCaller || (spec.keeperHoldsDescriptors && !spec.inheritedDescriptors.empty());
}

// The argument vector of the process started: the program's, or its
// keeper's ("tarv-keeper [--drain] [--afterward ...] COUNT PROGRAM
// ARGUMENTS...").
std::vector<std::string> argumentsOf(const core::ProcessSpec& spec) {
    std::vector<std::string> strings;
    strings.reserve(spec.arguments.size() + 4);
    if (keeps(spec)) {
        strings = {keeperPath()};
        if (spec.outlivesCaller) strings.push_back("--drain");
        if (!spec.keeperAfterward.empty()) {
            const std::string& keeper = keeperPath();
            strings.push_back("--afterward");
            strings.push_back(std::to_string(spec.keeperAfterward.size() + 1));
            strings.push_back(keeper.substr(0, keeper.rfind('/') + 1) + std::string(core::mainName));
            strings.insert(strings.end(), spec.keeperAfterward.begin(), spec.keeperAfterward.end());
        }
        strings.push_back(std::to_string(spec.inheritedDescriptors.size()));
    }
    strings.push_back(spec.executable);
    strings.insert(strings.end(), spec.arguments.begin(), spec.arguments.end());
    return strings;
}

// The socket a keeper tells of its program on: this process's end in
// `ours`, the keeper's in `theirs`. Returns 0 or errno.
int makeKeptReport(Descriptor& ours, Descriptor& theirs) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return errno;
    ours.reset(ends[0]);
    theirs.reset(ends[1]);
    return 0;
}

}  // namespace

Spawned spawn(const core::ProcessSpec& spec, bool inputPipe, std::stop_token stop) {
    if (hasNulByte(spec)) throwSpawnFailed(EINVAL);
    // The keeper of a child that outlives this process would hold them.
    if (spec.outlivesCaller && !spec.keeperHoldsDescriptors && !spec.inheritedDescriptors.empty()) {
        throwSpawnFailed(EINVAL);
    }
    // The keeper would only report a program it cannot run as exit 127.
    if (keeps(spec) && spec.executable.starts_with('/') && ::access(spec.executable.c_str(), X_OK) != 0) {
        throwSpawnFailed(errno);
    }
    if (keeps(spec) && ::access(keeperPath().c_str(), X_OK) != 0) {
        throw core::ProcessError::keeperNotRun(errno, keeperPath());
    }

    const CStringArray argv(argumentsOf(spec));
    const SpawnAttributes attributes(POSIX_SPAWN_SETSID);
    if (attributes.error() != 0) throwSpawnFailed(attributes.error());

    Spawned child;
    Descriptor outWrite;
    Descriptor errWrite;
    Descriptor inRead;
    if (stop.stop_requested()) throw core::ProcessError::cancelled();
    const CStringArray envp(makeEnvironment(spec));
    // The end the keeper's drain waits on, for a child that outlives this
    // process (this process holds the other, `child.drain`).
    Descriptor drainWait;
    int spawnError = makePipe(child.out, outWrite);
    if (spawnError == 0) spawnError = makePipe(child.err, errWrite);
    if (spec.outlivesCaller) {
        if (spawnError == 0 && spec.stdin) spawnError = makeInputFile(inRead, *spec.stdin);
        if (spawnError == 0) spawnError = makePipe(drainWait, child.drain);
    } else {
        if (spawnError == 0 && inputPipe) spawnError = makePipe(inRead, child.in);
        // Input given without a pipe is read from a file in memory, whole
        // before the child starts (a stream's reader writes nothing to it).
        if (spawnError == 0 && !inputPipe && spec.stdin) spawnError = makeInputFile(inRead, *spec.stdin);
    }
    // A keeper gets, after the descriptors it holds, the socket it tells
    // of its program on, and then what its drain reads and waits on.
    Descriptor keptReport;
    if (spawnError == 0 && keeps(spec)) spawnError = makeKeptReport(child.kept, keptReport);
    std::vector<int> inherited = spec.inheritedDescriptors;
    if (keptReport) inherited.push_back(keptReport.get());
    if (drainWait) inherited.insert(inherited.end(), {child.out.get(), child.err.get(), drainWait.get()});
    std::vector<Descriptor> handedOn;
    for (const int fd : inherited) {
        if (spawnError != 0) break;
        handedOn.emplace_back(::fcntl(fd, F_DUPFD_CLOEXEC, int(3 + inherited.size())));
        if (!handedOn.back()) spawnError = errno;
    }
    if (spawnError == 0) {
        FileActions actions;
        if (inRead)
            actions.dup2(inRead.get(), 0);
        else
            actions.openReadOnly(0, "/dev/null");
        actions.dup2(outWrite.get(), 1);
        actions.dup2(errWrite.get(), 2);
        // The descriptors handed on become the child's 3, 4, ... (dup2
        // clears their close-on-exec flag), from copies above that range so
        // that no move overwrites a descriptor still to be moved.
        for (std::size_t i = 0; i < handedOn.size(); ++i) actions.dup2(handedOn[i].get(), int(3 + i));
        actions.closeFrom(int(3 + handedOn.size()));
        if (spec.currentDirectory) actions.chdir(spec.currentDirectory->c_str());
        spawnError = actions.error();
        if (spawnError == 0) {
            const std::string& started = keeps(spec) ? keeperPath() : spec.executable;
            const bool isPath = started.find('/') != std::string::npos;
            spawnError = isPath ? ::posix_spawn(&child.pid, started.c_str(), actions.get(), attributes.get(),
                                                argv.get(), envp.get())
                                : ::posix_spawnp(&child.pid, started.c_str(), actions.get(), attributes.get(),
                                                 argv.get(), envp.get());
        }
    }
    // The child's ends close when this returns; on failure the parent's ends
    // close with `child`.
    if (spawnError != 0) throwSpawnFailed(spawnError);
    return child;
}

Clock::time_point deadlineFor(const std::optional<std::chrono::milliseconds>& timeout, Clock::time_point start) {
    if (!timeout) return noDeadline;
    // Beyond a century is no limit at all (and would overflow the clock).
    constexpr auto kFarAway = std::chrono::hours(24 * 365 * 100);
    if (*timeout >= kFarAway) return noDeadline;
    return start + std::chrono::duration_cast<Clock::duration>(*timeout);
}

Descriptor openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return Descriptor();
#endif
}

bool hasExited(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return true;  // nothing left to wait for
    }
    return info.si_pid == pid;
}

bool waitForExit(pid_t pid, const Descriptor& pidfd, Clock::time_point until) {
    for (;;) {
        if (hasExited(pid)) return true;
        const auto now = Clock::now();
        if (now >= until) return false;
        const auto left = std::chrono::ceil<milliseconds>(until - now);
        if (pidfd) {
            pollfd entry{pidfd.get(), POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, milliseconds(10)));
        }
    }
}

const std::string& keeperPath() {
    static const std::string path = [] {
        char buffer[4096];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        const std::string executable = length > 0 ? std::string(buffer, std::size_t(length)) : std::string();
        const auto slash = executable.rfind('/');
        std::string beside = (slash == std::string::npos ? std::string(".") : executable.substr(0, slash)) +
                             "/tarv-keeper";
#ifdef TARV_KEEPER_IN_BUILD
        // tarv itself only ever runs the keeper beside it, wherever it was
        // copied to: a build's own never stands in for a missing one.
        const std::string name = slash == std::string::npos ? executable : executable.substr(slash + 1);
        if (name != "tarv" && ::access(beside.c_str(), X_OK) != 0) return std::string(TARV_KEEPER_IN_BUILD);
#endif
        return beside;
    }();
    return path;
}

void KeptProgram::receive() {
    if (!report_) return;
    pid_t id = 0;
    iovec data{&id, sizeof id};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    while ((got = ::recvmsg(report_.get(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    // Nothing yet: the program has not started, and may still.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    report_.reset();
    if (got <= 0) return;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
        program_.reset(fd);
    }
    if (program_ && got == sizeof id && id > 0) id_ = id;
}

bool KeptProgram::running() {
    receive();
    if (!program_) return false;
    pollfd entry{program_.get(), POLLIN, 0};
    while (::poll(&entry, 1, 0) < 0 && errno == EINTR) {
    }
    if (entry.revents == 0) return true;
    program_.reset();
    ended_ = true;
    return false;
}

bool KeptProgram::hasEnded() {
    if (!ended_) running();
    return ended_;
}

void KeptProgram::signal(int signal) const {
    if (!program_) return;
#ifdef SYS_pidfd_send_signal
    ::syscall(SYS_pidfd_send_signal, program_.get(), signal, nullptr, 0);
#endif
    if (id_ > 0) ::kill(-id_, signal);
}

bool KeptProgram::awaitUntil(Clock::time_point until) {
    if (!running()) return true;
    for (;;) {
        const auto now = Clock::now();
        const auto left = now >= until ? milliseconds(0) : std::chrono::ceil<milliseconds>(until - now);
        pollfd entry{program_.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<milliseconds>(left, std::chrono::hours(1)).count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            program_.reset();
            ended_ = true;
            return true;
        }
        if (Clock::now() >= until) return false;
    }
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace tarv::system::child
