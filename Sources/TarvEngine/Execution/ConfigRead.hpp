#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine::ConfigRead {

// One setting as git listed it: its name, lower-cased as git prints it, and
// its value (none: the key stands with no value at all, "[core]
// sharedRepository", which git reads as true).
struct Entry {
    std::string name;
    std::optional<std::string> value;
};

// Every setting of `keys` in git's order, read in one git run in
// `directory` (none: this process's folder): `git config -z --get-regexp`
// for exactly these names. Keys are plain names ("section.name", no
// subsection), matched as git matches them, without regard to case.
// `type` ("bool"): git's canonical form of each value ("--type=bool").
//
// git exits 1 both when no key is set and when it fails in a way of its own
// (a wrapper that refuses to run, a configuration it cannot parse). A key
// set on the command line with `-c` is always listed by a git that read its
// configuration: without it the read failed, whatever the exit code, and
// GitError::commandFailed is thrown with what git said. No key set is an
// answer, never a failure.
std::vector<Entry> entries(const GitExecutor& executor, const std::vector<std::string>& keys,
                           const std::optional<std::string>& directory, std::stop_token stop,
                           std::optional<std::string_view> type = std::nullopt);

// The lower-cased form git prints `key` in.
std::string lowered(std::string_view key);

}  // namespace tarv::engine::ConfigRead
