#include "TarvEngine/Safety/MarkHolders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "TarvCore/Files/ProcessPresence.hpp"
#include "TarvCore/Files/SameFile.hpp"
#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvCore/Text/Utf8Cut.hpp"
#include "TarvEngine/Safety/ProcessLook.hpp"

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

// The file a holder is looked for by: its inode and mount as fdinfo tells
// them (ProcessLook::openFile).
using Target = ProcessLook::OpenFile;

// Whether one of the descriptors of `pid` but `except` (none: -1) is the
// file `target` (and, when `locked`, holds the lock on it). Only a process
// that is there holds anything (core::ProcessPresence, the keeper's rule
// too): one whose every thread has ended holds nothing, one whose main
// thread alone has ended holds what its other threads have open. Only /proc
// is read: a descriptor on a file system that does not answer never blocks
// the look.
bool holds(int pid, const Target& target, bool locked, int except = -1) {
    namespace presence = core::ProcessPresence;
    const auto facts = presence::look(pid);
    if (presence::decide(facts) != presence::Presence::there) return false;
    std::string base = "/proc/" + std::to_string(pid);
    if (facts.liveThread != pid) base += "/task/" + std::to_string(facts.liveThread);
    const std::string folder = base + "/fd";
    const Directory descriptors(::opendir(folder.c_str()));
    if (!descriptors) return false;
    const std::string skipped = except >= 0 ? std::to_string(except) : std::string();
    while (const dirent* entry = ::readdir(descriptors.get())) {
        if (entry->d_name[0] == '.' || skipped == entry->d_name) continue;
        // Pipes, sockets and the like ("pipe:[…]") are never the file: only
        // a path is looked at further. Reading the link's text never
        // reaches the file's own file system.
        char first = 0;
        if (::readlink((folder + "/" + entry->d_name).c_str(), &first, 1) != 1 || first != '/') continue;
        const auto opened = ProcessLook::openFileIn(base, entry->d_name);
        if (opened.inode == target.inode && opened.mount == target.mount && (!locked || opened.locked)) return true;
    }
    return false;
}

// The file `fd` of this process is open on; none where fdinfo does not
// tell its inode.
std::optional<Target> targetOf(int fd) {
    const auto file = ProcessLook::openFile(::getpid(), std::to_string(fd));
    if (file.inode == 0) return std::nullopt;
    return file;
}

// `text` cut to at most `limit` bytes, never inside a character.
std::string cut(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    text.resize(core::text::utf8CutLength(text, limit));
    return text;
}

