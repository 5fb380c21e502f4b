#include "TarvCore/Rules/BranchNameRules.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvCore/Text/Unicode.hpp"
#include "TarvCore/Text/Utf8.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/WriteMessages.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"

namespace tarv::engine {

namespace {

bool holdsWhitespace(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto scalar = core::text::decodeScalar(text, i);
        if (core::text::isWhitespace(scalar.scalar)) return true;
        i += scalar.length;
    }
    return false;
}

}  // namespace

void GitWriteCommands::requireRevision(std::string_view revision) {
    if (revision.empty() || revision.front() == '-' || holdsWhitespace(revision)) {
        write::refuse(WriteMessages::invalidRevision, revision);
    }
}

std::optional<GitWriteCommands::KeptBackup> GitWriteCommands::keepDetachedCommits(const std::string& repository,
                                                                                 std::stop_token stop) const {
    auto symbolic = executor.run({"symbolic-ref", "-q", "HEAD"}, repository, write::reading({0, 1}), stop);
    if (symbolic.exitCode == 0) return std::nullopt;
    auto head = executor.run({"rev-parse", "--verify", "-q", "HEAD"}, repository, write::reading({0, 1}), stop);
    if (head.exitCode != 0) return std::nullopt;
    const std::string commit = write::trimmedOutput(head);
    auto own = executor.run({"rev-list", "-n1", commit, "--not", "--branches", "--tags", "--remotes"}, repository,
                            stop);
    if (core::text::trimmedView(own.stdoutBytes()).empty()) return std::nullopt;
    const BackupRefs backups{executor};
    KeptBackup kept{commit, backups.transaction(repository, std::string(detachedBackup), commit, stop)};
    backups.write(repository, kept.lines, stop);
    return kept;
}

std::optional<std::string> GitWriteCommands::switchBranch(const std::string& repository, const std::string& name,
                                                          std::stop_token stop) const {
    requireRevision(name);
    // Once git leaves a detached HEAD its own commits are in the reflog only
    // (git merely prints that it left them behind): they are kept first.
    const std::optional<KeptBackup> kept = keepDetachedCommits(repository, stop);
    const std::optional<std::string> keptName =
        kept ? std::optional<std::string>(detachedBackup) : std::nullopt;
    auto local =
        executor.run({"show-ref", "--verify", "-q", "refs/heads/" + name}, repository, write::reading({0, 1}), stop);
    auto remote =
        executor.run({"show-ref", "--verify", "-q", "refs/remotes/" + name}, repository, write::reading({0, 1}), stop);
    const bool tracks = local.exitCode != 0 && remote.exitCode == 0;
    try {
        write::runReporting(executor, tracks ? std::vector<std::string>{"switch", "--track", name}
                                             : std::vector<std::string>{"switch", name},
                            repository, stop);
    } catch (core::WriteWarnings& warnings) {
        warnings.keptRef = keptName;
        throw;
    } catch (...) {
        // git refused the switch (local changes in the way, no such branch):
        // HEAD still holds its commits, so their backup goes again.
        if (kept) BackupRefs{executor}.withdrawWhereKept(repository, kept->lines, "HEAD", kept->commit);
        throw;
    }
    return keptName;
}

void GitWriteCommands::createBranch(const std::string& repository, const std::string& name,
                                    const std::optional<std::string>& startPoint, std::stop_token stop) const {
    if (!core::BranchNameRules::isValid(name)) write::refuse(WriteMessages::invalidBranchName, name);
    std::vector<std::string> arguments{"switch", "-c", name};
    if (startPoint) arguments.push_back(*startPoint);
    write::runReporting(executor, arguments, repository, stop);
}

void GitWriteCommands::renameBranch(const std::string& repository, const std::string& from, const std::string& to,
                                    std::stop_token stop) const {
    if (!core::BranchNameRules::isValid(to)) write::refuse(WriteMessages::invalidBranchName, to);
    requireRevision(from);
    executor.run({"branch", "-m", from, to}, repository, write::writing(), stop);
}

