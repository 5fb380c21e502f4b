#include "TarvEngine/Safety/MarkHolders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>
#include <vector>

namespace tarv::engine::MarkHolders {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// The process id a /proc entry names; 0 for every other entry.
int processId(const char* name) {
    int pid = 0;
    const std::string_view text(name);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    return error == std::errc{} && end == text.data() + text.size() ? pid : 0;
}

// Whether one of the descriptors of `pid` is the file `target`.
bool holds(int pid, const struct stat& target) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    const Directory descriptors(::opendir(folder.c_str()));
    if (!descriptors) return false;
    while (const dirent* entry = ::readdir(descriptors.get())) {
        if (entry->d_name[0] == '.') continue;
        struct stat opened {};
        if (::stat((folder + "/" + entry->d_name).c_str(), &opened) == 0 && opened.st_dev == target.st_dev &&
            opened.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}

// At most `limit` bytes of the file `path` under /proc.
std::string readShort(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

// The command line of `pid`, arguments joined by spaces, at most
// `commandLimit` bytes, never cut inside a character; its name when it
// has no command line.
std::string commandOf(int pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    std::string command = readShort(base + "/cmdline", commandLimit + 4);
    std::replace_if(command.begin(), command.end(), [](char c) { return c == '\0' || c == '\n' || c == '\t'; }, ' ');
    while (!command.empty() && command.back() == ' ') command.pop_back();
    if (command.empty()) {
        command = readShort(base + "/comm", 64);
        while (!command.empty() && (command.back() == '\n' || command.back() == ' ')) command.pop_back();
    }
    if (command.size() > commandLimit) {
        std::size_t cut = commandLimit;
        while (cut > 0 && (static_cast<unsigned char>(command[cut]) & 0xC0) == 0x80) --cut;
        command.resize(cut);
    }
    return command;
}

// What the link `path` names, without the " (deleted)" the system adds
// once that file was removed or replaced.
std::string linkTarget(const std::string& path) {
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length <= 0) return {};
    std::string target(buffer, static_cast<std::size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

std::string fileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the files `a` and `b` hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b) {
    const int first = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int second = first < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = second >= 0;
    std::vector<char> left(1 << 16);
    std::vector<char> right(1 << 16);
    while (same) {
        const ssize_t n = ::read(first, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        same = n >= 0 && ::read(second, right.data(), std::size_t(n)) == n &&
               std::equal(left.begin(), left.begin() + n, right.begin());
        if (n == 0) break;
    }
    if (first >= 0) ::close(first);
    if (second >= 0) ::close(second);
    return same;
}

}  // namespace

std::vector<core::MarkHolder> of(const std::string& path) {
    struct stat target {};
    if (::lstat(path.c_str(), &target) != 0) return {};
    std::vector<core::MarkHolder> holders;
    const Directory processes(::opendir("/proc"));
    if (!processes) return holders;
    while (const dirent* entry = ::readdir(processes.get())) {
        const int pid = processId(entry->d_name);
        if (pid <= 0 || !holds(pid, target)) continue;
        holders.push_back({pid, commandOf(pid), runsThisProgram(pid)});
    }
    std::sort(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return holders;
}

bool runsThisProgram(int pid) {
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat own {};
    struct stat other {};
    if (::stat("/proc/self/exe", &own) != 0 || ::stat(exe.c_str(), &other) != 0) return false;
    if (own.st_dev == other.st_dev && own.st_ino == other.st_ino) return true;
    const std::string name = fileName(linkTarget("/proc/self/exe"));
    if (!name.empty() && name == fileName(linkTarget(exe))) return true;
    return own.st_size == other.st_size && sameBytes("/proc/self/exe", exe);
}

}  // namespace tarv::engine::MarkHolders
