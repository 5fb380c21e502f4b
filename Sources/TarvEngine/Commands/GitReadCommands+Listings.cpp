#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/BoundedListing.hpp"
#include "TarvEngine/Parsers/RefParser.hpp"
#include "TarvEngine/Parsers/StashParser.hpp"
#include "TarvEngine/Parsers/TagParser.hpp"
#include "TarvEngine/Parsers/WorktreeParser.hpp"

namespace tarv::engine {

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
    return WorktreeParser::parse(listing.output);
}

}  // namespace tarv::engine
