#include "TarvSystem/FileWatching/InotifyWatcher.hpp"

#include "TarvSystem/FileWatching/FollowedFiles.hpp"
#include "TarvSystem/FileWatching/GitFolders.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <set>
#include <stop_token>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarv::system {

namespace {

using Clock = std::chrono::steady_clock;
using ChangeChannel = core::FileWatching::ChangeStream;

constexpr std::uint32_t eventMask = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t watchFlags = eventMask | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

constexpr std::string_view modulesFolder = "modules/";
constexpr std::string_view worktreesFolder = "worktrees/";

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Everything one watching thread works with. Only that thread touches the
// descriptors' contents and the map; `stopping` is also set by the stream's
// termination handler.
struct WatchSession {
    int inotifyFd = -1;
    int stopFd = -1;
    std::string root;
    // Where the git data lives when `root`/.git is a file naming it (a
    // linked worktree); none when it is `root`/.git itself.
    std::optional<GitFolders> gitFolders;
    std::chrono::milliseconds latency;
    std::optional<std::size_t> watchLimit;
    std::unordered_map<int, std::string> directories;  // watch descriptor -> path
    // Of those, the other worktrees' folders watched only for their removal.
    std::unordered_set<int> worktreeWatches;
    // The other worktrees watched singly, by their folder under "worktrees":
    // that folder (its HEAD and "gitdir"), and the working tree its "gitdir"
    // names while that is there. -1: no watch (none yet, or it went away).
    struct SingleWorktree {
        int folder = -1;
        int workingTree = -1;
        bool listed = false;  // its "gitdir" names a working tree that is there
    };
    std::unordered_map<std::string, SingleWorktree> singleWorktrees;
    // Whether an entry under "worktrees" may be there that is not watched
    // singly (the budget was full when it was seen, or it was let go for
    // one that git lists).
    bool entriesLeftOut = false;
    bool limitReached = false;
    // A change of refs or configuration read and not reported yet.
    bool refsChanged = false;
    // Where git reads the user's own excludes file (none: not followed),
    // the file as last read, and that file with the configuration files
    // naming it, followed; a change of the repository's own configuration
    // seen and not yet asked about.
    std::shared_ptr<core::UserExcludesReading> excludesSource;
    std::optional<std::string> excludesFile;
    std::unique_ptr<FollowedFiles> followed;
    bool configTouched = false;
    // Stops a question to git about the excludes file when the watch ends.
    std::stop_source lookupStop;
    std::atomic<bool> stopping{false};
    std::weak_ptr<ChangeChannel> channel;

    ~WatchSession() {
        if (inotifyFd >= 0) ::close(inotifyFd);
        if (stopFd >= 0) ::close(stopFd);
    }

    // Marks of the files followed outside the tree.
    static constexpr FollowedFiles::Marks excludesMark = 1;
    static constexpr FollowedFiles::Marks configMark = 2;

    // Asks where git reads the user's own excludes file and follows it and
    // the configuration files naming it from now on; whether the file is
    // another than before. Where the answer adds files to follow, git is
    // asked again once they are watched: a change made before their watches
    // were in place is then in the answer. A question git cannot answer
    // leaves what is followed as it was.
    bool readUserExcludes() {
        const std::optional<std::string> before = excludesFile;
        for (int round = 0; round < 3; ++round) {
            core::UserExcludes found;
            try {
                found = excludesSource->userExcludes(root, lookupStop.get_token());
            } catch (...) {
                break;
            }
            std::vector<std::pair<std::string, FollowedFiles::Marks>> files;
            if (found.file) files.emplace_back(*found.file, excludesMark);
            for (auto& file : found.configFiles) files.emplace_back(std::move(file), configMark);
            excludesFile = std::move(found.file);
            if (!followed->follow(std::move(files))) break;
        }
        return excludesFile != before;
    }

    // Reads what the files followed outside the tree tell; true when the
    // status may have changed (the excludes file, or a configuration file
    // git reads for it too). A configuration file changed is asked about.
    bool drainFollowed() {
        const FollowedFiles::Marks changed = followed->drain();
        if (changed & configMark) configTouched = true;
        return changed != 0;
    }

