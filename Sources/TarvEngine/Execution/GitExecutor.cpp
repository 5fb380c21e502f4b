#include "TarvEngine/Execution/GitExecutor.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Environment/HostingRoute.hpp"

namespace tarv::engine {

namespace {

// The most of git's standard output a failure carries when git wrote
// nothing on its error.
constexpr std::size_t maxOutputInError = 4096;

// The folder above `directory`, as an absolute path; none for the root.
std::optional<std::string> folderAbove(const std::string& directory) {
    std::string_view trimmed = directory;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(trimmed), error);
    if (error) return std::nullopt;
    std::filesystem::path parent = path.parent_path();
    if (parent.empty() || parent == path) return std::nullopt;
    return parent.string();
}

}  // namespace

std::optional<std::string> GitExecutor::environmentValue(const std::string& name) const {
    const core::ProcessSpec plain = spec({}, std::nullopt, Options{}, false);
    if (const auto set = plain.environment.find(name); set != plain.environment.end()) return set->second;
    const auto& cleared = plain.clearedVariables;
    if (std::find(cleared.begin(), cleared.end(), name) != cleared.end()) return std::nullopt;
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

bool GitExecutor::setsHelpersAside(const Options& options) const {
    return options.contactsRemote && askpass && (!askpass->answersWithToken || askpass->answersWithToken->load());
}

core::ProcessSpec GitExecutor::spec(const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& directory, const Options& options) const {
    return spec(arguments, directory, options, setsHelpersAside(options));
}

core::ProcessSpec GitExecutor::spec(const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& directory, const Options& options,
                                    bool helpersSetAside) const {
    auto environment =
        GitEnvironment::variables(options.readOnly, options.contactsRemote ? askpass : std::nullopt, isolation);
    if (directory && !options.searchesAbove) {
        if (auto above = folderAbove(*directory)) environment["GIT_CEILING_DIRECTORIES"] = std::move(*above);
    }
    for (const auto& [key, value] : extraEnvironment) environment[key] = value;
    for (const auto& [key, value] : options.environment) environment[key] = value;

    // A git that holds a turn or a mark leaves its upkeep to later commands
    // (a fetch, the user's git): a `git gc --auto` that git detaches would
    // hold them long after the write. Set as git's own `-c` does, so that
    // the gits of its hooks inherit it.
    if (!options.readOnly && !heldDescriptors.empty() && !environment.contains("GIT_CONFIG_PARAMETERS")) {
        environment["GIT_CONFIG_PARAMETERS"] = "'maintenance.auto=false' 'gc.auto=0'";
    }

    std::vector<std::string> fullArguments = GitEnvironment::baseArguments();
    if (helpersSetAside) {
        const auto& bridged = GitEnvironment::askpassArguments();
        fullArguments.insert(fullArguments.end(), bridged.begin(), bridged.end());
    }
    fullArguments.insert(fullArguments.end(), arguments.begin(), arguments.end());

    core::ProcessSpec spec;
    spec.executable = installation.path;
    spec.arguments = std::move(fullArguments);
    spec.environment = std::move(environment);
    spec.inheritEnvironment = true;
    // The repository is the folder git runs in, whatever this process was
    // started with; the per-call environment may still name a private index.
    // Git's reflog entries have git's own words.
    spec.clearedVariables = GitEnvironment::clearedVariables();
    for (const auto& name : installation.localVariables) {
        if (std::find(spec.clearedVariables.begin(), spec.clearedVariables.end(), name) ==
            spec.clearedVariables.end()) {
            spec.clearedVariables.push_back(name);
        }
    }
    spec.currentDirectory = directory;
    spec.stdin = options.stdin;
    spec.timeout = withoutTimeLimits ? std::nullopt : options.timeout;
    // Only a git that writes is kept: a read ends with this program, which
    // holds the turn itself while it lives, so a keeper (one more process
    // per git) would keep nothing.
    if (!options.readOnly) {
        spec.inheritedDescriptors = heldDescriptors;
        spec.keeperHoldsDescriptors = true;
        spec.keeperAfterward = options.afterward;
    }
    spec.outlivesCaller = !options.readOnly;
    return spec;
}

namespace {

// The askpass key of one git: issued when the git is about to start,
// revoked when its run is over, however it ends.
class RunKey {
public:
    RunKey(std::shared_ptr<core::AskpassKeys> keys, core::AskpassGrant grant)
        : keys_(std::move(keys)), key_(keys_->issue(grant)) {}
    ~RunKey() { keys_->revoke(key_); }
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;

    const std::string& key() const { return key_; }

private:
    std::shared_ptr<core::AskpassKeys> keys_;
    std::string key_;
};

}  // namespace

core::ProcessResult GitExecutor::run(const std::vector<std::string>& arguments,
                                     const std::optional<std::string>& directory, const Options& options,
                                     std::stop_token stop) const {
    // Read once: the git's arguments and its key's grant say the same,
    // whatever a sign-in or a sign-out does while it runs.
    const bool helpersSetAside = setsHelpersAside(options);
    core::ProcessSpec request = spec(arguments, directory, options, helpersSetAside);
    std::optional<RunKey> key;
    if (options.contactsRemote && askpass && askpass->keys) {
        const core::AskpassGrant grant{helpersSetAside,
                                       helpersSetAside && routeChangedByRepository(directory, stop), unattended};
        key.emplace(askpass->keys, grant);
        request.environment[askpass->keyVariable] = key->key();
    }
    core::ProcessResult result = runner->run(request, stop);
    key.reset();
    return checked(arguments, options, std::move(result));
}

std::optional<core::ProcessResult> GitExecutor::runBounded(const std::vector<std::string>& arguments,
                                                           const std::optional<std::string>& directory,
                                                           const Options& options, std::size_t maxOutput,
                                                           std::stop_token stop) const {
    auto streaming = std::dynamic_pointer_cast<core::ProcessStreaming>(runner);
    // Only a plain read streams: a write runs to its end whatever becomes
    // of this program, and input goes in before output is read.
    if (!streaming || !options.readOnly || options.contactsRemote || options.stdin) {
        core::ProcessResult whole = run(arguments, directory, options, stop);
        if (whole.stdout.size() > maxOutput) return std::nullopt;
        return whole;
    }
    // Read a piece at a time: past the bound the stream is dropped, which
    // ends git, so no more than the bound is ever held.
    const std::unique_ptr<core::ProcessStream> stream = streaming->start(spec(arguments, directory, options));
    core::Bytes output;
    std::array<std::uint8_t, 64 * 1024> piece{};
    while (const std::size_t got = stream->read(piece, stop)) {
        if (got > maxOutput - output.size()) return std::nullopt;
        output.insert(output.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
    core::ProcessResult result = stream->finish(stop);
    result.stdout = std::move(output);
    return checked(arguments, options, std::move(result));
}

core::ProcessResult GitExecutor::runStreamed(const std::vector<std::string>& arguments,
                                             const std::optional<std::string>& directory, const Options& options,
                                             const std::function<void(std::string_view)>& take,
                                             std::stop_token stop) const {
    auto streaming = std::dynamic_pointer_cast<core::ProcessStreaming>(runner);
    // Only a plain read streams (see runBounded).
    if (!streaming || !options.readOnly || options.contactsRemote) {
        core::ProcessResult whole = run(arguments, directory, options, stop);
        take(whole.stdoutBytes());
        whole.stdout.clear();
        return whole;
    }
    const std::unique_ptr<core::ProcessStream> stream = streaming->start(spec(arguments, directory, options));
    std::array<std::uint8_t, 64 * 1024> piece{};
    while (const std::size_t got = stream->read(piece, stop)) {
        take(std::string_view(reinterpret_cast<const char*>(piece.data()), got));
    }
    return checked(arguments, options, stream->finish(stop));
}

core::ProcessResult GitExecutor::checked(const std::vector<std::string>& arguments, const Options& options,
                                         core::ProcessResult result) {
    if (options.allowedExitCodes.contains(result.exitCode)) return result;

    std::string command = "git";
    for (const auto& argument : arguments) {
        command += ' ';
        command += argument;
    }
    // git says some refusals ("nothing to commit", a submodule's modified
    // content) on its standard output and nothing on its error: then that
    // short output is what it said.
    std::string said = core::text::trimmed(result.stderrString());
    if (said.empty() && result.stdoutBytes().size() <= maxOutputInError) {
        said = core::text::trimmed(result.stdoutString());
    }
    throw core::GitError::commandFailed(std::move(command), result.exitCode, std::move(said));
}

bool GitExecutor::routeChangedByRepository(const std::optional<std::string>& directory, std::stop_token stop) const {
    try {
        const std::optional<core::ProcessResult> listing =
            runBounded(HostingRoute::listingArguments(), directory, Options{}, HostingRoute::maxListingBytes, stop);
        // A listing past the bound is no configuration the check can vouch for.
        return !listing || HostingRoute::changedByRepository(listing->stdoutBytes());
    } catch (const core::GitError&) {
        // The configuration could not be read: nothing says where git goes.
        return true;
    }
}

core::ProcessResult GitExecutor::run(const std::vector<std::string>& arguments,
                                     const std::optional<std::string>& directory, std::stop_token stop) const {
    return run(arguments, directory, Options{}, stop);
}

}  // namespace tarv::engine
