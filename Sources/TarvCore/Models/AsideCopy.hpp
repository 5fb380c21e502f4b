#pragma once

#include <string>

namespace tarv::core {

// A copy a discard or an undo set aside under a name of its own in the
// folder of the file it took (`name`, relative to the repository) before it
// wrote `path`: recorded before it moved, so that a program stopped while it
// is aside leaves enough to put it back where it stood, and named with that
// path wherever it stays.
struct AsideCopy {
    std::string path;
    std::string name;

    bool operator==(const AsideCopy&) const = default;
};

}  // namespace tarv::core
