#pragma once

#include <string>
#include <string_view>

namespace tarv::engine {

// What git reported as a problem in the standard error of a command that
// still succeeded: its lines that start with "error:" or "fatal:", and the
// warnings that the working tree is not as git made it ("warning: unable to
// unlink …", "warning: unable to rmdir …", "warning: the following paths
// have collided …"), each with the lines that belong to it (the indented
// paths of a list, the rest of a sentence git broke over lines), in order
// and joined by line breaks. Other warnings (a line ending git will
// convert), progress, advice ("hint:") and plain notes ("Switched to branch
// …") are left out. Empty when git reported nothing of that kind.
struct GitWarnings {
    static std::string reported(std::string_view standardError);
};

}  // namespace tarv::engine
