#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Ports/AskpassKeys.hpp"

namespace tarv::engine {

// The fixed command-line prefix and environment of every git child process:
// no terminal prompt, no pager, a no-op editor, the C locale, no colour,
// unquoted paths.
struct GitEnvironment {
    // Runs git against a private home and global configuration instead of the
    // user's own.
    struct Isolation {
        std::string home;
        std::string globalConfig;
        bool ignoreSystemConfig = true;

        bool operator==(const Isolation&) const = default;
    };

    // The askpass programs git and ssh start for a prompt. They are
    // separate so that the one answering knows who asks: git's own
    // credential prompts, or ssh's, whose text an SSH server may choose.
    struct Askpass {
        std::string git;  // GIT_ASKPASS
        std::string ssh;  // SSH_ASKPASS
        // The variables with which the askpass programs reach the program
        // (where to ask, and the key that shows the asker was started by
        // one of its gits: that git itself, or a hook or program it runs).
        std::map<std::string, std::string> bridge = {};
        // Where each git that gets the bridge takes its own key from: one
        // issued for that git and revoked once it has ended, put into the
        // variable `keyVariable`. None: the bridge as given.
        std::shared_ptr<core::AskpassKeys> keys = nullptr;
        std::string keyVariable = {};
        // Whether the bridge answers with the hosting session's token (a
        // session is signed in). Only then are the user's helpers for the
        // web host set aside; signed out, git asks them as always. None:
        // always set aside.
        std::shared_ptr<const std::atomic<bool>> answersWithToken = nullptr;

        bool operator==(const Askpass&) const = default;
    };

    // Put in front of the arguments of every git command.
    static const std::vector<std::string>& baseArguments();

    // Put in front of the arguments of a git command that gets the askpass
    // programs while they answer with the token: an empty credential helper list for the hosting service's
    // web host, so that no helper of the user's (credential.helper=store,
    // a keychain) keeps the session's token the bridge answers with, and the
    // token lives nowhere once the user signs out. git hands the setting on
    // to what it starts (submodules).
    static const std::vector<std::string>& askpassArguments();

    // The variables a git call adds on top of the inherited environment;
    // the askpass programs and their bridge only when `askpass` is given.
    static std::map<std::string, std::string> variables(bool readOnly, const std::optional<Askpass>& askpass,
                                                        const std::optional<Isolation>& isolation);

    // The variables with which git finds a repository somewhere else than
    // in the folder it runs in, or reads it otherwise than the repository
    // says (configuration given by the caller, another shallow or graft
    // file, replacements off): the ones git sets for a hook or an alias it
    // starts. No git of the program inherits them: the folder opened alone
    // says which repository is read and written. The list git itself gives
    // (GitInstallation::localVariables) is cleared as well.
    static const std::vector<std::string>& locatingVariables();

    // The variables no git of the program inherits: the locating ones, and
    // GIT_REFLOG_ACTION, which would change the words of every reflog entry
    // git writes (a commit's is read back to tell what git did).
    static const std::vector<std::string>& clearedVariables();

    // The per-call environment of every command that names files: git then
    // reads each path literally, so "a[1].txt" can never select "a1.txt"
    // (without it git treats *, ? and [ as patterns even after "--").
    static const std::map<std::string, std::string>& literalPathspecs();
};

}  // namespace tarv::engine
