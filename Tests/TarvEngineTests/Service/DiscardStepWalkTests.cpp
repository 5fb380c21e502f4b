// Every step of a discard and of its undo, walked: for each git call of the
// write, another program acts just before it (an append, an editor's
// rename-save, `git add`, `git add -A`, `git commit -am`, `git checkout --`,
// `git reset --hard`, the branch moved by `git update-ref` or `git reset
// --soft`, a folder put at the path, a file written into a folder set
// aside), or the program is killed there (with its git, or alone as a
// closed terminal kills it, its keeper finishing that git) and started
// again, or another program acts and the program is killed at the next
// call. The steps are the calls a plain run makes, counted afresh each
// time, so that a new step gets its rows by being a step. Each row says
// whether its act took effect (git refuses some while the index is locked)
// and where its kill came; a walk whose act or kill never took effect
// fails. After each ending (the write's, the start's after a kill, and
// `u`'s) the rules are checked as the user meets them:
// - every byte any writer wrote is in the working tree, the index, a branch
//   or a recovery point;
// - no name of the program's own is left that its words do not name;
// - the index stages nothing nobody chose, and git lists no file whose
//   bytes match the index;
// - the words match what is found at each path;
// - the user's bytes that left the working tree and the index are in a
//   recovery point the words named, or in the one `u` takes back, and `u`
//   never means a commit while they are pending;
// - `u` never says the changes are restored when it wrote nothing;
// and then `u` gives back the discarded bytes where nothing else wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Service/StepWalk.hpp"
#include "TarvEngineTests/Service/StepWalkWords.hpp"
#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvSystem/Process/ChildProcess.hpp"

namespace tarv::engine {
namespace {

using namespace walk;
namespace fs = std::filesystem;
const std::stop_token none;
// How long a write may take to reach the step of its kill, or the git it
// was killed at to end, before the row fails instead of hanging.
constexpr std::chrono::seconds waitLimit{120};

// --- The scenes ------------------------------------------------------------

struct Scene {
    const char* name;
    bool undo;
    void (*make)(TempGitRepo&);
    // The path the acts on one file aim at.
    const char* target;
    // Whether the write sets a folder aside (a file can be written into it).
    bool foldersAside;
    // Where an editor saves and a folder is put instead, when elsewhere:
    // at a path whose file becomes a folder or whose folder becomes a file.
    const char* saveTarget = nullptr;
    const char* folderTarget = nullptr;

