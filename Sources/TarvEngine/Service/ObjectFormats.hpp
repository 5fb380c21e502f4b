#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <tuple>

#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// The object format of each repository a client writes (ObjectFormat), read
// from git once per git folder: a folder made anew at the same path (the
// repository removed and made again) is another folder, read again. Safe to
// call from any thread; a read that fails is not remembered.
class ObjectFormats {
public:
    // The length of the ids of the repository at `repository`, whose git
    // folder is `gitDirectory`: 40 or 64 hexadecimal digits.
    std::size_t hexDigits(const GitExecutor& executor, const std::string& repository, const std::string& gitDirectory,
                          std::stop_token stop);

private:
    using Key = std::tuple<std::string, std::uint64_t, std::uint64_t>;
    std::mutex mutex_;
    std::map<Key, std::size_t> known_;
};

}  // namespace tarv::engine
