#pragma once

#include <string>

namespace tarv::core {

// A process that holds the owner mark of a piece of work in the git folder
// (a commit, a discard, an undo): that work cannot be finished or taken
// back until it ends.
struct MarkHolder {
    int pid = 0;
    // Its command line, arguments joined by spaces and cut to a short line.
    std::string command;
    // Whether it is another copy of this program (whose work is under way),
    // rather than a git or a process one left running.
    bool isThisProgram = false;

    bool operator==(const MarkHolder&) const = default;
};

}  // namespace tarv::core
