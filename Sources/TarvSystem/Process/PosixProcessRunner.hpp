#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "TarvCore/Models/ProcessResult.hpp"
#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvCore/Ports/ProcessRunning.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"

namespace tarv::system {

// Runs child processes for the rest of the system (git, the secret tool, the
// clipboard tool...). Each child gets a session and process group of its own,
// standard input from the request's bytes or /dev/null, and its standard output
// and error collected through pipes; all three pipes are served by one poll
// loop on the calling thread, so no stream can block another.
//
// - The time limit bounds the whole run on the monotonic clock: when it
//   passes, the child's group gets SIGKILL and the run throws `timedOut`.
// - Once the child itself has ended, output still arriving from programs it
//   left behind holding the pipes is read for a short grace only; those
//   programs are left alone.
// - A stop request sends SIGTERM to the group; a group that is still there two
//   seconds later gets SIGKILL. The run then throws `cancelled`, which wins
//   over `timedOut`.
// - A child that must outlive this process (`outlivesCaller`) runs under
//   a keeper whose drain reads its output pipes once this process is done
//   with them (see child::Spawned): this process's death neither ends nor
//   blocks it, and nothing keeps its output once this process is gone.
//   Only a stop request or the time limit ends it early.
// - Standard output is kept whole (it is parsed); standard error, where git
//   and the hooks it runs print their messages, only as its first and last
//   bytes (ProcessMessageBuffer), however much a child prints.
// - A child started under a keeper (`keeperHoldsDescriptors`) is over only
//   once the program it keeps has ended too. A keeper that is killed stops
//   its program (SIGTERM); without the keeper, the run stops the program
//   and its group itself: SIGTERM on a stop, SIGKILL once the grace has
//   passed, then a bounded wait that gives up with `abandoned` (the turn
//   stays with whatever holds it). Such a run's result is 128 plus the
//   signal the program was sent last, never the keeper's SIGKILL. Once the
//   program has ended, the keeper only finishes (what is left of the
//   program's group after a stop, the write's finishing step): neither a
//   stop nor the time limit cuts it short then.
// - Failing to start (no such program, no such working directory) throws
//   `spawnFailed` with the error number and leaves no descriptor open.
// - The child is always reaped; feeding a child that stopped reading never
//   raises SIGPIPE in this process, whatever its signal disposition.
//
// It also starts children that are read incrementally (PosixProcessStream),
// started the same way.
class PosixProcessRunner final : public core::ProcessRunning, public core::ProcessStreaming {
public:
    PosixProcessRunner() = default;

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override;
    std::unique_ptr<core::ProcessStream> start(const core::ProcessSpec& spec) override;
};

}  // namespace tarv::system
