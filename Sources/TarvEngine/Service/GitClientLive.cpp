#include "TarvEngine/Service/GitClientLive.hpp"

#include <variant>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Commands/GitConfigCommands.hpp"

namespace tarv::engine {

namespace {

std::optional<std::string> last(const std::vector<std::string>& values) {
    if (values.empty()) return std::nullopt;
    return values.back();
}

}  // namespace

GitClientLive::GitClientLive(std::shared_ptr<GitExecutorProvider> provider) : provider_(std::move(provider)) {}

GitClientLive::GitClientLive(GitLocator locator, std::shared_ptr<core::ProcessRunning> runner,
                             std::optional<GitEnvironment::Isolation> isolation)
    : provider_(std::make_shared<GitExecutorProvider>(std::move(locator), std::move(runner), std::move(isolation),
                                                      std::nullopt)) {}

core::EnvironmentReport GitClientLive::probeEnvironment(std::stop_token stop) {
    std::optional<GitExecutor> executor;
    try {
        executor = provider_->executor(stop);
    } catch (const core::GitError& error) {
        // No git at all is a report without one; a git that is there but
        // fails (its configuration cannot be read, say) is that failure.
        const auto* missing = std::get_if<core::GitError::GitNotFound>(&error.value);
        if (missing && missing->path.empty()) return core::EnvironmentReport{};
        throw;
    }
    std::vector<std::vector<std::string>> values;
    try {
        values = GitConfigCommands{*executor}.valuesOfKeys(
            {"user.name", "user.email", "credential.helper", "init.defaultBranch"}, std::nullopt, stop);
    } catch (const core::GitError& error) {
        // A git that answers its version but cannot read its configuration
        // fails every command as soon as it starts: that, in its words, and
        // not what the read was.
        const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        if (!failed) throw;
        throw GitLocator::failingGit(executor->installation.path, failed->stderr, failed->exitCode);
    }

    core::EnvironmentReport report;
    report.gitPath = executor->installation.path;
    report.gitVersion = executor->installation.version;
    report.identity = core::Identity{last(values[0]), last(values[1])};
    report.credentialHelpers = std::move(values[2]);
    report.defaultBranch = last(values[3]);
    return report;
}

core::UserExcludes GitClientLive::userExcludes(const std::string& directory, std::stop_token stop) {
    return GitConfigCommands{provider_->executor(stop)}.userExcludes(directory, stop);
}

void GitClientLive::setGlobalConfig(const std::string& key, const std::string& value, std::stop_token stop) {
    GitConfigCommands{provider_->executor(stop)}.setGlobal(key, value, stop);
}

}  // namespace tarv::engine
