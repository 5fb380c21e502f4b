#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvCore/Rules/BranchNameRules.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvCore/Text/Unicode.hpp"
#include "TarvCore/Text/Utf8.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/BranchDeletionChecks.hpp"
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

std::string GitWriteCommands::deleteBranch(const std::string& repository, const std::string& name, bool force,
                                           std::stop_token stop) const {
    requireRevision(name);
    auto current = executor.run({"symbolic-ref", "--short", "-q", "HEAD"}, repository, write::reading({0, 1}), stop);
    if (write::trimmedOutput(current) == name) write::refuse(WriteMessages::deletingCurrentBranch);

    const std::string ref = "refs/heads/" + name;
    auto tipResult = executor.run({"rev-parse", "--verify", "-q", ref}, repository, write::reading({0, 1}), stop);
    const std::string tip = write::trimmedOutput(tipResult);
    if (tip.empty()) {
        write::refuse(WriteMessages::branchMissingPrefix, name, WriteMessages::missingSuffix);
    }
    // git's own checks, as `git branch -d` makes them: the deletion below
    // makes none.
    const BranchDeletionChecks checks{executor};
    if (const auto worktree = checks.worktreeUsing(repository, name, stop)) {
        const auto text = [&](std::string_view prefix, std::string_view at) {
            return std::string(prefix) + name + std::string(at) + *worktree;
        };
        throw core::GitError::invalidArgument(
            text(WriteMessages::branchInUsePrefix.spanish, WriteMessages::branchInUseAt.spanish),
            text(WriteMessages::branchInUsePrefix.english, WriteMessages::branchInUseAt.english));
    }
    if (!force) {
        if (auto into = checks.unmergedInto(repository, name, tip, stop)) {
            throw core::BranchNotDeleted(name, std::move(into));
        }
    }

    // The backup is written before the branch goes, so that the branch is
    // never gone without it, whenever the program stops; an older backup of
    // the same name is kept under a numbered name. The branch is then
    // deleted only where it still holds the tip read and kept: a commit
    // made on it meanwhile makes git refuse, and nothing is deleted.
    const BackupRefs backups{executor};
    const BackupRefs::Named kept =
        backups.transactionFor(repository, core::BackupNames::deletedFolder, name, tip, stop);
    const std::string& backup = kept.lines;
    backups.write(repository, backup, stop);
    try {
        executor.run({"update-ref", "--no-deref", "-d", ref, tip}, repository, write::writing(), stop);
    } catch (...) {
        // The branch is still there: where it still holds the tip kept, the
        // backup goes again; where it moved, the backup stays (the tip read
        // may be on it no more) and the user is told.
        auto now = executor.run({"rev-parse", "--verify", "-q", ref}, repository, write::reading({0, 1}),
                                std::stop_token{});
        if (write::trimmedOutput(now) == tip) {
            backups.withdrawQuietly(repository, backup);
            throw;
        }
        throw core::BranchNotDeleted(name, std::nullopt);
    }
    // As git does once the branch is gone: its settings go with it.
    const std::vector<std::string> forget{"config", "--remove-section", "branch." + name};
    auto forgotten = executor.run(forget, repository, write::writing({0, 128}), std::stop_token{});
    if (forgotten.exitCode != 0 && forgotten.stderrString().find("no such section") == std::string::npos) {
        throw core::WriteWarnings("git config --remove-section branch." + name, forgotten.stderrString());
    }
    return kept.ref;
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
    backups.write(repository, backups.transactionFor(repository, core::BackupNames::tagsFolder, name, commit, stop).lines,
                  stop);
    // A deletion git refuses keeps the backup: one backup too many is
    // harmless, and the commit stays kept whatever the tag does next.
    executor.run({"tag", "-d", name}, repository, write::writing(), stop);
}

}  // namespace tarv::engine
