#include "TarvEngine/Commands/BranchDeletionChecks.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/WorktreeParser.hpp"

namespace tarv::engine {

namespace {

namespace fs = std::filesystem;

// A small file of a git folder, trimmed; empty when it cannot be read.
std::string readTrimmed(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::string(core::text::trimmedView(content));
}

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Whether the git folder of a worktree whose HEAD is detached is rebasing
// `branch` or bisecting from it, as git reads it (rebase-apply while
// applying mailbox patches is no rebase).
bool detachedFor(const fs::path& gitFolder, const std::string& branch) {
    if (readTrimmed(gitFolder / "HEAD").starts_with("ref:")) return false;
    const std::string ref = "refs/heads/" + branch;
    if (present(gitFolder / "rebase-merge")) {
        if (readTrimmed(gitFolder / "rebase-merge" / "head-name") == ref) return true;
    } else if (present(gitFolder / "rebase-apply") && !present(gitFolder / "rebase-apply" / "applying")) {
        if (readTrimmed(gitFolder / "rebase-apply" / "head-name") == ref) return true;
    }
    if (!present(gitFolder / "BISECT_LOG")) return false;
    std::string started = readTrimmed(gitFolder / "BISECT_START");
    if (started.starts_with("refs/heads/")) started.erase(0, 11);
    return started == branch;
}

}  // namespace

std::optional<std::string> BranchDeletionChecks::worktreeUsing(const std::string& repository,
                                                              const std::string& branch,
                                                              std::stop_token stop) const {
    auto listing = executor.run({"worktree", "list", "--porcelain"}, repository, stop);
    const std::vector<core::Worktree> worktrees = WorktreeParser::parse(listing.stdoutString());
    std::string mainPath;
    for (const auto& worktree : worktrees) {
        if (worktree.branch == branch) return worktree.path;
        if (worktree.isMain) mainPath = worktree.path;
    }

    // A rebase or a bisection detaches HEAD; git's own folder of each
    // worktree tells which branch it works on.
    auto common = executor.run({"rev-parse", "--git-common-dir"}, repository, stop);
    const fs::path commonFolder = fs::path(repository) / write::trimmedOutput(common);
    if (!mainPath.empty() && detachedFor(commonFolder, branch)) return mainPath;
    std::error_code error;
    for (fs::directory_iterator it(commonFolder / "worktrees", error), end; !error && it != end; it.increment(error)) {
        if (!detachedFor(it->path(), branch)) continue;
        // "gitdir" names the worktree's ".git" file.
        return fs::path(readTrimmed(it->path() / "gitdir")).parent_path().string();
    }
    return std::nullopt;
}

std::optional<std::string> BranchDeletionChecks::unmergedInto(const std::string& repository,
                                                              const std::string& branch, const std::string& tip,
                                                              std::stop_token stop) const {
    auto upstream = executor.run({"for-each-ref", "--format=%(upstream) %(upstream:short)", "refs/heads/" + branch},
                                 repository, stop);
    const std::string said = write::trimmedOutput(upstream);
    const std::size_t space = said.find(' ');
    std::string reference = "HEAD";
    std::string shown = "HEAD";
    if (space != std::string::npos && space > 0) {
        auto resolved = executor.run({"rev-parse", "--verify", "-q", said.substr(0, space) + "^{commit}"},
                                     repository, write::reading({0, 1}), stop);
        if (resolved.exitCode == 0) {
            reference = said.substr(0, space);
            shown = said.substr(space + 1);
        }
    }
    auto target = executor.run({"rev-parse", "--verify", "-q", reference + "^{commit}"}, repository,
                               write::reading({0, 1}), stop);
    const std::string commit = write::trimmedOutput(target);
    // An unborn HEAD holds nothing: the branch is merged nowhere.
    if (commit.empty()) return shown;
    auto merged = executor.run({"merge-base", "--is-ancestor", tip, commit}, repository, write::reading({0, 1}), stop);
    if (merged.exitCode == 0) return std::nullopt;
    return shown;
}

}  // namespace tarv::engine
