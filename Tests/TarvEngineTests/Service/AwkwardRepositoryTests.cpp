// The live client on repositories in awkward states (type changes, an
// unborn branch, every side of a delete/modify conflict, staged deletions
// and renames during commits, staged-and-edited files, repeated deletions
// of one branch name, a detached HEAD, names git reads as pathspec magic),
// each checked against what git itself holds afterwards. One table: each
// row builds its repository, acts through the client and describes what the
// user gets as lines of text. Then a repository whose folder name is not
// UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Support/TempGitRepo.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::TempGitRepo;
using Lines = std::vector<std::string>;
// A default-constructed stop_token has no stop state, so it can never report a stop request and
// every client call below runs to its end.
const std::stop_token none;

// The fixture for one row: a fresh repository, a live client on it, and readers that turn what git
// holds into comparable text. The members must stay in this order, because `client` and `path` are
// built from `repo`.
struct Awkward {
    TempGitRepo repo;
    // Built from `repo`, which is declared above and so is already constructed when this runs.
    std::shared_ptr<GitRepositoryClientLive> client = testing::liveClient(repo);
    // Refers to the repository's own path string rather than holding a copy, so it is valid only
    // while this fixture lives.
    const std::string& path = repo.path();

    // The change the status lists for `file`, as the user would pick it.
    core::FileChange change(const std::string& file) {
        // Status is asked for again on each call, so the change matches the repository after any
        // steps a row has already taken; the first entry with the same path is returned.
        for (const auto& change : client->status(path, none).files) {
            if (change.path == file) return change;
        }
        // A missing file is recorded as a failure without stopping the row. A change carrying only
        // the path is returned, so the row still runs and its comparison shows what differs.
        ADD_FAILURE() << file << " is not in the status";
        return core::FileChange{file};
    }

    std::vector<core::FileChange> allChanges() { return client->status(path, none).files; }

    // "<path>: disk <content> index <content> head <content>", "-" for
    // nothing, each content without its line feeds.
    std::string where(const std::string& file) {
        // With an empty revision, git reads ":file" as the file's entry in the index. A nonzero
        // exit, such as for a path with no entry there, prints as "-".
        const auto show = [&](const std::string& revision) {
            auto out = repo.run({"show", revision + ":" + file});
            return out.exitCode == 0 ? flattened(out.out) : "-";
        };
        // Example: a file holding "one\ntwo\n" on disk reads "disk one|two|".
        const std::string disk = repo.exists(file) ? flattened(repo.readFile(file)) : "-";
        return file + ": disk " + disk + " index " + show("") + " head " + show("HEAD");
    }

    // The refs below `prefix`, each with the subject of its commit.
    Lines refs(const std::string& prefix) {
        // for-each-ref lists in refname order, so expected lines follow names ("side", "side-1",
        // "side-2"), not the order the refs were made in.
        return split(repo.git({"for-each-ref", "--format=%(refname) %(subject)", prefix}));
    }

    // Every line feed becomes '|', the last one included: "b\n" reads "b|" and an empty file reads
    // "".
    static std::string flattened(std::string text) {
        for (char& c : text) {
            if (c == '\n') c = '|';
        }
        return text;
    }

    // Example: "a\nb\n" gives {"a", "b"}, "a\n\nb" gives {"a", "", "b"}, and empty text gives no
    // lines.
    static Lines split(const std::string& text) {
        Lines lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            // Moving past the line feed means a text ending in '\n' sets `start` to its size, so
            // the loop ends without an empty last line.
            start = end + 1;
        }
        return lines;
    }
};

// A diff as the rows the user reads: each hunk's header, then its lines with
// git's markers.
Lines rows(const core::Diff& diff) {
    Lines lines;
    // The binary mark comes before any hunks, so a binary diff with no hunks reads as the single
    // row "binary".
    if (diff.isBinary) lines.push_back("binary");
    for (const auto& hunk : diff.hunks) {
        lines.push_back(hunk.header);
        for (const auto& line : hunk.lines) {
            switch (line.kind) {
                case core::DiffLine::Kind::context:
                    lines.push_back(" " + std::string(line.text));
                    break;
                case core::DiffLine::Kind::added:
                    lines.push_back("+" + std::string(line.text));
                    break;
                case core::DiffLine::Kind::removed:
                    lines.push_back("-" + std::string(line.text));
                    break;
                case core::DiffLine::Kind::noNewlineMarker:
                    lines.push_back("\\ " + std::string(line.text));
                    break;
            }
        }
    }
    return lines;
}

