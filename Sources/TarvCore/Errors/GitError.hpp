#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace tarv::core {

// Failures of git itself or of a git-level request. Thrown by the git engine;
// a value with equality. `what()` names the case for developers; the words a
// user sees come from the error texts.
struct GitError : std::exception {
    // git ran and ended with an exit code the caller did not allow.
    // `command` is "git " and the caller's arguments joined by single blanks;
    // `stderr` is git's standard error, trimmed (may be empty); when git
    // wrote nothing there, its short standard output.
    struct CommandFailed {
        std::string command;
        std::int32_t exitCode = 0;
        std::string stderr;
        bool operator==(const CommandFailed&) const = default;
    };
    // git's output could not be parsed; `message` says what was wrong, as
    // the user is shown it, `englishMessage` instead in an English interface
    // when there is one (empty: `message` serves both).
    struct InvalidOutput {
        std::string message;
        std::string englishMessage{};
        bool operator==(const InvalidOutput&) const = default;
    };
    // The engine refused the request; `message` is shown to the user as is,
    // `englishMessage` instead in an English interface when the refusal has
    // one (empty: `message` serves both).
    struct InvalidArgument {
        std::string message;
        std::string englishMessage{};
        bool operator==(const InvalidArgument&) const = default;
    };
    // `path` is not inside a git repository.
    struct NotARepository {
        std::string path;
        bool operator==(const NotARepository&) const = default;
    };
    // No usable git executable was found. When one was found but failed as
    // it was asked its version (a broken ~/.gitconfig makes every git fail
    // so), `path` is that git and `said` what it wrote, as it wrote it,
    // with its exit status `exitCode` when it wrote nothing or a signal
    // ended it (an exit status of 128 and the signal's number); all are empty
    // when there was no git at all.
    struct GitNotFound {
        std::string path{};
        std::string said{};
        std::optional<std::int32_t> exitCode{};
        bool operator==(const GitNotFound&) const = default;
    };
    // The folder git was to run in no longer exists (it was removed or
    // moved while the program had it open).
    struct FolderGone {
        std::string path;
        bool operator==(const FolderGone&) const = default;
    };
    // `path` is a git folder with no working tree: a bare repository, or a
    // repository's own git folder or a folder inside it. It is a repository
    // for git, but nothing there may be listed, discarded or initialised.
    struct NoWorkingTree {
        std::string path;
        bool operator==(const NoWorkingTree&) const = default;
    };

    using Value =
        std::variant<CommandFailed, InvalidOutput, InvalidArgument, NotARepository, GitNotFound, FolderGone,
                     NoWorkingTree>;
    Value value;

    explicit GitError(Value value) : value(std::move(value)) {}

    static GitError commandFailed(std::string command, std::int32_t exitCode, std::string stderr) {
        return GitError(CommandFailed{std::move(command), exitCode, std::move(stderr)});
    }
    static GitError invalidOutput(std::string message) { return GitError(InvalidOutput{std::move(message), {}}); }
    static GitError invalidOutput(std::string message, std::string englishMessage) {
        return GitError(InvalidOutput{std::move(message), std::move(englishMessage)});
    }
    static GitError invalidArgument(std::string message) { return GitError(InvalidArgument{std::move(message), {}}); }
    static GitError invalidArgument(std::string message, std::string englishMessage) {
        return GitError(InvalidArgument{std::move(message), std::move(englishMessage)});
    }
    static GitError notARepository(std::string path) { return GitError(NotARepository{std::move(path)}); }
    static GitError gitNotFound() { return GitError(GitNotFound{}); }
    // The git at `path` was found but failed when asked its version, saying `said`.
    static GitError gitFailing(std::string path, std::string said) {
        return GitError(GitNotFound{std::move(path), std::move(said)});
    }
    // The git at `path` was found but failed when asked its version, saying
    // nothing and ending with `exitCode`.
    static GitError gitFailingSilently(std::string path, std::int32_t exitCode) {
        return GitError(GitNotFound{std::move(path), {}, exitCode});
    }
    static GitError folderGone(std::string path) { return GitError(FolderGone{std::move(path)}); }
    static GitError noWorkingTree(std::string path) { return GitError(NoWorkingTree{std::move(path)}); }

    // The case name, for developers.
    const char* what() const noexcept override;
    // The case with its payload, for developers (test output, debugging).
    std::string description() const;

    bool operator==(const GitError& other) const { return value == other.value; }
};

}  // namespace tarv::core
