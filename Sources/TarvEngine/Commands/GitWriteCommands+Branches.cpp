#include <string>
#include <variant>

#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvCore/Rules/BranchNameRules.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvCore/Text/Unicode.hpp"
#include "TarvCore/Text/Utf8.hpp"
#include "TarvEngine/Commands/BackupPlan.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/BranchDeletionChecks.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"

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

core::BranchSwitch GitWriteCommands::switchBranch(const std::string& repository, const std::string& name,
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
        warnings.branch = branchNow(repository);
        throw;
    } catch (const core::GitError& error) {
        // git refused the switch (local changes in the way, no such branch):
        // HEAD still holds its commits, so their backup goes again.
        if (kept) BackupRefs{executor}.withdrawWhereKept(repository, kept->lines, "HEAD", kept->commit);
        // A name that is neither a branch nor a remote-tracking one nor one
        // git could guess: a branch deleted since it was listed.
        const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        if (local.exitCode != 0 && remote.exitCode != 0 && failed &&
            failed->stderr.find("invalid reference: ") != std::string::npos) {
            write::refuse(WriteMessages::branchMissingPrefix, name, WriteMessages::missingSuffix);
        }
        throw;
    } catch (...) {
        if (kept) BackupRefs{executor}.withdrawWhereKept(repository, kept->lines, "HEAD", kept->commit);
        throw;
    }
    return core::BranchSwitch{branchNow(repository), keptName};
}

std::optional<std::string> GitWriteCommands::createBranch(const std::string& repository, const std::string& name,
                                                          const std::optional<std::string>& startPoint,
                                                          std::stop_token stop) const {
    if (!core::BranchNameRules::isValid(name)) write::refuse(WriteMessages::invalidBranchName, name);
    std::vector<std::string> arguments{"switch", "-c", name};
    if (startPoint) arguments.push_back(*startPoint);
    try {
        write::runReporting(executor, arguments, repository, stop);
    } catch (core::WriteWarnings& warnings) {
        warnings.branch = branchNow(repository);
        throw;
    }
    return branchNow(repository);
}

std::optional<std::string> GitWriteCommands::branchNow(const std::string& repository) const {
    constexpr std::string_view heads = "refs/heads/";
    try {
        auto symbolic =
            executor.run({"symbolic-ref", "-q", "HEAD"}, repository, write::reading({0, 1}), std::stop_token{});
        const std::string ref = write::trimmedOutput(symbolic);
        if (symbolic.exitCode != 0 || !ref.starts_with(heads)) return std::nullopt;
        return ref.substr(heads.size());
    } catch (...) {
        return std::nullopt;
    }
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
    // git's own checks, as `git branch -d` makes them: the transaction below
    // makes none.
    const BranchDeletionChecks checks{executor};
    const BranchDeletionChecks::Branch branch = checks.read(repository, name, !force, stop);
    if (branch.isHead) write::refuse(WriteMessages::deletingCurrentBranch);
    if (branch.tip.empty()) write::refuse(WriteMessages::branchMissingPrefix, name, WriteMessages::missingSuffix);
    if (const auto worktree = checks.worktreeUsing(repository, branch, stop)) {
        const auto text = [&](std::string_view prefix, std::string_view at) {
            return std::string(prefix) + name + std::string(at) + *worktree;
        };
        throw core::GitError::invalidArgument(
            text(WriteMessages::branchInUsePrefix.spanish, WriteMessages::branchInUseAt.spanish),
            text(WriteMessages::branchInUsePrefix.english, WriteMessages::branchInUseAt.english));
    }
    if (!force) {
        if (auto into = checks.unmergedInto(repository, branch, stop)) {
            throw core::BranchNotDeleted(name, std::move(into), checks.heldElsewhere(repository, branch, stop));
        }
    }

    // One ref transaction keeps the tip and deletes the branch, all or
    // nothing: the branch is never gone without its backup, whenever the
    // program stops, and it goes only where it still holds the tip the
    // checks read (an older backup of the same name moves to a numbered
    // name in the same transaction).
    const std::string ref = "refs/heads/" + name;
    const std::string backup = BackupPlan::named(branch.backups, core::BackupNames::deletedFolder, name);
    const std::string lines = BackupPlan::keeping(branch.backups, backup, branch.tip) + "option no-deref\ndelete " +
                              ref + " " + branch.tip + "\n";
    try {
        BackupRefs{executor}.write(repository, lines, stop);
    } catch (...) {
        // Nothing was written. A branch that moved meanwhile (a commit made
        // on it, the tip read may be on it no more) is said so.
        auto now = executor.run({"rev-parse", "--verify", "-q", ref}, repository, write::reading({0, 1}),
                                std::stop_token{});
        if (write::trimmedOutput(now) != branch.tip) throw core::BranchNotDeleted(name, std::nullopt);
        throw;
    }
    // As git does once the branch is gone: its settings go with it.
    const std::vector<std::string> forget{"config", "--remove-section", "branch." + name};
    auto forgotten = executor.run(forget, repository, write::writing({0, 128}), std::stop_token{});
    if (forgotten.exitCode != 0 && forgotten.stderrString().find("no such section") == std::string::npos) {
        throw core::WriteWarnings("git config --remove-section branch." + name, forgotten.stderrString());
    }
    return backup;
}

std::string GitWriteCommands::taggedCommit(const std::string& repository, const std::vector<std::string>& tag,
                                           std::stop_token stop) const {
    // An annotated tag names its object; a tag of a tag is peeled by git.
    const std::string& object = tag[0];
    const std::string& type = tag[1];
    const std::string& target = tag[2];
    const std::string& targetType = tag[3];
    if (type == "commit") return object;
    if (type != "tag") return {};
    if (targetType == "commit") return target;
    auto peeled = executor.run({"rev-parse", "--verify", "-q", object + "^{commit}"}, repository,
                               write::reading({0, 1}), stop);
    return write::trimmedOutput(peeled);
}

void GitWriteCommands::deleteTag(const std::string& repository, const std::string& name, std::stop_token stop) const {
    requireRevision(name);
    const std::string ref = "refs/tags/" + name;
    const BackupRefs backups{executor};
    const BackupRefs::Beside tag = backups.readBeside(repository, ref, core::BackupNames::tagsFolder,
                                                      {"%(objecttype)", "%(*objectname)", "%(*objecttype)"}, stop);
    const std::string commit = tag.fields ? taggedCommit(repository, *tag.fields, stop) : std::string();
    if (commit.empty()) write::refuse(WriteMessages::tagMissingPrefix, name, WriteMessages::missingSuffix);
    // As for a branch: the commit is kept and the tag deleted in one
    // transaction, and only where the tag still names what was read.
    const std::string backup = BackupPlan::named(tag.held, core::BackupNames::tagsFolder, name);
    backups.write(repository,
                  BackupPlan::keeping(tag.held, backup, commit) + "option no-deref\ndelete " + ref + " " +
                      (*tag.fields)[0] + "\n",
                  stop);
}

}  // namespace tarv::engine