    // `path` as the relevance rules see it: a path in the git folders
    // `root`/.git names moved to `root`/.git, so they count as the main
    // folder's would. Of the common folder its refs, packed refs and
    // configuration, the stash's log, the worktrees' list, the main
    // worktree's HEAD (what the lists of branches, stashes and worktrees
    // show) and the exclude file every worktree follows count; its index
    // and the rest of the main worktree's own state are none of this
    // working tree's.
    std::optional<std::string> asWatched(const std::string& path) const {
        if (!gitFolders) return path;
        if (const auto rest = below(path, gitFolders->own)) return root + "/.git" + std::string(*rest);
        const auto rest = below(path, gitFolders->common);
        if (!rest) return path;
        const bool shared = rest->empty() || *rest == "/packed-refs" || *rest == "/config" || *rest == "/HEAD" ||
                            *rest == "/refs" || startsWith(*rest, "/refs/") || *rest == "/logs" ||
                            startsWith(*rest, "/logs/") || *rest == "/worktrees" || startsWith(*rest, "/worktrees/") ||
                            *rest == "/info" || *rest == "/info/exclude";
        if (!shared) return std::nullopt;
        return root + "/.git" + std::string(*rest);
    }

    // The git folder the worktrees of the repository share.
    std::string commonFolder() const { return gitFolders ? gitFolders->common : root + "/.git"; }

    // The folder under which the shared git folder keeps its worktrees.
    std::string worktreesRoot() const { return commonFolder() + "/worktrees"; }

    // What a changed path (as read, not as watched) says of the entries
    // under "worktrees": the entry it names when it may add, move or drop a
    // linked worktree (the entry's folder itself, its "gitdir", or anything
    // written in the folder of an entry that names no working tree yet);
    // `everyEntry` when the folder "worktrees" itself came or went.
    std::optional<std::string> entryNamed(const std::string& path, bool& everyEntry) const {
        const std::string top = worktreesRoot();
        const auto rest = below(path, top);
        if (!rest) return std::nullopt;
        if (rest->empty()) {
            everyEntry = true;
            return std::nullopt;
        }
        const auto slash = rest->find('/', 1);
        const std::string own = top + std::string(rest->substr(0, slash));
        if (gitFolders && own == gitFolders->own) return std::nullopt;
        if (slash == std::string_view::npos || rest->substr(slash) == "/gitdir") return own;
        const auto single = singleWorktrees.find(own);
        if (single != singleWorktrees.end() && !single->second.listed) return own;
        return std::nullopt;
    }

    // The entries whose working tree is watched by `wd` (removed or moved
    // by hand).
    void entriesWatching(int wd, std::set<std::string>& named) const {
        for (const auto& [own, single] : singleWorktrees) {
            if (single.workingTree == wd) named.insert(own);
        }
    }

    // Watches the other linked worktrees singly, within a fixed budget
    // (a git folder can hold any number of entries under "worktrees", and
    // each watch counts against the user's own limit): the worktrees git
    // lists (their "gitdir" names a working tree that is there) first, each
    // with two watches, its folder under "worktrees" (a branch switched
    // there) and its working tree (removed or moved by hand, which the git
    // folders do not show); then, with what budget is left, entries that
    // name none yet, by their folder alone, so that a worktree being made
    // is listed once its "gitdir" is written. Past the budget nothing more
    // is watched singly, quietly: the folder "worktrees" itself still tells
    // of every worktree added, removed or renamed. Reads every entry, so it
    // runs when the watch starts and when the folder "worktrees" itself
    // came or went; an event naming entries reads those alone
    // (`reviewEntry`).
    void watchOtherWorktrees() {
        const std::size_t budget = InotifyWatcher::worktreesWatchedSingly;
        std::vector<std::pair<std::string, std::string>> listed;  // folder, working tree
        std::vector<std::string> unlisted;
        std::size_t seen = 0;
        bool stoppedEarly = false;
        GitFolders::visitEntries(commonFolder(), [&](const std::string& own,
                                                     const std::optional<std::string>& workingTree) {
            if (gitFolders && own == gitFolders->own) return true;
            ++seen;
            if (workingTree && isFolder(*workingTree)) {
                listed.emplace_back(own, *workingTree);
            } else if (unlisted.size() < budget) {
                unlisted.push_back(own);
            }
            // The budget holds listed ones only: no need to read on.
            stoppedEarly = listed.size() >= budget;
            return !stoppedEarly;
        });
        unlisted.resize(std::min(unlisted.size(), budget - listed.size()));
        std::unordered_map<std::string, std::optional<std::string>> chosen;
        for (auto& [own, tree] : listed) chosen.emplace(std::move(own), std::move(tree));
        for (auto& own : unlisted) chosen.emplace(std::move(own), std::nullopt);
        entriesLeftOut = stoppedEarly || seen > chosen.size();
        for (auto it = singleWorktrees.begin(); it != singleWorktrees.end();) {
            it = chosen.count(it->first) ? std::next(it) : untrack(it);
        }
        for (const auto& [own, workingTree] : chosen) track(own, workingTree);
    }