// The name the system keeps for `pid` (comm), without its line end.
std::string commOf(int pid) {
    std::string name = ProcessLook::readShort("/proc/" + std::to_string(pid) + "/comm", 64);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The command line of `pid`, arguments joined by spaces, at most
// `commandLimit` bytes, never cut inside a character; its name when it
// has no command line. Every other byte is kept as it is: the screen shows
// it by the rule it has for all text from outside.
std::string commandOf(int pid) {
    std::string command = ProcessLook::readShort(ProcessLook::folder(pid) + "/cmdline", commandLimit + 4);
    std::replace(command.begin(), command.end(), '\0', ' ');
    while (!command.empty() && command.back() == ' ') command.pop_back();
    if (command.empty()) command = commOf(pid);
    return cut(std::move(command), commandLimit);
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

// The processes with a descriptor on `target` (holding its lock, when
// `locked`), in the order of their ids.
std::vector<int> holding(const Target& target, bool locked) {
    std::vector<int> pids;
    const Directory processes(::opendir("/proc"));
    if (!processes) return pids;
    while (const dirent* entry = ::readdir(processes.get())) {
        const int pid = processId(entry->d_name);
        if (pid > 0 && holds(pid, target, locked)) pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The short name of a program run as `program`: its file name, cut short,
// its bytes kept (the screen shows them as it shows all text from outside).
std::string shortName(const std::string& program) { return cut(fileName(program), nameLimit); }

bool isKeeper(const std::vector<std::string>& words) {
    return words.size() >= 3 && fileName(words[0]) == core::keeperName;
}

// The subcommand of a git run with `words` ("commit"); empty when it runs none.
std::string gitSubcommand(const std::vector<std::string>& words) {
    if (words.empty() || fileName(words[0]) != "git") return {};
    for (std::size_t at = 1; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (word == "-c" || word == "-C" || word == "--git-dir" || word == "--work-tree" || word == "--namespace") {
            ++at;
        } else if (!word.starts_with("-")) {
            return cut(word, nameLimit);
        }
    }
    return {};
}

// Whether a hook runs under `pid`: one of the processes it started (or
// they started) runs a program from a hooks folder.
bool runsHookUnder(int pid, int depth = 0) {
    for (const int child : ProcessLook::children(pid)) {
        // A hook that is a script runs as its interpreter's argument.
        const auto words = ProcessLook::arguments(child);
        for (std::size_t at = 0; at < std::min<std::size_t>(words.size(), 2); ++at) {
            if (words[at].starts_with("hooks/") || words[at].find("/hooks/") != std::string::npos) return true;
        }
        if (depth < 2 && runsHookUnder(child, depth + 1)) return true;
    }
    return false;
}

// The program a keeper runs, when it has started it: its child that is no
// keeper (the other is its guard, see Sources/TarvCLI/tarv_keeper.cpp).
std::optional<int> keptProgram(int keeper) {
    for (const int child : ProcessLook::children(keeper)) {
        if (!isKeeper(ProcessLook::arguments(child))) return child;
    }
    return std::nullopt;
}

// Whether the keeper `keeper` or its guard (its child that is a keeper
// too) is stopped: the guard holds what the keeper holds, and once the
// keeper is gone it lets go only after it has ended what is left of the
// program's group, which a stopped guard never does. (While the keeper
// runs, it ends its guard with SIGKILL, stopped or not, once its program
// has ended.)
bool keeperStopped(int keeper) {
    if (ProcessLook::isStopped(keeper)) return true;
    for (const int child : ProcessLook::children(keeper)) {
        if (isKeeper(ProcessLook::arguments(child)) && ProcessLook::isStopped(child)) return true;
    }
    return false;
}

// Whether `pid` runs as another user than this process: the system's
// user of its /proc entry.
bool ofAnotherUser(int pid) {
    struct stat entry {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &entry) == 0 && entry.st_uid != ::geteuid();
}

core::MarkHolder describe(int pid) {
    const auto words = ProcessLook::arguments(pid);
    core::MarkHolder holder;
    holder.pid = pid;
    holder.command = commandOf(pid);
    holder.isThisProgram = runsThisProgram(pid);
    holder.name = shortName(words.empty() ? commOf(pid) : words[0]);
    holder.gitCommand = gitSubcommand(words);
    holder.runsHook = !holder.gitCommand.empty() && runsHookUnder(pid);
    holder.isThisProcess = pid == ::getpid();
    holder.stopped = ProcessLook::isStopped(pid);
    holder.otherUser = ofAnotherUser(pid);
    return holder;
}

// What a keeper's program tells of its holder: the git it runs and whether
// a hook of it runs. A holder whose keeper, its guard or its kept git is
// stopped is stopped: none lets go until it is continued.
void tellRun(core::MarkHolder& holder, int keeper) {
    holder.stopped = holder.stopped || keeperStopped(keeper);
    const auto program = keptProgram(keeper);
    if (!program) return;
    const core::MarkHolder run = describe(*program);
    holder.stopped = holder.stopped || run.stopped;
    if (run.gitCommand.empty()) return;
    holder.gitCommand = run.gitCommand;
    holder.runsHook = run.runsHook;
}

// A keeper whose program outlived it, named as the program it runs (itself
// before that has started); stopped when either is, or its guard.
core::MarkHolder keptRun(int keeper) {
    core::MarkHolder run = describe(keptProgram(keeper).value_or(keeper));
    run.stopped = run.stopped || keeperStopped(keeper);
    return run;
}

// The holders `pids` as the screen names them. A keeper (see
// core::keeperName) stands for what it keeps the descriptor for: a keeper
// of a holder (this program, another copy of it) tells that holder's git;
// a keeper whose program outlived it is named as the program it runs.
std::vector<core::MarkHolder> named(const std::vector<int>& pids) {
    std::vector<core::MarkHolder> holders;
    std::vector<int> keepers;
    for (const int pid : pids) {
        if (isKeeper(ProcessLook::arguments(pid))) {
            keepers.push_back(pid);
        } else {
            holders.push_back(describe(pid));
        }
    }
    for (const int keeper : keepers) {
        const int parent = ProcessLook::parent(keeper);
        // A keeper's guard holds what its keeper holds: the keeper names both.
        if (std::find(keepers.begin(), keepers.end(), parent) != keepers.end()) continue;
        const auto owner = std::find_if(holders.begin(), holders.end(), [&](const auto& h) { return h.pid == parent; });
        if (owner != holders.end()) {
            tellRun(*owner, keeper);
        } else {
            holders.push_back(keptRun(keeper));
        }
    }
    std::sort(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    holders.erase(std::unique(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.pid == b.pid; }),
                  holders.end());
    return holders;
}

}  // namespace

std::vector<core::MarkHolder> of(const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    const auto target = targetOf(fd);
    ::close(fd);
    return target ? named(holding(*target, false)) : std::vector<core::MarkHolder>{};
}

std::vector<core::MarkHolder> lockHolders(int fd) {
    const auto target = targetOf(fd);
    return target ? named(holding(*target, true)) : std::vector<core::MarkHolder>{};
}

bool holdsLock(int pid, const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const auto target = targetOf(fd);
    ::close(fd);
    return pid > 0 && target && holds(pid, *target, true);
}

bool openedElsewhere(int fd) {
    const auto target = targetOf(fd);
    if (!target) return false;
    const int self = ::getpid();
    for (const int pid : holding(*target, false)) {
        if (pid != self || holds(self, *target, false, fd)) return true;
    }
    return false;
}

std::vector<core::MarkHolder> gitsWorkingIn(const std::vector<std::string>& folders) {
    std::vector<std::string> roots;
    for (const auto& folder : folders) {
        char resolved[PATH_MAX];
        if (::realpath(folder.c_str(), resolved) != nullptr) roots.emplace_back(resolved);
    }
    const auto within = [&](const std::string& directory) {
        return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
            return directory == root || (directory.starts_with(root) && directory[root.size()] == '/');
        });
    };
    std::vector<core::MarkHolder> gits;
    const Directory processes(::opendir("/proc"));
    if (!processes) return gits;
    while (const dirent* entry = ::readdir(processes.get())) {
        const int pid = processId(entry->d_name);
        if (pid <= 0 || ProcessLook::parent(pid) == ::getpid()) continue;
        const auto words = ProcessLook::arguments(pid, 256);
        if (words.empty() || fileName(words[0]) != "git") continue;
        if (within(linkTarget(ProcessLook::folder(pid) + "/cwd"))) gits.push_back(describe(pid));
    }
    std::sort(gits.begin(), gits.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return gits;
}

bool runsThisProgram(int pid) {
    const std::string exe = ProcessLook::folder(pid) + "/exe";
    struct stat own {};
    struct stat other {};
    if (::stat("/proc/self/exe", &own) != 0 || ::stat(exe.c_str(), &other) != 0) return false;
    if (core::sameFile(own, other)) return true;
    const std::string name = fileName(linkTarget("/proc/self/exe"));
    if (!name.empty() && name == fileName(linkTarget(exe))) return true;
    return own.st_size == other.st_size && sameBytes("/proc/self/exe", exe);
}

}  // namespace tarv::engine::MarkHolders
