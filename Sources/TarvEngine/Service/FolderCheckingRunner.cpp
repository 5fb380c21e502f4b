#include "TarvEngine/Service/FolderCheckingRunner.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <variant>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"

namespace tarv::engine {

namespace {

// The exit code a child gets when it was made but could not run.
constexpr std::int32_t couldNotRun = 127;

// Whether the child's working folder is known to be gone. A folder that
// cannot be looked at (no permission) counts as present.
bool folderGone(const core::ProcessSpec& spec) {
    if (!spec.currentDirectory) return false;
    std::error_code error;
    const auto status = std::filesystem::status(*spec.currentDirectory, error);
    return status.type() == std::filesystem::file_type::not_found ||
           (!error && status.type() != std::filesystem::file_type::directory);
}

// Throws GitError::folderGone in place of a spawn failure in a folder that
// is gone; rethrows anything else.
[[noreturn]] void rethrowNamingTheFolder(const core::ProcessSpec& spec) {
    try {
        throw;
    } catch (const core::ProcessError& error) {
        if (std::holds_alternative<core::ProcessError::SpawnFailed>(error.value) && folderGone(spec)) {
            throw core::GitError::folderGone(*spec.currentDirectory);
        }
        throw;
    }
}

class StreamingFolderCheckingRunner final : public FolderCheckingRunner, public core::ProcessStreaming {
public:
    StreamingFolderCheckingRunner(std::shared_ptr<core::ProcessRunning> inner, core::ProcessStreaming& streaming)
        : FolderCheckingRunner(std::move(inner)), streaming_(streaming) {}

    std::unique_ptr<core::ProcessStream> start(const core::ProcessSpec& spec) override {
        try {
            return streaming_.start(spec);
        } catch (...) {
            rethrowNamingTheFolder(spec);
        }
    }

private:
    // Part of the inner runner, which this object keeps alive.
    core::ProcessStreaming& streaming_;
};

}  // namespace

std::shared_ptr<core::ProcessRunning> FolderCheckingRunner::wrapping(std::shared_ptr<core::ProcessRunning> inner) {
    if (auto* streaming = dynamic_cast<core::ProcessStreaming*>(inner.get())) {
        return std::make_shared<StreamingFolderCheckingRunner>(std::move(inner), *streaming);
    }
    return std::make_shared<FolderCheckingRunner>(std::move(inner));
}

FolderCheckingRunner::FolderCheckingRunner(std::shared_ptr<core::ProcessRunning> inner) : inner_(std::move(inner)) {}

core::ProcessResult FolderCheckingRunner::run(const core::ProcessSpec& spec, std::stop_token stop) {
    core::ProcessResult result;
    try {
        result = inner_->run(spec, stop);
    } catch (...) {
        rethrowNamingTheFolder(spec);
    }
    if (result.exitCode == couldNotRun && folderGone(spec)) throw core::GitError::folderGone(*spec.currentDirectory);
    return result;
}

}  // namespace tarv::engine
