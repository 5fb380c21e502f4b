// The undo of a discard on real git: it is found again after the program
// stopped in the middle, it keeps what stands in its way before writing,
// gives back what the discard took whatever its kind, leaves later work in
// the index alone, and a discard with nothing left to discard records
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Support/RepoClientGatedRunner.hpp"
#include "Support/RepoClientSync.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Service/ScriptedGit.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::TempGitRepo;
namespace fs = std::filesystem;
const std::stop_token none;

// Real git, with hooks that run before and after each git command and may
// end the write there as the program's end would (they throw): what is
// written until then stays written.
class HookedRunner final : public core::ProcessRunning {
public:
    // Runs before `spec` starts; true stops the write there.
    std::function<bool(const core::ProcessSpec&)> before;
    // Runs once `spec` ended; true stops the write there.
    std::function<bool(const core::ProcessSpec&)> after;

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        if (before && before(spec)) throw std::runtime_error("the program stopped here");
        core::ProcessResult result = real_.run(spec, stop);
        if (after && after(spec)) throw std::runtime_error("the program stopped here");
        return result;
    }

private:
    system::PosixProcessRunner real_;
};

// Whether `spec` runs git with all of `words`, on the user's own index
// (not a temporary one of a recovery point).
bool runs(const core::ProcessSpec& spec, std::initializer_list<std::string_view> words) {
    // A git on an index of the write's own counts only where it writes the
    // working tree: the discard's checkout of HEAD's versions.
    const bool checkout = std::find(spec.arguments.begin(), spec.arguments.end(), "checkout-index") != spec.arguments.end();
    if (spec.environment.contains("GIT_INDEX_FILE") && !checkout) return false;
    for (const auto word : words) {
        if (std::find(spec.arguments.begin(), spec.arguments.end(), word) == spec.arguments.end()) return false;
    }
    return true;
}

std::string refs(const TempGitRepo& repo) { return repo.git({"for-each-ref", "refs/tarv/"}); }

// A repository of one commit, with a.txt staged and edited again, b.txt
// edited and u.txt new: every kind a discard handles.
void makeChanges(TempGitRepo& repo) {
    repo.writeFile("a.txt", "a committed\n");
    repo.writeFile("b.txt", "b committed\n");
    repo.commitAll("only commit");
    repo.writeFile("a.txt", "a staged\n");
    repo.git({"add", "a.txt"});
    repo.writeFile("a.txt", "a working\n");
    repo.writeFile("b.txt", "b working\n");
    repo.writeFile("u.txt", "untracked\n");
}

void expectChangesBack(const TempGitRepo& repo) {
    EXPECT_EQ(repo.readFile("a.txt"), "a working\n");
    EXPECT_EQ(repo.git({"show", ":a.txt"}), "a staged\n");
    EXPECT_EQ(repo.readFile("b.txt"), "b working\n");
    EXPECT_EQ(repo.readFile("u.txt"), "untracked\n");
}

// A program killed during a discard, or during its undo, leaves a record:
// a new client (the next start) settles what it set aside, says what each
// file holds, and `u` then finishes the undo; nothing is left to find after
// that. The files the discard never reached (or the undo already wrote
// back) are not taken for later edits.
TEST(RepositoryClientUnfinishedRestore, TheNextStartFindsItAndTheUndoFinishesIt) {
    using namespace testing::scripted;
    struct Case {
        const char* name;
        core::UnfinishedRestore::Step step;
        std::string when;
        bool afterGit;
        // What the start finds discarded (an undo: brought back).
        std::vector<std::string> done;
    };
    const Case cases[] = {
        // Everything it took goes back: nothing was discarded.
        {"before git wrote HEAD's versions", core::UnfinishedRestore::Step::discard, headWritten, false, {}},
        // git wrote them and put the index in place; the untracked file's
        // copy goes back where nothing stands.
        {"once git wrote HEAD's versions", core::UnfinishedRestore::Step::discard, headWritten, true,
         {"a.txt", "b.txt"}},
        {"before the undo wrote", core::UnfinishedRestore::Step::undo, undoSetAside, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        makeChanges(repo);
        const std::string head = repo.revParse("HEAD");
        const auto plain = testing::liveClient(repo);
        const auto files = plain->status(repo.path(), none).files;
        ASSERT_EQ(files.size(), 3u);
        std::vector<std::string> paths;
        for (const auto& file : files) paths.push_back(file.path);
        std::string reference;
        if (c.step == core::UnfinishedRestore::Step::undo) reference = plain->discard(repo.path(), files, none);
        const auto stopping = scriptedClient(repo, c.when, 1, pauseThere(repo), c.afterGit);
        killedAtPause(repo, [&] {
            if (c.step == core::UnfinishedRestore::Step::discard) {
                stopping->discard(repo.path(), files, none);
            } else {
                stopping->restoreSnapshot(repo.path(), reference, paths, none);
            }
        });
        const std::string record = repo.path() + "/.git/tarv-restore-in-progress";
        struct stat info {};
        ASSERT_EQ(::stat(record.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        {
            // The keeper of the killed program's last git lets the mark go
            // once that git's step is over.
            const std::string mark = repo.path() + "/.git/" + std::string(RestoreJournal::ownerName);
            ASSERT_TRUE(std::filesystem::exists(mark)) << "the killed program's mark is left";
            tarv::testing::eventually([&] { return OwnerMark::ownerless(mark); });
            auto running = OwnerMark::takeOver(mark);
            ASSERT_TRUE(running) << "the killed program's mark is left, held by nobody";
            EXPECT_EQ(testing::liveClient(repo)->unfinishedRestore(repo.path(), none), std::nullopt)
                << "while a program holds its mark";
            running->leaveMarked();
        }
        const auto next = testing::liveClient(repo);
        next->settleLeftovers(repo.path(), none);
        const auto found = next->unfinishedRestore(repo.path(), none);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->step, c.step);
        EXPECT_EQ(found->paths, paths);
        if (reference.empty()) reference = found->reference;
        EXPECT_EQ(found->reference, reference);
        // What it had set aside was settled: nothing of it is left.
        EXPECT_EQ(found->leftAside, std::vector<core::AsideCopy>{});
        EXPECT_EQ(found->done, c.done);
        EXPECT_EQ(found->othersStanding, std::vector<std::string>{});
        if (c.step == core::UnfinishedRestore::Step::discard) {
            const auto outcome = next->restoreSnapshot(repo.path(), found->reference, found->paths, none);
            EXPECT_EQ(outcome.editedPaths, std::vector<std::string>{});
            EXPECT_FALSE(outcome.keptEdits);
            expectChangesBack(repo);
        }
        EXPECT_EQ(repo.revParse("HEAD"), head) << "the only commit stays";
        EXPECT_EQ(next->unfinishedRestore(repo.path(), none), std::nullopt);
    }
}

// A discard under way when the program quits (the user's quit, a hangup
// of its terminal) runs to its end, but nobody sees it said: it leaves its
// record, and the next start says it was done and offers its undo. One that
// completes while the program shows it leaves nothing.
TEST(RepositoryClientUnfinishedRestore, ADiscardThatCompletesOnceNobodyListensIsOfferedAtTheNextStart) {
    for (const bool quits : {true, false}) {
        SCOPED_TRACE(quits ? "the program quits while it runs" : "the program shows it");
        TempGitRepo repo;
        makeChanges(repo);
        auto runner = std::make_shared<HookedRunner>();
        const auto client = testing::liveClient(repo, runner);
        const auto files = client->status(repo.path(), none).files;
        std::vector<std::string> paths;
        for (const auto& file : files) paths.push_back(file.path);
        const std::string record = repo.path() + "/.git/" + std::string(RestoreJournal::fileName);
        // The program quits once the discard is under way (its record is there).
        runner->before = [&](const core::ProcessSpec&) {
            if (quits && fs::exists(record)) client->stopListening();
            return false;
        };

        const std::string reference = client->discard(repo.path(), files, none);
        EXPECT_FALSE(repo.exists("u.txt"));
        EXPECT_EQ(repo.readFile("b.txt"), "b committed\n");

        const auto next = testing::liveClient(repo);
        const auto found = next->unfinishedRestore(repo.path(), none);
        if (!quits) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found);
        // Its record names what it set aside, each with its own path; none
        // of it is left.
        EXPECT_FALSE(found->setAside.empty());
        for (const auto& aside : found->setAside) {
            EXPECT_NE(std::find(paths.begin(), paths.end(), aside.path), paths.end()) << aside.path;
        }
        EXPECT_EQ(found->step, core::UnfinishedRestore::Step::discard);
        EXPECT_EQ(found->reference, reference);
        EXPECT_EQ(found->paths, paths);
        EXPECT_TRUE(found->finished);
        EXPECT_EQ(found->done, paths) << "every file is found discarded";
        next->restoreSnapshot(repo.path(), found->reference, found->paths, none);
        expectChangesBack(repo);
        EXPECT_EQ(next->unfinishedRestore(repo.path(), none), std::nullopt);
    }
}

// An undo whose record cannot be written (a full disk) writes nothing and
// says so in both languages: nothing was touched, and `u` may try again.
TEST(RepositoryClientUndoDiscard, AnUndoThatCannotWriteItsRecordTouchesNothing) {
    TempGitRepo repo;
    makeChanges(repo);
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.path);
    const std::string reference = client->discard(repo.path(), files, none);
    // The record's place is taken by a folder, so that putting the record
    // there fails as a full disk makes it fail.
    const std::string record = repo.path() + "/.git/" + std::string(RestoreJournal::fileName);
    fs::create_directories(record + "/in-the-way");

    try {
        client->restoreSnapshot(repo.path(), reference, paths, none);
        ADD_FAILURE() << "the undo ran";
    } catch (const core::RestoreNotStarted& failed) {
        try {
            std::rethrow_exception(failed.cause);
        } catch (const core::GitError& refused) {
            const auto* said = std::get_if<core::GitError::InvalidArgument>(&refused.value);
            ASSERT_NE(said, nullptr) << refused.description();
            EXPECT_TRUE(said->message.starts_with("No se pudo escribir el registro de la escritura en curso en '" +
                                                  record + "': "))
                << said->message;
            EXPECT_TRUE(said->message.ends_with(". No se ha tocado nada.")) << said->message;
            EXPECT_TRUE(said->englishMessage.starts_with(
                "The record of the write in progress could not be written at '" + record + "': "))
                << said->englishMessage;
            EXPECT_TRUE(said->englishMessage.ends_with(". Nothing was touched.")) << said->englishMessage;
        }
    }
    EXPECT_FALSE(repo.exists("u.txt"));
    EXPECT_EQ(repo.readFile("b.txt"), "b committed\n");
    EXPECT_EQ(repo.readFile("a.txt"), "a committed\n");
    EXPECT_TRUE(fs::is_directory(record + "/in-the-way"));

    fs::remove_all(record);
    client->restoreSnapshot(repo.path(), reference, paths, none);
    expectChangesBack(repo);
}