    const char* targetOf(Act act) const {
        if (act == Act::editorSave && saveTarget != nullptr) return saveTarget;
        if (act == Act::folderAtPath && folderTarget != nullptr) return folderTarget;
        return target;
    }
};

// One file with a staged version and a further edit.
void oneFile(TempGitRepo& repo) {
    repo.writeFile("f", "f committed\n");
    repo.writeFile("g", "g committed\n");
    repo.commitAll("first");
    repo.writeFile("f", "f staged\n");
    repo.git({"add", "f"});
    repo.writeFile("f", "f working\n");
}

// A file become a folder and a folder become a file, two like files in one
// folder, an untracked file and an added one.
void severalKinds(TempGitRepo& repo) {
    repo.writeFile("e", "e committed\n");
    repo.writeFile("h/x", "h committed\n");
    repo.writeFile("dir/one", "same\n");
    repo.writeFile("dir/two", "same\n");
    repo.commitAll("first");
    repo.removeFile("e");
    repo.writeFile("e/z", "z working\n");
    fs::remove_all(repo.path() + "/h");
    repo.writeFile("h", "h working\n");
    repo.writeFile("dir/one", "same working\n");
    repo.writeFile("dir/two", "same working\n");
    repo.writeFile("u", "untracked\n");
    repo.writeFile("n", "added\n");
    repo.git({"add", "n"});
}

// A staged new file alone: its discard writes the index and no file.
void addedFile(TempGitRepo& repo) {
    repo.writeFile("g", "g committed\n");
    repo.commitAll("first");
    repo.writeFile("n", "added\n");
    repo.git({"add", "n"});
}

// One file edited and nothing staged: its undo writes files and no index.
void plainEdit(TempGitRepo& repo) {
    repo.writeFile("f", "f committed\n");
    repo.writeFile("g", "g committed\n");
    repo.commitAll("first");
    repo.writeFile("f", "f working\n");
}

const Scene scenes[] = {
    {"discardOneFile", false, oneFile, "f", false},
    {"discardSeveralKinds", false, severalKinds, "dir/one", true, "e", "h"},
    {"discardAddedFile", false, addedFile, "n", false},
    {"undoOneFile", true, oneFile, "f", false},
    {"undoSeveralKinds", true, severalKinds, "dir/one", true, "e", "h"},
    {"undoPlainEdit", true, plainEdit, "f", false},
};

// --- One row -----------------------------------------------------------------

// The repository as the user left it before the discard.
struct Before {
    std::vector<core::FileChange> changes;
    Paths paths;
    std::map<std::string, std::map<std::string, std::string>> files;
    std::map<std::string, std::string> staged;
    // The index entries ("ls-files -s" lines).
    std::string index;
    std::vector<std::string> bytes;
};

Before readBefore(const TempGitRepo& repo) {
    Before before;
    before.changes = testing::liveClient(repo)->status(repo.path(), none).files;
    for (const auto& change : before.changes) before.paths.push_back(change.path);
    for (const auto& path : before.paths) {
        before.files[path] = filesUnder(repo, path);
        for (const auto& [name, bytes] : before.files[path]) before.bytes.push_back(bytes);
    }
    before.staged = staged(repo);
    before.index = repo.run({"ls-files", "-s"}).out;
    return before;
}

// The scene made once, and (for the undo) discarded once: each row starts
// from a copy of it.
struct Template {
    explicit Template(const Scene& scene) {
        scene.make(repo);
        before = readBefore(repo);
        if (scene.undo) discarded = testing::liveClient(repo)->discard(repo.path(), before.changes, none);
    }
    TempGitRepo repo;
    Before before;
    std::string discarded;
};

// The entries of `staged` (path to entry) at or inside `path`.
std::vector<std::pair<std::string, std::string>> stagedAt(const std::map<std::string, std::string>& staged,
                                                          const std::string& path) {
    std::vector<std::pair<std::string, std::string>> at;
    for (const auto& [each, entry] : staged) {
        if (inside(each, path)) at.emplace_back(each, entry);
    }
    return at;
}

bool listed(const Paths& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

std::string firstLine(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "(nothing said)" : line;
}

// What a row found of its act and its kill.
struct Took {
    bool act = false;
    bool kill = false;
    bool keeper = false;
};

class Row {
public:
    Row(const Scene& scene, const Template& from, const Plan& plan, std::string label)
        : scene_(scene),
          plan_(plan),
          label_(std::move(label)),
          repo_(TempGitRepo::Start::emptyFolder),
          before_(from.before) {
        copyRepository(from.repo, repo_);
        if (scene.undo) screen_.undo = Pending{from.discarded, before_.paths};
    }

    // The write, plain, with its steps counted.
    std::vector<Step> countSteps() {
        WalkGit git(repo_);
        git.arm(Plan{}, scene_.target, before_.paths);
        const Said said = write(*testing::clientWithGit(repo_, git.path()));
        git.disarm();
        EXPECT_EQ(said.kind, scene_.undo ? Said::Kind::restored : Said::Kind::discarded)
            << scene_.name << ", plain: " << kindName(said.kind) << " " << said.text;
        return git.steps();
    }

    Took run() {
        WalkGit git(repo_);
        git.arm(plan_, scene_.targetOf(plan_.act), before_.paths);
        if (plan_.kill != Kill::none) {
            killed(git);
        } else {
            const Said said = write(*testing::clientWithGit(repo_, git.path()));
            git.disarm();
            noteAct(git);
            ended(said, before_.paths);
            undoNext();
        }
        std::printf("  %s: %s\n", label_.c_str(), outcome_.c_str());
        std::fflush(stdout);
        return took_;
    }

private:
    Said write(GitRepositoryClientLive& client) {
        if (!scene_.undo) return discardWith(client, repo_.path(), before_.changes);
        const Pending undone = *screen_.undo;
        return undoWith(client, repo_.path(), undone.reference, undone.paths);
    }

    std::string where(const Said& said, const std::string& after = {}) const {
        return label_ + after + " [" + kindName(said.kind) + " " + said.text + "]\n  " + outcome_;
    }

    // What the act did, as its git recorded it, and the bytes that must
    // stay held: the user's, and the act's own. An act that came before
    // the recovery point was made wrote over the user's own bytes where it
    // acted: the point holds its bytes.
    void noteAct(const WalkGit& git) {
        expected_ = git.wrote();
        actedBeforePoint_ = plan_.actAt != 0 && git.actedBeforeAnyPoint();
        for (const auto& path : before_.paths) {
            if (actedBeforePoint_ && touched(path)) continue;
            for (const auto& [name, bytes] : before_.files.at(path)) expected_.push_back(bytes);
        }
        if (plan_.actAt == 0) return;
        const ActOutcome acted = git.acted();
        took_.act = acted.tookEffect;
        outcome_ += std::string(nameOf(plan_.act)) +
                    (!acted.ran          ? " never ran"
                     : acted.tookEffect ? " took effect"
                                        : " refused: " + firstLine(acted.said));
        if (!acted.ran) return;
        actLeft_.emplace();
        actLeft_->index = git.indexAfterAct();
        for (const auto& path : before_.paths) actLeft_->files[path] = git.filesAfterAct(path);
    }

    // What another program's act touched: every path for an act of git on
    // everything, the folder it wrote into for a file written into a folder
    // set aside (that folder is back at its path, or kept there, with the
    // file), the path aimed at for the rest.
    bool touched(const std::string& path) const {
        if (plan_.actAt == 0) return false;
        if (plan_.act == Act::resetHard || plan_.act == Act::commitAll || plan_.act == Act::addAll) return true;
        if (plan_.act == Act::intoFolderAside) return filesUnder(repo_, path).contains(path + "/late");
        return path == scene_.targetOf(plan_.act);
    }

    // Readings of the repository as it stands, each taken once until the
    // next write.
    void forget() {
        changed_.reset();
        staged_.reset();
        listing_.reset();
    }
    // Whether `path` stands as a discard leaves it: clean, or (an added
    // file whose path another program made a folder of before the discard
    // read it) its entry gone and that program's folder standing, its files
    // untracked rows of their own.
    bool discardedAt(const std::string& path) const {
        if (isClean(path)) return true;
        if (plan_.act != Act::folderAtPath || path != scene_.targetOf(plan_.act)) return false;
        if (entriesAt(listingNow(), path) != std::vector<std::string>{}) return false;
        const std::string raw = repo_.run({"status", "--porcelain=v1", "-z", "--untracked-files=all", "--", path}).out;
        for (std::size_t at = 0; at < raw.size();) {
            const std::size_t end = raw.find('\0', at);
            if (!raw.substr(at, end - at).starts_with("?? " + path + "/")) return false;
            at = end + 1;
        }
        return true;
    }
    bool isClean(const std::string& path) const {
        if (!changed_) changed_ = changedPaths(repo_);
        return clean(*changed_, path);
    }
    const std::map<std::string, std::string>& stagedNow() const {
        if (!staged_) staged_ = staged(repo_);
        return *staged_;
    }
    const std::string& listingNow() const {
        if (!listing_) listing_ = repo_.run({"ls-files", "-s"}).out;
        return *listing_;
    }

    // Whether `path` stands as the user left it: its files, and its index
    // entries. Where another program moved HEAD under entries, they may be
    // the user's still and stage something against the new HEAD: as the
    // user left them, unless `strict`.
    bool original(const std::string& path, bool strict = false) const {
        if (filesUnder(repo_, path) != before_.files.at(path)) return false;
        const bool entries = entriesAt(listingNow(), path) == entriesAt(before_.index, path);
        const bool stages = stagedAt(stagedNow(), path) == stagedAt(before_.staged, path);
        return strict ? entries && stages : entries || stages;
    }

    // Whether the path's files are the ones the recovery point `reference`
    // holds: where another program wrote over the user's bytes before the
    // point was made, what it wrote is what the point brings back.
    bool asPointHolds(const std::string& path, const std::string& reference) const {
        if (!actedBeforePoint_ || !touched(path)) return false;
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : filesUnder(repo_, path)) files[name] = blobId(bytes);
        return files == pointFiles(repo_, reference, path);
    }

    // Whether `path` stands as another program's act left it, files and
    // index.
    bool asActLeft(const std::string& path) const {
        if (!actLeft_) return false;
        return filesUnder(repo_, path) == actLeft_->files.at(path) &&
               entriesAt(listingNow(), path) == entriesAt(actLeft_->index, path);
    }

    // Whether the user's files at `path` are back while the index holds
    // what another program staged there once they had been discarded: a
    // later write the undo leaves in the index, as it leaves any.
    bool backBesideStaged(const std::string& path) const {
        const bool stages = plan_.act == Act::gitAdd || plan_.act == Act::addAll;
        if (!actLeft_ || !stages) return false;
        return filesUnder(repo_, path) == before_.files.at(path) &&
               entriesAt(listingNow(), path) == entriesAt(actLeft_->index, path);
    }

    // What stands at `path`, for a failure's message.
    std::string foundAt(const std::string& path) const {
        std::string text = "\n  found:";
        for (const auto& [name, bytes] : filesUnder(repo_, path)) text += " " + name + "=" + bytes;
        const auto& entries = stagedNow();
        if (const auto entry = entries.find(path); entry != entries.end()) text += " staged " + entry->second;
        text += "\n  before:";
        if (const auto files = before_.files.find(path); files != before_.files.end()) {
            for (const auto& [name, bytes] : files->second) text += " " + name + "=" + bytes;
        }
        if (const auto entry = before_.staged.find(path); entry != before_.staged.end()) text += " staged " + entry->second;
        return text;
    }

    // The ids of the user's bytes at `path` (its files and its staged
    // version); none where another program wrote over them before the
    // program kept anything.
    std::vector<std::string> userBlobs(const std::string& path) const {
        std::vector<std::string> ids;
        if (actedBeforePoint_ && touched(path)) return ids;
        for (const auto& [name, bytes] : before_.files.at(path)) ids.push_back(blobId(bytes));
        if (const auto entry = before_.staged.find(path); entry != before_.staged.end() && entry->second != "0") {
            ids.push_back(entry->second.substr(entry->second.find(' ') + 1));
        }
        return ids;
    }

    // Bytes, generated names and the index, as found now.
    // Copies stay named from the words that named them on: the list shows
    // each with its file until it goes.
    void checkTree(const Paths& named, const std::string& where) {
        named_.insert(named_.end(), named.begin(), named.end());
        const auto held = heldBlobs(repo_);
        for (const auto& bytes : expected_) {
            EXPECT_TRUE(held.contains(blobId(bytes))) << where << ": lost bytes: " << bytes;
        }
        for (const auto& name : asideNames(repo_)) {
            EXPECT_TRUE(listed(named_, name)) << where << ": unnamed copy " << name;
        }
        EXPECT_FALSE(fs::exists(repo_.path() + "/.git/index.lock")) << where << ": the index lock is left";
        for (const auto& path : statOnlyDiffering(repo_)) {
            ADD_FAILURE() << where << ": the index holds no stat data for " << path << foundAt(path);
        }
        for (const auto& [path, entry] : stagedNow()) {
            const auto was = before_.staged.find(path);
            const bool user = was != before_.staged.end() && was->second == entry;
            const bool other = byAct(path, entry);
            EXPECT_TRUE(user || other) << where << ": staged nobody chose: " << path << " " << entry;
        }
    }

    // Whether another program's act staged `entry` at `path`: a staging
    // act, or a move of HEAD that made the index differ from it.
    bool byAct(const std::string& path, const std::string& entry) const {
        const bool stages = plan_.act == Act::gitAdd || plan_.act == Act::addAll || plan_.act == Act::moveHead ||
                            plan_.act == Act::resetSoft;
        if (!actLeft_ || !stages) return false;
        const auto entries = entriesAt(actLeft_->index, path);
        if (entry == "0") {
            return std::none_of(entries.begin(), entries.end(),
                                [&](const std::string& line) { return line.ends_with("\t" + path); });
        }
        return std::any_of(entries.begin(), entries.end(),
                           [&](const std::string& line) { return line.starts_with(entry + " 0\t"); });
    }

    // The words of one write's ending, against what stands at its paths.
    void checkWords(const Said& said, const Paths& paths, const std::string& where) const {
        const auto stoodBefore = [&](const std::string& path) { return original(path) || asActLeft(path); };
        for (const auto& path : paths) {
            const std::string at = path + foundAt(path);
            switch (said.kind) {
                case Said::Kind::discarded:
                    EXPECT_TRUE(discardedAt(path)) << where << ": said discarded: " << at;
                    break;
                case Said::Kind::metOthers:
                    if (listed(said.others, path)) {
                        EXPECT_FALSE(isClean(path)) << where << ": said another's write stands: " << at;
                    } else {
                        EXPECT_TRUE(discardedAt(path)) << where << ": said discarded: " << at;
                    }
                    break;
                case Said::Kind::unfinished:
                    if (listed(said.done, path)) {
                        EXPECT_TRUE(discardedAt(path)) << where << ": said discarded: " << at;
                    }
                    if (listed(said.untouched, path)) {
                        EXPECT_TRUE(stoodBefore(path)) << where << ": said untouched: " << at;
                    }
                    if (listed(said.others, path)) {
                        EXPECT_FALSE(isClean(path) || original(path, true)) << where << ": said another's: " << at;
                    }
                    break;
                case Said::Kind::nothingToDiscard:
                case Said::Kind::refused:
                    EXPECT_TRUE(stoodBefore(path)) << where << ": said nothing changed: " << at;
                    break;
                case Said::Kind::restored:
                    if (listed(said.others, path)) {
                        EXPECT_FALSE(original(path, true)) << where << ": said another's write stands: " << at;
                    } else {
                        EXPECT_TRUE(original(path) || asPointHolds(path, said.reference) || backBesideStaged(path))
                            << where << ": said brought back: " << at;
                    }
                    break;
                case Said::Kind::notStarted:
                    EXPECT_TRUE(isClean(path) || asActLeft(path)) << where << ": said nothing changed: " << at;
                    break;
                case Said::Kind::stoppedPartWay:
                    if (listed(said.done, path)) {
                        EXPECT_TRUE(original(path) || asPointHolds(path, said.reference))
                            << where << ": said brought back: " << at;
                    }
                    if (listed(said.others, path)) {
                        EXPECT_FALSE(original(path, true)) << where << ": said not back: " << at;
                    }
                    break;
            }
        }
        const bool unfinished = said.kind == Said::Kind::unfinished || said.kind == Said::Kind::stoppedPartWay;
        // The record stays only to finish the write, or to name copies
        // that stay.
        const bool journal = fs::exists(repo_.path() + "/.git/" + std::string(RestoreJournal::fileName));
        if (!unfinished && asideNames(repo_).empty()) {
            EXPECT_FALSE(journal) << where << ": a record is left";
        }
    }

    // The user's bytes that left the working tree and the index are in a
    // point the words named, or in the one `u` takes back at that path;
    // and while any is, `u` takes back a discard, never a commit.
    void checkKept(const std::string& where) {
        const auto atHand = blobsAtHand(repo_);
        std::map<std::string, std::set<std::string>> points;
        const auto holds = [&](const std::string& point, const std::string& id) {
            if (!points.contains(point)) points[point] = blobsOfPoint(repo_, point);
            return points[point].contains(id);
        };
        Paths pending;
        for (const auto& path : before_.paths) {
            for (const auto& id : userBlobs(path)) {
                if (atHand.contains(id)) continue;
                if (!listed(pending, path)) pending.push_back(path);
                const bool named = std::any_of(screen_.named.begin(), screen_.named.end(),
                                               [&](const std::string& point) { return holds(point, id); });
                const bool undone = screen_.undo && holds(screen_.undo->reference, id) &&
                                    std::any_of(screen_.undo->paths.begin(), screen_.undo->paths.end(),
                                                [&](const std::string& each) { return inside(path, each); });
                // Said once a row: what follows from it is no news.
                if (named || undone || !unkept_.insert(path).second) continue;
                ADD_FAILURE() << where << ": the user's bytes of " << path
                              << " left the tree, in no point the words named and not where `u` brings back"
                              << foundAt(path);
            }
        }
        if (!pending.empty() && !screen_.undo && !commitUndone_) {
            commitUndone_ = true;
            ADD_FAILURE() << where << ": `u` would undo a commit while the discarded bytes of " << pending.front()
                          << " are pending";
        }
    }

    // One write's ending: its tree, its words, what the screen keeps.
    void ended(const Said& said, const Paths& paths) {
        forget();
        const std::string at = where(said);
        checkTree(said.copies, at);
        checkWords(said, paths, at);
        if (scene_.undo) {
            const Pending undone = *screen_.undo;
            screen_.undo.reset();
            screen_.undoSaid(said, undone);
        } else {
            screen_.discardSaid(said, paths);
        }
        checkKept(at);
    }

    // `u` as the screen would run it next: the discarded bytes come back
    // where nothing else wrote, and it says "restored" only when it wrote.
    void undoNext() {
        if (!screen_.undo) return;
        const Pending undone = *screen_.undo;
        screen_.undo.reset();
        const std::string before = fingerprint(repo_);
        const Said said = undoWith(*testing::liveClient(repo_), repo_.path(), undone.reference, undone.paths);
        forget();
        const std::string at = where(said, ", then u");
        checkTree(said.copies, at);
        checkWords(said, undone.paths, at);
        const bool plainToast =
            said.kind == Said::Kind::restored && said.others.empty() && !said.keptIn && said.copies.empty();
        if (plainToast) {
            EXPECT_NE(fingerprint(repo_), before) << at << ": said restored, wrote nothing";
        }
        screen_.undoSaid(said, undone);
        checkKept(at);
        for (const auto& path : undone.paths) {
            if (!touched(path)) {
                EXPECT_TRUE(original(path)) << at << ": not brought back: " << path << foundAt(path);
            }
        }
    }

    // The program killed at the step (with its git, or alone, that git
    // then running to its end under its keeper), then started again.
    void killed(WalkGit& git) {
        const std::optional<Paused> paused = killAtPause(git);
        git.disarm();
        noteAct(git);
        took_.kill = paused.has_value();
        took_.keeper = paused && paused->startedBy == core::keeperName;
        if (!outcome_.empty()) outcome_ += ", ";
        outcome_ += paused ? std::string(nameOf(plan_.kill)) + " at step " + std::to_string(plan_.killAt) +
                                 " (git started by " + paused->startedBy + ")"
                           : "the write ended before its kill came";
        if (!paused) {
            // The write ran to its end: what it said went with its program.
            ASSERT_NE(plan_.actAt, 0) << label_ << ": the step never came";
            forget();
            checkTree({}, label_);
            return;
        }
        std::optional<core::UnfinishedRestore> found;
        try {
            const auto next = testing::liveClient(repo_);
            next->settleLeftovers(repo_.path(), none);
            found = next->unfinishedRestore(repo_.path(), none);
        } catch (...) {
            ADD_FAILURE() << label_ << ": the start failed";
        }
        forget();
        checkStart(found);
        undoNext();
    }

    // Runs the write in a program of its own, killed once its git reached
    // the step; returns once that git has ended. None: the program ended
    // first.
    std::optional<Paused> killAtPause(WalkGit& git) {
        const pid_t program = ::fork();
        if (program < 0) {
            ADD_FAILURE() << "fork failed";
            return std::nullopt;
        }
        if (program == 0) {
            try {
                write(*testing::clientWithGit(repo_, git.path()));
            } catch (...) {
            }
            ::_exit(0);
        }
        bool ended = false;
        std::optional<Paused> paused;
        const bool came = tarv::testing::processWaitUntil(
            [&] { return (paused = git.paused()) || (ended = ::waitpid(program, nullptr, WNOHANG) == program); },
            waitLimit);
        if (!ended) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        git.release();
        EXPECT_TRUE(came) << label_ << ": the write neither reached the step of its kill nor ended";
        if (paused) {
            EXPECT_TRUE(tarv::testing::processWaitUntil(
                [&] { return tarv::testing::processIsGone(paused->git); }, waitLimit))
                << label_ << ": the git the program was killed at never ended";
        }
        return paused;
    }

    // What a start after the kill says, against what it finds.
    void checkStart(const std::optional<core::UnfinishedRestore>& found) {
        Paths named;
        if (found) {
            for (const auto& copy : found->leftAside) named.push_back(copy.name);
            if (found->onlyCopies) {
                for (const auto& copy : found->setAside) named.push_back(copy.name);
            }
        }
        const std::string where = label_ + ", the start after\n  " + outcome_;
        checkTree(named, where);
        screen_.startFound(found);
        // An undo killed before its record: the discard it was to take back
        // was done in the program that is gone, which alone kept it for `u`.
        if (found || !scene_.undo) checkKept(where);
        const auto stoodBefore = [&](const std::string& path) {
            return (scene_.undo ? isClean(path) : original(path)) || asActLeft(path);
        };
        const auto asItLeaves = [&](const std::string& path) { return scene_.undo ? original(path) : isClean(path); };
        if (!found) {
            bool allBefore = true, allAfter = true;
            for (const auto& path : before_.paths) {
                allBefore = allBefore && stoodBefore(path);
                allAfter = allAfter && asItLeaves(path);
            }
            EXPECT_TRUE(allBefore || allAfter) << where << ": says nothing, yet the write stands half-done";
            return;
        }
        // An undo's `untouched` are not back yet; where none is back, the
        // words say it changed nothing: each stands as the discard left it.
        const bool noneBack = found->untouched.size() == before_.paths.size() && found->indexPending.empty();
        const auto asItFound = [&](const std::string& path) {
            if (!scene_.undo || noneBack) return stoodBefore(path);
            return !original(path, true);
        };
        for (const auto& path : found->done) {
            EXPECT_TRUE(asItLeaves(path)) << where << ": said done: " << path << foundAt(path);
        }
        for (const auto& path : found->untouched) {
            EXPECT_TRUE(asItFound(path)) << where << ": said untouched: " << path << foundAt(path);
        }
        if (plan_.actAt == 0) {
            EXPECT_TRUE(found->othersStanding.empty()) << where << ": names another program's write; none ran";
        }
        // Nothing left to finish: the record is withdrawn, and the next
        // start says nothing more (copies aside alone are named again).
        const bool nothingLeft = noneBack ||
                                 (found->done.size() == before_.paths.size() && found->othersStanding.empty());
        if (nothingLeft && !found->onlyCopies) {
            const auto again = testing::liveClient(repo_)->unfinishedRestore(repo_.path(), none);
            EXPECT_TRUE(!again || again->onlyCopies) << where << ": said again at the next start";
        }
    }

    // What an act left, read right after it.
    struct ActLeft {
        std::string index;
        std::map<std::string, std::map<std::string, std::string>> files;
    };

    const Scene& scene_;
    Plan plan_;
    std::string label_;
    TempGitRepo repo_;
    Before before_;
    Screen screen_;
    std::string outcome_;
    Took took_;
    std::vector<std::string> expected_;
    bool actedBeforePoint_ = false;
    std::optional<ActLeft> actLeft_;
    Paths named_;
    // Paths whose bytes were found kept nowhere the user is told of, and
    // whether `u` was found to mean a commit: said once a row.
    std::set<std::string> unkept_;
    bool commitUndone_ = false;
    mutable std::optional<std::set<std::string>> changed_;
    mutable std::optional<std::map<std::string, std::string>> staged_;
    mutable std::optional<std::string> listing_;
};

// --- The table ---------------------------------------------------------------

// One walk over the steps of a scene's write: other programs' acts (each
// one at its steps), the program killed, or (`actThenKill`) an act and a
// kill at the next step; `part` of `parts` of its steps (each part a run of
// steps in order).
struct Walk {
    enum class Doing { acts, kill, actThenKill };
    const Scene* scene;
    Doing doing;
    std::vector<Act> acts = {};
    Kill kill = Kill::none;
    int part = 0;
    int parts = 1;
};

bool everyAct() {
    const char* every = std::getenv("TARV_WALK_EVERY_ACT");
    return every != nullptr && std::string(every) == "1";
}

// The acts another program runs at some steps, in turn (a file written
// into a folder set aside runs wherever one is).
const std::vector<Act>& turnAbout() {
    static const std::vector<Act> acts = [] {
        std::vector<Act> some = outsideActs();
        std::erase(some, Act::intoFolderAside);
        return some;
    }();
    return acts;
}

std::string nameOf(const Walk& walk) {
    std::string name = std::string(walk.scene->name);
    switch (walk.doing) {
        case Walk::Doing::acts:
            for (const Act act : walk.acts) name += std::string("_") + walk::nameOf(act);
            break;
        case Walk::Doing::kill: name += std::string("_") + walk::nameOf(walk.kill); break;
        case Walk::Doing::actThenKill: name += "_actThenKill"; break;
    }
    if (walk.parts > 1) name += "_part" + std::to_string(walk.part + 1);
    return name;
}

void PrintTo(const Walk& walk, std::ostream* out) { *out << nameOf(walk); }

// The ctest entries: a scene's acts two by two; its kills, and its acts
// each followed by a kill, one entry each, split in two for the scenes
// with the most steps, so that none runs long under the sanitizers.
std::vector<Walk> everyWalk() {
    std::vector<Walk> walks;
    for (const auto& scene : scenes) {
        const int parts = std::string(scene.name).find("SeveralKinds") != std::string::npos ? 2 : 1;
        const auto& acts = turnAbout();
        for (std::size_t at = 0; at < acts.size(); at += 2) {
            walks.push_back({&scene, Walk::Doing::acts, {acts.begin() + at, acts.begin() + std::min(at + 2, acts.size())}});
        }
        if (scene.foldersAside) walks.push_back({&scene, Walk::Doing::acts, {Act::intoFolderAside}});
        for (int part = 0; part < parts; ++part) {
            walks.push_back({&scene, Walk::Doing::kill, {}, Kill::withGit, part, parts});
            walks.push_back({&scene, Walk::Doing::kill, {}, Kill::alone, part, parts});
            walks.push_back({&scene, Walk::Doing::actThenKill, {}, Kill::none, part, parts});
        }
    }
    return walks;
}

// The plans of `walk` at `step` (of `count`):
// - every kill at every step;
// - each act another program runs at the steps given to it in turn, each
//   step getting one of them; a file written into a folder set aside
//   wherever one is;
// - at every other step an act in turn, and the program killed at the next
//   step, alone and with its git in turn; a file written into a folder set
//   aside, then a kill, wherever one is.
// With TARV_WALK_EVERY_ACT=1, every act at every step, and each act at each
// step followed by each kill (give ctest a longer time limit for these).
std::vector<Plan> plansAt(const Walk& walk, Act act, const Step& step, int count) {
    const int n = step.number;
    const auto& acts = turnAbout();
    const int turns = static_cast<int>(acts.size());
    switch (walk.doing) {
        case Walk::Doing::kill:
            return {{0, Act::append, n, walk.kill}};
        case Walk::Doing::actThenKill: {
            const int killAt = std::min(n + 1, count);
            std::vector<Plan> plans;
            for (const Kill kill : {Kill::alone, Kill::withGit}) {
                const bool inTurn = n % 2 == 0 && (kill == Kill::alone) == (n % 4 == 0);
                for (int turn = 0; turn < turns; ++turn) {
                    if (everyAct() || (inTurn && turn == n / 2 % turns)) {
                        plans.push_back({n, acts[static_cast<std::size_t>(turn)], killAt, kill});
                    }
                }
                if (step.folderAside && (everyAct() || (kill == Kill::alone) == (n % 2 == 0))) {
                    plans.push_back({n, Act::intoFolderAside, killAt, kill});
                }
            }
            return plans;
        }
        case Walk::Doing::acts:
            break;
    }
    if (act == Act::intoFolderAside) return step.folderAside ? std::vector<Plan>{{n, act}} : std::vector<Plan>{};
    const auto index = static_cast<int>(std::find(acts.begin(), acts.end(), act) - acts.begin());
    const bool walked = everyAct() || (index + n) % turns == 0;
    return walked ? std::vector<Plan>{{n, act}} : std::vector<Plan>{};
}

std::string labelOf(const Scene& scene, const Plan& plan, const Step& step, int count) {
    std::string label = std::string(scene.name) + ": ";
    if (plan.actAt != 0) label += std::string(walk::nameOf(plan.act)) + " at step " + std::to_string(plan.actAt);
    if (plan.actAt != 0 && plan.killAt != 0) label += ", then ";
    if (plan.killAt != 0) label += std::string(walk::nameOf(plan.kill)) + " at step " + std::to_string(plan.killAt);
    return label + " of " + std::to_string(count) + " (git" + step.command + ")";
}

// The rows of one act (or of the kills) across the steps of a write.
class Rows {
public:
    Rows(const Walk& walk, const Template& from, const std::vector<Step>& steps)
        : walk_(walk), from_(from), steps_(steps) {}