    // Watches the entry `own` singly, as a worktree git lists when it names
    // `workingTree` (a folder that is there), else by its folder alone.
    void track(const std::string& own, const std::optional<std::string>& workingTree) {
        SingleWorktree& single = singleWorktrees[own];
        // A worktree moved elsewhere (or gone): its old place is not it.
        if (single.workingTree >= 0) {
            const auto at = directories.find(single.workingTree);
            if (!workingTree || at == directories.end() || at->second != *workingTree) dropWorkingTree(single);
        }
        single.listed = workingTree.has_value();
        if (single.folder < 0) single.folder = addSingleWatch(own, watchFlags);
        if (workingTree && single.workingTree < 0) single.workingTree = watchWorkingTree(*workingTree);
    }

    using SingleWorktrees = std::unordered_map<std::string, SingleWorktree>;

    SingleWorktrees::iterator untrack(SingleWorktrees::iterator it) {
        dropWorktreeFolder(it->second);
        dropWorkingTree(it->second);
        return singleWorktrees.erase(it);
    }

    // The working tree the entry `own` names while it is there.
    static std::optional<std::string> listedTree(const std::string& own) {
        auto tree = GitFolders::workingTreeOf(own);
        if (tree && !isFolder(*tree)) tree.reset();
        return tree;
    }

    // Brings the entry `own`, which an event named, up to date with what is
    // on disk, reading its "gitdir" alone: a new one is watched singly while
    // the budget allows (one git lists takes the place of one it does not),
    // one gone is let go. Whether one watched singly went.
    bool reviewEntry(const std::string& own) {
        const auto known = singleWorktrees.find(own);
        if (!isFolder(own)) {
            if (known == singleWorktrees.end()) return false;
            untrack(known);
            return true;
        }
        const auto tree = listedTree(own);
        if (known == singleWorktrees.end() && singleWorktrees.size() >= InotifyWatcher::worktreesWatchedSingly) {
            entriesLeftOut = true;
            if (!tree || !letGoUnlisted()) return false;
        }
        track(own, tree);
        return false;
    }

    // Lets go one entry watched singly that git does not list; false when
    // there is none.
    bool letGoUnlisted() {
        const auto unlisted = std::find_if(singleWorktrees.begin(), singleWorktrees.end(),
                                           [](const auto& entry) { return !entry.second.listed; });
        if (unlisted == singleWorktrees.end()) return false;
        untrack(unlisted);
        return true;
    }

    // After entries watched singly went, the places they left go to entries
    // left out before, read one by one until the budget is full (those git
    // lists first among the ones read), so that while there are no more
    // worktrees than the budget holds, every one is watched singly. Reads
    // the names under "worktrees" and at most twice the budget of entries.
    void refill() {
        const std::size_t budget = InotifyWatcher::worktreesWatchedSingly;
        if (!entriesLeftOut || singleWorktrees.size() >= budget) return;
        const std::string top = worktreesRoot();
        DIR* listing = ::opendir(top.c_str());
        if (listing == nullptr) {
            entriesLeftOut = false;
            return;
        }
        bool everyOneRead = true;
        std::size_t reads = 0;
        std::vector<std::string> unlisted;
        while (const dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            std::string own = top + "/" + entry->d_name;
            if ((gitFolders && own == gitFolders->own) || singleWorktrees.count(own)) continue;
            if (singleWorktrees.size() >= budget || reads >= 2 * budget) {
                everyOneRead = false;
                break;
            }
            ++reads;
            if (const auto tree = listedTree(own)) {
                track(own, tree);
            } else {
                unlisted.push_back(std::move(own));
            }
        }
        ::closedir(listing);
        for (const auto& own : unlisted) {
            if (singleWorktrees.size() >= budget) {
                everyOneRead = false;
                break;
            }
            track(own, std::nullopt);
        }
        entriesLeftOut = !everyOneRead;
    }

