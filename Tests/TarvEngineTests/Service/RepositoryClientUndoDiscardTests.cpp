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
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::TempGitRepo;
namespace fs = std::filesystem;
const std::stop_token none;

// Real git, with a hook that runs before each git command and may end the
// write there as the program's end would (it throws): what is written until
// then stays written.
class HookedRunner final : public core::ProcessRunning {
public:
    // Runs before `spec` starts; true stops the write there.
    std::function<bool(const core::ProcessSpec&)> before;

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        if (before && before(spec)) throw std::runtime_error("the program stopped here");
        return real_.run(spec, stop);
    }

private:
    system::PosixProcessRunner real_;
};

// Whether `spec` runs git with all of `words`, on the user's own index
// (not a temporary one of a recovery point).
bool runs(const core::ProcessSpec& spec, std::initializer_list<std::string_view> words) {
    if (spec.environment.contains("GIT_INDEX_FILE")) return false;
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

// A program that stops during a discard, or during its undo, leaves a
// record: a new client (the next start) finds it, and the undo finishes
// it; then nothing is left to find.
TEST(RepositoryClientUnfinishedRestore, TheNextStartFindsItAndTheUndoFinishesIt) {
    struct Case {
        const char* name;
        core::UnfinishedRestore::Step step;
        // The git command the program stops before.
        std::initializer_list<std::string_view> stopsAt;
    };
    const Case cases[] = {
        // The untracked file and the staged one are gone, b.txt is not yet.
        {"during the discard", core::UnfinishedRestore::Step::discard, {"checkout-index", "--stdin"}},
        // The working files are back, the index is not yet.
        {"during the undo", core::UnfinishedRestore::Step::undo, {"update-index", "--index-info"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        makeChanges(repo);
        const std::string head = repo.revParse("HEAD");
        auto runner = std::make_shared<HookedRunner>();
        const auto stopping = testing::liveClient(repo, runner);
        const auto files = stopping->status(repo.path(), none).files;
        ASSERT_EQ(files.size(), 3u);
        std::vector<std::string> paths;
        for (const auto& file : files) paths.push_back(file.path);

        std::string reference;
        if (c.step == core::UnfinishedRestore::Step::discard) {
            runner->before = [&](const core::ProcessSpec& spec) { return runs(spec, c.stopsAt); };
            try {
                stopping->discard(repo.path(), files, none);
                ADD_FAILURE() << "the discard ran to its end";
            } catch (const core::UnfinishedDiscard& unfinished) {
                reference = unfinished.snapshot;
            }
            EXPECT_FALSE(repo.exists("u.txt"));
            EXPECT_EQ(repo.readFile("b.txt"), "b working\n");
        } else {
            reference = stopping->discard(repo.path(), files, none);
            EXPECT_EQ(testing::liveClient(repo)->unfinishedRestore(repo.path(), none), std::nullopt)
                << "a discard run to its end leaves nothing to finish";
            runner->before = [&](const core::ProcessSpec& spec) { return runs(spec, c.stopsAt); };
            EXPECT_ANY_THROW(stopping->restoreSnapshot(repo.path(), reference, paths, none));
            EXPECT_EQ(repo.readFile("u.txt"), "untracked\n");
            EXPECT_EQ(repo.git({"show", ":a.txt"}), "a committed\n");
        }
        const std::string record = repo.path() + "/.git/tarv-restore-in-progress";
        struct stat info {};
        ASSERT_EQ(::stat(record.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        {
            const OwnerMark running(repo.path() + "/.git/" + std::string(RestoreJournal::ownerName), "test");
            EXPECT_EQ(testing::liveClient(repo)->unfinishedRestore(repo.path(), none), std::nullopt)
                << "while a program holds its mark";
        }
        const auto next = testing::liveClient(repo);
        const auto found = next->unfinishedRestore(repo.path(), none);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, (core::UnfinishedRestore{c.step, reference, paths}));
        next->restoreSnapshot(repo.path(), found->reference, found->paths, none);
        expectChangesBack(repo);
        EXPECT_EQ(repo.revParse("HEAD"), head) << "the only commit stays";
        EXPECT_EQ(next->unfinishedRestore(repo.path(), none), std::nullopt);
        EXPECT_FALSE(fs::exists(record));
    }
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

        const std::string reference = client->discard(repo.path(), files, none);
        ASSERT_EQ(repo.readFile("f.txt"), "file\n");
        ASSERT_FALSE(fs::is_symlink(repo.path() + "/link"));
        client->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_TRUE(fs::is_directory(repo.path() + "/f.txt"));
        EXPECT_EQ(repo.readFile("f.txt/inner.txt"), "inner\n");
        ASSERT_TRUE(fs::is_symlink(repo.path() + "/link"));
        EXPECT_EQ(fs::read_symlink(repo.path() + "/link"), "target");
    }
}

// The undo records what stands at the paths before it compares or writes:
// a file saved while it starts (after it looked at the files, before it
// kept them) is in the recovery point, not lost.
TEST(RepositoryClientUndoDiscard, KeepsAnEditSavedWhileItStarts) {
    TempGitRepo repo;
    makeChanges(repo);
    auto runner = std::make_shared<HookedRunner>();
    const auto client = testing::liveClient(repo, runner);
    const std::string reference = client->discard(repo.path(), client->status(repo.path(), none).files, none);
    repo.writeFile("a.txt", "a edited since\n");
    std::atomic<bool> saved{false};
    runner->before = [&](const core::ProcessSpec& spec) {
        if (spec.environment.contains("GIT_INDEX_FILE") &&
            std::find(spec.arguments.begin(), spec.arguments.end(), "read-tree") != spec.arguments.end() &&
            !saved.exchange(true)) repo.writeFile("b.txt", "b saved meanwhile\n");
        return false;
    };

    const auto outcome = client->restoreSnapshot(repo.path(), reference, {"a.txt", "b.txt", "u.txt"}, none);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(outcome.keptEdits);
    EXPECT_EQ(outcome.editedPaths, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(repo.git({"cat-file", "blob", *outcome.keptEdits + ":a.txt"}), "a edited since\n");
    EXPECT_EQ(repo.git({"cat-file", "blob", *outcome.keptEdits + ":b.txt"}), "b saved meanwhile\n");
    expectChangesBack(repo);
}

// A folder swapped for a link to elsewhere after the undo looked at it is
// never written through: the write fails there and nothing lands outside.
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

    EXPECT_THROW(client->restoreSnapshot(repo.path(), reference, {"d/a.txt"}, none), core::GitError);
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

}  // namespace
}  // namespace tarv::engine
