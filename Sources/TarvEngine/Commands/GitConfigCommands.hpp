#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Models/UserExcludes.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// Reads and writes git configuration values.
struct GitConfigCommands {
    GitExecutor executor;

    // Every value of `key` (`git config --get-all`), trimmed, blank ones
    // dropped, in git's order; empty when the key is not set. Runs in
    // `directory` (none: this process's folder).
    std::vector<std::string> values(const std::string& key, const std::optional<std::string>& directory,
                                    std::stop_token stop) const;

    // The values of several keys read in one git run (`git config -z
    // --get-regexp` for exactly these names): for each key of `keys`, in
    // that order, what `values` gives for it. Keys are plain names
    // ("section.name", no subsection), matched as git matches them, without
    // regard to case. A read with no answer at all (git failed, whatever its
    // exit code said) throws GitError::commandFailed: no key set is an answer.
    std::vector<std::vector<std::string>> valuesOfKeys(const std::vector<std::string>& keys,
                                                       const std::optional<std::string>& directory,
                                                       std::stop_token stop) const;

    // The last of those values, or none.
    std::optional<std::string> value(const std::string& key, const std::optional<std::string>& directory,
                                     std::stop_token stop) const;

    // `git config --global <key> <value>`.
    void setGlobal(const std::string& key, const std::string& value, std::stop_token stop) const;

    // Where git, run in the working tree `directory`, reads the user's own
    // exclude patterns: `core.excludesFile` read as a path (git expands
    // "~/"; a relative one is taken from `directory`), else git's default
    // under the XDG configuration folder; with the configuration files that
    // may set it (those `git config --list --show-origin` names, then the
    // global ones git reads when they exist). A key git cannot read as a
    // path gives no file, as git then reads none; a listing git refuses or
    // one past any real configuration's size gives the global files alone.
    core::UserExcludes userExcludes(const std::string& directory, std::stop_token stop) const;

private:
    std::optional<std::string> excludesFile(const std::string& directory, std::stop_token stop) const;
    std::vector<std::string> configFiles(const std::string& directory, std::stop_token stop) const;
    // `name` in git's own folder of the XDG configuration folder
    // ($XDG_CONFIG_HOME/git, else $HOME/.config/git), as git's environment
    // names it; none without either.
    std::optional<std::string> xdgFile(const std::string& name) const;
};

}  // namespace tarv::engine
