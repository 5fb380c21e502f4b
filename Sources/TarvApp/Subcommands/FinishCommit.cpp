/*
 * Runs the hidden finish-commit mode. It checks that exactly four words came, and ignores hangup,
 * interrupt and termination signals. It then builds a git executor over a POSIX process runner for
 * the given git and asks CommitIndexFiles to finish as the keeper. Any std::exception becomes exit
 * status 1.
 */
#include "TarvApp/Subcommands/FinishCommit.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>

#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

namespace tarv::app::FinishCommit {

int run(const std::vector<std::string>& arguments) {
    if (arguments.size() != 4) return 1;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) std::signal(signal, SIG_IGN);
    const engine::GitExecutor executor{std::make_shared<system::PosixProcessRunner>(),
                                       engine::GitInstallation{arguments[0], core::GitVersion{}}};
    try {
        using namespace engine::CommitIndexFiles;
        // The status goes through atoi, so text that is not a number reaches endingOf as 0.
        finish(executor, arguments[1], arguments[2], endingOf(std::atoi(arguments[3].c_str())), std::nullopt,
               Finisher::keeper, {});
        return 0;
    } catch (const std::exception&) {
        // Everything stays for the program, or a later opening, to finish.
        return 1;
    }
}

}  // namespace tarv::app::FinishCommit
