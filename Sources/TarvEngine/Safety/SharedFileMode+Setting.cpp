#include "TarvEngine/Safety/SharedFileMode.hpp"

#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"

namespace tarv::engine::SharedFileMode {

std::string settingIn(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    // "--get" prints a key with no value as an empty value, which would
    // read as not set; the listing tells the two apart: each entry is the
    // key, then a line feed and the value only when it has one, then NUL.
    const auto listed = executor.run({"config", "--null", "--get-regexp", "^core\\.sharedrepository$"}, repository,
                                     write::reading({0, 1}), stop);
    std::string_view entries = listed.stdoutBytes();
    if (entries.ends_with('\0')) entries.remove_suffix(1);
    if (entries.empty()) return {};
    const auto start = entries.rfind('\0');
    const std::string_view last = start == std::string_view::npos ? entries : entries.substr(start + 1);
    const auto newline = last.find('\n');
    if (newline == std::string_view::npos) return "true";
    return std::string(last.substr(newline + 1));
}

}  // namespace tarv::engine::SharedFileMode
