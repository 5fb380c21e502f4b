#pragma once

// Helpers for tests that start real child processes.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarv::testing {

// A private temporary folder, removed with everything in it at the end.
class ProcessTempDir {
public:
    ProcessTempDir() {
        const char* base = ::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarv-process-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ProcessTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProcessTempDir(const ProcessTempDir&) = delete;
    ProcessTempDir& operator=(const ProcessTempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Waits until the process `pid` (not a child of this one) has ended; a hang
// is the test's own timeout to catch.
inline bool processEnds(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&ended, 1, -1)) < 0 && errno == EINTR) {
    }
    const bool done = ready == 1;
    ::close(fd);
    return done;
}

// The descriptors open in this process right now.
inline std::set<int> processOpenDescriptors() {
    std::set<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return fds;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own) fds.insert(fd);
    }
    ::closedir(dir);
    return fds;
}

// Descriptors of this process that a child would inherit (not close-on-exec).
inline std::set<int> processInheritableDescriptors() {
    std::set<int> result;
    for (int fd : processOpenDescriptors()) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) result.insert(fd);
    }
    return result;
}

// The whole file, or what could be read of it. Plain read(2): a file under
// /proc whose process ends between the open and the read fails with ESRCH,
// which a stream's buffer turns into an exception.
inline std::string processReadFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return {};
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return text;
}

inline void processWriteFile(const std::string& path, const std::string& content, bool executable = false) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    if (executable) std::filesystem::permissions(path, std::filesystem::perms(0755));
}

// The state letter of `pid`'s thread `thread` (/proc/PID/task/TID/stat); 0
// when it is gone. Read with the system calls: the process may end between
// the open and the read, which then fails with ESRCH (a stream would throw).
inline char processThreadState(pid_t pid, const std::string& thread) {
    std::string stat;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/task/" + thread + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char chunk[512];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) stat.append(chunk, static_cast<std::size_t>(n));
        ::close(fd);
    }
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// True once `pid` no longer runs: gone, or every thread of it a zombie
// nobody has reaped yet (an orphan waiting for init). A process whose main
// thread has ended runs on while another thread does.
inline bool processIsGone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    DIR* threads = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (threads == nullptr) return true;
    bool gone = true;
    while (const dirent* entry = ::readdir(threads)) {
        if (entry->d_name[0] == '.') continue;
        const char state = processThreadState(pid, entry->d_name);
        if (state != 0 && state != 'Z' && state != 'X') gone = false;
    }
    ::closedir(threads);
    return gone;
}

// Polls `condition` until it holds; true then. Without a limit it waits as
// long as it takes (a hang is the test's own timeout to catch); with one it
// gives up when the limit passes and returns false, for callers that report
// something more useful than the timeout would.
inline bool processWaitUntil(const std::function<bool()>& condition,
                             std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (limit && std::chrono::steady_clock::now() - start >= *limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Kills, when the scope ends however it ends (an assertion failed, an
// exception), the program whose process id a script wrote to `file`: a
// test that leaves a program running on purpose ends it. Nothing happens
// when the file was never written.
class ProcessKilledAtScopeEnd {
public:
    explicit ProcessKilledAtScopeEnd(std::string file) : file_(std::move(file)) {}
    ~ProcessKilledAtScopeEnd() {
        const long pid = std::strtol(processReadFile(file_).c_str(), nullptr, 10);
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    ProcessKilledAtScopeEnd(const ProcessKilledAtScopeEnd&) = delete;
    ProcessKilledAtScopeEnd& operator=(const ProcessKilledAtScopeEnd&) = delete;

private:
    std::string file_;
};

// Sets a signal's disposition for the scope and restores it afterwards.
class ProcessSignalDisposition {
public:
    ProcessSignalDisposition(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &previous_);
    }
    ~ProcessSignalDisposition() { ::sigaction(signal_, &previous_, nullptr); }
    ProcessSignalDisposition(const ProcessSignalDisposition&) = delete;
    ProcessSignalDisposition& operator=(const ProcessSignalDisposition&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
};

// Bytes of a recognisable pattern (not all zero), `size` long.
inline std::vector<std::uint8_t> processPatternBytes(std::size_t size, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

inline std::vector<std::uint8_t> processBytes(const std::string& text) { return {text.begin(), text.end()}; }

// What the descriptor `fd` of `pid` is ("pipe:[1234]", a path); empty when
// it is not open.
inline std::string processDescriptorTarget(pid_t pid, const std::string& fd) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + fd, error);
    return error ? std::string() : target.string();
}

// The processes that hold the read end of the pipe `pipe` ("pipe:[1234]",
// as processDescriptorTarget names it), in the order of their ids.
inline std::vector<pid_t> processesReading(const std::string& pipe) {
    std::vector<pid_t> readers;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
        std::error_code listing;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", listing)) {
            const std::string number = fd.path().filename().string();
            if (processDescriptorTarget(pid, number) != pipe) continue;
            std::istringstream info(processReadFile(process.path().string() + "/fdinfo/" + number));
            std::string key;
            int flags = -1;
            while (info >> key && key != "flags:") info.ignore(1 << 20, '\n');
            info >> std::oct >> flags;
            if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
                readers.push_back(pid);
                break;
            }
        }
    }
    std::sort(readers.begin(), readers.end());
    return readers;
}

// The context switches of every thread of `pid` so far (voluntary and
// not), read from /proc; -1 when the process is gone.
inline std::int64_t contextSwitches(pid_t pid) {
    std::int64_t total = 0;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return -1;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::istringstream status(processReadFile(folder + "/" + entry->d_name + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    ::closedir(dir);
    return total;
}

}  // namespace tarv::testing