// An undo killed between writing a file beside its place and renaming it
// there leaves a hidden temporary file: the next start removes it once the
// program is gone (not while a program holds the record), and nothing else.
TEST(RepositoryClientUnfinishedRestore, TheNextStartRemovesTheHalfWrittenFilesOfAStoppedUndo) {
    using namespace testing::scripted;
    TempGitRepo repo;
    repo.writeFile("d/a.txt", "a\n");
    repo.commitAll("base");
    repo.writeFile("d/a.txt", "a edited\n");
    repo.writeFile("top.txt", "top\n");
    repo.writeFile("other/x.txt", "x\n");
    repo.commitAll("more");
    repo.writeFile("d/a.txt", "a edited again\n");
    repo.writeFile("top.txt", "top edited\n");
    const auto plain = testing::liveClient(repo);
    const std::string reference = plain->discard(repo.path(), plain->status(repo.path(), none).files, none);
    // Killed as the restore begins to write.
    const auto client = scriptedClient(repo, undoSetAside, 1, pauseThere(repo));
    killedAtPause(repo, [&] { client->restoreSnapshot(repo.path(), reference, {"d/a.txt", "top.txt"}, none); });
    // As a program stopped between the two steps would leave them.
    const std::string leftovers[] = {".tarv-0123456789abcdef", "d/.tarv-fedcba9876543210"};
    const std::string kept[] = {".tarv-keep", "d/.tarv-0123456789abcde", "other/.tarv-0123456789abcdef"};
    for (const auto& name : leftovers) repo.writeFile(name, "half\n");
    for (const auto& name : kept) repo.writeFile(name, "not ours\n");

    {
        auto running = OwnerMark::takeOver(repo.path() + "/.git/" + std::string(RestoreJournal::ownerName));
        ASSERT_TRUE(running);
        EXPECT_EQ(testing::liveClient(repo)->unfinishedRestore(repo.path(), none), std::nullopt);
        for (const auto& name : leftovers) EXPECT_TRUE(repo.exists(name)) << name << " while its owner runs";
        running->leaveMarked();
    }
    EXPECT_TRUE(testing::liveClient(repo)->unfinishedRestore(repo.path(), none));
    for (const auto& name : leftovers) EXPECT_FALSE(repo.exists(name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(repo.exists(name)) << name;
}

// An undo of a commit that the program's end stops once the branch left the
// commit gives the commit's message back at the next start (once); one
// stopped before the branch moved leaves nothing to find.
TEST(RepositoryClientUnfinishedRestore, TheNextStartGivesBackTheMessageOfAnInterruptedCommitUndo) {
    enum class Stop { afterTheMove, beforeTheMove, noneButAnotherProgramMovedTheBranch };
    struct Case {
        const char* name;
        Stop stop;
        std::optional<core::CommitMessage> message;
    };
    const Case cases[] = {
        {"once the branch moved", Stop::afterTheMove, core::CommitMessage{"Second", "With a body."}},
        {"before the branch moved", Stop::beforeTheMove, std::nullopt},
        // Refused: nothing was undone, so there is no message to give back.
        {"another program moved the branch first", Stop::noneButAnotherProgramMovedTheBranch, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a\n");
        const std::string first = repo.commitAll("First");
        repo.writeFile("a.txt", "a second\n");
        const std::string second = repo.commitAll("Second\n\nWith a body.");
        auto runner = std::make_shared<HookedRunner>();
        const auto stopping = testing::liveClient(repo, runner);
        const auto moving = [](const core::ProcessSpec& spec) { return runs(spec, {"update-ref", "-m"}); };
        switch (c.stop) {
            case Stop::afterTheMove: runner->after = moving; break;
            case Stop::beforeTheMove: runner->before = moving; break;
            case Stop::noneButAnotherProgramMovedTheBranch:
                runner->before = [&](const core::ProcessSpec& spec) {
                    if (moving(spec)) repo.git({"update-ref", "refs/heads/main", first});
                    return false;
                };
                break;
        }
        EXPECT_ANY_THROW(stopping->undoLastCommit(repo.path(), core::ShownHead{"main", second}, none));
        EXPECT_EQ(repo.revParse("HEAD") != second, c.stop != Stop::beforeTheMove);

        const auto next = testing::liveClient(repo);
        const auto found = next->unfinishedRestore(repo.path(), none);
        EXPECT_EQ(found.has_value(), c.message.has_value());
        if (found) {
            EXPECT_EQ(found->step, core::UnfinishedRestore::Step::commitUndo);
            EXPECT_EQ(found->message, c.message);
        }
        EXPECT_EQ(next->unfinishedRestore(repo.path(), none), std::nullopt) << "found once";
    }
}

// The look for a record left behind waits for a write of this program that
// holds the repository's turn (the opening's own settling, say) and then
// finds it, instead of taking it for that write's own.
TEST(RepositoryClientUnfinishedRestore, IsLookedForOnceTheWriteHoldingTheTurnEnds) {
    TempGitRepo repo;
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");
    repo.git({"update-ref", "refs/tarv/snapshots/1-abcdef0", "HEAD"});
    const core::UnfinishedRestore left{core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/1-abcdef0", {"a.txt"}};
    RestoreJournal(repo.path() + "/.git").begin(left);  // its program stops: the record stays, its mark goes

    auto gated = std::make_shared<tarv::testing::GatedRunner>(std::make_shared<system::PosixProcessRunner>(),
                                                              tarv::testing::GatedRunner::argument("tag"));
    const auto client = testing::liveClient(repo, gated);
    std::jthread writing([&] { client->createTag(repo.path(), "t", "HEAD", none); });
    ASSERT_TRUE(tarv::testing::eventually([&] { return gated->held() == 1; }));
    std::optional<core::UnfinishedRestore> found;
    std::atomic<bool> looked{false};
    std::jthread looking([&] {
        found = client->unfinishedRestore(repo.path(), none);
        looked = true;
    });
    ASSERT_TRUE(tarv::testing::eventually([&] { return looked || client->writeQueue()->waiting(repo.path()) == 1; }));
    gated->open();
    writing.join();
    looking.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->step, left.step);
    EXPECT_EQ(found->reference, left.reference);
    EXPECT_EQ(found->paths, left.paths);
}

// The index is given back only where it still holds what the discard left:
// a commit or an add made since is later work, and the undo does not stage
// its reversal.
TEST(RepositoryClientUndoDiscard, LeavesTheIndexOfLaterWorkAlone) {
    struct Case {
        const char* name;
        std::function<void(TempGitRepo&)> since;
        std::string staged;  // a.txt in the index after the undo
        bool keptEdit;       // the later edit of a.txt was kept first
    };
    const Case cases[] = {
        {"nothing since", [](TempGitRepo&) {}, "a staged\n", false},
        {"edited and committed since",
         [](TempGitRepo& repo) {
             repo.writeFile("a.txt", "a later\n");
             repo.git({"add", "a.txt"});
             repo.commit("later");
         },
         "a later\n", true},
        {"edited and added since",
         [](TempGitRepo& repo) {
             repo.writeFile("a.txt", "a added\n");
             repo.git({"add", "a.txt"});
         },
         "a added\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        makeChanges(repo);
        const auto client = testing::liveClient(repo);
        const std::string reference = client->discard(repo.path(), client->status(repo.path(), none).files, none);
        c.since(repo);

        const auto outcome = client->restoreSnapshot(repo.path(), reference, {"a.txt", "b.txt", "u.txt"}, none);
        EXPECT_EQ(repo.readFile("a.txt"), "a working\n");
        EXPECT_EQ(repo.git({"show", ":a.txt"}), c.staged);
        EXPECT_EQ(outcome.keptEdits.has_value(), c.keptEdit);
        if (c.staged != "a staged\n") {
            EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), c.staged == "a later\n" ? "" : "a.txt\n");
        }
    }
}

// A file added with "git add -N" comes back from the undo as it was: in the
// index as intent to add (an empty entry git shows as added in the working
// tree), not untracked, and not staged empty.
TEST(RepositoryClientUndoDiscard, GivesBackAnIntentToAdd) {
    struct Case {
        const char* name;
        std::string path;
        bool alsoStaged;  // another file has a staged change
    };
    const Case cases[] = {
        {"alone", "new.txt", false},
        {"beside a staged change", "new.txt", true},
        {"in a new folder", "n/e/w.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a committed\n");
        repo.commitAll("base");
        if (c.alsoStaged) {
            repo.writeFile("a.txt", "a staged\n");
            repo.git({"add", "a.txt"});
        }
        repo.writeFile(c.path, "intended\n");
        repo.git({"add", "-N", "--", c.path});
        const std::string entry = repo.git({"ls-files", "--stage", "--", c.path});
        const auto client = testing::liveClient(repo);
        const auto files = client->status(repo.path(), none).files;
        std::vector<std::string> paths;
        for (const auto& file : files) paths.push_back(file.path);

        const std::string reference = client->discard(repo.path(), files, none);
        ASSERT_FALSE(repo.exists(c.path));
        ASSERT_EQ(repo.git({"ls-files", "--", c.path}), "");
        client->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_EQ(repo.readFile(c.path), "intended\n");
        EXPECT_EQ(repo.git({"ls-files", "--stage", "--", c.path}), entry);
        EXPECT_EQ(repo.git({"diff", "--name-only", "--diff-filter=A"}), c.path + "\n");
        if (c.alsoStaged) {
            EXPECT_EQ(repo.git({"show", ":a.txt"}), "a staged\n");
        }
    }
}

// A file that became a folder, and a new link, come back as the discard's
// recovery point holds them, whether the discard was chosen on a screen
// read before the change (the file still listed as modified) or after it.
TEST(RepositoryClientUndoDiscard, GivesBackFoldersAndLinks) {
    for (const bool readBefore : {true, false}) {
        SCOPED_TRACE(readBefore ? "screen read before the change" : "screen read after the change");
        TempGitRepo repo;
        repo.writeFile("f.txt", "file\n");
        repo.commitAll("base");
        const auto client = testing::liveClient(repo);
        repo.writeFile("f.txt", "edited\n");
        fs::create_symlink("target", repo.path() + "/link");
        const auto before = client->status(repo.path(), none).files;
        repo.removeFile("f.txt");
        repo.writeFile("f.txt/inner.txt", "inner\n");
        const auto files = readBefore ? before : client->status(repo.path(), none).files;
        std::vector<std::string> paths;
        for (const auto& file : files) paths.push_back(file.path);

        std::string reference;
        try {
            reference = client->discard(repo.path(), files, none);
        } catch (const core::DiscardMetOtherWrites& met) {
            // A folder holding a file the screen never showed stays, named,
            // with what it holds; the rest is discarded.
            ASSERT_TRUE(readBefore);
            EXPECT_EQ(met.standing, std::vector<std::string>{"f.txt"});
            EXPECT_EQ(repo.readFile("f.txt/inner.txt"), "inner\n");
            EXPECT_FALSE(fs::is_symlink(repo.path() + "/link"));
            paths = {"link"};
            reference = met.snapshot;
        }
        if (!readBefore) {
            ASSERT_EQ(repo.readFile("f.txt"), "file\n");
            ASSERT_FALSE(fs::is_symlink(repo.path() + "/link"));
        }
        client->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_TRUE(fs::is_directory(repo.path() + "/f.txt"));
        EXPECT_EQ(repo.readFile("f.txt/inner.txt"), "inner\n");
        ASSERT_TRUE(fs::is_symlink(repo.path() + "/link"));
        EXPECT_EQ(fs::read_symlink(repo.path() + "/link"), "target");
    }
}

// What stands at the paths is taken aside before the undo compares or
// writes it: an edit made since the discard is kept first, and a file saved
// once the undo took its path (here while it keeps that edit) is left as it
// was saved and said, never written over.
TEST(RepositoryClientUndoDiscard, KeepsAnEditSavedWhileItStarts) {
    TempGitRepo repo;
    makeChanges(repo);
    auto runner = std::make_shared<HookedRunner>();
    const auto client = testing::liveClient(repo, runner);
    const std::string reference = client->discard(repo.path(), client->status(repo.path(), none).files, none);
    repo.writeFile("a.txt", "a edited since\n");
    std::atomic<bool> saved{false};
    runner->before = [&](const core::ProcessSpec& spec) {
        if (std::find(spec.arguments.begin(), spec.arguments.end(), "hash-object") != spec.arguments.end() &&
            std::find(spec.arguments.begin(), spec.arguments.end(), "-w") != spec.arguments.end() &&
            !saved.exchange(true)) repo.writeFile("b.txt", "b saved meanwhile\n");
        return false;
    };

    const auto outcome = client->restoreSnapshot(repo.path(), reference, {"a.txt", "b.txt", "u.txt"}, none);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(outcome.keptEdits);
    EXPECT_EQ(outcome.editedPaths, (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(repo.git({"cat-file", "blob", *outcome.keptEdits + ":a.txt"}), "a edited since\n");
    EXPECT_EQ(outcome.standingPaths, (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(repo.readFile("b.txt"), "b saved meanwhile\n");
    EXPECT_EQ(repo.readFile("a.txt"), "a working\n");
    EXPECT_EQ(repo.readFile("u.txt"), "untracked\n");
}

// A folder swapped for a link to elsewhere after the undo looked at it is
// never written through: the undo stops there, nothing lands outside, and
// it says nothing changed.
TEST(RepositoryClientUndoDiscard, NeverWritesThroughAFolderSwappedForALink) {
    TempGitRepo repo;
    repo.writeFile("kept.txt", "kept\n");
    repo.commitAll("base");
    repo.writeFile("d/a.txt", "a\n");
    auto runner = std::make_shared<HookedRunner>();
    const auto client = testing::liveClient(repo, runner);
    const std::string reference = client->discard(repo.path(), client->status(repo.path(), none).files, none);
    const std::string outside = repo.makeFolder("outside");
    fs::create_directory(repo.path() + "/d");
    runner->before = [&](const core::ProcessSpec& spec) {
        if (runs(spec, {"cat-file", "--batch"}) && fs::is_directory(repo.path() + "/d") &&
            !fs::is_symlink(repo.path() + "/d")) {
            fs::remove_all(repo.path() + "/d");
            fs::create_directory_symlink(outside, repo.path() + "/d");
        }
        return false;
    };

    EXPECT_THROW(client->restoreSnapshot(repo.path(), reference, {"d/a.txt"}, none), core::RestoreNotStarted);
    EXPECT_TRUE(fs::is_empty(outside));
}

// Confirming a discard whose files another program committed meanwhile
// discards nothing and records nothing.
TEST(RepositoryClientUndoDiscard, NothingLeftToDiscardRecordsNothing) {
    TempGitRepo repo;
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");
    repo.writeFile("a.txt", "a edited\n");
    repo.writeFile("u.txt", "u\n");
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    ASSERT_EQ(files.size(), 2u);
    repo.commitAll("committed by another program");
    const std::string refsBefore = refs(repo);

    EXPECT_EQ(client->discard(repo.path(), files, none), "");
    EXPECT_EQ(refs(repo), refsBefore);
    EXPECT_EQ(client->unfinishedRestore(repo.path(), none), std::nullopt);
    EXPECT_EQ(repo.readFile("a.txt"), "a edited\n");
}

// The checks of a discard and of its undo read the discarded paths alone:
// what another program does at those paths is still caught, what it does
// elsewhere neither stops the write nor ends up in its recovery points, and
// is left as it is (a staged version of another file included).
TEST(RepositoryClientUndoDiscard, ChecksLookAtTheDiscardedPathsAlone) {
    struct Case {
        const char* name;
        // What another program does after the screen showed a.txt changed.
        std::function<void(TempGitRepo&)> meanwhile;
        bool discarded;  // whether a.txt's change is still there to discard
    };
    const std::vector<Case> cases = {
        {"committed at the path", [](TempGitRepo& r) { r.git({"commit", "-q", "-am", "elsewhere"}); }, false},
        {"put back at the path", [](TempGitRepo& r) { r.git({"checkout", "--", "a.txt"}); }, false},
        {"edited, staged and added elsewhere",
         [](TempGitRepo& r) {
             r.writeFile("b.txt", "b staged\n");
             r.git({"add", "b.txt"});
             r.writeFile("b.txt", "b edited\n");
             r.writeFile("d/new.txt", "new\n");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a\n");
        repo.writeFile("b.txt", "b\n");
        repo.commitAll("base");
        repo.writeFile("a.txt", "a edited\n");
        const auto client = testing::liveClient(repo);
        const auto files = client->status(repo.path(), none).files;
        ASSERT_EQ(files.size(), 1u);
        c.meanwhile(repo);
        const std::string elsewhere = repo.git({"status", "--porcelain", "--", "b.txt", "d"});
        const std::string staged = repo.git({"ls-files", "-s", "b.txt"});

        const std::string reference = client->discard(repo.path(), files, none);
        EXPECT_EQ(reference.empty(), !c.discarded);
        EXPECT_EQ(repo.git({"status", "--porcelain", "--", "b.txt", "d"}), elsewhere);
        if (!c.discarded) continue;
        EXPECT_EQ(repo.readFile("a.txt"), "a\n");
        // The recovery point holds a.txt's change only; the index held
        // HEAD's version of it, so HEAD is its only parent.
        EXPECT_EQ(repo.git({"diff", "--name-only", "HEAD", reference}), "a.txt\n");
        EXPECT_EQ(repo.git({"rev-parse", reference + "^@"}), repo.git({"rev-parse", "HEAD"}));

        EXPECT_EQ(client->restoreSnapshot(repo.path(), reference, {"a.txt"}, none), core::SnapshotRestore{});
        EXPECT_EQ(repo.readFile("a.txt"), "a edited\n");
        EXPECT_EQ(repo.git({"ls-files", "-s", "b.txt"}), staged);
        EXPECT_EQ(repo.git({"status", "--porcelain", "--", "b.txt", "d"}), elsewhere);
    }
}

// A discard refused before it writes (another program's discard or undo
// holds the record) leaves no recovery point behind; an undo that fails
// after it kept edits made since the discard says where they are.
TEST(RepositoryClientUndoDiscard, ARefusalLeavesNoRecoveryPointUnsaid) {
    TempGitRepo repo;
    makeChanges(repo);
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    {
        const std::string refsBefore = refs(repo);
        const OwnerMark running(repo.path() + "/.git/" + std::string(RestoreJournal::ownerName), "test");
        EXPECT_THROW(client->discard(repo.path(), files, none), core::GitError);
        EXPECT_EQ(refs(repo), refsBefore);
        EXPECT_EQ(repo.readFile("b.txt"), "b working\n");
    }

    const std::string reference = client->discard(repo.path(), files, none);
    repo.removeFile("b.txt");
    repo.writeFile("b.txt/inside.txt", "a folder made since\n");
    // The folder made since is kept in the undo's own recovery point, and
    // said, before the undo writes b.txt where it stood.
    const auto outcome = client->restoreSnapshot(repo.path(), reference, {"a.txt", "b.txt", "u.txt"}, none);
    ASSERT_TRUE(outcome.keptEdits);
    EXPECT_EQ(repo.git({"cat-file", "blob", *outcome.keptEdits + ":b.txt/inside.txt"}), "a folder made since\n");
    const std::string commit = repo.git({"rev-parse", *outcome.keptEdits});
    EXPECT_TRUE(outcome.keptEdits->ends_with("-" + commit.substr(0, 7))) << "named by its commit";
    expectChangesBack(repo);
}

// In a repository others may write in too, a link put in the git folder at
// a name the undo is about to create (its record, a temporary index or its
// lock, the folder its copies are checked out to, a file beside an owner
// mark that appeared) is never written through: what the link leads to
// stays as it was, whether the undo then succeeds or refuses.
TEST(RepositoryClientUndoDiscard, NeverWritesThroughALinkPutWhereItCreatesAFile) {
    // Where the link goes, given the git command about to run (empty: not
    // before this one).
    using Place = std::function<std::string(const core::ProcessSpec&, const std::string& gitFolder)>;
    const auto argumentAfter = [](const core::ProcessSpec& spec, std::string_view prefix) {
        for (const auto& argument : spec.arguments) {
            if (argument.starts_with(prefix)) return argument.substr(prefix.size());
        }
        return std::string();
    };
    const auto index = [](const core::ProcessSpec& spec) {
        const auto found = spec.environment.find("GIT_INDEX_FILE");
        return found == spec.environment.end() ? std::string() : found->second;
    };
    struct Case {
        const char* name;
        Place place;
        bool folder;  // a link to a folder, else to a file
    };
    const Case cases[] = {
        {"the record of the undo", [](const core::ProcessSpec&, const std::string& git) {
             return git + "/tarv-restore-in-progress";
         }, false},
        // Another user sees a program's owner mark appear in the git folder
        // and puts a link where the file it marks goes.
        {"a file beside its owner mark",
         [](const core::ProcessSpec&, const std::string& git) {
             for (const auto& entry : fs::directory_iterator(git)) {
                 const std::string name = entry.path().filename();
                 if (!name.starts_with("tarv-") || !name.ends_with("-owner")) continue;
                 const std::string marked = git + "/" + name.substr(0, name.size() - 6);
                 if (!fs::exists(fs::symlink_status(marked))) return marked;
             }
             return std::string();
         }, false},
        {"a temporary index", [&](const core::ProcessSpec& spec, const std::string&) { return index(spec); }, false},
        {"the lock of a temporary index",
         [&](const core::ProcessSpec& spec, const std::string&) {
             return index(spec).empty() ? std::string() : index(spec) + ".lock";
         }, false},
        {"the folder of the checked-out copies",
         [&](const core::ProcessSpec& spec, const std::string&) {
             std::string folder = argumentAfter(spec, "--prefix=");
             if (!folder.empty()) folder.pop_back();  // its "/"
             return folder;
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        makeChanges(repo);
        const std::string victim = repo.makeFolder("victim");
        std::filesystem::path victimFile = victim + "/v.txt";
        { std::ofstream(victimFile) << "mine\n"; }
        auto runner = std::make_shared<HookedRunner>();
        const auto client = testing::liveClient(repo, runner);
        const std::string reference = client->discard(repo.path(), client->status(repo.path(), none).files, none);
        repo.writeFile("a.txt", "edited since\n");  // its copy as the discard left it is checked out
        const std::string git = repo.path() + "/.git";
        runner->before = [&](const core::ProcessSpec& spec) {
            const std::string at = c.place(spec, git);
            std::error_code ignored;
            // Others may write in the repository's folders only.
            if (at.starts_with(repo.path() + "/") && !fs::exists(fs::symlink_status(at))) {
                if (c.folder) {
                    fs::create_directory_symlink(victim, at, ignored);
                } else {
                    fs::create_symlink(victimFile, at, ignored);
                }
            }
            return false;
        };
        try {
            client->restoreSnapshot(repo.path(), reference, {"a.txt", "b.txt", "u.txt"}, none);
        } catch (const std::exception&) {
            // Refusing or stopping is fine; writing through the link is not.
        }
        std::ifstream victimIn(victimFile);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victimIn), {}), "mine\n");
        std::vector<std::string> inVictim;
        for (const auto& entry : fs::directory_iterator(victim)) inVictim.push_back(entry.path().filename());
        EXPECT_EQ(inVictim, std::vector<std::string>{"v.txt"});
    }
}

// Files whose names come near the system's limit (255 bytes) are given
// back as well: the write beside each never makes a longer name of it.
TEST(RepositoryClientUndoDiscard, GivesBackFilesWithTheLongestNames) {
    std::string cjk;
    for (int i = 0; i < 81; ++i) cjk += "\xe6\xbc\xa2";  // 243 bytes
    const std::string names[] = {std::string(242, 'a'), std::string(255, 'b'), cjk, "d/" + std::string(250, 'c')};
    TempGitRepo repo;
    repo.writeFile(names[0], "committed\n");
    repo.commitAll("base");
    repo.writeFile(names[0], "edited\n");
    for (std::size_t i = 1; i < std::size(names); ++i) repo.writeFile(names[i], "new " + std::to_string(i) + "\n");
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.path);
    ASSERT_EQ(paths.size(), std::size(names));

    const std::string reference = client->discard(repo.path(), files, none);
    ASSERT_EQ(repo.readFile(names[0]), "committed\n");
    const auto outcome = client->restoreSnapshot(repo.path(), reference, paths, none);
    EXPECT_FALSE(outcome.keptEdits);
    EXPECT_EQ(repo.readFile(names[0]), "edited\n");
    for (std::size_t i = 1; i < std::size(names); ++i) EXPECT_EQ(repo.readFile(names[i]), "new " + std::to_string(i) + "\n");
    EXPECT_EQ(client->unfinishedRestore(repo.path(), none), std::nullopt);
}

// Real git that takes longer than any time limit once `slow`: a run (or a
// stream) with a limit ends as one that overran it, as on a loaded machine
// with a large recovery point; a run without one goes through.
class SlowGit final : public core::ProcessRunning, public core::ProcessStreaming {
public:
    std::atomic<bool> slow = false;

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        if (slow && spec.timeout) throw core::ProcessError::timedOut();
        return real_.run(spec, stop);
    }
    std::unique_ptr<core::ProcessStream> start(const core::ProcessSpec& spec) override {
        if (slow && spec.timeout) throw core::ProcessError::timedOut();
        return real_.start(spec);
    }

private:
    system::PosixProcessRunner real_;
};

// The undo of a discard of many files, folders and all, runs to its end
// however long its reads take: no time limit meant for a screen's reads
// ends it, and nothing is left to finish.
TEST(RepositoryClientUndoDiscard, AnUndoOfManyFilesIsNotEndedByAReadsTimeLimit) {
    TempGitRepo repo;
    repo.writeFile("t.txt", "committed\n");
    repo.commitAll("base");
    repo.writeFile("t.txt", "edited\n");
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 15; ++file) {
            repo.writeFile("many/" + std::to_string(folder) + "/" + std::to_string(file) + ".txt",
                           std::to_string(folder * 100 + file) + "\n");
        }
    }
    auto git = std::make_shared<SlowGit>();
    const auto client = testing::liveClient(repo, git);
    const auto files = client->status(repo.path(), none).files;
    ASSERT_EQ(files.size(), 301u);
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.path);
    const std::string reference = client->discard(repo.path(), files, none);
    ASSERT_FALSE(repo.exists("many/0/0.txt"));

    git->slow = true;
    EXPECT_EQ(client->restoreSnapshot(repo.path(), reference, paths, none), core::SnapshotRestore{});
    git->slow = false;
    EXPECT_EQ(repo.readFile("t.txt"), "edited\n");
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 15; ++file) {
            const std::string path = "many/" + std::to_string(folder) + "/" + std::to_string(file) + ".txt";
            ASSERT_EQ(repo.readFile(path), std::to_string(folder * 100 + file) + "\n") << path;
        }
    }
    EXPECT_FALSE(repo.exists(".git/" + std::string(RestoreJournal::fileName)));
    EXPECT_EQ(client->unfinishedRestore(repo.path(), none), std::nullopt);
}

