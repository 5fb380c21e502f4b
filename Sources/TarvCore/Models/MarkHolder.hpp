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
    // Its program's short name for the screen (the file name it runs:
    // "git", "sleep", "tarv"), cut short and free of control characters.
    std::string name = {};
    // The git subcommand it runs ("commit", "stash"), or for another copy of
    // this program the one its write runs now; empty when none is known.
    std::string gitCommand = {};
    // Whether a hook of that git runs now.
    bool runsHook = false;
    // Whether it is this very process: another write of this copy (on
    // another worktree of the same repository) holds the turn.
    bool isThisProcess = false;
    // Whether it is stopped (SIGSTOP, a terminal's ^Z; for a copy of this
    // program, the git its write runs): it lets go of nothing until it is
    // continued.
    bool stopped = false;
    // Whether it runs as another user than this program (a repository
    // shared between users): this user cannot end or continue it.
    bool otherUser = false;

    bool operator==(const MarkHolder&) const = default;
};

}  // namespace tarv::core
