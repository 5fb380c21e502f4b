#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tarv::core {

// Throws the file-system error that the file readers and the file adapters
// report for a failed system call on `path`.
[[noreturn]] inline void throwFileError(const char* what, const std::string& path, int error) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path),
                                            std::error_code(error, std::generic_category()));
}

}  // namespace tarv::core
