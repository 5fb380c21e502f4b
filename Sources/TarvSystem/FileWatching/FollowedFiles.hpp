#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarv::system {

// Single files followed by name wherever they are (outside a watched tree:
// the user's own excludes file, the configuration files that name it), on
// an inotify descriptor of its own. Each file is followed through a watch of
// the folder that holds it, so that one made, replaced, renamed into place,
// removed or edited is seen; a link (dotfiles) also through the folder of
// each place it leads to, so that an edit of its target is seen as well as
// the link pointed elsewhere; a file whose folder is not there yet through
// the nearest folder above it that is, for the next name on the way. What a
// path leads to may change with any of these, so after every change seen the
// watches are laid out again. A folder that cannot be watched (no
// permission, the watch limit) leaves its file unfollowed, quietly.
//
// Used by one thread at a time.
class FollowedFiles {
public:
    // Which files an event may have changed: each file carries the marks
    // its follower gave it.
    using Marks = std::uint32_t;

    FollowedFiles();
    ~FollowedFiles();
    FollowedFiles(const FollowedFiles&) = delete;
    FollowedFiles& operator=(const FollowedFiles&) = delete;

    // The descriptor to poll for events; -1 when none could be made (nothing
    // is then followed).
    int descriptor() const { return fd_; }

    // Follows exactly `files` (absolute paths, each with its marks) from now
    // on; whether any of them was not followed before (a change to it
    // before now is not seen).
    bool follow(std::vector<std::pair<std::string, Marks>> files);

    // Reads every queued event: the marks of the files they may have
    // changed (0: none). Where one may have changed, the watches are laid
    // out again.
    Marks drain();

    // How many folders are watched.
    std::size_t watchCount() const { return watches_.size(); }

    // The folders to watch for `path` and the name to look for in each:
    // the folder holding it, then, while it is a link, the folder holding
    // what it leads to (at most a few links deep); or, where a folder on the
    // way is not there, the nearest one above that is, with the next name.
    static std::vector<std::pair<std::string, std::string>> watchPoints(const std::string& path);

private:
    // Watches every folder `files_` needs, then lets go those no longer
    // needed.
    void layOut();

    int fd_ = -1;
    std::vector<std::pair<std::string, Marks>> files_;
    // Watch descriptor -> the names that matter in its folder, with the
    // marks of the files they lead to.
    std::unordered_map<int, std::unordered_map<std::string, Marks>> watches_;
};

}  // namespace tarv::system
