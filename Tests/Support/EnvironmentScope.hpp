#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace tarv::testing {

// Sets (or, with no value, unsets) a variable of this process's environment
// for the life of the value (the children a test starts inherit it), then
// puts back what was there.
class EnvironmentScope {
public:
    EnvironmentScope(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        set(value);
    }
    ~EnvironmentScope() { set(previous_); }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    void set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace tarv::testing
