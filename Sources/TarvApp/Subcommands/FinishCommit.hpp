#pragma once

#include <string>
#include <vector>

namespace tarv::app::FinishCommit {

// The hidden mode "tarv --finish-commit GIT REPOSITORY INDEX STATUS" that the
// keeper of a commit's git runs once git has ended with STATUS, still
// holding the commit's turn and mark (see CommitIndex): finishes the commit
// (or the undo of one) of the private index INDEX in REPOSITORY with the git
// GIT, whether or not the program that started it is still there. `arguments` are the words
// after the mode. It is not to be cut short, so the signals that end a
// command line are ignored; it prints nothing (its output would be taken
// for git's). 0 when the commit was finished, 1 otherwise.
int run(const std::vector<std::string>& arguments);

}  // namespace tarv::app::FinishCommit