    // Runs the rows of `act` (none: of the walk's kills) and checks that
    // the act took effect, and the kill came, at some step. An act git
    // refused at every step it was given (the index was locked there) is
    // given the other steps in turn until it takes effect.
    void run(std::optional<Act> act) {
        const int count = static_cast<int>(steps_.size());
        Took any;
        std::set<int> walked;
        // The steps an act and then the program's kill alone came at.
        std::set<int> killedAloneAt;
        for (const Step& step : steps_) {
            if (!inPart(step, count)) continue;
            for (const Plan& plan : plansAt(walk_, act.value_or(Act::append), step, count)) {
                walked.insert(step.number);
                if (plan.actAt == plan.killAt && plan.kill == Kill::alone) killedAloneAt.insert(plan.killAt);
                add(any, runRow(plan, step, count));
            }
        }
        if (act && *act != Act::intoFolderAside) {
            for (const Step& step : steps_) {
                if (any.act) break;
                if (!walked.contains(step.number)) add(any, runRow({step.number, *act}, step, count));
            }
        }
        // An act then a kill: where no act took effect (git refused each
        // while the index was locked), or (in the last part) no git the
        // program was killed at ran under its keeper, the steps of the part
        // in turn, each with the next act and the program killed alone
        // there, from the last (the keeper's gits come last, the finishing
        // step's own after them).
        const bool lastPart = walk_.part + 1 == walk_.parts;
        if (walk_.doing == Walk::Doing::actThenKill) {
            const auto& acts = turnAbout();
            for (auto each = steps_.rbegin(); each != steps_.rend(); ++each) {
                const Step& step = *each;
                if (any.act && (any.keeper || !lastPart)) break;
                if (!inPart(step, count) || killedAloneAt.contains(step.number)) continue;
                const Act next = acts[static_cast<std::size_t>(step.number) % acts.size()];
                add(any, runRow({step.number, next, step.number, Kill::alone}, step, count));
            }
        }
        if (walked.empty()) return;
        const std::string what = act ? walk::nameOf(*act) : nameOf(walk_);
        if (walk_.doing != Walk::Doing::kill) {
            EXPECT_TRUE(any.act) << what << ": the act never took effect at any step";
        }
        if (walk_.doing != Walk::Doing::acts) {
            EXPECT_TRUE(any.kill) << what << ": the kill never came at any step";
            // The gits that finish a write come last.
            if (lastPart) {
                EXPECT_TRUE(any.keeper) << what << ": no git the program was killed at ran under its keeper";
            }
        }
    }

