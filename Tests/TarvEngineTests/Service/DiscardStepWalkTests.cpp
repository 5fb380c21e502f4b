// Every step of a discard and of its undo, walked: for each git call of the
// write, another program acts just before it (an append, an editor's
// rename-save, `git add`, `git commit -am`, `git checkout --`, `git reset
// --hard`, a folder put at the path, a file written into a folder set
// aside), or the program is killed there and started again. The steps are
// the calls a plain run makes, counted afresh each time, so that a new step
// gets its rows by being a step. After each row:
// - every byte any writer wrote is in the working tree, the index, a branch
//   or a recovery point;
// - no name of the program's own is left that its words do not name;
// - the index stages nothing nobody chose, and git lists no file whose
//   bytes match the index;
// - the words match what is found at each path;
// and then `u` gives back the discarded bytes where nothing else wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Service/StepWalk.hpp"

namespace tarv::engine {
namespace {

using namespace walk;
namespace fs = std::filesystem;
const std::stop_token none;
using Paths = std::vector<std::string>;

// --- The scenes ------------------------------------------------------------

struct Scene {
    const char* name;
    bool undo;
    void (*make)(TempGitRepo&);
    // The path the acts on one file aim at.
    const char* target;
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

const Scene scenes[] = {
    {"discardOneFile", false, oneFile, "f"},
    {"discardSeveralKinds", false, severalKinds, "dir/one"},
    {"undoOneFile", true, oneFile, "f"},
    {"undoSeveralKinds", true, severalKinds, "dir/one"},
};

// --- What the program said ---------------------------------------------------

struct Said {
    enum class Kind {
        nothingToDiscard,
        discarded,
        metOthers,
        unfinished,
        refused,
        restored,
        notStarted,
        stoppedPartWay,
    };
    Kind kind = Kind::refused;
    std::string reference;
    Paths done, untouched, others, kept;
    std::optional<std::string> keptIn;
    Paths copies;
    std::string text;
};

Paths namesOf(const std::vector<core::AsideCopy>& copies) {
    Paths names;
    for (const auto& copy : copies) names.push_back(copy.name);
    return names;
}

std::string describe(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const core::GitError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no cause";
}

Said discardWith(GitRepositoryClientLive& client, const std::string& path,
                 const std::vector<core::FileChange>& changes) {
    Said said;
    try {
        said.reference = client.discard(path, changes, none);
        said.kind = said.reference.empty() ? Said::Kind::nothingToDiscard : Said::Kind::discarded;
    } catch (const core::DiscardMetOtherWrites& met) {
        said = {Said::Kind::metOthers, met.snapshot, {}, {}, met.standing, met.kept, {}, namesOf(met.leftAside), {}};
        if (!met.keptIn.empty()) said.keptIn = met.keptIn;
    } catch (const core::UnfinishedDiscard& stopped) {
        said = {Said::Kind::unfinished, stopped.snapshot, stopped.discarded, stopped.untouched,
                stopped.othersStanding, stopped.othersKept, stopped.keptIn, namesOf(stopped.copies),
                describe(stopped.cause)};
        if (!stopped.onlyThose) said.text += " (lists not read)";
    } catch (...) {
        said.text = describe(std::current_exception());
    }
    return said;
}

Said undoWith(GitRepositoryClientLive& client, const std::string& path, const std::string& reference,
              const Paths& paths) {
    Said said;
    said.reference = reference;
    try {
        const core::SnapshotRestore restore = client.restoreSnapshot(path, reference, paths, none);
        said.kind = Said::Kind::restored;
        said.others = restore.standingPaths;
        said.kept = restore.editedPaths;
        said.keptIn = restore.keptEdits;
        said.copies = namesOf(restore.copies);
    } catch (const core::RestoreNotStarted& refused) {
        said.kind = Said::Kind::notStarted;
        said.keptIn = refused.keptEdits;
        said.text = describe(refused.cause);
    } catch (const core::RestoreKeptEdits& stopped) {
        said.kind = Said::Kind::stoppedPartWay;
        said.done = stopped.restored;
        said.others = stopped.notRestored;
        if (!stopped.keptEdits.empty()) said.keptIn = stopped.keptEdits;
        said.copies = namesOf(stopped.copies);
        said.text = describe(stopped.cause);
    } catch (...) {
        said.text = describe(std::current_exception());
    }
    return said;
}

const char* kindName(Said::Kind kind) {
    constexpr const char* names[] = {"nothing to discard", "discarded", "met other writes", "unfinished",
                                     "refused",            "restored",  "not started",      "stopped part-way"};
    return names[static_cast<int>(kind)];
}

// --- One row -----------------------------------------------------------------

// The repository as the user left it before the discard.
struct Before {
    std::vector<core::FileChange> changes;
    Paths paths;
    std::map<std::string, std::map<std::string, std::string>> files;
    std::map<std::string, std::string> staged;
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

class Row {
public:
    Row(const Scene& scene, const Template& from, Act act, int step, std::string label)
        : scene_(scene),
          act_(act),
          step_(step),
          label_(std::move(label)),
          repo_(TempGitRepo::Start::emptyFolder),
          before_(from.before),
          discarded_(from.discarded) {
        copyRepository(from.repo, repo_);
    }