// An undo that ends before it writes anything (here an exception as it
// reads the recovery point) leaves the record as it found it: nothing after
// a discard that ran to its end, and the record that names copies an
// earlier write left (still naming them), so that the next start and the
// list say what is true.
TEST(RepositoryClientUndoDiscard, AnUndoEndedBeforeItWritesLeavesTheRecordAsItFoundIt) {
    for (const bool copiesNamed : {false, true}) {
        SCOPED_TRACE(copiesNamed ? "a record naming copies an earlier write left" : "no record");
        TempGitRepo repo;
        makeChanges(repo);
        auto runner = std::make_shared<HookedRunner>();
        const auto client = testing::liveClient(repo, runner);
        const auto files = client->status(repo.path(), none).files;
        std::vector<std::string> paths;
        for (const auto& file : files) paths.push_back(file.path);
        const std::string reference = client->discard(repo.path(), files, none);
        const std::string gitDirectory = repo.path() + "/.git";
        const std::string record = gitDirectory + "/" + std::string(RestoreJournal::fileName);
        const core::AsideCopy copy{"b.txt", ".tarv-aside-1-0123456789abcdef"};
        if (copiesNamed) {
            repo.writeFile(copy.name, "an earlier copy\n");
            RestoreJournal journal{gitDirectory};
            journal.begin({core::UnfinishedRestore::Step::discard, reference, {"b.txt"}});
            journal.end({copy});
        }
        const std::optional<std::string> before =
            fs::exists(record) ? std::optional<std::string>(repo.readFile(".git/" + std::string(RestoreJournal::fileName)))
                               : std::nullopt;
        ASSERT_EQ(before.has_value(), copiesNamed);

        runner->before = [&](const core::ProcessSpec& spec) { return runs(spec, {"show", "-s"}); };
        EXPECT_THROW(client->restoreSnapshot(repo.path(), reference, paths, none), core::RestoreNotStarted);
        runner->before = nullptr;
        if (before) {
            EXPECT_EQ(repo.readFile(".git/" + std::string(RestoreJournal::fileName)), *before);
            EXPECT_EQ(RestoreJournal::recorded(gitDirectory).setAside, std::vector{copy});
        } else {
            EXPECT_FALSE(fs::exists(record));
        }
        EXPECT_EQ(testing::liveClient(repo)->unfinishedRestore(repo.path(), none), std::nullopt);
        // The undo run again finishes it.
        client->restoreSnapshot(repo.path(), reference, paths, none);
        expectChangesBack(repo);
    }
}

