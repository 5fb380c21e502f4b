#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Models/ProcessResult.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Execution/PathChunks.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Parsers/GitWarnings.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

// Small pieces shared by the files of the write commands.
namespace tarv::engine::write {

using namespace std::chrono_literals;

// A refusal made before git runs, in both languages: the message, the
// offending value (when there is one) and what follows it.
[[noreturn]] inline void refuse(const WriteMessages::Refusal& message, std::string_view value = {},
                                const WriteMessages::Refusal& after = {}) {
    const auto text = [&](std::string_view before, std::string_view behind) {
        std::string out(before);
        out.append(value);
        out.append(behind);
        return out;
    };
    throw core::GitError::invalidArgument(text(message.spanish, after.spanish), text(message.english, after.english));
}

// git answered `command` (its name, "git diff" say) with a record the write
// cannot read; it is found before anything is written.
[[noreturn]] inline void unreadableAnswer(std::string_view command) {
    throw core::GitError::invalidOutput(
        "git respondió con un registro que Tarv no sabe leer (" + std::string(command) + "); no se ha tocado nada",
        "git answered with a record Tarv cannot read (" + std::string(command) + "); nothing was touched");
}

// Options of a command that writes. A write that has started is never
// killed half-way: it has no time limit unless one is given (a network
// command's wait for the other side).
inline GitExecutor::Options writing(std::set<std::int32_t> allowed = {0},
                                    std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    return GitExecutor::Options{.readOnly = false, .allowedExitCodes = std::move(allowed), .timeout = timeout};
}

// Options of a command that only adds objects to the object store
// (hash-object -w, mktree, commit-tree): it changes no ref, index or working
// file, and git writes each object whole or not at all, so it needs neither
// the write turn's keeper nor to outlive the program; it has no time limit.
inline GitExecutor::Options addingObjects(std::map<std::string, std::string> environment = {}) {
    return GitExecutor::Options{.environment = std::move(environment), .timeout = std::nullopt};
}

// Options of a write of the program's own (a private index in a folder of
// its own, a ref under refs/tarv/): nothing of the user's changes, so it
// needs neither the write turn's keeper nor to outlive the program (what
// it leaves half made is the program's to clear); no time limit.
inline GitExecutor::Options privately(std::map<std::string, std::string> environment = {}) {
    return GitExecutor::Options{.environment = std::move(environment), .timeout = std::nullopt};
}

// Options of a read with the given exit codes.
inline GitExecutor::Options reading(std::set<std::int32_t> allowed) {
    return GitExecutor::Options{.allowedExitCodes = std::move(allowed)};
}

// Records in the user's index the stat data of the files that hold what
// their entries hold, as `git status` does (a file renamed back into place
// keeps its bytes but not its ctime). An index another program has locked
// is left as it is: git refreshes it at its next look.
inline void refreshStatData(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    try {
        executor.run({"update-index", "-q", "--refresh"}, repository, writing({0, 1}), stop);
    } catch (const core::GitError&) {
    }
}

// Options of a write that names files: paths are taken literally.
inline GitExecutor::Options writingPaths(std::set<std::int32_t> allowed = {0}) {
    GitExecutor::Options options = writing(std::move(allowed));
    options.environment = GitEnvironment::literalPathspecs();
    return options;
}

// After a write that git finished: throws core::WriteWarnings with git's
// lines about problems on the way (see GitWarnings: a file
// it could not remove, a folder it left behind), so that the user reads
// them after the success instead of finding the working tree half changed.
inline void reportProblems(const std::vector<std::string>& arguments, const core::ProcessResult& result) {
    std::string said = GitWarnings::reported(result.stderrString());
    if (said.empty()) return;
    std::string command = "git";
    for (const auto& argument : arguments) command += " " + argument;
    throw core::WriteWarnings(std::move(command), std::move(said));
}

// Runs a write whose problems git reports without failing (see
// `reportProblems`).
inline core::ProcessResult runReporting(const GitExecutor& executor, const std::vector<std::string>& arguments,
                                        const std::string& directory, std::stop_token stop) {
    auto result = executor.run(arguments, directory, writing(), stop);
    reportProblems(arguments, result);
    return result;
}

// The standard output trimmed (ids, names, paths, single values), byte for
// byte: what git printed goes back to git and to the file system as it
// was, a folder name that is not UTF-8 included.
inline std::string trimmedOutput(const core::ProcessResult& result) {
    return std::string(core::text::trimmedView(result.stdoutBytes()));
}

// Whether anything (a file, a folder, a link, even a dangling one) is at
// `path` below `repository`. Anything but a clear "nothing there" counts as
// present, so that git itself gets to handle it or to fail.
inline bool presentInWorkingTree(const std::string& repository, const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(std::filesystem::path(repository) / path, error);
    return status.type() != std::filesystem::file_type::not_found;
}

// Runs `prefix` + group for each group of `paths` (PathChunks), in order;
// nothing runs for an empty list. For commands that cannot read their paths
// from standard input.
inline void runInGroups(const GitExecutor& executor, const std::vector<std::string>& prefix,
                        std::span<const std::string> paths, const std::string& directory,
                        const GitExecutor::Options& options, std::stop_token stop) {
    for (auto group : PathChunks::split(paths)) {
        executor.run(PathChunks::arguments(prefix, group), directory, options, stop);
    }
}

// Runs `prefix` once with every path of `paths` on standard input, each
// ended by a NUL ("--pathspec-from-file=-" "--pathspec-file-nul"): no
// command line limit, any byte but NUL in a path, one process however many
// paths. Nothing runs for an empty list.
inline void runWithPathsOnInput(const GitExecutor& executor, std::vector<std::string> prefix,
                                std::span<const std::string> paths, const std::string& directory,
                                GitExecutor::Options options, std::stop_token stop) {
    if (paths.empty()) return;
    core::Bytes input;
    std::size_t size = 0;
    for (const auto& path : paths) size += path.size() + 1;
    input.reserve(size);
    for (const auto& path : paths) {
        input.insert(input.end(), path.begin(), path.end());
        input.push_back(0);
    }
    options.stdin = std::move(input);
    prefix.insert(prefix.end(), {"--pathspec-from-file=-", "--pathspec-file-nul"});
    executor.run(prefix, directory, options, stop);
}

}  // namespace tarv::engine::write