    // The write, plain, with its steps counted.
    std::vector<Step> countSteps() {
        WalkGit git(repo_);
        git.arm(0, Act::append, scene_.target);
        const Said said = write(*testing::clientWithGit(repo_, git.path()));
        git.disarm();
        EXPECT_EQ(said.kind, scene_.undo ? Said::Kind::restored : Said::Kind::discarded)
            << scene_.name << ", plain: " << kindName(said.kind) << " " << said.text;
        return git.steps();
    }

    void run() {
        WalkGit git(repo_);
        if (act_ == Act::kill) return killed(git);
        git.arm(step_, act_, scene_.target);
        const Said said = write(*testing::clientWithGit(repo_, git.path()));
        git.disarm();
        forget();
        expectedBytes(git);
        checkTree(said.copies, said);
        checkWords(said, git);
        if (!scene_.undo) {
            undoAfter(said.reference, false);
        } else if (said.kind != Said::Kind::restored || !said.others.empty()) {
            // The undo did not bring everything back: `u` again.
            undoAfter(discarded_, false);
        }
    }

private:
    Said write(GitRepositoryClientLive& client) {
        return scene_.undo ? undoWith(client, repo_.path(), discarded_, before_.paths)
                           : discardWith(client, repo_.path(), before_.changes);
    }

    // What another program's act touched: every path for a reset or a
    // commit of everything, the path aimed at for the rest.
    bool touched(const std::string& path) const {
        if (act_ == Act::kill) return false;
        if (act_ == Act::resetHard || act_ == Act::commitAll) return true;
        return path == scene_.target;
    }

    // Readings of the repository as it stands, each taken once until the
    // next write.
    void forget() {
        changed_.reset();
        staged_.reset();
    }
    bool isClean(const std::string& path) const {
        if (!changed_) changed_ = changedPaths(repo_);
        return clean(*changed_, path);
    }
    const std::map<std::string, std::string>& stagedNow() const {
        if (!staged_) staged_ = staged(repo_);
        return *staged_;
    }