void GitWriteCommands::createTag(const std::string& repository, const std::string& name, const std::string& commit,
                                 std::stop_token stop) const {
    if (!core::BranchNameRules::isValid(name)) write::refuse(WriteMessages::invalidTagName, name);
    requireRevision(commit);
    executor.run({"tag", "-a", name, "-m", name, commit}, repository, write::writing(), stop);
}

std::optional<std::string> GitWriteCommands::deleteBranch(const std::string& repository, const std::string& name,
                                                          bool force, std::stop_token stop) const {
    requireRevision(name);
    auto current = executor.run({"symbolic-ref", "--short", "-q", "HEAD"}, repository, write::reading({0, 1}), stop);
    if (write::trimmedOutput(current) == name) write::refuse(WriteMessages::deletingCurrentBranch);

    auto tipResult =
        executor.run({"rev-parse", "--verify", "-q", "refs/heads/" + name}, repository, write::reading({0, 1}), stop);
    const std::string tip = write::trimmedOutput(tipResult);
    if (tip.empty()) {
        write::refuse(WriteMessages::branchMissingPrefix, name, WriteMessages::missingSuffix);
    }

    // The backup is written before git deletes the branch, so that the
    // branch is never gone without it, whenever the program stops. A backup
    // name that clashes with another backup ("feature" beside "feature/x")
    // refuses the deletion here, with the branch and its settings untouched.
    // An older backup of the same name is kept under a numbered name.
    const BackupRefs backups{executor};
    const std::string backupName = "refs/tarv/backups/deleted/" + name;
    const std::string backup = backups.transaction(repository, backupName, tip, stop);
    backups.write(repository, backup, stop);
    core::ProcessResult deleted;
    try {
        deleted = executor.run({"branch", force ? "-D" : "-d", name}, repository, write::writing(), stop);
    } catch (...) {
        // git refused (a branch not merged, a branch checked out elsewhere):
        // the branch is still there at its tip, and the backup goes again.
        backups.withdrawWhereKept(repository, backup, "refs/heads/" + name, tip);
        throw;
    }
    // git deletes whatever the branch holds when it runs: a commit made on
    // it since the tip was read is kept too, under the plain backup name
    // (the tip read moves to a numbered one), whatever is cancelled.
    const std::optional<std::string> removed = removedTip(repository, deleted.stdoutBytes(), tip);
    if (removed) backups.keep(repository, backupName, *removed, std::stop_token{});
    return removed;
}

std::optional<std::string> GitWriteCommands::removedTip(const std::string& repository, std::string_view said,
                                                        const std::string& tip) const {
    // "Deleted branch <name> (was <abbreviated id>)."
    const std::size_t open = said.rfind("(was ");
    const std::size_t close = said.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    const std::string_view abbreviated = said.substr(open + 5, close - open - 5);
    if (abbreviated.empty() || tip.starts_with(abbreviated)) return std::nullopt;
    // The abbreviation git printed is unique; as an option it is refused.
    if (abbreviated.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    auto resolved = executor.run({"rev-parse", "--verify", "-q", std::string(abbreviated) + "^{commit}"}, repository,
                                 write::reading({0, 1}), std::stop_token{});
    const std::string commit = write::trimmedOutput(resolved);
    if (commit.empty()) return std::nullopt;
    return commit;
}

void GitWriteCommands::deleteTag(const std::string& repository, const std::string& name, std::stop_token stop) const {
    requireRevision(name);
    auto target = executor.run({"rev-parse", "--verify", "-q", "refs/tags/" + name + "^{commit}"}, repository,
                               write::reading({0, 1}), stop);
    const std::string commit = write::trimmedOutput(target);
    if (commit.empty()) {
        write::refuse(WriteMessages::tagMissingPrefix, name, WriteMessages::missingSuffix);
    }
    const BackupRefs backups{executor};
    const std::string backup = backups.transaction(repository, "refs/tarv/backups/tags/" + name, commit, stop);
    backups.write(repository, backup, stop);
    // A deletion git refuses keeps the backup: one backup too many is
    // harmless, and the commit stays kept whatever the tag does next.
    executor.run({"tag", "-d", name}, repository, write::writing(), stop);
}

}  // namespace tarv::engine