// A discard of untracked files takes the folders it emptied, deepest first,
// and no other: a folder with anything else in it stays, and so does one the
// index holds a file in (deleted from the working tree) and the top. The
// undo makes them again.
TEST(RepositoryClientUndoDiscard, ADiscardOfUntrackedFilesTakesTheFoldersItEmptied) {
    TempGitRepo repo;
    repo.writeFile("t/kept.txt", "kept\n");
    repo.writeFile("gone/tracked.txt", "tracked\n");
    repo.commitAll("base");
    fs::remove(repo.path() + "/gone/tracked.txt");
    const std::vector<std::string> discarded = {"new/a/b/x.txt", "new/a/y.txt", "mixed/u.txt", "t/u.txt",
                                                "gone/u.txt", "top.txt"};
    for (const auto& path : discarded) repo.writeFile(path, path + "\n");
    repo.writeFile("mixed/other.txt", "other\n");
    fs::create_directories(repo.path() + "/new/empty");
    const auto client = testing::liveClient(repo);
    std::vector<core::FileChange> files;
    for (const auto& file : client->status(repo.path(), none).files) {
        if (std::find(discarded.begin(), discarded.end(), file.path) != discarded.end()) files.push_back(file);
    }
    ASSERT_EQ(files.size(), discarded.size());

    const std::string reference = client->discard(repo.path(), files, none);
    for (const auto& folder : {"new/a/b", "new/a"}) EXPECT_FALSE(fs::exists(repo.path() + "/" + folder)) << folder;
    for (const auto& folder : {"new", "new/empty", "mixed", "t", "gone"}) {
        EXPECT_TRUE(fs::is_directory(repo.path() + "/" + folder)) << folder;
    }
    EXPECT_EQ(repo.readFile("mixed/other.txt"), "other\n");
    EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), " D gone/tracked.txt\n?? mixed/other.txt\n");

    client->restoreSnapshot(repo.path(), reference, discarded, none);
    for (const auto& path : discarded) EXPECT_EQ(repo.readFile(path), path + "\n");
}