    static bool isFolder(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // A watch of its own at `path` (none: -1); the limits apply.
    int addSingleWatch(const std::string& path, std::uint32_t flags) {
        if (!canAddWatch()) {
            limitReached = true;
            return -1;
        }
        const int wd = ::inotify_add_watch(inotifyFd, path.c_str(), flags);
        if (wd < 0) {
            if (errno == ENOSPC) limitReached = true;
            return -1;  // gone already, or no folder
        }
        directories[wd] = path;
        return wd;
    }

    // Watches another worktree's working tree for its own removal or move.
    // Only those events are asked for, added to what a watch of the same
    // folder in the tree already asks.
    int watchWorkingTree(const std::string& path) {
        if (!canAddWatch()) {
            limitReached = true;
            return -1;
        }
        const int wd = ::inotify_add_watch(inotifyFd, path.c_str(),
                                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD);
        if (wd < 0) {
            if (errno == ENOSPC) limitReached = true;
            return -1;
        }
        // A folder of the tree keeps its place; one watched for this
        // alone takes the path it is at now (a worktree moved back).
        const auto known = directories.find(wd);
        if (known == directories.end() || worktreeWatches.count(wd)) {
            directories[wd] = path;
            worktreeWatches.insert(wd);
        }
        return wd;
    }

    void dropWorktreeFolder(SingleWorktree& single) {
        if (single.folder >= 0 && directories.erase(single.folder) > 0) ::inotify_rm_watch(inotifyFd, single.folder);
        single.folder = -1;
    }

    // Only a watch of its own goes: one of a folder of the tree stays, and
    // so does one that another entry naming the same folder still uses.
    void dropWorkingTree(SingleWorktree& single) {
        const int wd = std::exchange(single.workingTree, -1);
        if (wd < 0 || !worktreeWatches.count(wd)) return;
        for (const auto& [own, other] : singleWorktrees) {
            if (other.workingTree == wd) return;
        }
        worktreeWatches.erase(wd);
        if (directories.erase(wd) > 0) ::inotify_rm_watch(inotifyFd, wd);
    }

    // A watch the system has dropped (its folder is gone) or this session
    // removed is no worktree's any more.
    void forgetWatch(int wd) {
        directories.erase(wd);
        worktreeWatches.erase(wd);
        for (auto& [own, single] : singleWorktrees) {
            if (single.folder == wd) single.folder = -1;
            if (single.workingTree == wd) single.workingTree = -1;
        }
    }

    // What follows `folder` in `path` ("" for the folder itself, else from
    // its "/"); none when `path` is not in it.
    static std::optional<std::string_view> below(std::string_view path, std::string_view folder) {
        if (!startsWith(path, folder)) return std::nullopt;
        const std::string_view rest = path.substr(folder.size());
        if (!rest.empty() && rest.front() != '/') return std::nullopt;
        return rest;
    }

    // Whether a path (as watched) is the repository's configuration, which
    // may name the user's excludes file.
    bool namesOwnConfig(std::string_view watched) const {
        for (const std::string_view file : {"/.git/config", "/.git/config.worktree"}) {
            if (watched.size() == root.size() + file.size() && startsWith(watched, root) && endsWith(watched, file)) {
                return true;
            }
        }
        return false;
    }

    bool worthWatching(const std::string& path) const {
        const auto watched = asWatched(path);
        return watched && InotifyWatcher::isWorthWatching(*watched);
    }

    bool canAddWatch() const {
        return !limitReached && (!watchLimit || directories.size() < *watchLimit);
    }

    // Watches `top` and every directory below it that is worth watching,
    // without following symbolic links below `top` (`top` itself is followed
    // when `followTop`: the watched root may be given through a link). Stops
    // quietly at the watch limit.
    void watchTree(const std::string& top, bool followTop = false) {
        std::vector<std::string> pending{top};
        while (!pending.empty() && !stopping.load(std::memory_order_relaxed)) {
            std::string directory = std::move(pending.back());
            pending.pop_back();
            if (!canAddWatch()) {
                limitReached = true;
                return;
            }
            const bool follow = followTop && directory == top;
            const int wd =
                ::inotify_add_watch(inotifyFd, directory.c_str(), follow ? watchFlags & ~IN_DONT_FOLLOW : watchFlags);
            if (wd < 0) {
                if (errno == ENOSPC) {
                    limitReached = true;
                    return;
                }
                continue;  // vanished, not a directory, no permission
            }
            DIR* listing = ::opendir(directory.c_str());
            directories[wd] = directory;
            if (listing == nullptr) continue;
            while (const dirent* entry = ::readdir(listing)) {
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                std::string child = directory == "/" ? "/" + std::string(name) : directory + "/" + name;
                bool isDirectory = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat info {};
                    isDirectory = ::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
                }
                if (isDirectory && worthWatching(child)) pending.push_back(std::move(child));
            }
            ::closedir(listing);
        }
    }

