#include "TarvEngine/Locator/GitLocator.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "TarvCore/Errors/EndingSignal.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvCore/Text/Utf8Cut.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"

namespace tarv::engine {

namespace {

constexpr std::chrono::milliseconds probeTimeLimit{5000};
// The most of a failing git's words that are kept: enough for its message,
// not for a flood.
constexpr std::size_t saidLimit = 1024;

// The failure of `git` that failed when asked its version.
core::GitError failure(const std::string& git, const core::ProcessResult& result) {
    std::string said = core::text::trimmed(result.stderrString());
    if (said.empty()) said = core::text::trimmed(result.stdoutString());
    return GitLocator::failingGit(git, std::move(said), result.exitCode);
}

// Whether a line of git's answer reads as a variable name.
bool isVariableName(std::string_view line) {
    if (line.empty() || (line.front() >= '0' && line.front() <= '9')) return false;
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The variables `git` lists as locating a repository; none when it does not
// answer (an old git, a failure): then only the fixed list is cleared.
std::vector<std::string> localVariables(core::ProcessRunning& runner, const std::string& git,
                                        std::stop_token stop) {
    core::ProcessSpec spec;
    spec.executable = git;
    spec.arguments = {"rev-parse", "--local-env-vars"};
    spec.clearedVariables = GitEnvironment::locatingVariables();
    spec.currentDirectory = "/";
    spec.timeout = probeTimeLimit;
    std::vector<std::string> names;
    try {
        const core::ProcessResult result = runner.run(spec, stop);
        if (result.exitCode != 0) return names;
        const std::string answer = result.stdoutString();
        for (std::string_view line : core::text::split(std::string_view(answer), '\n')) {
            if (isVariableName(line)) names.emplace_back(line);
        }
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}

}  // namespace

core::GitError GitLocator::failingGit(const std::string& git, std::string said, std::int32_t exitCode) {
    said = core::text::trimmed(said);
    if (said.empty()) return core::GitError::gitFailingSilently(git, exitCode);
    if (said.size() > saidLimit) said = said.substr(0, core::text::utf8CutLength(said, saidLimit)) + "\xE2\x80\xA6";
    // A git ended by a signal keeps its exit code beside its words: the
    // signal, not a half line it wrote before, is why it failed.
    if (core::endingSignal(exitCode)) {
        return core::GitError(core::GitError::GitNotFound{git, std::move(said), exitCode});
    }
    return core::GitError::gitFailing(git, std::move(said));
}

const std::vector<std::string>& GitLocator::fixedCandidates() {
    static const std::vector<std::string> candidates{"/opt/homebrew/bin/git", "/usr/local/bin/git", "/usr/bin/git"};
    return candidates;
}

GitLocator GitLocator::fromEnvironment(std::shared_ptr<core::ProcessRunning> runner,
                                       std::shared_ptr<core::FileSystem> fileSystem) {
    GitLocator locator{std::move(runner), std::move(fileSystem), std::nullopt, std::nullopt};
    if (const char* value = std::getenv("TARV_GIT")) locator.override = std::string(value);
    if (const char* value = std::getenv("PATH")) locator.searchPath = std::string(value);
    return locator;
}

std::optional<std::string> GitLocator::searchPathGit() const {
    if (!searchPath) return std::nullopt;
    for (std::string_view folder : core::text::split(std::string_view(*searchPath), ':')) {
        // Only absolute folders: a relative entry would make the answer depend
        // on the folder tarv was started in (a repository could plant a "git").
        if (!folder.starts_with('/')) continue;
        std::string candidate(folder);
        if (!candidate.ends_with('/')) candidate += '/';
        candidate += "git";
        if (fileSystem->isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> GitLocator::candidates() const {
    std::vector<std::string> candidates;
    if (override && !override->empty()) candidates.push_back(*override);
    if (auto found = searchPathGit()) candidates.push_back(*found);
    for (const auto& path : fixedCandidates()) candidates.push_back(path);
    return candidates;
}

std::optional<std::string> GitLocator::firstCandidate() const {
    for (auto& candidate : candidates()) {
        if (fileSystem->isExecutableFile(candidate)) return std::move(candidate);
    }
    return std::nullopt;
}

GitInstallation GitLocator::locate(std::stop_token stop) const {
    // The first git that ran but failed: when no other answers, it is why,
    // rather than git being absent.
    std::optional<core::GitError> failing;
    for (const auto& candidate : candidates()) {
        if (stop.stop_requested()) break;
        if (!fileSystem->isExecutableFile(candidate)) continue;
        core::ProcessSpec spec;
        spec.executable = candidate;
        spec.arguments = {"--version"};
        spec.timeout = probeTimeLimit;
        core::ProcessResult result;
        try {
            result = runner->run(spec, stop);
        } catch (const std::exception&) {
            continue;
        }
        if (result.exitCode != 0) {
            if (!failing) failing = failure(candidate, result);
            continue;
        }
        if (auto version = core::GitVersion::parse(result.stdoutString())) {
            return GitInstallation{candidate, *version, localVariables(*runner, candidate, stop)};
        }
    }
    if (failing && !stop.stop_requested()) throw *failing;
    throw core::GitError::gitNotFound();
}

}  // namespace tarv::engine
