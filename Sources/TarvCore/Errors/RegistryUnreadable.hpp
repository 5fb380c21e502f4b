#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tarv::core {

// The stored registry of known repositories is there but cannot be used:
// bytes read whole that are not a registry document this program reads, or
// no regular file within the bound. A read that merely failed (an I/O
// error, no descriptor or memory left) is not this: it throws its own error
// and says nothing about what is stored.
struct RegistryUnreadable : std::exception {
    std::string path;

    explicit RegistryUnreadable(std::string path) : path(std::move(path)) {}

    const char* what() const noexcept override { return "the stored list of repositories cannot be used"; }
};

}  // namespace tarv::core
