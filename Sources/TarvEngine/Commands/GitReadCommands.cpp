#include "TarvEngine/Commands/GitReadCommands.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "TarvCore/Concurrency/Siblings.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvCore/Text/Utf8.hpp"
#include "TarvEngine/Commands/StatusAside.hpp"
#include "TarvEngine/Parsers/StatusParser.hpp"
#include "TarvEngine/Safety/OperationMark.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"

namespace tarv::engine {

namespace {

const GitExecutor::Options readOrAbsent{.allowedExitCodes = {0, 128}};

// A path printed by `rev-parse --git-path`: relative ones are relative to
// the folder git ran in.
std::string resolved(const std::string& path, std::string_view line) {
    if (line.starts_with('/')) return std::string(line);
    return path + "/" + std::string(line);
}

// Whether anything (a file, a link, a folder) stands at `entry` of the
// working tree at `path`; looked at, never opened.
bool standsInWorkingTree(const std::string& path, const std::string& entry) {
    struct stat info {};
    return ::lstat((path + "/" + entry).c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

std::optional<std::string> GitReadCommands::repositoryRoot(const std::string& path, std::stop_token stop) const {
    core::ProcessResult result;
    try {
        GitExecutor::Options lookup = readOrAbsent;
        lookup.searchesAbove = true;
        result = executor.run({"rev-parse", "--show-toplevel"}, path, lookup, stop);
    } catch (const core::ProcessError& error) {
        // A folder that does not exist cannot be entered: no repository.
        if (std::holds_alternative<core::ProcessError::SpawnFailed>(error.value)) return std::nullopt;
        throw;
    } catch (const core::GitError& error) {
        if (std::holds_alternative<core::GitError::FolderGone>(error.value)) return std::nullopt;
        throw;
    }
    if (result.exitCode != 0) {
        // A repository git will not read (its folder belongs to another
        // user) is refused in git's own words, with its safe.directory advice.
        std::string said = core::text::trimmed(result.stderrString());
        if (said.find("safe.directory") != std::string::npos) {
            throw core::GitError::commandFailed("git rev-parse --show-toplevel", result.exitCode, std::move(said));
        }
        // A git folder has no top level, yet it is no empty folder: a new
        // repository made there would hide the one it holds.
        if (said.find("safe.bareRepository") != std::string::npos || isGitFolder(path, stop)) {
            throw core::GitError::noWorkingTree(path);
        }
        if (said.find("not a git repository") != std::string::npos) return std::nullopt;
        // Anything else (a configuration git cannot read, a broken .git
        // file) is no answer about the folder: git's words say why.
        throw core::GitError::commandFailed("git rev-parse --show-toplevel", result.exitCode, std::move(said));
    }
    std::string_view root = core::text::trimmedView(result.stdoutBytes());
    if (root.empty()) return std::nullopt;
    return std::string(root);
}

bool GitReadCommands::isGitFolder(const std::string& path, std::stop_token stop) const {
    GitExecutor::Options lookup = readOrAbsent;
    lookup.searchesAbove = true;
    core::ProcessResult result;
    try {
        result = executor.run({"rev-parse", "--is-bare-repository", "--is-inside-git-dir"}, path, lookup, stop);
    } catch (const core::ProcessError& error) {
        if (std::holds_alternative<core::ProcessError::SpawnFailed>(error.value)) return false;
        throw;
    } catch (const core::GitError& error) {
        if (std::holds_alternative<core::GitError::FolderGone>(error.value)) return false;
        throw;
    }
    if (result.exitCode != 0) return false;
    for (std::string_view line : core::text::split(result.stdoutBytes(), '\n')) {
        if (core::text::trimmedView(line) == "true") return true;
    }
    return false;
}

core::WorkingTreeStatus GitReadCommands::status(const std::string& path, const core::FileStore& files,
                                                std::stop_token stop) const {
    // The records of the discard or undo that sets files aside are looked
    // at while git lists the files and once it is done: a write that ends
    // or begins while git looks is seen by one of them.
    std::vector<RestoreJournal::Recorded> records;
    auto [result, probe] = core::runSiblings(
        stop,
        [&](std::stop_token token) {
            return executor.run({"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all"}, path, token);
        },
        [&](std::stop_token token) {
            OperationProbe found =
                this->operationProbe(path, [&](const std::string& file) { return files.fileExists(file); }, token);
            if (!found.gitDirectory.empty()) records.push_back(RestoreJournal::recorded(found.gitDirectory));
            return found;
        });
    core::WorkingTreeStatus status = StatusParser::parse(std::move(result.stdout));
    if (!probe.gitDirectory.empty()) records.push_back(RestoreJournal::recorded(probe.gitDirectory));
    StatusAside::apply(status, records, [&](const std::string& entry) { return standsInWorkingTree(path, entry); });
    status.operation = probe.operation;
    // Who still works on it is asked only while there is one.
    if (status.operation && !probe.gitDirectory.empty()) {
        status.operationHolders = OperationMark::otherHolders(probe.gitDirectory);
    }
    return status;
}

std::optional<core::RepositoryOperation> GitReadCommands::operation(const std::string& path,
                                                                    const core::FileStore& files,
                                                                    std::stop_token stop) const {
    return operationProbe(path, [&](const std::string& file) { return files.fileExists(file); }, stop).operation;
}

std::optional<core::RepositoryOperation> GitReadCommands::operation(const std::string& path,
                                                                    std::stop_token stop) const {
    const auto exists = [](const std::string& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0;
    };
    return operationProbe(path, exists, stop).operation;
}

GitReadCommands::OperationProbe GitReadCommands::operationProbe(const std::string& path, const Exists& exists,
                                                                std::stop_token stop) const {
    auto result = executor.run({"rev-parse", "--git-path", "MERGE_HEAD", "--git-path", "rebase-merge", "--git-path",
                                "rebase-apply", "--git-path", "CHERRY_PICK_HEAD", "--git-path", "REVERT_HEAD"},
                               path, readOrAbsent, stop);
    auto lines = core::text::split(result.stdoutBytes(), '\n');
    if (lines.size() != 5) return {};
    OperationProbe probe;
    // MERGE_HEAD lies right in the git folder (a linked worktree's own).
    const std::string mergeHead = resolved(path, lines[0]);
    if (const auto slash = mergeHead.rfind('/'); slash != std::string::npos) {
        probe.gitDirectory = mergeHead.substr(0, slash);
    }
    constexpr core::RepositoryOperation operations[] = {
        core::RepositoryOperation::merge, core::RepositoryOperation::rebase, core::RepositoryOperation::rebase,
        core::RepositoryOperation::cherryPick, core::RepositoryOperation::revert};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string marker = resolved(path, lines[i]);
        if (!exists(marker)) continue;
        // `git am` keeps its state in rebase-apply too, and marks it with
        // "applying"; it is ended with its own commands, never a rebase's.
        if (i == 2 && exists(marker + "/applying")) {
            probe.operation = core::RepositoryOperation::am;
        } else {
            probe.operation = operations[i];
        }
        break;
    }
    return probe;
}

std::optional<core::HeadMessage> GitReadCommands::headMessage(const std::string& path, std::stop_token stop) const {
    // The id on the first line, the message after it: both of one commit.
    auto result = executor.run({"log", "-1", "--format=%H%n%B"}, path, readOrAbsent, stop);
    if (result.exitCode != 0) return std::nullopt;
    const std::string output = result.stdoutString();
    const auto lineEnd = output.find('\n');
    if (lineEnd == std::string::npos) return std::nullopt;
    std::string commit = core::text::trimmed(std::string_view(output).substr(0, lineEnd));
    const std::string text = output.substr(lineEnd + 1);
    auto pieces = core::text::split(std::string_view(text), '\n', {.maxSplits = 1, .omittingEmpty = false});
    if (pieces.empty()) return std::nullopt;
    std::string summary = core::text::trimmed(pieces[0]);
    if (summary.empty()) return std::nullopt;
    std::string description = pieces.size() > 1 ? core::text::trimmed(pieces[1]) : std::string();
    return core::HeadMessage{std::move(commit), core::CommitMessage{std::move(summary), std::move(description), {}}};
}

std::optional<std::string> GitReadCommands::pendingMergeMessage(const std::string& path, const core::FileStore& files,
                                                                std::stop_token stop) const {
    auto result = executor.run({"rev-parse", "--git-path", "MERGE_MSG"}, path, readOrAbsent, stop);
    std::string_view line = core::text::trimmedView(result.stdoutBytes());
    if (line.empty()) return std::nullopt;
    std::optional<core::Bytes> contents;
    try {
        contents = files.readFile(resolved(path, line), mergeMessageLimit);
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code() == std::errc::file_too_large) throw;
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!contents) return std::nullopt;
    const std::string text = core::text::decodeLossy(core::byteView(*contents));
    std::string kept;
    bool first = true;
    for (std::string_view piece : core::text::split(std::string_view(text), '\n', {.omittingEmpty = false})) {
        if (piece.starts_with('#')) continue;
        if (!first) kept += '\n';
        kept += piece;
        first = false;
    }
    return core::text::trimmed(kept);
}

std::optional<std::string> GitReadCommands::remoteURL(const std::string& path, const std::string& remote,
                                                      std::stop_token stop) const {
    auto result =
        executor.run({"config", "--get", "remote." + remote + ".url"}, path, {.allowedExitCodes = {0, 1}}, stop);
    if (result.exitCode != 0) return std::nullopt;
    std::string url = core::text::trimmed(result.stdoutString());
    if (url.empty()) return std::nullopt;
    return url;
}

}  // namespace tarv::engine