    int rows() const { return rows_; }

private:
    // Whether `step` (of `count`) is in the walk's part of the steps.
    bool inPart(const Step& step, int count) const { return (step.number - 1) * walk_.parts / count == walk_.part; }

    Took runRow(const Plan& plan, const Step& step, int count) {
        const std::string label = labelOf(*walk_.scene, plan, step, count);
        SCOPED_TRACE(label);
        ++rows_;
        return Row(*walk_.scene, from_, plan, label).run();
    }

    static void add(Took& any, const Took& took) {
        any.act = any.act || took.act;
        any.kill = any.kill || took.kill;
        any.keeper = any.keeper || took.keeper;
    }

    const Walk& walk_;
    const Template& from_;
    const std::vector<Step>& steps_;
    int rows_ = 0;
};

class DiscardStepWalk : public ::testing::TestWithParam<Walk> {};

TEST_P(DiscardStepWalk, EveryStep) {
    const Walk walk = GetParam();
    if (walk.doing != Walk::Doing::acts) {
        // The keeper, and this program beside it that does a write's last
        // step, are what finish a git the killed program left running.
        const std::string keeper = system::child::keeperPath();
        ASSERT_TRUE(fs::exists(keeper)) << keeper;
        ASSERT_TRUE(fs::exists(fs::path(keeper).parent_path() / core::mainName)) << keeper;
    }
    const Template from(*walk.scene);
    const std::vector<Step> steps = Row(*walk.scene, from, Plan{}, walk.scene->name).countSteps();
    ASSERT_FALSE(steps.empty());
    Rows rows(walk, from, steps);
    if (walk.doing == Walk::Doing::acts) {
        for (const Act act : walk.acts) rows.run(act);
    } else {
        rows.run(std::nullopt);
    }
    RecordProperty("rows", rows.rows());
    std::printf("  rows: %d\n", rows.rows());
}

INSTANTIATE_TEST_SUITE_P(StepWalk, DiscardStepWalk, ::testing::ValuesIn(everyWalk()),
                         [](const ::testing::TestParamInfo<Walk>& info) { return nameOf(info.param); });

}  // namespace
}  // namespace tarv::engine