// A recovery point planted to hold a file inside a git folder (a tree git
// itself refuses to check out, made with mktree), and a record of an
// interrupted discard naming it, or the folder it lies in: the opening
// offers it, and its undo writes nothing, there or anywhere else, whether
// the point keeps own bytes or goes through git's filters.
TEST(RepositoryClientUndoDiscard, NeverWritesWhatGitWouldNotCheckOut) {
    struct Case {
        const char* name;
        // Where the planted git folder lies ("" for the top).
        std::string under;
        std::vector<std::string> paths;
        bool ownBytes;
    };
    const Case cases[] = {
        {"the hook named, own bytes", "", {"a.txt", ".git/hooks/post-commit"}, true},
        {"the git folder named, through filters", "", {"a.txt", ".git"}, false},
        {"a folder holding a git folder, own bytes", "sub", {"a.txt", "sub"}, true},
        {"a folder holding a git folder, through filters", "sub", {"a.txt", "sub"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "committed\n");
        repo.commitAll("base");
        const auto id = [&](const std::vector<std::string>& arguments, std::string_view input) {
            std::string out = repo.run(arguments, std::nullopt, input).out;
            if (!out.empty()) out.pop_back();
            return out;
        };
        const std::string hook = id({"hash-object", "-w", "--stdin"}, "#!/bin/sh\necho planted\n");
        const std::string text = id({"hash-object", "-w", "--stdin"}, "planted a\n");
        const std::string hooks = id({"mktree"}, "100755 blob " + hook + "\tpost-commit\n");
        std::string holder = id({"mktree"}, "040000 tree " + hooks + "\thooks\n");
        if (!c.under.empty()) holder = id({"mktree"}, "040000 tree " + holder + "\t.git\n");
        const std::string top = id({"mktree"}, "100644 blob " + text + "\ta.txt\n040000 tree " + holder + "\t" +
                                                   (c.under.empty() ? ".git" : c.under) + "\n");
        ASSERT_EQ(top.size(), hook.size());
        const std::string message =
            c.ownBytes ? "tarv snapshot\n\nFiles kept as their own bytes, without filters.\n" : "tarv snapshot\n";
        const std::string planted = id({"commit-tree", top, "-p", "HEAD"}, message);
        ASSERT_FALSE(planted.empty());
        repo.git({"update-ref", "refs/tarv/snapshots/planted", planted});
        {
            RestoreJournal journal(repo.path() + "/.git");
            journal.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/planted", c.paths});
        }

        const auto client = testing::liveClient(repo);
        const auto found = client->unfinishedRestore(repo.path(), none);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->paths, c.paths);
        EXPECT_THROW(client->restoreSnapshot(repo.path(), found->reference, found->paths, none),
                     core::RestoreNotStarted);
        const std::string hookPath = (c.under.empty() ? "" : c.under + "/") + ".git/hooks/post-commit";
        EXPECT_FALSE(repo.exists(hookPath));
        EXPECT_EQ(repo.readFile("a.txt"), "committed\n") << "nothing is written";
        EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), "");
    }
}

