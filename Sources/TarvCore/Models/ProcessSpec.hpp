#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/Bytes.hpp"

namespace tarv::core {

// A request to run one child process.
struct ProcessSpec {
    // The program to run (a path).
    std::string executable;
    // Arguments in order, without the program name.
    std::vector<std::string> arguments = {};
    // Variables set for the child.
    std::map<std::string, std::string> environment = {};
    // Whether the child starts from this process's environment with
    // `environment` laid over it (true) or from `environment` alone. The
    // variables that name this process's terminal are never inherited.
    bool inheritEnvironment = true;
    // Working directory of the child; absent: this process's own.
    std::optional<std::string> currentDirectory = std::nullopt;
    // Bytes written to the child's standard input, which is then closed;
    // absent: the child gets no input.
    std::optional<Bytes> stdin = std::nullopt;
    // Time limit of the run; absent: none.
    std::optional<std::chrono::milliseconds> timeout = std::nullopt;
    // Inherited variables the child does not get (`environment` may still
    // set them).
    std::vector<std::string> clearedVariables = {};
    // Open descriptors of this process the child (and whatever it starts)
    // keeps open, in this order, as its descriptors 3, 4, ...; every other
    // one beyond the standard three is closed in the child. Used to hand on
    // held file locks.
    std::vector<int> inheritedDescriptors = {};
    // Whether `inheritedDescriptors` go to a keeper instead of the child: a
    // small program of this project (`keeperName`, beside this program's
    // executable) that holds them as its 3, 4, ..., starts the program with
    // them closed as its only child, waits for it and ends with its exit
    // status (128 plus the signal that ended it). The keeper is the process
    // started (its session, its group, its id), the program its child. The
    // descriptors are then held exactly as long as the program runs, also
    // when it outlives this process, and never by what the program leaves
    // running (a hook's background job, a daemon). A keeper that is killed
    // stops its program (SIGTERM), and the run is over only once that
    // program has ended too. The program is run as a shell runs a command:
    // give a path.
    bool keeperHoldsDescriptors = false;
    // With a keeper: the arguments of a step it runs once the program has
    // ended, the descriptors still held (and handed to the step too): this
    // program's own executable (`mainName`, beside the keeper) with these
    // arguments and the program's exit status after them. What a write
    // leaves on disk so runs whether or not this process is still there;
    // the run's result stays the program's. Empty: no step.
    std::vector<std::string> keeperAfterward = {};
    // Whether the child must run to its end even when this process dies
    // before it: it then runs under a keeper (as above, holding
    // `inheritedDescriptors` when there are any, which then requires
    // `keeperHoldsDescriptors`), its input is a file in memory, and the
    // keeper reads its output into nothing once this process is done with
    // it, so that nothing this process's death closes can end or block it
    // (a reader gone from a pipe kills the writer with SIGPIPE).
    bool outlivesCaller = false;

    bool operator==(const ProcessSpec&) const = default;
};

// The name of the keeper's executable (ProcessSpec::keeperHoldsDescriptors,
// ProcessSpec::outlivesCaller): its command line is "<folder>/tarv-keeper
// [--drain] <count> <program> <arguments>".
inline constexpr std::string_view keeperName = "tarv-keeper";
// This program's executable, beside the keeper, which runs it for
// `ProcessSpec::keeperAfterward` as "tarv-keeper [--drain] --afterward N
// <folder>/tarv <arguments> COUNT PROGRAM ...".
inline constexpr std::string_view mainName = "tarv";

}  // namespace tarv::core
