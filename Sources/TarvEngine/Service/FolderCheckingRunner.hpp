#pragma once

#include <memory>
#include <stop_token>

#include "TarvCore/Ports/ProcessRunning.hpp"

namespace tarv::engine {

// Runs git's children through another runner and names the one failure a
// user can act on: a child that could not start in its working folder
// because that folder is gone (removed or moved while the program had it
// open) fails with GitError::folderGone instead of a bare error number.
// Every other outcome passes through untouched.
// A runner that also streams (core::ProcessStreaming) stays one when
// wrapped, its streams started through the same check.
class FolderCheckingRunner : public core::ProcessRunning {
public:
    // `inner` wrapped, streaming when `inner` streams.
    static std::shared_ptr<core::ProcessRunning> wrapping(std::shared_ptr<core::ProcessRunning> inner);

    explicit FolderCheckingRunner(std::shared_ptr<core::ProcessRunning> inner);

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override;

    // The runner every child goes to.
    const std::shared_ptr<core::ProcessRunning>& inner() const { return inner_; }

private:
    std::shared_ptr<core::ProcessRunning> inner_;
};

}  // namespace tarv::engine