    bool original(const std::string& path) const {
        if (filesUnder(repo_, path) != before_.files.at(path)) return false;
        // What the user staged is in the index (HEAD may have moved under
        // it); where the user staged nothing, the index stages nothing.
        const auto was = before_.staged.find(path);
        if (was == before_.staged.end()) return !stagedNow().contains(path);
        const auto entry = repo_.run({"ls-files", "-s", "--", ":(literal)" + path}).out;
        if (was->second == "0") return entry.empty();
        return entry.starts_with(was->second + " 0\t");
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

    void expectedBytes(const WalkGit& git) {
        for (const auto& bytes : git.wrote()) expected_.push_back(bytes);
        // An act that came before the recovery point was made wrote over
        // the user's own bytes where it acted: the point holds its bytes.
        const bool before = git.actedBeforeAnyPoint();
        for (const auto& [path, files] : before_.files) {
            if (before && touched(path)) continue;
            for (const auto& [name, bytes] : files) expected_.push_back(bytes);
        }
        if (const auto entry = git.stagedByAct()) stagedByAct_ = *entry;
    }

    // Bytes, generated names and the index, as found now.
    // Copies stay named from the words that named them on: the list shows
    // each with its file until it goes.
    void checkTree(const Paths& named, const Said& said) {
        named_.insert(named_.end(), named.begin(), named.end());
        const std::string where = label_ + " [" + kindName(said.kind) + " " + said.text + "]";
        const auto held = heldBlobs(repo_);
        for (const auto& bytes : expected_) {
            EXPECT_TRUE(held.contains(blobId(bytes))) << where << ": lost bytes: " << bytes;
        }
        for (const auto& name : asideNames(repo_)) {
            EXPECT_NE(std::find(named_.begin(), named_.end(), name), named_.end()) << where << ": unnamed copy " << name;
        }
        EXPECT_FALSE(fs::exists(repo_.path() + "/.git/index.lock")) << where;
        for (const auto& path : statOnlyDiffering(repo_)) {
            ADD_FAILURE() << where << ": the index holds no stat data for " << path << foundAt(path);
        }
        for (const auto& [path, entry] : stagedNow()) {
            const auto was = before_.staged.find(path);
            const bool user = was != before_.staged.end() && was->second == entry;
            const bool other = entry != "0" && stagedByAct_.find(entry.substr(entry.find(' ') + 1)) != std::string::npos &&
                               stagedByAct_.find(path) != std::string::npos;
            EXPECT_TRUE(user || other) << where << ": staged nobody chose: " << path << " " << entry;
        }
    }

    void checkWords(const Said& said, const WalkGit& git) const {
        const std::string where = label_ + " [" + kindName(said.kind) + " " + said.text + "]\nact: " + git.actLog();
        const auto inList = [](const Paths& list, const std::string& path) {
            return std::find(list.begin(), list.end(), path) != list.end();
        };
        if (said.keptIn) {
            for (const auto& path : said.kept) {
                EXPECT_EQ(repo_.run({"cat-file", "-e", *said.keptIn + ":" + path}).exitCode == 0 ||
                              repo_.run({"ls-tree", *said.keptIn, "--", path}).out.empty() == false,
                          true)
                    << where << ": not in " << *said.keptIn << ": " << path << foundAt(path);
            }
        }
        const bool journal = fs::exists(repo_.path() + "/.git/" + std::string(RestoreJournal::fileName));
        for (const auto& path : before_.paths) {
            switch (said.kind) {
                case Said::Kind::discarded:
                    EXPECT_TRUE(isClean(path)) << where << ": said discarded: " << path << foundAt(path);
                    break;
                case Said::Kind::metOthers:
                    if (inList(said.others, path)) {
                        EXPECT_FALSE(isClean(path)) << where << ": said another's write stands: " << path << foundAt(path);
                    } else {
                        EXPECT_TRUE(isClean(path)) << where << ": said discarded: " << path << foundAt(path);
                    }
                    break;
                case Said::Kind::unfinished:
                    if (inList(said.done, path)) {
                        EXPECT_TRUE(isClean(path)) << where << ": said discarded: " << path << foundAt(path);
                    }
                    if (inList(said.untouched, path)) {
                        EXPECT_TRUE(original(path)) << where << ": said untouched: " << path << foundAt(path);
                    }
                    if (inList(said.others, path)) {
                        EXPECT_FALSE(isClean(path) || original(path)) << where << ": said another's: " << path << foundAt(path);
                    }
                    break;
                case Said::Kind::nothingToDiscard:
                case Said::Kind::refused:
                    if (!touched(path)) {
                        EXPECT_TRUE(original(path)) << where << ": said nothing changed: " << path << foundAt(path);
                    }
                    break;
                case Said::Kind::restored:
                    if (inList(said.others, path)) {
                        EXPECT_FALSE(original(path)) << where << ": said another's write stands: " << path << foundAt(path);
                    } else {
                        EXPECT_TRUE(original(path)) << where << ": said brought back: " << path << foundAt(path);
                    }
                    break;
                case Said::Kind::notStarted:
                    if (!touched(path)) {
                        EXPECT_TRUE(isClean(path)) << where << ": said nothing changed: " << path << foundAt(path);
                    }
                    break;
                case Said::Kind::stoppedPartWay:
                    if (inList(said.done, path)) {
                        EXPECT_TRUE(original(path)) << where << ": said brought back: " << path << foundAt(path);
                    }
                    if (inList(said.others, path)) {
                        EXPECT_FALSE(original(path)) << where << ": said not back: " << path << foundAt(path);
                    }
                    break;
            }
        }
        const bool unfinished = said.kind == Said::Kind::unfinished || said.kind == Said::Kind::stoppedPartWay;
        // The record stays only to finish the write, or to name copies
        // that stay.
        if (!unfinished && asideNames(repo_).empty()) {
            EXPECT_FALSE(journal) << where << ": a record is left";
        }
    }

    // `u` once the write ended (the discard's, or the one the walk undid
    // again): the discarded bytes come back where nothing else wrote.
    void undoAfter(std::string reference, bool afterKill) {
        if (reference.empty()) return;
        const Said said = undoWith(*testing::liveClient(repo_), repo_.path(), reference, before_.paths);
        forget();
        const std::string where = label_ + ", then u [" + kindName(said.kind) + " " + said.text + "]";
        checkTree(said.copies, said);
        if (act_ == Act::resetHard || act_ == Act::commitAll) return;
        for (const auto& path : before_.paths) {
            if (touched(path)) continue;
            EXPECT_TRUE(original(path)) << where << ": not brought back: " << path << foundAt(path);
        }
        EXPECT_FALSE(fs::exists(repo_.path() + "/.git/" + std::string(RestoreJournal::fileName)) &&
                     said.kind != Said::Kind::stoppedPartWay && asideNames(repo_).empty())
            << where << (afterKill ? " (after a kill)" : "");
    }

    // The program killed at the step (its git with it), then started again.
    void killed(WalkGit& git) {
        git.arm(step_, Act::kill, scene_.target);
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            try {
                write(*testing::clientWithGit(repo_, git.path()));
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        while (!git.paused() && ::waitpid(program, &status, WNOHANG) == 0) ::usleep(1000);
        const bool reached = git.paused();
        ::kill(program, SIGKILL);
        ::waitpid(program, &status, 0);
        if (reached) git.release();
        ASSERT_TRUE(reached) << label_ << ": the step never came";
        const auto next = testing::liveClient(repo_);
        std::optional<core::UnfinishedRestore> found;
        try {
            found = next->unfinishedRestore(repo_.path(), none);
            next->settleLeftovers(repo_.path(), none);
        } catch (...) {
            ADD_FAILURE() << label_ << ": the start failed: " << describe(std::current_exception());
        }
        git.disarm();
        forget();
        checkStart(found);
        undoAfter(found ? found->reference : (scene_.undo ? discarded_ : std::string()), true);
    }

    // What a start after the kill says, against what it finds.
    void checkStart(const std::optional<core::UnfinishedRestore>& found) {
        expected_ = before_.bytes;
        Paths named;
        if (found) {
            named = namesOf(found->leftAside);
            const auto more = namesOf(found->setAside);
            if (found->onlyCopies) named.insert(named.end(), more.begin(), more.end());
        }
        checkTree(named, Said{});
        const std::string where = label_ + ", the start after";
        if (!found) {
            bool allOriginal = true, allClean = true;
            for (const auto& path : before_.paths) {
                allOriginal = allOriginal && original(path);
                allClean = allClean && isClean(path);
            }
            const bool asBefore = scene_.undo ? allClean : allOriginal;
            const bool asAfter = scene_.undo ? allOriginal : allClean;
            EXPECT_TRUE(asBefore || asAfter) << where << ": says nothing, yet the write stands half-done";
            return;
        }
        const auto asItLeaves = [&](const std::string& path) { return scene_.undo ? original(path) : isClean(path); };
        // An undo's `untouched` are not back yet; where none is back, the
        // words say it changed nothing: each stands as the discard left it.
        const bool noneBack = found->untouched.size() == before_.paths.size() && found->indexPending.empty();
        const auto asItFound = [&](const std::string& path) {
            if (!scene_.undo) return original(path);
            return noneBack ? isClean(path) : !original(path);
        };
        for (const auto& path : found->done) EXPECT_TRUE(asItLeaves(path)) << where << ": said done: " << path << foundAt(path);
        for (const auto& path : found->untouched) EXPECT_TRUE(asItFound(path)) << where << ": said untouched: " << path << foundAt(path);
        EXPECT_TRUE(found->othersStanding.empty()) << where << ": names another program's write; none ran";
        // Nothing left to finish: the record is withdrawn, and the next
        // start says nothing more (copies aside alone are named again).
        const bool nothingLeft = noneBack ||
                                 (found->done.size() == before_.paths.size() && found->othersStanding.empty());
        if (nothingLeft && !found->onlyCopies) {
            const auto again = testing::liveClient(repo_)->unfinishedRestore(repo_.path(), none);
            EXPECT_TRUE(!again || again->onlyCopies) << where << ": said again at the next start";
        }
    }

    const Scene& scene_;
    Act act_;
    int step_;
    std::string label_;
    TempGitRepo repo_;
    Before before_;
    std::string discarded_;
    std::vector<std::string> expected_;
    std::string stagedByAct_;
    Paths named_;
    mutable std::optional<std::set<std::string>> changed_;
    mutable std::optional<std::map<std::string, std::string>> staged_;
};

// --- The table ---------------------------------------------------------------

struct Walk {
    const Scene* scene;
    Act act;
};

std::vector<Walk> everyWalk() {
    std::vector<Walk> walks;
    for (const auto& scene : scenes) {
        for (const Act act : outsideActs()) walks.push_back({&scene, act});
        walks.push_back({&scene, Act::kill});
    }
    return walks;
}

class DiscardStepWalk : public ::testing::TestWithParam<Walk> {};

// Whether the walk runs `act` at step `number`. Every step gets two of the
// eight acts, turn about, and every kill; TARV_WALK_EVERY_ACT=1 runs every
// act at every step. A file written into a folder set aside runs wherever
// one is.
bool walked(Act act, const Step& step) {
    if (act == Act::intoFolderAside) return step.folderAside;
    if (act == Act::kill) return true;
    if (const char* every = std::getenv("TARV_WALK_EVERY_ACT"); every != nullptr && std::string(every) == "1") {
        return true;
    }
    const auto& acts = outsideActs();
    const auto index = std::find(acts.begin(), acts.end(), act) - acts.begin();
    return (index + step.number) % 4 == 0;
}

TEST_P(DiscardStepWalk, EveryStep) {
    const Walk walk = GetParam();
    const Template from(*walk.scene);
    const std::vector<Step> steps = Row(*walk.scene, from, walk.act, 0, walk.scene->name).countSteps();
    ASSERT_FALSE(steps.empty());
    int rows = 0;
    for (const Step& step : steps) {
        if (!walked(walk.act, step)) continue;
        const std::string label = std::string(walk.scene->name) + ": " + nameOf(walk.act) + " at step " +
                                  std::to_string(step.number) + " of " + std::to_string(steps.size()) + " (git" +
                                  step.command + ")";
        SCOPED_TRACE(label);
        Row(*walk.scene, from, walk.act, step.number, label).run();
        ++rows;
    }
    RecordProperty("rows", rows);
}

INSTANTIATE_TEST_SUITE_P(StepWalk, DiscardStepWalk, ::testing::ValuesIn(everyWalk()),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                             return std::string(info.param.scene->name) + "_" + nameOf(info.param.act);
                         });

}  // namespace
}  // namespace tarv::engine
