#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::engine {

// What git's fetch takes from a ".gitmodules" (the working tree's, or the
// one in a commit): each submodule's path and fetch setting by name, and a
// `fetch.recurseSubmodules` of its own, which git reads before the
// repository's configuration.
struct Gitmodules {
    struct Entry {
        std::string path;
        // `submodule.<name>.fetchRecurseSubmodules`, as written.
        std::optional<std::string> fetchRecurse;
    };

    std::map<std::string, Entry> byName;
    std::optional<std::string> fetchRecurse;

    // The arguments of the git whose output `read` takes, for the
    // ".gitmodules" `source` names: `--file` with a path, or `--blob` with
    // a blob such as "<commit>:.gitmodules". git reads no includes there.
    static std::vector<std::string> arguments(const std::string& sourceOption, const std::string& source);
    // The entries in that output (`key\nvalue\0` each); the last of a key
    // wins, as git's fetch reads the file.
    static Gitmodules read(std::string_view listing);

    // The name of the submodule at `path`, if the file names one there.
    std::optional<std::string> nameAt(std::string_view path) const;
    // The setting of the submodule named `name`, if the file has one.
    std::optional<std::string> settingOf(const std::string& name) const;
};

}  // namespace tarv::engine