    // The working tree, and the git folders its ".git" file names: the
    // working tree may be given through a link, the git folders are at
    // their real place already.
    void watchEverything() {
        watchTree(root, true);
        if (gitFolders) {
            watchTree(gitFolders->own);
            if (gitFolders->common != gitFolders->own) watchTree(gitFolders->common);
        }
        watchOtherWorktrees();
    }

    // Drops the watches of a directory that moved away and of everything
    // below it; if it moved within the tree, its new place is watched anew.
    void unwatchTree(const std::string& top) {
        const std::string prefix = top + "/";
        for (auto it = directories.begin(); it != directories.end();) {
            if (it->second == top || startsWith(it->second, prefix)) {
                const int wd = it->first;
                ::inotify_rm_watch(inotifyFd, wd);
                ++it;
                forgetWatch(wd);
            } else {
                ++it;
            }
        }
        limitReached = false;
    }

    // Reads every queued event; true when one of them names a relevant path.
    // One that changes the repository's refs or configuration sets
    // `refsChanged`, kept until reported.
    bool drainEvents() {
        alignas(inotify_event) char buffer[64 * 1024];
        bool relevant = false;
        bool rescan = false;
        // The entries under "worktrees" the events named; all of them when
        // the folder itself came or went.
        std::set<std::string> namedEntries;
        bool everyEntry = false;
        for (;;) {
            const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
            if (length < 0) {
                if (errno == EINTR) continue;
                break;  // EAGAIN: nothing more queued
            }
            if (length == 0) break;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost: something changed, and folders made
                    // meanwhile may be unwatched.
                    relevant = true;
                    refsChanged = true;
                    configTouched = true;
                    rescan = true;
                    continue;
                }
                const auto found = directories.find(event->wd);
                if (event->mask & IN_IGNORED) {
                    forgetWatch(event->wd);
                    limitReached = false;
                    continue;
                }
                if (found == directories.end()) continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) entriesWatching(event->wd, namedEntries);
                std::string path = found->second;
                if (event->len > 0) {
                    if (path != "/") path += '/';
                    path += event->name;  // NUL-terminated within `len`
                }
                if (event->mask & IN_ISDIR) {
                    if (event->mask & IN_MOVED_FROM) unwatchTree(path);
                    if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && worthWatching(path)) watchTree(path);
                }
                if (auto entry = entryNamed(path, everyEntry)) namedEntries.insert(std::move(*entry));
                const auto watched = asWatched(path);
                if (!watched) continue;
                if (!relevant && InotifyWatcher::isRelevant(*watched)) relevant = true;
                if (!refsChanged && InotifyWatcher::changesRefs(*watched, root)) refsChanged = true;
                if (!configTouched && namesOwnConfig(*watched)) configTouched = true;
            }
        }
        if (rescan) {
            watchEverything();
        } else if (everyEntry) {
            watchOtherWorktrees();
        } else if (!namedEntries.empty()) {
            bool letGo = false;
            for (const auto& own : namedEntries) letGo = reviewEntry(own) || letGo;
            if (letGo) refill();
        }
        return relevant;
    }

    // Reports the batch as seen when its newest relevant event was read.
    // A batch the consumer has not taken yet is merged into it: a change of
    // refs it told of is not lost.
    void deliver(Clock::time_point seen) {
        const InotifyWatcher::Change change{seen, std::exchange(refsChanged, false)};
        if (auto stream = channel.lock()) {
            stream->yield(change, [](InotifyWatcher::Change older, InotifyWatcher::Change newer) {
                newer.refsChanged = newer.refsChanged || older.refsChanged;
                return newer;
            });
        }
    }

    void run() {
        bool pendingReport = false;
        auto lastReport = Clock::time_point::min();
        // Read after the events, so never before any of them happened.
        auto newestSeen = Clock::time_point::min();
        while (!stopping.load()) {
            int timeout = -1;
            if (pendingReport) {
                const auto due = lastReport + latency;
                const auto now = Clock::now();
                timeout = due <= now ? 0
                                     : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
            }
            const int followedFd = followed ? followed->descriptor() : -1;
            pollfd fds[3] = {{stopFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}, {followedFd, POLLIN, 0}};
            const int ready = ::poll(fds, 3, timeout);
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0 && fds[0].revents != 0) break;
            if (ready > 0 && (fds[1].revents & (POLLERR | POLLNVAL))) break;
            bool seen = ready > 0 && fds[1].revents != 0 && drainEvents();
            if (ready > 0 && fds[2].revents != 0 && drainFollowed()) seen = true;
            if (excludesSource && std::exchange(configTouched, false) && readUserExcludes()) seen = true;
            if (seen) {
                const auto now = Clock::now();
                newestSeen = now;
                if (!pendingReport && (lastReport == Clock::time_point::min() || now - lastReport >= latency)) {
                    lastReport = now;
                    deliver(newestSeen);
                } else {
                    pendingReport = true;
                }
            }
            if (pendingReport && Clock::now() >= lastReport + latency) {
                pendingReport = false;
                lastReport = Clock::now();
                deliver(newestSeen);
            }
        }
        // Only the stop signal may end this thread (the termination handler
        // writes to `stopFd` and may still be about to), so after a failure
        // wait for it.
        if (!stopping.load()) {
            pollfd stopOnly{stopFd, POLLIN, 0};
            while (!stopping.load() && ::poll(&stopOnly, 1, -1) < 0 && errno == EINTR) {
            }
        }
    }
};

