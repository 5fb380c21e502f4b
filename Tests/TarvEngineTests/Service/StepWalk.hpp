#pragma once

// The pieces of the step walk (DiscardStepWalkTests): a git in front of the
// machine's own that counts the calls of one write and, at chosen calls,
// first runs another program's act and stops there for the test to kill
// the program; and the readings of a repository the walk's rules are
// checked on.

#include <sys/types.h>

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
// git's own command on the path the walk aims at (or on everything).
enum class Act {
    append,
    editorSave,
    gitAdd,
    addAll,
    commitAll,
    checkoutPath,
    resetHard,
    // The branch moved by `git update-ref` to a commit (made with
    // commit-tree) whose version of the path is another program's: HEAD
    // moves without the index lock.
    moveHead,
    // `git reset --soft` to a commit without the path: the same, by git's
    // own command.
    resetSoft,
    folderAtPath,
    intoFolderAside,
};

const char* nameOf(Act act);
// Every act, in a fixed order.
const std::vector<Act>& outsideActs();

// How the program is killed at a step: with the git it runs there (which
// then runs nothing), or alone, as a closed terminal kills it (its git then
// runs to its end, and its keeper does what it does after it).
enum class Kill { none, withGit, alone };

const char* nameOf(Kill kill);

// What one row does: an act before call `actAt` (0: none) and a kill at
// call `killAt` (0: none), counted from 1.
struct Plan {
    int actAt = 0;
    Act act = Act::append;
    int killAt = 0;
    Kill kill = Kill::none;
};

// One step of a write: the git call it is, and whether a folder was set
// aside when it came.
struct Step {
    int number = 0;
    std::string command;
    bool folderAside = false;
};

// How an act went: whether it ran, whether it took effect (git refused
// nothing of it), and what it printed.
struct ActOutcome {
    bool ran = false;
    bool tookEffect = false;
    std::string said;
};

// The git call a kill stopped: its process (the git once let go), and the
// name of the process that started it (the keeper, for a git that writes).
struct Paused {
    pid_t git = 0;
    std::string startedBy;
};

// The git of the walk, in its own folder beside the repository.
class WalkGit {
public:
    explicit WalkGit(const TempGitRepo& repo);
    ~WalkGit();
    WalkGit(const WalkGit&) = delete;
    WalkGit& operator=(const WalkGit&) = delete;

    const std::string& path() const { return script_; }
    // Counts the calls from now on and carries out `plan` on `target`;
    // `paths` are the write's paths (what an act leaves there is read
    // right after it). A kill's call waits until `release`, or until this
    // process is gone.
    void arm(const Plan& plan, const std::string& target, const std::vector<std::string>& paths);
    void disarm() const;
    // The calls counted since `arm`.
    std::vector<Step> steps() const;
    // The call chosen for a kill, once it has come (it waits then).
    std::optional<Paused> paused() const;
    // Lets the stopped call go: it ends unrun (Kill::withGit) or runs git.
    void release();

    ActOutcome acted() const;
    // The bytes the act wrote (each as one file's content).
    std::vector<std::string> wrote() const;
    // Whether the act came before any recovery point of the program was
    // made.
    bool actedBeforeAnyPoint() const;
    // The index entries as the act left them ("<mode> <id> <stage>\t<path>"
    // lines), and the files it left at or inside `path` (as filesUnder).
    std::string indexAfterAct() const;
    std::map<std::string, std::string> filesAfterAct(const std::string& path) const;

private:
    std::string folder_;
    std::string script_;
    std::string repository_;
    // Held from a kill's `arm` to `release`: the stopped call waits on it.
    int hold_ = -1;
};

// Every regular file below `path` of the working tree (the file itself
// where it is one), by its path, with its bytes; links as "-> target".
std::map<std::string, std::string> filesUnder(const TempGitRepo& repo, const std::string& path);
std::map<std::string, std::string> filesUnder(const std::string& root, const std::string& path);
// The names of the program's own copies anywhere in the working tree.
std::vector<std::string> asideNames(const TempGitRepo& repo);
// The ids of every blob the working tree, the index and every ref hold.
std::set<std::string> heldBlobs(const TempGitRepo& repo);
// The ids of every blob the working tree (copies included) and the index
// hold: what the user still has without a recovery point.
std::set<std::string> blobsAtHand(const TempGitRepo& repo);
// The ids of the blobs the commit `point` and its parents hold.
std::set<std::string> blobsOfPoint(const TempGitRepo& repo, const std::string& point);
std::string blobId(const std::string& bytes);
// The blobs the commit `point` holds at or inside `path`, by path.
std::map<std::string, std::string> pointFiles(const TempGitRepo& repo, const std::string& point,
                                              const std::string& path);
// The working tree and the index as they stand, in one text: two readings
// are equal when nothing was written in between.
std::string fingerprint(const TempGitRepo& repo);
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
// The index entries at or inside `path`, from `ls-files -s` lines.
std::vector<std::string> entriesAt(const std::string& listing, const std::string& path);
// The paths `git diff-files` lists whose files match the index (its stat
// data alone differs).
std::vector<std::string> statOnlyDiffering(const TempGitRepo& repo);
// Whether `path` is `folder` or lies inside it.
bool inside(const std::string& path, const std::string& folder);

}  // namespace tarv::engine::walk
