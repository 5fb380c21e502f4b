#include <sys/stat.h>

#include <cerrno>

#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/BoundedListing.hpp"
#include "TarvEngine/Parsers/RefParser.hpp"
#include "TarvEngine/Parsers/StashParser.hpp"
#include "TarvEngine/Parsers/TagParser.hpp"
#include "TarvEngine/Parsers/WorktreeParser.hpp"

namespace tarv::engine {

namespace {

// Git's own test for a worktree it would prune: the ".git" file in its
// folder is not there (the folder itself gone, or something else in its
// place). Not followed through a link, and a folder that cannot be looked
// at (no permission) is not said to be gone.
bool folderGone(const std::string& path) {
    struct stat status {};
    const std::string gitFile = path + "/.git";
    if (::lstat(gitFile.c_str(), &status) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

std::vector<core::Branch> GitReadCommands::branches(const std::string& path, std::stop_token stop) const {
    const auto listing = BoundedListing::run(executor,
                                             {"for-each-ref", "--sort=-committerdate",
                                              "--format=" + std::string(RefParser::format), "refs/heads", "refs/remotes"},
                                             path, {}, std::string_view("\n\x1f", 2), stop);
    return RefParser::parse(listing.output);
}

std::vector<core::StashEntry> GitReadCommands::stashes(const std::string& path, std::int64_t limit,
                                                      std::stop_token stop) const {
    return stashes(path, 0, limit, stop);
}

std::vector<core::StashEntry> GitReadCommands::stashes(const std::string& path, std::int64_t skip, std::int64_t limit,
                                                      std::stop_token stop) const {
    std::vector<std::string> arguments{"stash", "list", "-z"};
    if (skip > 0) arguments.push_back("--skip=" + std::to_string(skip));
    arguments.push_back("--max-count=" + std::to_string(limit));
    arguments.push_back("--format=" + std::string(StashParser::format));
    const auto listing = BoundedListing::run(executor, arguments,
                                             path, {}, std::string_view("\0\x1f", 2), stop);
    return StashParser::parse(listing.output);
}

std::vector<core::Tag> GitReadCommands::tags(const std::string& path, std::stop_token stop) const {
    const auto listing = BoundedListing::run(
        executor,
        {"for-each-ref", "--sort=-creatordate", "--format=%(refname:short)%00%(*objectname)%00%(objectname)",
         "refs/tags"},
        path, {}, std::string_view("\n\0", 2), stop);
    return TagParser::parse(listing.output);
}

std::vector<core::Worktree> GitReadCommands::worktrees(const std::string& path, std::stop_token stop) const {
    const auto listing = BoundedListing::run(executor, {"worktree", "list", "--porcelain"}, path, {}, "\n", stop);
    std::vector<core::Worktree> worktrees = WorktreeParser::parse(listing.output);
    // Git does not look at a locked worktree's folder: this does.
    for (auto& worktree : worktrees) {
        if (worktree.isLocked && !worktree.isMain && !worktree.isMissing) worktree.isMissing = folderGone(worktree.path);
    }
    return worktrees;
}

}  // namespace tarv::engine
