#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/Bytes.hpp"
#include "TarvCore/Models/ProcessResult.hpp"
#include "TarvCore/Ports/ProcessRunning.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Locator/GitInstallation.hpp"

namespace tarv::engine {

// The one place where a git invocation becomes a child process: it puts the
// fixed arguments in front, layers the environment, runs the process through
// the port and turns an exit code the caller did not allow into
// GitError::commandFailed. Immutable; any number of runs may be in flight.
struct GitExecutor {
    // How one command is run; the defaults suit a read.
    struct Options {
        // Whether the command only reads (it then takes no optional locks).
        // A command that writes must say false: it then runs to its end even
        // when this program dies before it (ProcessSpec::outlivesCaller), as
        // the same command run from a shell would.
        bool readOnly = true;
        // Bytes for git's standard input, which is then closed; none: no input.
        std::optional<core::Bytes> stdin = std::nullopt;
        // Per-call variables, laid over everything else.
        std::map<std::string, std::string> environment = {};
        // The exit codes that count as success.
        std::set<std::int32_t> allowedExitCodes = {0};
        // Wall-clock limit of the run; none: the run takes as long as git
        // needs. A limit ends git with SIGKILL, so a command that writes to
        // the repository has none (git killed while it holds a lock such as
        // index.lock leaves the repository locked for every later command).
        std::optional<std::chrono::milliseconds> timeout = std::chrono::seconds(60);
        // Whether git may look for the repository in the folders above
        // `directory` (only the lookup of a folder's repository root does).
        // Otherwise git is held to `directory` itself: when its ".git" is
        // gone the call fails instead of running in a repository above.
        bool searchesAbove = false;
        // Whether the command may contact a remote (fetch, pull, push,
        // clone, ls-remote). Only such a command gets the askpass programs
        // and their bridge; every other git, and whatever it starts (hooks,
        // a core.fsmonitor program), runs without them. What a network git
        // starts does see the bridge: its hooks (reference-transaction,
        // pre-push) and the programs the repository names for it
        // (remote.<name>.uploadpack, core.sshCommand) run with the user's
        // rights and can ask it in git's words, as git's own hooks can ask
        // the user's credential helpers. The bridge answers with the token
        // only git's own prompt for the hosting host, and only for a git
        // whose route there no configuration it reads has changed (see
        // `run`); every other question goes to the user as what it is.
        bool contactsRemote = false;
        // For a git that writes under a keeper (`heldDescriptors`): the
        // arguments of this program's step the keeper runs once git has
        // ended, still holding them (ProcessSpec::keeperAfterward). Empty:
        // none.
        std::vector<std::string> afterward = {};
    };

    std::shared_ptr<core::ProcessRunning> runner;
    GitInstallation installation;
    std::optional<GitEnvironment::Isolation> isolation = std::nullopt;
    std::optional<GitEnvironment::Askpass> askpass = std::nullopt;
    std::map<std::string, std::string> extraEnvironment = {};
    // Descriptors held for every git this executor starts that writes
    // (`Options::readOnly` false), by a keeper of that git
    // (ProcessSpec::keeperHoldsDescriptors): the repository's write turn and
    // the owner mark of a piece of work, each held until the last of its
    // gits ends, even one that outlives this program, and never by what a
    // git or its hooks leave running. A read ends with this program, which
    // holds them itself meanwhile. A git that writes while any is
    // held leaves git's upkeep (gc, maintenance) to later commands.
    std::vector<int> heldDescriptors = {};
    // Whether every git this executor starts runs without a time limit,
    // whatever its options say: the gits of a write whose reads belong to
    // it (an undo of a discard lists and reads the whole recovery point
    // before it writes). A limit meant for a screen's reads must not end
    // such a write half-way, however large the repository or busy the
    // machine; the write runs to its end as its writing gits do.
    bool withoutTimeLimits = false;
    // Whether the gits it starts run for work the user did not start (the
    // background fetch): their askpass keys grant `unattended`, so their
    // questions say so.
    bool unattended = false;

    // Runs `git <base arguments> <arguments>` in `directory` (none: this
    // process's own folder), with GIT_CEILING_DIRECTORIES set to the folder
    // above `directory` unless the call searches above, and `askpass` only
    // when the call contacts a remote (with a key of its own from
    // `askpass->keys`, revoked when the run is over, granting what the git
    // was started with: its helpers set aside or not, and whether the
    // configuration git reads in `directory` changes how it reaches the
    // hosting service, read by one more git first when the helpers are set
    // aside). That check covers `directory`'s repository alone: a git that
    // contacts a remote must not enter another (a submodule), which the
    // caller ensures (GitRemoteCommands turns git's recursion off and
    // fetches each submodule with a git of its own, checked there).
    // Returns the result
    // untouched when its exit code is allowed; throws GitError::commandFailed
    // otherwise, with git's standard error (or, when that is empty, its short
    // standard output). Process errors (spawn failure, time-out,
    // cancellation) pass through unchanged.
    core::ProcessResult run(const std::vector<std::string>& arguments, const std::optional<std::string>& directory,
                            const Options& options, std::stop_token stop) const;
    core::ProcessResult run(const std::vector<std::string>& arguments, const std::optional<std::string>& directory,
                            std::stop_token stop) const;

    // As `run`, for a git whose standard output is read only up to
    // `maxOutput` bytes: none when it writes more, in which case git is
    // ended there and no more than the bound was ever held (for a read
    // without input, on a runner that streams; otherwise the output is held
    // whole first).
    std::optional<core::ProcessResult> runBounded(const std::vector<std::string>& arguments,
                                                  const std::optional<std::string>& directory, const Options& options,
                                                  std::size_t maxOutput, std::stop_token stop) const;

    // As `run`, for a read whose standard output `take` gets a piece at a
    // time as git writes it, on a runner that streams: no more than a piece
    // of it is held here, however much git writes (input, when given, is
    // handed to git whole before it starts). On a runner that does not,
    // `take` gets the whole output at once. The result's standard output is
    // empty. What `take` throws ends git and passes through.
    core::ProcessResult runStreamed(const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& directory, const Options& options,
                                    const std::function<void(std::string_view)>& take, std::stop_token stop) const;

    // The process request `run` hands to the runner.
    core::ProcessSpec spec(const std::vector<std::string>& arguments, const std::optional<std::string>& directory,
                           const Options& options) const;

    // The value of the environment variable `name` as every git this
    // executor starts sees it: set here (isolation, extra environment),
    // cleared here, or else this process's own; none when unset.
    std::optional<std::string> environmentValue(const std::string& name) const;

    // Whether a git run with `options` gets the askpass bridge with the
    // user's credential helpers for the hosting service's web host set
    // aside: it contacts a remote and the bridge answers with the token now.
    bool setsHelpersAside(const Options& options) const;

    bool operator==(const GitExecutor&) const = default;

private:
    core::ProcessSpec spec(const std::vector<std::string>& arguments, const std::optional<std::string>& directory,
                           const Options& options, bool helpersSetAside) const;
    // Whether the configuration git reads in `directory` changes how it
    // reaches the hosting service (HostingRoute); true when git cannot
    // read it or its listing is past HostingRoute::maxListingBytes.
    bool routeChangedByRepository(const std::optional<std::string>& directory, std::stop_token stop) const;
    // `result` when its exit code is allowed; GitError::commandFailed
    // otherwise.
    static core::ProcessResult checked(const std::vector<std::string>& arguments, const Options& options,
                                       core::ProcessResult result);
};

}  // namespace tarv::engine