// Commits a symbolic link "link" pointing at "target", then leaves a regular file at the same path
// in the working tree. Git sees a type change: the link's one line "target", which has no line
// feed, is removed and "text" is added.
void symlinkReplacedByAFile(TempGitRepo& repo) {
    std::filesystem::create_symlink("target", std::filesystem::path(repo.path()) / "link");
    repo.writeFile("other.txt", "other\n");
    repo.commitAll("Link");
    repo.removeFile("link");
    repo.writeFile("link", "text\n");
}

// main deletes f.txt, "other" changes it: merging "other" stops on a
// delete/modify conflict. With `mainDeletes` false the sides are swapped.
std::function<void(TempGitRepo&)> deleteModifyConflict(bool mainDeletes) {
    // `mainDeletes` is captured by value because the returned function runs after this call has
    // returned.
    return [mainDeletes](TempGitRepo& repo) {
        repo.writeFile("f.txt", "base\n");
        repo.writeFile("keep.txt", "keep\n");
        repo.commitAll("Base");
        repo.git({"switch", "-q", "-c", "other"});
        // Trace with `mainDeletes` true: "other" changes f.txt to "theirs" and main removes it.
        // With false, "other" removes it and main changes it to "ours".
        if (mainDeletes) {
            repo.writeFile("f.txt", "theirs\n");
        } else {
            repo.removeFile("f.txt");
        }
        repo.commitAll("Other");
        repo.git({"switch", "-q", "main"});
        if (mainDeletes) {
            repo.removeFile("f.txt");
        } else {
            repo.writeFile("f.txt", "ours\n");
        }
        repo.commitAll("Main");
        // The merge has to stop with the conflict left in place. If it succeeded, the rows that
        // resolve or settle the conflict would be checking nothing.
        EXPECT_NE(repo.run({"merge", "other"}).exitCode, 0);
    };
}

// Resolves f.txt by one side, then reports its disk, index and head contents and how many
// conflicted files status still lists. Nothing is committed, so head stays at main's commit, e.g.
// "head -" where main deleted the file.
Lines resolved(Awkward& f, core::ConflictResolution side) {
    f.client->resolve(f.path, "f.txt", side, none);
    return {f.where("f.txt"), "conflicts " + std::to_string(f.client->status(f.path, none).conflictedFiles().size())};
}

// Each call makes a new "side" from main's HEAD with one commit whose subject is `subject`,
// returns to main, then deletes "side" through the client. The backups can therefore be told apart
// by subject.
void deleteBranchNamedSide(Awkward& f, const std::string& subject) {
    f.repo.git({"switch", "-q", "-c", "side"});
    f.repo.writeFile("side.txt", subject + "\n");
    f.repo.commitAll(subject);
    f.repo.git({"switch", "-q", "main"});
    f.client->deleteBranch(f.path, "side", true, none);
}

// A table row. `prepare` gets only the repository, before any client exists on it; `observe` gets
// the whole fixture.
struct Case {
    const char* name;
    std::function<void(TempGitRepo&)> prepare;
    // Acts through the client and describes the outcome.
    std::function<Lines(Awkward&)> observe;
    Lines expected;
};

