#pragma once

#include "TarvCore/Concurrency/Channel.hpp"
#include "TarvCore/Models/WatchedChange.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace tarv::core {

// Watches a working tree for changes.
class FileWatching {
public:
    // One element per relevant change under the directory (or batch of
    // them). The consumer reads until the stream ends or its stop token
    // fires, which ends the watch.
    using ChangeStream = Channel<WatchedChange>;

    // Of the other linked worktrees of a repository, a watch tells of
    // changes inside at most this many (a branch switched there, its folder
    // removed or moved by hand); past them it tells only of worktrees
    // added, removed or renamed. A list of more worktrees than this is read
    // again on a timer while it shows.
    static constexpr std::size_t worktreesFollowedSingly = 32;

    virtual ~FileWatching() = default;

    // Starts watching `directory`; returns at once.
    virtual std::shared_ptr<ChangeStream> changes(const std::string& directory) = 0;
};

}  // namespace tarv::core