// A recovery point planted to hold a symbolic link named .gitmodules (or
// a spelling a file system takes for it), which git refuses to check out,
// and a record of an interrupted discard naming it: its undo writes
// nothing, there or anywhere else, whether the point keeps own bytes or
// goes through git's filters.
TEST(RepositoryClientUndoDiscard, NeverWritesALinkNamedGitmodules) {
    struct Case {
        std::string link;
        bool ownBytes;
    };
    const Case cases[] = {{".gitmodules", true}, {".gitmodules", false}, {".GITMODULES", true}, {"gitmod~1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link + (c.ownBytes ? ", own bytes" : ", through filters"));
        TempGitRepo repo;
        repo.writeFile("a.txt", "committed\n");
        repo.commitAll("base");
        const auto id = [&](const std::vector<std::string>& arguments, std::string_view input) {
            std::string out = repo.run(arguments, std::nullopt, input).out;
            if (!out.empty()) out.pop_back();
            return out;
        };
        const std::string target = id({"hash-object", "-w", "--stdin"}, "/etc/passwd");
        const std::string text = id({"hash-object", "-w", "--stdin"}, "planted a\n");
        const std::string top =
            id({"mktree"}, "120000 blob " + target + "\t" + c.link + "\n100644 blob " + text + "\ta.txt\n");
        ASSERT_EQ(top.size(), target.size());
        const std::string message =
            c.ownBytes ? "tarv snapshot\n\nFiles kept as their own bytes, without filters.\n" : "tarv snapshot\n";
        const std::string planted = id({"commit-tree", top, "-p", "HEAD"}, message);
        ASSERT_FALSE(planted.empty());
        repo.git({"update-ref", "refs/tarv/snapshots/planted", planted});
        const std::vector<std::string> paths = {"a.txt", c.link};
        {
            RestoreJournal journal(repo.path() + "/.git");
            journal.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/planted", paths});
        }

        const auto client = testing::liveClient(repo);
        const auto found = client->unfinishedRestore(repo.path(), none);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->paths, paths);
        EXPECT_THROW(client->restoreSnapshot(repo.path(), found->reference, found->paths, none),
                     core::RestoreNotStarted);
        struct stat info {};
        EXPECT_NE(::lstat((repo.path() + "/" + c.link).c_str(), &info), 0) << "no link is written";
        EXPECT_EQ(repo.readFile("a.txt"), "committed\n") << "nothing is written";
        EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), "");
    }
}