TEST(AwkwardRepositories, WhatTheUserGetsMatchesGit) {
    const std::vector<Case> cases{
        {"diff of a link replaced by a file: each file section ends the hunk before it", symlinkReplacedByAFile,
         [](Awkward& f) { return rows(f.client->diff(f.path, f.change("link"), none)); },
         {"@@ -1 +0,0 @@", "-target", "\\ No newline at end of file", "@@ -0,0 +1 @@", "+text"}},
        {"diff of the commit that replaced a link by a file", symlinkReplacedByAFile,
         [](Awkward& f) {
             // Committing the type change first makes the diff come from the commit, not the
             // working tree. The expected rows match the working-tree row exactly.
             f.repo.commitAll("Type change");
             return rows(f.client->diffOfCommit("HEAD", "link", f.path, none));
         },
         {"@@ -1 +0,0 @@", "-target", "\\ No newline at end of file", "@@ -0,0 +1 @@", "+text"}},
        {"diff before the first commit shows what committing the file takes",
         [](TempGitRepo& repo) {
             repo.writeFile("x.txt", "one\n");
             repo.git({"add", "x.txt"});
             repo.writeFile("x.txt", "one\ntwo\n");
         },
         [](Awkward& f) {
             // The diff is taken before committing, with no HEAD, "one" staged and "one\ntwo" on
             // disk. Its single hunk "@@ -0,0 +1,2 @@" adds both lines, and the head afterwards
             // holding "one|two|" shows the working version was committed.
             Lines lines = rows(f.client->diff(f.path, f.change("x.txt"), none));
             f.client->commitIncluding(f.path, {"First"}, {"x.txt"}, none);
             lines.push_back(f.where("x.txt"));
             return lines;
         },
         {"@@ -0,0 +1,2 @@", "+one", "+two", "x.txt: disk one|two| index one|two| head one|two|"}},
        {"files whose names git reads as pathspec magic are committed by their names alone",
         [](TempGitRepo& repo) {
             repo.writeFile("b.txt", "b\n");
             repo.commitAll("Base");
             // Unread as names, ":!b.txt" would exclude b.txt and ":(glob)a*" would match a1.txt.
             // The expected lines show only the two oddly named files reaching head, while a1.txt
             // stays untracked and b.txt keeps its committed "b".
             repo.writeFile(":!b.txt", "not\n");
             repo.writeFile(":(glob)a*", "glob\n");
             repo.writeFile("a1.txt", "left out\n");
             repo.writeFile("b.txt", "left out\n");
         },
         [](Awkward& f) {
             f.client->commitIncluding(f.path, {"Magic"}, {":!b.txt", ":(glob)a*"}, none);
             return Lines{f.where(":!b.txt"), f.where(":(glob)a*"), f.where("a1.txt"), f.where("b.txt")};
         },
         {":!b.txt: disk not| index not| head not|", ":(glob)a*: disk glob| index glob| head glob|",
          "a1.txt: disk left out| index - head -", "b.txt: disk left out| index b| head b|"}},
        {"resolving by the side that deleted the file removes it", deleteModifyConflict(true),
         [](Awkward& f) { return resolved(f, core::ConflictResolution::mine); },
         {"f.txt: disk - index - head -", "conflicts 0"}},
        {"resolving by the side that kept the file keeps its content", deleteModifyConflict(true),
         [](Awkward& f) { return resolved(f, core::ConflictResolution::theirs); },
         {"f.txt: disk theirs| index theirs| head -", "conflicts 0"}},
        {"resolving by their deletion removes our changed file", deleteModifyConflict(false),
         [](Awkward& f) { return resolved(f, core::ConflictResolution::theirs); },
         {"f.txt: disk - index - head ours|", "conflicts 0"}},
        {"a merge whose conflict was settled by removing the file commits the deletion",
         deleteModifyConflict(false),
         [](Awkward& f) {
             // Git rm settles the conflict by deleting the file; status then lists f.txt as the
             // only change, and that list is what gets committed.
             f.repo.git({"rm", "-q", "f.txt"});
             Lines lines;
             for (const auto& change : f.allChanges()) lines.push_back(change.path);
             f.client->commitIncluding(f.path, {"Merge other"}, lines, none);
             lines.push_back(f.where("f.txt"));
             // The subjects of the first and second parents read "Main|Other|", which shows the
             // commit is a merge with main first.
             lines.push_back("parents " + Awkward::flattened(f.repo.git({"log", "-1", "--format=%s", "HEAD^1"})) +
                             Awkward::flattened(f.repo.git({"log", "-1", "--format=%s", "HEAD^2"})));
             return lines;
         },
         {"f.txt", "f.txt: disk - index - head -", "parents Main|Other|"}},
        {"committing a rename by its new path commits the move, not a copy",
         [](TempGitRepo& repo) {
             repo.writeFile("old.txt", "moved\n");
             repo.writeFile("b.txt", "b\n");
             repo.commitAll("Base");
             repo.git({"mv", "old.txt", "new.txt"});
             repo.writeFile("b.txt", "b changed\n");
         },
         [](Awkward& f) {
             // Passes the path status reports for the staged rename. Afterwards old.txt is gone
             // from every place and b.txt's unstaged edit is left out of the commit.
             f.client->commitIncluding(f.path, {"Move"}, {f.change("new.txt").path}, none);
             return Lines{f.where("old.txt"), f.where("new.txt"), f.where("b.txt")};
         },
         {"old.txt: disk - index - head -", "new.txt: disk moved| index moved| head moved|",
          "b.txt: disk b changed| index b| head b|"}},
        {"undoing a discard brings back the staged and the working version",
         [](TempGitRepo& repo) {
             repo.writeFile("a.txt", "one\n");
             repo.commitAll("Base");
             repo.writeFile("a.txt", "two\n");
             repo.git({"add", "a.txt"});
             repo.writeFile("a.txt", "three\n");
             repo.writeFile("n.txt", "staged\n");
             repo.git({"add", "n.txt"});
             repo.writeFile("n.txt", "edited\n");
             repo.writeFile("u.txt", "untracked\n");
         },
         [](Awkward& f) {
             // The reference returned by discard is what restoreSnapshot takes back. In between,
             // a.txt is back to its head content, and the staged new n.txt and the untracked u.txt
             // are gone from disk and index.
             const std::string reference = f.client->discard(f.path, f.allChanges(), none);
             Lines lines{f.where("a.txt"), f.where("n.txt"), f.where("u.txt")};
             f.client->restoreSnapshot(f.path, reference, {"a.txt", "n.txt", "u.txt"}, none);
             for (const char* file : {"a.txt", "n.txt", "u.txt"}) lines.push_back(f.where(file));
             return lines;
         },
         {"a.txt: disk one| index one| head one|", "n.txt: disk - index - head -", "u.txt: disk - index - head -",
          "a.txt: disk three| index two| head one|", "n.txt: disk edited| index staged| head -",
          "u.txt: disk untracked| index - head -"}},
        {"undoing a discard before the first commit brings back the staged version",
         [](TempGitRepo& repo) {
             repo.writeFile("n.txt", "staged\n");
             repo.git({"add", "n.txt"});
             repo.writeFile("n.txt", "edited\n");
         },
         [](Awkward& f) {
             // With no HEAD yet, the restore still brings back both the staged "staged" and the
             // edited "edited" of n.txt.
             const std::string reference = f.client->discard(f.path, f.allChanges(), none);
             f.client->restoreSnapshot(f.path, reference, {"n.txt"}, none);
             return Lines{f.where("n.txt")};
         },
         {"n.txt: disk edited| index staged| head -"}},
        {"every deletion of a branch name keeps its own backup",
         [](TempGitRepo& repo) {
             repo.writeFile("a.txt", "a\n");
             repo.commitAll("Base");
         },
         [](Awkward& f) {
             // Three tips deleted under one name end as three backups: the plain name holds the
             // latest ("Third side") and the earlier tips sit under numbered names.
             deleteBranchNamedSide(f, "First side");
             deleteBranchNamedSide(f, "Second side");
             deleteBranchNamedSide(f, "Third side");
             // The same tip again takes no second name.
             f.repo.git({"branch", "side", "refs/tarv/backups/deleted/side"});
             f.client->deleteBranch(f.path, "side", true, none);
             return f.refs("refs/tarv/backups/deleted/");
         },
         {"refs/tarv/backups/deleted/side Third side", "refs/tarv/backups/deleted/side-1 First side",
          "refs/tarv/backups/deleted/side-2 Second side"}},
        {"every deletion of a tag name keeps its own backup",
         [](TempGitRepo& repo) {
             repo.writeFile("a.txt", "a\n");
             repo.commitAll("First release");
             repo.writeFile("a.txt", "b\n");
             repo.commitAll("Second release");
         },
         [](Awkward& f) {
             // v1 is made at the older commit and deleted, then made at HEAD and deleted. The
             // expected list gives the plain name to the later tip and "v1-1" to the earlier one.
             for (const char* commit : {"HEAD~1", "HEAD"}) {
                 f.client->createTag(f.path, "v1", commit, none);
                 f.client->deleteTag(f.path, "v1", none);
             }
             return f.refs("refs/tarv/backups/tags/");
         },
         {"refs/tarv/backups/tags/v1 Second release", "refs/tarv/backups/tags/v1-1 First release"}},
        {"a stash made on a detached HEAD has no branch",
         [](TempGitRepo& repo) {
             repo.writeFile("a.txt", "a\n");
             repo.commitAll("Base");
             // Detaches at the current commit, so the stash is made with no branch checked out and
             // its branch reads as absent.
             repo.git({"switch", "-q", "--detach"});
             repo.writeFile("a.txt", "changed\n");
         },
         [](Awkward& f) {
             f.client->stash(f.path, "detached work", none);
             const auto stashes = f.client->stashes(f.path, 10, none);
             Lines lines;
             for (const auto& stash : stashes) {
                 lines.push_back(stash.reference + " " + stash.message + " on " + stash.branch.value_or("no branch"));
             }
             return lines;
         },
         {"stash@{0} detached work on no branch"}},
    };

    // Each row gets a fresh fixture, labels its failures with its name, and turns a thrown
    // exception into a failure, so the rows after it still run.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Awkward f;
        row.prepare(f.repo);
        try {
            EXPECT_EQ(row.observe(f), row.expected);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "threw: " << error.what();
        }
    }
}

