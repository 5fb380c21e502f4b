#include "TarvEngine/Safety/SharedFileMode.hpp"

#include "TarvEngine/Execution/ConfigRead.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine::SharedFileMode {

std::string settingIn(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    // The listing tells a key with no value (read as true) from one set to
    // nothing (not set), which "--get" prints alike.
    const auto entries = ConfigRead::entries(executor, {"core.sharedRepository"}, repository, stop);
    if (entries.empty()) return {};
    return entries.back().value.value_or("true");
}

}  // namespace tarv::engine::SharedFileMode
