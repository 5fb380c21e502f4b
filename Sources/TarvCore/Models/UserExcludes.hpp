#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarv::core {

// Where git reads the user's own exclude patterns for a repository (the
// patterns every repository of the user follows beside its .gitignore
// files), and the configuration files that decide which file that is.
struct UserExcludes {
    // The file `core.excludesFile` names, resolved as git resolves it ("~/"
    // expanded, a relative path taken from the working tree's top), or
    // without the key git's default, $XDG_CONFIG_HOME/git/ignore
    // ($HOME/.config/git/ignore when that variable is unset or empty). It
    // may not exist (yet) or be a link. None when git reads no such file:
    // the key set empty or to a path git cannot expand, no home known.
    std::optional<std::string> file;
    // The configuration files whose change may name another file: every
    // file git read its configuration from, and the global ones it reads
    // whenever they exist, in that order, each once.
    std::vector<std::string> configFiles;

    bool operator==(const UserExcludes&) const = default;
};

}  // namespace tarv::core