// Owns the watching thread; the stream's termination handler holds it.
struct WatchThread {
    std::thread thread;
};

}  // namespace

bool InotifyWatcher::isRelevant(std::string_view path) {
    std::string_view rest;
    if (const auto inside = path.find("/.git/"); inside != std::string_view::npos) {
        rest = path.substr(inside + 6);
    } else if (!endsWith(path, "/.git")) {
        return true;
    } else {
        rest = path.substr(path.find("/.git") + 5);
    }
    if (endsWith(rest, ".lock")) return false;
    if (rest == "HEAD" || rest == "index" || rest == "packed-refs" || rest == "config") return true;
    // The repository's own exclude file leaves files out as a ".gitignore"
    // does; its folder counts too, as the file may come with it.
    if (rest == "info" || rest == "info/exclude") return true;
    if (startsWith(rest, modulesFolder)) return changesSubmodule(rest.substr(modulesFolder.size()));
    // A stash dropped from the middle rewrites only the stash's log; a
    // worktree added or removed only its folder under "worktrees".
    if (rest == "logs/refs/stash") return true;
    if (rest == "worktrees") return true;
    // Another worktree's folder there (added or removed), its HEAD (a branch
    // switched there), its "gitdir" (the worktree moved) or its "locked" (a
    // lock taken or let go, which its row shows); not what runs inside it
    // (its index, its logs).
    if (startsWith(rest, worktreesFolder)) {
        const auto slash = rest.find('/', worktreesFolder.size());
        if (slash == std::string_view::npos) return true;
        const std::string_view file = rest.substr(slash + 1);
        return file == "HEAD" || file == "gitdir" || file == "locked";
    }
    return startsWith(rest, "refs/");
}

