#pragma once

#include <string>

#include "TarvCore/Files/FileError.hpp"

namespace tarv::system {

using core::throwFileError;

// The folder part of a path as the system calls see it: "." for a bare name,
// "/" for an entry of the root.
inline std::string parentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace tarv::system
