#pragma once

// The pieces of the step walk (DiscardStepWalkTests): a git in front of the
// machine's own that counts the calls of one write and, at a chosen call,
// first runs another program's act or stops there for the test to kill the
// program; and the readings of a repository the walk's rules are checked on.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/TempGitRepo.hpp"

namespace tarv::engine::walk {

using tarv::testing::TempGitRepo;

// What another program does at a step. Each writes its own bytes (and
// copies them to the walk's folder, for the rules to look for) or runs
// git's own command on the path the walk aims at.
enum class Act { append, editorSave, gitAdd, commitAll, checkoutPath, resetHard, folderAtPath, intoFolderAside, kill };

const char* nameOf(Act act);
// The acts another program runs (every act but the kill).
const std::vector<Act>& outsideActs();

// One step of a write: the git call it is, and whether a folder was set
// aside when it came.
struct Step {
    int number = 0;
    std::string command;
    bool folderAside = false;
};

// The git of the walk, in its own folder beside the repository.
class WalkGit {
public:
    explicit WalkGit(const TempGitRepo& repo);

    const std::string& path() const { return script_; }
    // Counts the calls from now on; at call `at` (0: none) runs `act` on
    // `target` first, or (Act::kill) stops there until `release`.
    void arm(int at, Act act, const std::string& target) const;
    void disarm() const;
    // The calls counted since `arm`.
    std::vector<Step> steps() const;
    // Whether the call chosen for a kill has come (it waits then), and the
    // call released: it ends as a git killed with its program, running
    // nothing.
    bool paused() const;
    void release() const;
    // The bytes the act wrote (each as one file's content).
    std::vector<std::string> wrote() const;
    // Whether the act came before any recovery point of the program was
    // made, and the index entry it staged ("<mode> <id> <stage>\t<path>").
    bool actedBeforeAnyPoint() const;
    std::optional<std::string> stagedByAct() const;
    std::string actLog() const;

private:
    std::string folder_;
    std::string script_;
    std::string repository_;
};

// Every regular file below `path` of the working tree (the file itself
// where it is one), by its path, with its bytes; links as "-> target".
std::map<std::string, std::string> filesUnder(const TempGitRepo& repo, const std::string& path);
// The names of the program's own copies anywhere in the working tree.
std::vector<std::string> asideNames(const TempGitRepo& repo);
// The ids of every blob the working tree, the index and every ref hold.
std::set<std::string> heldBlobs(const TempGitRepo& repo);
std::string blobId(const std::string& bytes);
// The paths git lists a change at (one status, renames not paired).
std::set<std::string> changedPaths(const TempGitRepo& repo);
// Whether `changed` lists nothing at `path` or inside it: HEAD's version,
// or nothing, in the index and the working tree.
bool clean(const std::set<std::string>& changed, const std::string& path);
// A copy of the repository `from` (its working tree and git folder) in the
// empty repository folder of `to`, its index's stat data refreshed.
void copyRepository(const TempGitRepo& from, const TempGitRepo& to);
// The index entries that differ from HEAD: path to "<mode> <id>" (a
// removal as "0").
std::map<std::string, std::string> staged(const TempGitRepo& repo);
// The paths `git diff-files` lists whose files match the index (its stat
// data alone differs).
std::vector<std::string> statOnlyDiffering(const TempGitRepo& repo);
std::vector<std::string> snapshotRefs(const TempGitRepo& repo);

}  // namespace tarv::engine::walk