bool InotifyWatcher::changesRefs(std::string_view path, std::string_view root) {
    const std::string_view gitFolder = "/.git/";
    if (!startsWith(path, root) || path.compare(root.size(), gitFolder.size(), gitFolder) != 0) return false;
    const std::string_view rest = path.substr(root.size() + gitFolder.size());
    if (endsWith(rest, ".lock")) return false;
    if (rest == "packed-refs" || rest == "config") return true;
    // The folder itself counts: a ref written at once into a folder made
    // for it may come before the folder is watched.
    for (std::string_view kind : {"refs/heads", "refs/remotes", "refs/tags"}) {
        if (startsWith(rest, kind) && (rest.size() == kind.size() || rest[kind.size()] == '/')) return true;
    }
    return false;
}

bool InotifyWatcher::changesSubmodule(std::string_view inside) {
    // A submodule's name may hold slashes ("vendor/lib"), so its git folder
    // is told by what is in it: HEAD, index or refs/ below the name.
    bool afterRefs = false;
    std::string_view last;
    for (std::size_t start = 0; start <= inside.size();) {
        const std::size_t end = std::min(inside.find('/', start), inside.size());
        last = inside.substr(start, end - start);
        if (isSkippedInSubmodule(last)) return false;
        if (end < inside.size() && last == "refs") afterRefs = true;
        start = end + 1;
    }
    if (endsWith(inside, ".lock")) return false;
    return afterRefs || last == "HEAD" || last == "index";
}

bool InotifyWatcher::isWorthWatching(std::string_view path) {
    const auto inside = path.find("/.git/");
    if (inside == std::string_view::npos) return true;
    const std::string_view rest = path.substr(inside + 6);
    if (rest == "modules") return true;
    if (startsWith(rest, modulesFolder)) {
        const std::string_view below = rest.substr(modulesFolder.size());
        for (std::size_t start = 0; start <= below.size();) {
            const std::size_t end = std::min(below.find('/', start), below.size());
            if (isSkippedInSubmodule(below.substr(start, end - start))) return false;
            start = end + 1;
        }
        return true;
    }
    // Of the logs only the folder that holds the stash's log, of the
    // other worktrees' folders only the one that lists them (each one's own
    // folder is watched singly, within a budget, not as part of the tree),
    // and the folder of the exclude file.
    if (rest == "logs" || rest == "logs/refs" || rest == "worktrees" || rest == "info") return true;
    return rest == "refs" || startsWith(rest, "refs/");
}

bool InotifyWatcher::isSkippedInSubmodule(std::string_view name) {
    return name == "objects" || name == "logs" || name == "lfs" || name == "hooks" || name == "info";
}

std::shared_ptr<core::FileWatching::ChangeStream> InotifyWatcher::changes(const std::string& directory) {
    auto stream = ChangeChannel::make(core::BufferingPolicy::newestOnly);

    auto session = std::make_shared<WatchSession>();
    session->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    session->stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (session->inotifyFd < 0 || session->stopFd < 0) return stream;  // silent stream
    std::string root = directory;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    session->root = root;
    session->gitFolders = GitFolders::named(root);
    session->latency = options_.latency;
    session->watchLimit = options_.watchLimit;
    session->channel = stream;
    session->watchEverything();
    if (options_.userExcludes) {
        session->excludesSource = options_.userExcludes;
        session->followed = std::make_unique<FollowedFiles>();
        session->readUserExcludes();
    }

    auto owner = std::make_shared<WatchThread>();
    try {
        owner->thread = std::thread([session] { session->run(); });
    } catch (const std::system_error&) {
        return stream;  // no thread: silent stream; the session closes its descriptors
    }
    stream->onTermination([session, owner] {
        session->stopping.store(true);
        session->lookupStop.request_stop();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(session->stopFd, &one, sizeof one);
        if (!owner->thread.joinable()) return;
        if (owner->thread.get_id() == std::this_thread::get_id()) {
            // The stream was released by the watching thread itself; it
            // sees `stopping` and ends on its own.
            owner->thread.detach();
        } else {
            owner->thread.join();
        }
    });
    return stream;
}

}  // namespace tarv::system
