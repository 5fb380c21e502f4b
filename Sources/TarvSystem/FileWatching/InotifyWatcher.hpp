#pragma once

#include "TarvCore/Concurrency/Channel.hpp"
#include "TarvCore/Ports/FileWatching.hpp"
#include "TarvCore/Ports/UserExcludesReading.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarv::system {

// The live file watcher on Linux: turns inotify events under a directory into
// a stream of elements, one per batch of events that holds a relevant path,
// each saying when the newest of them was read. Every directory of the tree is watched (new ones as they appear,
// symbolic links never followed); only modification, creation, deletion,
// moves and attribute changes are asked for, never reads or opens, so git's
// own reads of the tree cannot feed back into it. The first relevant batch
// after a quiet period is reported at once; later ones are merged until
// `latency` has passed since the last report. The stream keeps at most one
// undelivered element. It never ends by itself: when the consumer stops
// (its stop token fires or it drops the stream) the watching thread ends and
// its inotify descriptor is closed before `next` returns. A directory that
// cannot be watched gives a stream that stays silent; reaching the system's
// watch limit leaves the rest of the tree unwatched, quietly.
//
// Where the directory's ".git" is a file naming its git folder elsewhere (a
// linked worktree: its HEAD and index in the main repository's
// .git/worktrees/<name>, its branches in the folder the worktrees share),
// that folder is watched too, and of the shared one what every worktree's
// lists show: refs, packed refs, configuration, the stash's log, the
// worktrees' folders (each one's HEAD and "gitdir") and the main worktree's
// HEAD; the rules below apply to them as if they were `root`/.git. The
// folder of every other linked worktree is watched for its own removal or
// move, which the git folders do not show.
//
// Whatever a git folder holds under "worktrees", the other worktrees cost a
// bounded number of watches: that folder itself (every worktree added,
// removed or renamed), and singly, for at most `worktreesWatchedSingly` of
// them, each one's folder there and its working tree, those that git lists
// (their "gitdir" names a working tree that is there) first. Past that
// budget nothing more is watched singly, quietly, as at the watch limit;
// places let go are taken by entries left out. Only the watch's start (and
// the folder "worktrees" coming or going) reads every entry: an event reads
// the entries it names alone, so its cost does not grow with their number.
//
// The repository's own exclude file (info/exclude in the shared git folder)
// is followed as a ".gitignore" is: a file it leaves out leaves the status.
// So is the user's own excludes file, wherever it is, when the watcher is
// told where git reads it (`Options::userExcludes`): the file itself (made
// later, a link and what it leads to, see FollowedFiles) and the
// configuration files that may name another one; when one of them or the
// repository's own configuration changes, where git reads it is asked
// again (running git on the watching thread) and a new file is followed
// from then on. An edit of either file, or a new file named, is a change.
class InotifyWatcher final : public core::FileWatching {
public:
    using Change = core::WatchedChange;

    struct Options {
        std::chrono::milliseconds latency{150};
        // At most this many watches per stream (the system's own limit
        // applies as well); lets tests reach the limit without changing the
        // machine's settings.
        std::optional<std::size_t> watchLimit = std::nullopt;
        // Where git reads the user's own excludes file; none: that file is
        // not followed.
        std::shared_ptr<core::UserExcludesReading> userExcludes = nullptr;
    };

    // The other linked worktrees watched singly (two watches each).
    static constexpr std::size_t worktreesWatchedSingly = core::FileWatching::worktreesFollowedSingly;

    InotifyWatcher() = default;
    explicit InotifyWatcher(Options options) : options_(std::move(options)) {}

    // Starts watching at once (the existing tree is watched before this
    // returns) and never fails.
    std::shared_ptr<ChangeStream> changes(const std::string& directory) override;

    // Whether a changed path matters to the working tree's status or to the
    // lists read from the repository. Inside a git directory only its
    // top-level HEAD, index, packed-refs and config, info/exclude (and its
    // folder), anything under refs/,
    // the stash's log, the folders under worktrees/ with their HEAD and
    // gitdir, and a submodule's HEAD, index and refs under modules/ (a
    // commit made in the submodule) count, and never a lock file.
    static bool isRelevant(std::string_view path);

    // Whether a changed path is a branch, tag or remote-tracking ref (loose
    // or packed) or the configuration of the repository at `root`, whose
    // git directory is `root`/.git: the lists read from them change.
    static bool changesRefs(std::string_view path, std::string_view root);

    // Whether the directory at `path` is watched as part of the tree;
    // folders where events cannot be relevant (objects, logs and everything
    // else of a git directory except refs/, the stash log's folders,
    // worktrees/, info/, and the submodules' git directories under modules/, whose
    // own objects, logs, lfs, hooks and info are left out too) are not. The
    // folders below worktrees/ are watched singly, within a budget.
    static bool isWorthWatching(std::string_view path);

private:
    // Below modules/ (`inside`): a submodule's HEAD, index or ref.
    static bool changesSubmodule(std::string_view inside);
    // A folder of a submodule's git directory that never holds what
    // `changesSubmodule` looks for. A submodule named like one of them (a
    // path component "objects", say) is not followed.
    static bool isSkippedInSubmodule(std::string_view name);

    Options options_;
};

}  // namespace tarv::system
