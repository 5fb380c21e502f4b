#pragma once

#include <cstddef>
#include <string>

namespace tarv::engine {

// The varying part of the name of a temporary file or folder the program
// makes where others may write too (the git folder, the working tree): one
// nobody can guess before it exists, so that nobody can put a link there
// first for the program to write through.
struct UnpredictableName {
    // `digits` lower-case hexadecimal digits from the system's random source.
    static std::string hex(std::size_t digits);
};

}  // namespace tarv::engine