// An editor saves every file again while the undo runs (after it took what
// stood there, before it wrote): nothing is brought back, and the outcome
// says so, naming each file; the recovery point still holds what was
// discarded, and an undo of those files then brings it back, keeping the
// editor's saves first.
TEST(RepositoryClientUndoDiscard, AnUndoWhoseEveryFileIsSavedAgainSaysNothingCameBack) {
    TempGitRepo repo;
    makeChanges(repo);
    auto runner = std::make_shared<HookedRunner>();
    const auto client = testing::liveClient(repo, runner);
    const std::string reference = client->discard(repo.path(), client->status(repo.path(), none).files, none);
    const std::vector<std::string> paths{"a.txt", "b.txt", "u.txt"};
    std::atomic<bool> saved{false};
    runner->before = [&](const core::ProcessSpec& spec) {
        if (runs(spec, {"cat-file", "--batch"}) && !saved.exchange(true)) {
            for (const auto& path : paths) repo.writeFile(path, path + " saved by the editor\n");
        }
        return false;
    };

    const auto outcome = client->restoreSnapshot(repo.path(), reference, paths, none);
    ASSERT_TRUE(saved);
    EXPECT_EQ(outcome.standingPaths, paths);
    for (const auto& path : paths) {
        EXPECT_EQ(repo.readFile(path), path + " saved by the editor\n");
        EXPECT_NE(repo.git({"cat-file", "blob", reference + ":" + path}), path + " saved by the editor\n");
    }
    EXPECT_EQ(repo.git({"cat-file", "blob", reference + ":b.txt"}), "b working\n");

    runner->before = nullptr;
    const auto again = client->restoreSnapshot(repo.path(), reference, outcome.standingPaths, none);
    EXPECT_TRUE(again.standingPaths.empty());
    EXPECT_EQ(again.editedPaths, paths);
    ASSERT_TRUE(again.keptEdits);
    EXPECT_EQ(repo.git({"cat-file", "blob", *again.keptEdits + ":b.txt"}), "b.txt saved by the editor\n");
    EXPECT_EQ(repo.readFile("a.txt"), "a working\n");
    EXPECT_EQ(repo.readFile("b.txt"), "b working\n");
    EXPECT_EQ(repo.readFile("u.txt"), "untracked\n");
}