// The folder's name is bytes, not text: every write finds its git folder
// (its owner marks, its private index, its records) under the very name the
// repository has, byte 0xE9 included.
TEST(AwkwardRepositories, AFolderNameThatIsNotUtf8TakesCommitsDiscardsAndUndos) {
    TempGitRepo repo;
    // The literal is split in two because a hex escape takes every hex digit that follows: written
    // as one, "\xe9dir" would read the "d" as part of the escape.
    const std::string folder = "nu\xe9" "dir";
    // The new folder is a sibling of the repository's own working tree, which is why the reads and
    // writes below go through "../".
    const std::string path = repo.makeFolder(folder);
    repo.git({"init", "-q", "-b", "main"}, path);
    const auto client = testing::liveClient(repo);
    // Each call reads the file afresh, so the same lambda shows the content after each step.
    const auto file = [&] { return repo.readFile("../" + folder + "/a.txt"); };
    const auto subject = [&] { return repo.git({"log", "-1", "--format=%s"}, path); };
    try {
        repo.writeFile("../" + folder + "/a.txt", "one\n");
        client->commitIncluding(path, {"First"}, {"a.txt"}, none);
        repo.writeFile("../" + folder + "/a.txt", "two\n");
        client->commitIncluding(path, {"Second"}, {"a.txt"}, none);
        EXPECT_EQ(subject(), "Second\n");

        // Undoes "Second" and returns its subject; HEAD's subject then reads "First". The file on
        // disk still holds "two", and that working change is what the discard below removes and
        // the restore brings back.
        EXPECT_EQ(client->undoLastCommit(path, testing::shownHead(repo, path), none).summary, "Second");
        EXPECT_EQ(subject(), "First\n");

        const std::string reference = client->discard(path, client->status(path, none).files, none);
        EXPECT_EQ(file(), "one\n");
        client->restoreSnapshot(path, reference, {"a.txt"}, none);
        EXPECT_EQ(file(), "two\n");
    } catch (const core::GitError& error) {
        ADD_FAILURE() << "threw: " << error.description();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "threw: " << error.what();
    }
}

}  // namespace
}  // namespace tarv::engine
