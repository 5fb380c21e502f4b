#include "TarvEngine/Commands/BranchDeletionChecks.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"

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

// The git folder the worktrees of `repository` share, as git finds it from
// the worktree's ".git" (a folder, or a file naming the worktree's own
// folder, whose "commondir" names the shared one); none when that does not
// tell.
std::optional<fs::path> sharedGitFolder(const fs::path& repository) {
    const fs::path dotGit = repository / ".git";
    std::error_code error;
    if (fs::is_directory(dotGit, error)) return dotGit;
    const std::string link = readTrimmed(dotGit);
    if (!link.starts_with("gitdir: ")) return std::nullopt;
    const fs::path own = repository / link.substr(8);
    const std::string common = readTrimmed(own / "commondir");
    return common.empty() ? own : own / common;
}

// `path` without "." and ".." and without a separator at its end.
fs::path normal(const fs::path& path) {
    fs::path out = path.lexically_normal();
    return out.has_filename() ? out : out.parent_path();
}

}  // namespace

BranchDeletionChecks::Branch BranchDeletionChecks::read(const std::string& repository, const std::string& name,
                                                        bool merges, std::stop_token stop) const {
    std::vector<std::string_view> atoms{"%(HEAD)", "%(worktreepath)"};
    if (merges) atoms.insert(atoms.end(), {"%(upstream)", "%(upstream:short)", "%(upstream:trackshort)"});
    BackupRefs::Beside beside =
        BackupRefs{executor}.readBeside(repository, "refs/heads/" + name, core::BackupNames::deletedFolder, atoms, stop);
    Branch branch;
    branch.name = name;
    branch.backups = std::move(beside.held);
    if (!beside.fields) return branch;
    std::vector<std::string>& fields = *beside.fields;
    branch.tip = std::move(fields[0]);
    branch.isHead = fields[1] == "*";
    branch.worktree = std::move(fields[2]);
    if (merges) {
        branch.upstream = std::move(fields[3]);
        branch.upstreamShown = std::move(fields[4]);
        branch.track = std::move(fields[5]);
    }
    return branch;
}

std::optional<std::string> BranchDeletionChecks::worktreeUsing(const std::string& repository, const Branch& branch,
                                                              std::stop_token stop) const {
    if (!branch.worktree.empty()) return branch.worktree;

    // A rebase or a bisection detaches HEAD; git's own folder of each
    // worktree tells which branch it works on.
    std::optional<fs::path> shared = sharedGitFolder(repository);
    if (!shared) {
        auto common = executor.run({"rev-parse", "--git-common-dir"}, repository, stop);
        shared = fs::path(repository) / write::trimmedOutput(common);
    }
    shared = normal(*shared);
    // The main worktree is the folder its ".git" is in (a bare repository
    // has none).
    if (shared->filename() == ".git" && detachedFor(*shared, branch.name)) return shared->parent_path().string();
    std::error_code error;
    for (fs::directory_iterator it(*shared / "worktrees", error), end; !error && it != end; it.increment(error)) {
        if (!detachedFor(it->path(), branch.name)) continue;
        // "gitdir" names the worktree's ".git" file.
        return fs::path(readTrimmed(it->path() / "gitdir")).parent_path().string();
    }
    return std::nullopt;
}

std::optional<std::string> BranchDeletionChecks::unmergedInto(const std::string& repository, const Branch& branch,
                                                              std::stop_token stop) const {
    // An upstream that resolves decides: the branch is merged there unless
    // it has commits the upstream lacks. One that is gone has no
    // "trackshort".
    if (!branch.upstream.empty() && !branch.track.empty()) {
        if (branch.track.find('>') == std::string::npos) return std::nullopt;
        return branch.upstreamShown;
    }
    // Else HEAD; an unborn HEAD (git fails on it) holds nothing, so the
    // branch is merged nowhere.
    auto merged = executor.run({"merge-base", "--is-ancestor", branch.tip, "HEAD"}, repository,
                               write::reading({0, 1, 128}), stop);
    if (merged.exitCode == 0) return std::nullopt;
    return "HEAD";
}

std::optional<std::string> BranchDeletionChecks::heldElsewhere(const std::string& repository, const Branch& branch,
                                                               std::stop_token stop) const {
    // Sorted by name, so the local branches come before the remote-tracking
    // ones; a symbolic ref ("origin/HEAD") only repeats the branch it names.
    auto holders = executor.run({"for-each-ref", "--contains", branch.tip, "--format=%(refname)%00%(symref)",
                                 "refs/heads/", "refs/remotes/"},
                                repository, write::reading({0}), stop);
    const std::string own = "refs/heads/" + branch.name;
    const std::string listed = holders.stdoutString();
    for (const std::string_view line : core::text::split(listed, '\n')) {
        const std::size_t cut = line.find('\0');
        if (cut == std::string_view::npos || cut + 1 != line.size()) continue;
        const std::string_view ref = line.substr(0, cut);
        if (ref == own) continue;
        for (const std::string_view folder : {std::string_view("refs/heads/"), std::string_view("refs/remotes/")}) {
            if (ref.starts_with(folder)) return std::string(ref.substr(folder.size()));
        }
    }
    return std::nullopt;
}

}  // namespace tarv::engine