// A type change between file and folder is undone either way: the undo of
// a discard that put HEAD's folder back where a file stood (or HEAD's file
// where a folder stood) gives back what was there, the other files with it.
// The discarded state is made with plain git and a recovery point of the
// program's.
TEST(RepositoryClientUndoDiscard, GivesBackAFolderThatBecameAFileAndTheOtherWayRound) {
    struct Case {
        const char* name;
        std::string committed;  // a file, or a folder of one file
        std::function<void(TempGitRepo&)> change;
        std::vector<std::pair<std::string, std::string>> after;  // files the undo gives back
        std::vector<std::string> gone;                           // paths it takes away
    };
    const Case cases[] = {
        {"a folder that became a file", "df/in.txt",
         [](TempGitRepo& repo) {
             fs::remove_all(repo.path() + "/df");
             repo.writeFile("df", "now a file\n");
         },
         {{"df", "now a file\n"}},
         {"df/in.txt"}},
        {"a file that became a folder", "ff",
         [](TempGitRepo& repo) {
             repo.removeFile("ff");
             repo.writeFile("ff/in.txt", "inside\n");
             repo.writeFile("ff/deeper/more.txt", "more\n");
         },
         {{"ff/in.txt", "inside\n"}, {"ff/deeper/more.txt", "more\n"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile(c.committed, "committed\n");
        repo.writeFile("m.txt", "m\n");
        repo.commitAll("base");
        c.change(repo);
        repo.writeFile("m.txt", "m edited\n");
        const auto client = testing::liveClient(repo);
        const std::string statusBefore = repo.git({"status", "--porcelain", "--untracked-files=all"});
        const auto files = client->status(repo.path(), none).files;
        const std::vector<std::string> paths = SnapshotCommands::pathsTouchedBy(files);
        const std::string reference =
            SnapshotCommands{testing::realExecutor(repo), std::make_shared<system::LocalFileStore>()}.create(
                repo.path(), paths, 1700000000, none);
        fs::remove_all(repo.path() + "/" + c.committed.substr(0, 2));
        repo.git({"checkout", "-f", "--", "."});
        repo.git({"clean", "-fdq"});
        ASSERT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), "");

        const auto outcome = client->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_EQ(outcome, core::SnapshotRestore{});
        EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), statusBefore);
        EXPECT_EQ(repo.readFile("m.txt"), "m edited\n");
        for (const auto& [path, bytes] : c.after) EXPECT_EQ(repo.readFile(path), bytes) << path;
        for (const auto& path : c.gone) EXPECT_FALSE(repo.exists(path)) << path;
    }
}

// A folder standing where the undo puts a file back, holding a file the
// discard did not put there (made since): the folder moves aside whole, what
// was made since is kept in the undo's own recovery point and said, what the
// discard put there goes, and the file comes back.
TEST(RepositoryClientUndoDiscard, AFolderHoldingOtherFilesIsKeptBeforeTheUndoWritesTheFile) {
    TempGitRepo repo;
    repo.writeFile("df/in.txt", "committed\n");
    repo.writeFile("m.txt", "m\n");
    repo.commitAll("base");
    fs::remove_all(repo.path() + "/df");
    repo.writeFile("df", "now a file\n");
    repo.writeFile("m.txt", "m edited\n");
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    const std::vector<std::string> paths = SnapshotCommands::pathsTouchedBy(files);
    const std::string reference = client->discard(repo.path(), files, none);
    ASSERT_EQ(repo.readFile("df/in.txt"), "committed\n");
    repo.writeFile("df/made since.txt", "later work\n");

    const auto outcome = client->restoreSnapshot(repo.path(), reference, paths, none);
    ASSERT_TRUE(outcome.keptEdits);
    EXPECT_EQ(outcome.editedPaths, std::vector<std::string>{"df"});
    EXPECT_EQ(repo.git({"cat-file", "blob", *outcome.keptEdits + ":df/made since.txt"}), "later work\n");
    EXPECT_EQ(repo.readFile("df"), "now a file\n");
    EXPECT_EQ(repo.readFile("m.txt"), "m edited\n");
    EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), " D df/in.txt\n M m.txt\n?? df\n");
    EXPECT_EQ(client->unfinishedRestore(repo.path(), none), std::nullopt);
}

}  // namespace
}  // namespace tarv::engine

namespace tarv::engine {
namespace {

// Plain use: after a discard the index is as `git checkout HEAD -- <paths>`
// leaves it, its entries with their stat data, so that git sees a clean
// tree without hashing a file again; and the undo of a discard of a deleted
// folder leaves no empty folder where none stood.
TEST(RepositoryClientUndoDiscard, LeavesTheIndexAndTheFoldersAsGitWould) {
    TempGitRepo repo;
    makeChanges(repo);
    repo.writeFile("gone/one.txt", "one\n");
    repo.writeFile("gone/deeper/two.txt", "two\n");
    repo.git({"add", "gone"});
    repo.commit("a folder");
    fs::remove_all(repo.path() + "/gone");
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.path);

    const std::string reference = client->discard(repo.path(), files, none);
    EXPECT_EQ(repo.git({"diff-files", "--name-only"}), "");
    EXPECT_EQ(repo.run({"diff-index", "--quiet", "HEAD"}).exitCode, 0);
    const std::string debug = repo.git({"ls-files", "--debug", "a.txt"});
    EXPECT_EQ(debug.find("size: 0"), std::string::npos) << debug;
    EXPECT_EQ(repo.readFile("gone/deeper/two.txt"), "two\n");

    client->restoreSnapshot(repo.path(), reference, paths, none);
    expectChangesBack(repo);
    EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() + "/gone"))) << "no empty folder where none stood";
}

}  // namespace
}  // namespace tarv::engine
