// Commits on the real git: exactly the selection reaches the commit, line by
// line where lines were chosen, and nothing else is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "Support/EnvironmentScope.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvEngineTests/Safety/LeftHolder.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

using core::ChangeKind;
using core::CommitSelection;
using core::DiffLine;
using core::PartialSelection;
using testing::blob;
using testing::refusal;
using testing::disk;
using testing::linesWhere;

struct CommitTest : testing::RealRepository {};

std::string fileText(const std::string& path);

// A post-commit hook that amends the commit again, adding " by hook" to its
// summary (once: the amend it makes runs it too).
const std::string amendsAgain =
    "#!/bin/sh\n[ -n \"$HOOKED\" ] && exit 0\nHOOKED=1 git commit -q --amend --no-verify "
    "-m \"$(git log -1 --format=%s) by hook\"\n";

// Makes `script` the repository's hook `name` ("post-commit").
void writeHook(tarv::testing::TempGitRepo& repo, const std::string& name, const std::string& script) {
    repo.writeFile(".git/hooks/" + name, script);
    ::chmod((repo.path() + "/.git/hooks/" + name).c_str(), 0755);
}

std::string numbered(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
    return text;
}

std::string replaced(std::string text, const std::string& line, const std::string& by) {
    const auto at = text.find(line + "\n");
    return text.replace(at, line.size(), by);
}

bool isAdded(const DiffLine& line) { return line.kind == DiffLine::Kind::added; }
bool isRemoved(const DiffLine& line) { return line.kind == DiffLine::Kind::removed; }

TEST_F(CommitTest, ChosenLinesReachTheCommitAndTheWorkingTreeStaysAsItWas) {
    repo.writeFile("f.txt", numbered(1, 20));
    repo.commitAll("base");
    const std::string edited = replaced(replaced(numbered(1, 20), "2", "two"), "19", "nineteen");
    repo.writeFile("f.txt", edited);
    const core::Diff diff = diffOf("f.txt");
    ASSERT_EQ(diff.hunks.size(), 2u);

    struct Case {
        const char* name;
        std::function<bool(const core::LineRef&, const DiffLine&)> choose;
        std::string committed;
    };
    const std::vector<Case> cases{
        {"a removal without its addition", [](auto ref, auto& l) { return ref.hunk == 0 && isRemoved(l); },
         replaced(numbered(1, 20), "2\n3", "3")},
        {"the second hunk whole, the first not at all", [](auto ref, auto&) { return ref.hunk == 1; },
         replaced(numbered(1, 20), "19", "nineteen")},
        {"an addition without its removal, and a removal alone",
         [](auto ref, auto& l) { return (ref.hunk == 0 && isAdded(l)) || (ref.hunk == 1 && isRemoved(l)); },
         replaced(replaced(numbered(1, 20), "2", "2\ntwo"), "19\n20", "20")},
    };
    for (const auto& c : cases) {
        std::set<core::LineRef> chosen;
        for (const auto& ref : diff.changeLines()) {
            const auto& line = diff.hunks[static_cast<std::size_t>(ref.hunk)].lines[static_cast<std::size_t>(ref.line)];
            if (c.choose(ref, line)) chosen.insert(ref);
        }
        writes.commit(repo.path(), message(c.name),
                      CommitSelection{{}, {PartialSelection{"f.txt", false, diff, chosen}}}, false, none);
        EXPECT_EQ(blob(repo, "HEAD", "f.txt"), c.committed) << c.name;
        EXPECT_EQ(repo.readFile("f.txt"), edited) << c.name;
        repo.git({"reset", "-q", "--soft", "HEAD~1"});
    }
}

// The bytes of a chosen line are committed as they are: a Latin-1 line stays
// Latin-1, in a file whose name is Latin-1 too.
TEST_F(CommitTest, ALatin1LineIsCommittedByteForByte) {
    const std::string name = "caf\xe9.txt";
    repo.writeFile(name, "first\n");
    repo.commitAll("base");
    repo.writeFile(name, "first\nna\xefve \xe0 la carte\nnot chosen\n");
    const core::Diff diff = diffOf(name);
    auto chosen = linesWhere(diff, [](const DiffLine& l) { return l.text.starts_with("na"); });
    ASSERT_EQ(chosen.size(), 1u);
    writes.commit(repo.path(), message("Latin-1"), CommitSelection{{}, {PartialSelection{name, false, diff, chosen}}},
                  false, none);
    EXPECT_EQ(blob(repo, "HEAD", name), "first\nna\xefve \xe0 la carte\n");
}

// New files committed in part keep what git would give them whole: the
// executable bit, a plain file's mode, a link's target.
TEST_F(CommitTest, APartlyCommittedNewFileKeepsItsMode) {
    repo.writeFile("base.txt", "x\n");
    repo.commitAll("base");
    repo.writeFile("run.sh", "#!/bin/sh\necho one\necho two\n");
    ::chmod((repo.path() + "/run.sh").c_str(), 0755);
    repo.writeFile("plain.txt", "a\nb\n");
    std::filesystem::create_symlink("base.txt", repo.path() + "/link");

    CommitSelection selection;
    for (std::string path : {"run.sh", "plain.txt", "link"}) {
        const core::Diff diff = diffOf(path, ChangeKind::untracked);
        auto chosen = linesWhere(diff, [](const DiffLine& l) { return l.text != "echo two" && l.text != "b"; });
        selection.partials.push_back(PartialSelection{path, true, diff, chosen});
    }
    writes.commit(repo.path(), message("New files"), selection, false, none);
    EXPECT_EQ(repo.git({"ls-tree", "--format=%(objectmode) %(path)", "HEAD"}),
              "100644 base.txt\n120000 link\n100644 plain.txt\n100755 run.sh\n");
    EXPECT_EQ(blob(repo, "HEAD", "run.sh"), "#!/bin/sh\necho one\n");
    EXPECT_EQ(blob(repo, "HEAD", "plain.txt"), "a\n");
    EXPECT_EQ(blob(repo, "HEAD", "link"), "base.txt");

    // A repository that does not trust executable bits gets a plain file.
    repo.setConfig("core.fileMode", "false");
    repo.writeFile("run2.sh", "echo\n");
    ::chmod((repo.path() + "/run2.sh").c_str(), 0755);
    const core::Diff diff = diffOf("run2.sh", ChangeKind::untracked);
    writes.commit(repo.path(), message("More"),
                  CommitSelection{{}, {PartialSelection{"run2.sh", true, diff, linesWhere(diff, isAdded)}}}, false,
                  none);
    EXPECT_EQ(repo.git({"ls-tree", "--format=%(objectmode)", "HEAD", "--", "run2.sh"}), "100644\n");
}

// Names git quotes in patch headers (and names that only need the tab after
// them) still name their own file.
TEST_F(CommitTest, AwkwardNamesCommittedLineByLine) {
    const std::vector<std::string> names{"t\tab",  "new\nline", "q\"uote", "\"lead",   "back\\slash",
                                         "trail ", "sp ace",    "caf\xe9", "bell\x07", "*.txt"};
    repo.writeFile("other.txt", "x\n");
    repo.commitAll("base");
    CommitSelection selection;
    for (const auto& name : names) {
        repo.writeFile(name, "kept\ndropped\n");
        const core::Diff diff = diffOf(name, ChangeKind::untracked);
        selection.partials.push_back(
            PartialSelection{name, true, diff, linesWhere(diff, [](const DiffLine& l) { return l.text == "kept"; })});
    }
    writes.commit(repo.path(), message("Names"), selection, false, none);
    for (const auto& name : names) EXPECT_EQ(blob(repo, "HEAD", name), "kept\n") << name;
    EXPECT_EQ(testing::treePaths(repo, "HEAD").size(), names.size() + 1);
}

// Whole paths are literal: "a[1].txt" is that file, not a pattern that also
// picks "a1.txt"; "*.txt" is a file named so.
TEST_F(CommitTest, WholePathsAreTakenLiterally) {
    for (std::string name : {"a[1].txt", "a1.txt", "*.txt", "b.txt"}) repo.writeFile(name, "one\n");
    repo.commitAll("base");
    for (std::string name : {"a[1].txt", "a1.txt", "*.txt", "b.txt"}) repo.writeFile(name, "two\n");
    writes.commit(repo.path(), message("Literal"), CommitSelection{{"a[1].txt", "*.txt"}}, false, none);
    EXPECT_EQ(blob(repo, "HEAD", "a[1].txt"), "two\n");
    EXPECT_EQ(blob(repo, "HEAD", "*.txt"), "two\n");
    EXPECT_EQ(blob(repo, "HEAD", "a1.txt"), "one\n");
    EXPECT_EQ(blob(repo, "HEAD", "b.txt"), "one\n");
}

// Whatever was staged before (by another tool) is not committed unless
// chosen; an ignored file chosen whole is committed; a deletion is recorded.
TEST_F(CommitTest, TheIndexHoldsExactlyTheSelection) {
    repo.writeFile(".gitignore", "*.log\n");
    repo.writeFile("gone.txt", "x\n");
    repo.writeFile("staged.txt", "one\n");
    repo.commitAll("base");
    repo.writeFile("staged.txt", "two\n");
    repo.git({"add", "staged.txt"});
    repo.writeFile("build.log", "log\n");
    repo.removeFile("gone.txt");
    writes.commit(repo.path(), message("Pick"), CommitSelection{{"build.log", "gone.txt"}}, false, none);
    EXPECT_EQ(blob(repo, "HEAD", "staged.txt"), "one\n");
    EXPECT_EQ(blob(repo, "HEAD", "build.log"), "log\n");
    EXPECT_EQ(blob(repo, "HEAD", "gone.txt"), "<none>");
    EXPECT_EQ(repo.readFile("staged.txt"), "two\n");
}

// The paths git's status lists, each with its kind: what the Changes list
// shows.
std::vector<std::string> listed(const core::WorkingTreeStatus& status) {
    std::vector<std::string> shown;
    for (const auto& file : status.files) {
        shown.push_back(file.path + (file.kind == ChangeKind::deleted ? " deleted" : ""));
    }
    return shown;
}

// A tracked file that became a folder is listed as deleted, and the
// folder's files on their own, an ignored one not at all. The commit takes
// exactly what was chosen of that list: the deletion alone never brings in
// what the folder holds, and an ignored file in it stays untracked, on
// disk. A repository of its own at a chosen path is still committed as one
// entry.
TEST_F(CommitTest, AFileThatBecameAFolderCommitsOnlyWhatTheListShowedAndWasChosen) {
    repo.writeFile(".gitignore", "*.log\n");
    repo.writeFile("a.txt", "was a file\n");
    const std::string base = repo.commitAll("base");
    struct Case {
        const char* name;
        std::vector<std::string> inFolder;
        std::vector<std::string> listShows;
        std::vector<std::string> chosen;
        std::vector<std::string> committed;
        // `git status --ignored` of the folder after the commit.
        std::string after;
    };
    const Case cases[] = {
        {"a folder holding only an ignored file", {"a.txt/x.log"}, {"a.txt deleted"}, {"a.txt"}, {".gitignore"},
         "!! a.txt/x.log\n"},
        {"a folder holding an ignored and another file, the deletion chosen",
         {"a.txt/x.log", "a.txt/y.txt"},
         {"a.txt deleted", "a.txt/y.txt"},
         {"a.txt"},
         {".gitignore"},
         "?? a.txt/y.txt\n!! a.txt/x.log\n"},
        {"the same, the folder's file chosen too",
         {"a.txt/x.log", "a.txt/y.txt"},
         {"a.txt deleted", "a.txt/y.txt"},
         {"a.txt", "a.txt/y.txt"},
         {".gitignore", "a.txt/y.txt"},
         "!! a.txt/x.log\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.removeFile("a.txt");
        for (const auto& path : c.inFolder) repo.writeFile(path, "inside\n");
        EXPECT_EQ(listed(status()), c.listShows);

        writes.commit(repo.path(), message(c.name), CommitSelection{c.chosen}, false, none);
        EXPECT_EQ(testing::treePaths(repo, "HEAD"), c.committed);
        EXPECT_EQ(repo.readFile("a.txt/x.log"), "inside\n");
        EXPECT_EQ(repo.git({"status", "--porcelain", "--ignored", "--untracked-files=all", "--", "a.txt"}), c.after);

        repo.git({"clean", "-q", "-ffdx"});
        repo.git({"reset", "-q", "--hard", base});
    }

    testing::commitNestedRepository(repo);
    repo.git({"commit", "-q", "--allow-empty", "-m", "m2"}, repo.path() + "/mod");
    const std::string moved = repo.git({"rev-parse", "HEAD"}, repo.path() + "/mod");
    writes.commit(repo.path(), message("nested"), CommitSelection{{"mod"}}, false, none);
    EXPECT_EQ(repo.git({"rev-parse", "HEAD:mod"}), moved);
}

// The names of the files the commit left in the git directory.
std::vector<std::string> leftovers(const tarv::testing::TempGitRepo& repo) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(repo.path() + "/.git")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("tarv-commit-index") || name.ends_with(".lock")) found.push_back(name);
    }
    return found;
}

// The user's index is locked and stays so: the commit is refused before
// anything is written. A process that holds the lock is named; only when
// none does is it said that a program that ended left it (git's advice to
// remove the file would break a git still writing it). No commit, the index
// as it was, the lock untouched and nothing of ours beside it.
TEST_F(CommitTest, AForeignIndexLockRefusesTheCommitBeforeAnythingIsWritten) {
    repo.writeFile("a.txt", "a\n");
    repo.writeFile("b.txt", "b\n");
    repo.commitAll("base");
    repo.writeFile("b.txt", "staged\n");
    repo.git({"add", "b.txt"});
    repo.writeFile("a.txt", "edited\n");
    const std::string indexBefore = testing::indexListing(repo);
    const std::string lock = repo.path() + "/.git/index.lock";
    const auto commit = [&] {
        return refusal([&] { writes.commit(repo.path(), message("A"), CommitSelection{{"a.txt"}}, false, none); });
    };

    {
        testing::LeftHolder holder(lock, "exec cat >/dev/null");
        const std::string refused = commit();
        EXPECT_TRUE(refused.starts_with("index.lock está retenido por el proceso " + std::to_string(holder.pid()) +
                                        " ("))
            << refused;
        EXPECT_TRUE(refused.ends_with("No se ha tocado nada; vuelve a intentarlo cuando termine.")) << refused;
        EXPECT_EQ(refused.find("borra"), std::string::npos) << refused;
    }
    // The holder has ended: the lock is a leftover.
    EXPECT_EQ(commit(),
              "index.lock está en la carpeta de git pero ningún proceso lo tiene abierto: lo dejó un programa que "
              "terminó (un git que falló o se cerró a la fuerza). No se ha tocado nada. Si ningún git trabaja en "
              "este repositorio, borra " +
                  lock + " y vuelve a intentarlo.");
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "base\n");
    EXPECT_EQ(repo.readFile(".git/index.lock"), "locked\n");
    EXPECT_EQ(leftovers(repo), std::vector<std::string>{"index.lock"});
    repo.removeFile(".git/index.lock");
    EXPECT_EQ(testing::indexListing(repo), indexBefore);
}

// In a git folder shared with others, someone plants a link to a file only
// the user may write at a name the commit is about to write, as soon as the
// commit's first file shows the name (here: while git adds the chosen file,
// through a clean filter). The commit writes nothing through the link: the
// file linked to stays as it was, the commit is made, the user's index
// follows it and nothing is left. The commit's record is the user's alone.
TEST_F(CommitTest, ALinkPlantedWhereTheCommitWritesIsNotFollowed) {
    repo.writeFile("a.txt", "a\n");
    const std::string base = repo.commitAll("base");
    const std::string git = repo.path() + "/.git";
    const std::string victim = repo.home() + "/victim";
    const std::string planter = repo.home() + "/plant";
    const std::string mode = repo.home() + "/record-mode";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\nfor mark in '" + git +
                                                "'/tarv-commit-index-*-owner; do stat -c %a \"${mark%-owner}-record\" > '" +
                                                mode + "'; done\n");
    ::chmod((git + "/hooks/pre-commit").c_str(), 0755);
    repo.writeFile(".git/info/attributes", "a.txt filter=plant\n");
    const auto contentOf = [](const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const std::string suffix : {"-record.new", "-record", "-next"}) {
        SCOPED_TRACE(suffix);
        repo.git({"reset", "-q", "--hard", base});
        repo.writeFile("a.txt", "edited" + suffix + "\n");
        std::ofstream(victim) << "mine\n";
        std::ofstream(planter) << "#!/bin/sh\nfor mark in '" << git
                               << "'/tarv-commit-index-*-owner; do [ -e \"$mark\" ] && ln -sfn '" << victim
                               << "' \"${mark%-owner}" << suffix << "\"; done\nexec cat\n";
        ::chmod(planter.c_str(), 0755);
        repo.setConfig("filter.plant.clean", planter);

        writes.commit(repo.path(), message("Planted"), CommitSelection{{"a.txt"}}, false, none);
        repo.git({"config", "--unset", "filter.plant.clean"});
        EXPECT_EQ(contentOf(victim), "mine\n");
        EXPECT_EQ(blob(repo, "HEAD", "a.txt"), "edited" + suffix + "\n");
        EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
        EXPECT_EQ(leftovers(repo), std::vector<std::string>{});
        // (A link planted at the record itself is planted again while git
        // commits: the record is read back without following it.)
        if (suffix != "-record") {
            EXPECT_EQ(contentOf(mode), "600\n");
        }
    }
}

// The index lock is released only while it is still the file the commit
// took: here a hook stands for someone who removed it by hand and another
// git that then took a new one. That one stays, whether the commit is made
// or refused.
TEST_F(CommitTest, TheCommitReleasesOnlyTheIndexLockItTook) {
    repo.writeFile("a.txt", "a\n");
    const std::string base = repo.commitAll("base");
    for (const int hookExit : {0, 1}) {
        repo.git({"reset", "-q", "--hard", base});
        repo.writeFile("a.txt", "edited\n");
        repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\nrm -f '" + repo.path() + "/.git/index.lock'\necho other > '" +
                                                    repo.path() + "/.git/index.lock'\nexit " +
                                                    std::to_string(hookExit) + "\n");
        ::chmod((repo.path() + "/.git/hooks/pre-commit").c_str(), 0755);
        try {
            writes.commit(repo.path(), message("A"), CommitSelection{{"a.txt"}}, false, none);
        } catch (const core::GitError&) {
        }
        EXPECT_EQ(repo.readFile(".git/index.lock"), "other\n") << "hook exit " << hookExit;
        repo.removeFile(".git/index.lock");
    }
}

// The screen showed main, but another program checked out `other` since:
// nothing is committed anywhere and the user's index stays as it was.
TEST_F(CommitTest, ABranchOtherThanTheOneShownRefusesTheCommit) {
    repo.writeFile("a.txt", "a\n");
    const std::string base = repo.commitAll("base");
    repo.git({"branch", "other"});
    repo.writeFile("a.txt", "edited\n");
    const std::string before = repo.git({"rev-parse", "main", "other"});
    const std::string indexBefore = testing::indexListing(repo);
    repo.git({"switch", "-q", "other"});

    CommitSelection selection{{"a.txt"}};
    selection.shownHead = core::ShownHead{"main", base};
    EXPECT_THROW(writes.commit(repo.path(), message("A"), selection, false, none), core::GitError);
    EXPECT_EQ(repo.git({"rev-parse", "main", "other"}), before);
    EXPECT_EQ(testing::indexListing(repo), indexBefore);
    EXPECT_EQ(leftovers(repo), std::vector<std::string>{});

    selection.shownHead = core::ShownHead{"other", base};
    writes.commit(repo.path(), message("A"), selection, false, none);
    EXPECT_EQ(blob(repo, "other", "a.txt"), "edited\n");
}

// The screen showed `shown` at main's tip when amend was chosen; another
// program committed since. The amend refuses, and both commits stay as they
// are; once the screen shows the new tip, the amend replaces that one.
TEST_F(CommitTest, AnAmendReplacesOnlyTheCommitShown) {
    repo.writeFile("a.txt", "a\n");
    const std::string shown = repo.commitAll("shown");
    repo.writeFile("b.txt", "b\n");
    const std::string theirs = repo.commitAll("theirs");
    repo.writeFile("a.txt", "edited\n");
    const std::string indexBefore = testing::indexListing(repo);

    CommitSelection selection{{"a.txt"}};
    selection.shownHead = core::ShownHead{"main", shown};
    EXPECT_EQ(refusal([&] { writes.commit(repo.path(), message("Amended"), selection, true, none); }),
              "No se modificó el commit: se había cargado el mensaje de " + shown.substr(0, 7) +
                  ", y la rama main ahora está en " + theirs.substr(0, 7) +
                  ". No se ha tocado nada. Para seguir, cancela la modificación (\u00ABCancelar la modificación del "
                  "commit\u00BB en la paleta de comandos) y luego vuelve a modificar (\u00ABModificar el último "
                  "commit\u00BB) para cargar el mensaje del commit donde está ahora.");
    EXPECT_EQ(repo.revParse("HEAD"), theirs);
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "theirs\nshown\n");
    EXPECT_EQ(testing::indexListing(repo), indexBefore);
    EXPECT_EQ(leftovers(repo), std::vector<std::string>{});

    selection.shownHead = core::ShownHead{"main", theirs};
    writes.commit(repo.path(), message("Amended"), selection, true, none);
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Amended\nshown\n");
    EXPECT_EQ(blob(repo, "HEAD", "a.txt"), "edited\n");
}

// What the user staged with git outside the selection survives the commit:
// x.txt is staged in one version and edited further, the commit takes other
// files. Afterwards the committed paths of the index hold the commit, and
// HEAD's reflog has the commit's own line only.
TEST_F(CommitTest, WhatTheUserStagedOutsideTheSelectionStaysStaged) {
    struct Case {
        const char* name;
        bool amend;
        // The selection, made once the working tree is set up.
        std::function<CommitSelection(CommitTest&)> select;
        std::string committedY;
        std::string reflogStart;
    };
    const std::string editedY = numbered(1, 9) + "ten\n";
    const std::vector<Case> cases{
        {"a whole file", false, [](CommitTest&) { return CommitSelection{{"y.txt"}}; }, editedY, "commit: "},
        {"an amend", true, [](CommitTest&) { return CommitSelection{{"y.txt"}}; }, editedY, "commit (amend): "},
        {"chosen lines", false,
         [](CommitTest& t) {
             const core::Diff diff = t.diffOf("y.txt");
             return CommitSelection{{}, {PartialSelection{"y.txt", false, diff, linesWhere(diff, isRemoved)}}};
         },
         numbered(1, 9), "commit: "},
    };
    repo.writeFile("x.txt", "base\n");
    repo.writeFile("y.txt", numbered(1, 10));
    const std::string base = repo.commitAll("base");
    for (const auto& c : cases) {
        repo.git({"reset", "-q", "--hard", base});
        repo.writeFile("x.txt", "staged\n");
        repo.git({"add", "x.txt"});
        repo.writeFile("x.txt", "edited\n");
        repo.writeFile("y.txt", editedY);
        const std::string reflogBefore = repo.git({"reflog", "--format=%gs"});

        writes.commit(repo.path(), message("Y"), c.select(*this), c.amend, none);
        EXPECT_EQ(blob(repo, "HEAD", "y.txt"), c.committedY) << c.name;
        EXPECT_EQ(blob(repo, "HEAD", "x.txt"), "base\n") << c.name;
        EXPECT_EQ(repo.git({"show", ":x.txt"}), "staged\n") << c.name;
        EXPECT_EQ(repo.git({"show", ":y.txt"}), c.committedY) << c.name;
        EXPECT_EQ(repo.readFile("x.txt"), "edited\n") << c.name;
        EXPECT_EQ(repo.git({"reflog", "--format=%gs"}), c.reflogStart + "Y\n" + reflogBefore) << c.name;
        EXPECT_EQ(repo.git({"status", "--porcelain"}), c.committedY == editedY ? "MM x.txt\n" : "MM x.txt\n M y.txt\n")
            << c.name;
        EXPECT_EQ(leftovers(repo), std::vector<std::string>{}) << c.name;
    }
}

// What the user staged with git and the commit leaves out keeps its stat
// data, as `git commit --only` keeps it: a file that holds its staged
// version is not listed by `git diff-files`; one edited since still is.
TEST_F(CommitTest, WhatTheCommitLeavesOutKeepsItsStatData) {
    repo.writeFile("x.txt", "base\n");
    repo.writeFile("edited.txt", "base\n");
    repo.writeFile("y.txt", "base\n");
    const std::string base = repo.commitAll("base");
    for (const bool amend : {false, true}) {
        SCOPED_TRACE(amend ? "an amend" : "a commit");
        repo.git({"reset", "-q", "--hard", base});
        repo.writeFile("x.txt", "staged\n");
        repo.writeFile("new.txt", "new\n");
        repo.writeFile("edited.txt", "staged\n");
        repo.git({"add", "x.txt", "new.txt", "edited.txt"});
        repo.writeFile("edited.txt", "edited since\n");
        repo.writeFile("y.txt", "committed\n");

        writes.commit(repo.path(), message("Y"), CommitSelection{{"y.txt"}}, amend, none);
        EXPECT_EQ(repo.git({"show", ":x.txt"}), "staged\n");
        EXPECT_EQ(repo.git({"diff-files", "--name-only"}), "edited.txt\n");
    }
}

// Every change chosen takes the whole-tree path (one "add -A"); the commit
// is what adding each path gives: deletions recorded, a chosen ignored file
// added, a file staged and then changed back (no change left, not chosen)
// keeps its staged version.
TEST_F(CommitTest, EveryChangeChosenCommitsWhatEachPathWouldGive) {
    auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
    GitWriteCommands recorded{testing::recordingExecutor(repo, recorder)};
    repo.writeFile(".gitignore", "*.log\n");
    repo.writeFile("gone.txt", "x\n");
    repo.writeFile("kept.txt", "one\n");
    repo.writeFile("x.txt", "base\n");
    repo.commitAll("base");
    repo.writeFile("x.txt", "staged\n");
    repo.git({"add", "x.txt"});
    repo.writeFile("x.txt", "base\n");
    repo.removeFile("gone.txt");
    repo.writeFile("kept.txt", "two\n");
    repo.writeFile("build.log", "log\n");
    repo.writeFile("other.log", "not chosen\n");
    CommitSelection selection{{"gone.txt", "kept.txt", "build.log"}};
    for (int i = 0; i < 250; ++i) {
        selection.wholePaths.push_back("new/" + std::to_string(i) + ".txt");
        repo.writeFile(selection.wholePaths.back(), std::to_string(i) + "\n");
    }
    recorded.commit(repo.path(), message("All"), selection, false, none);

    EXPECT_EQ(testing::runsOf(*recorder, {"add", "-A"}).size(), 2u);  // the whole tree, then build.log
    EXPECT_EQ(blob(repo, "HEAD", "gone.txt"), "<none>");
    EXPECT_EQ(blob(repo, "HEAD", "kept.txt"), "two\n");
    EXPECT_EQ(blob(repo, "HEAD", "build.log"), "log\n");
    EXPECT_EQ(blob(repo, "HEAD", "other.log"), "<none>");
    EXPECT_EQ(blob(repo, "HEAD", "new/249.txt"), "249\n");
    EXPECT_EQ(blob(repo, "HEAD", "x.txt"), "base\n");
    EXPECT_EQ(testing::treePaths(repo, "HEAD").size(), 254u);
    EXPECT_EQ(repo.git({"show", ":x.txt"}), "staged\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "MM x.txt\n");
}

// A commit git refuses leaves the user's index as it was, and nothing
// behind in the git directory; so does a file left unmerged by a stash that
// did not apply cleanly when other files are committed.
TEST_F(CommitTest, TheUsersIndexIsUntouchedByAFailedCommitAndKeepsUnmergedFiles) {
    repo.writeFile("a.txt", "a\n");
    repo.writeFile("b.txt", "b\n");
    repo.commitAll("base");
    repo.writeFile("a.txt", "stashed\n");
    repo.git({"stash", "-q"});
    repo.writeFile("a.txt", "committed\n");
    repo.commitAll("second");
    EXPECT_NE(repo.run({"stash", "pop", "-q"}).exitCode, 0);
    const std::string unmerged = testing::indexListing(repo);
    ASSERT_NE(unmerged.find(" 3\ta.txt"), std::string::npos);

    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\nexit 1\n");
    ::chmod((repo.path() + "/.git/hooks/pre-commit").c_str(), 0755);
    repo.writeFile("b.txt", "b2\n");
    testing::commandFailure(
        [&] { writes.commit(repo.path(), message("Refused"), CommitSelection{{"b.txt"}}, false, none); });
    EXPECT_EQ(testing::indexListing(repo), unmerged);
    EXPECT_EQ(leftovers(repo), std::vector<std::string>{});

    repo.removeFile(".git/hooks/pre-commit");
    writes.commit(repo.path(), message("B"), CommitSelection{{"b.txt"}}, false, none);
    EXPECT_EQ(blob(repo, "HEAD", "b.txt"), "b2\n");
    EXPECT_EQ(testing::indexListing(repo), repo.git({"ls-files", "-s", "--", "a.txt"}) +
                                               repo.git({"ls-files", "-s", "--", "b.txt"}));
    EXPECT_NE(testing::indexListing(repo).find(" 3\ta.txt"), std::string::npos);
}

TEST_F(CommitTest, FirstCommitOfARepository) {
    repo.writeFile("a.txt", "a\n");
    repo.writeFile("b.txt", "b\n");
    repo.git({"add", "b.txt"});
    writes.commit(repo.path(), core::CommitMessage{"First", "", {{"Ann", "ann@example.com"}}},
                  CommitSelection{{"a.txt"}}, false, none);
    EXPECT_EQ(testing::treePaths(repo, "HEAD"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), "First\n\nCo-authored-by: Ann <ann@example.com>\n\n");
    EXPECT_EQ(repo.git({"ls-files"}), "a.txt\nb.txt\n");  // b.txt staged still
}

TEST_F(CommitTest, AmendWithNothingChosenRewritesOnlyTheMessage) {
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("Old message");
    const std::string tree = repo.revParse("HEAD^{tree}");
    repo.writeFile("a.txt", "changed\n");
    writes.commit(repo.path(), core::CommitMessage{"New message", "Details"}, {}, true, none);
    EXPECT_EQ(repo.revParse("HEAD^{tree}"), tree);
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), "New message\n\nDetails\n\n");
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1\n");
}

// While a merge is in progress the merge's index is kept: the other side's
// changes and the chosen resolution both land in the merge commit.
TEST_F(CommitTest, AMergeInProgressKeepsItsIndex) {
    repo.writeFile("c.txt", "base\n");
    repo.commitAll("base");
    repo.git({"switch", "-q", "-c", "other"});
    repo.writeFile("c.txt", "theirs\n");
    repo.writeFile("theirs-only.txt", "t\n");
    repo.commitAll("theirs");
    repo.git({"switch", "-q", "main"});
    repo.writeFile("c.txt", "ours\n");
    repo.commitAll("ours");
    EXPECT_NE(repo.run({"merge", "other"}).exitCode, 0);
    repo.writeFile("c.txt", "resolved\n");
    writes.commit(repo.path(), message("Merge other"), CommitSelection{{"c.txt"}}, false, none);
    EXPECT_EQ(blob(repo, "HEAD", "c.txt"), "resolved\n");
    EXPECT_EQ(blob(repo, "HEAD", "theirs-only.txt"), "t\n");
    EXPECT_EQ(repo.git({"rev-list", "--parents", "-n1", "HEAD"}).size(), 3 * 41u);
}

// During a merge the commit goes only where the screen showed it: with the
// branch's tip moved since (by a git that takes no index lock), nothing is
// committed and the merge stays in progress.
TEST_F(CommitTest, AMergeCommitIsRefusedWhenTheTipMovedSinceTheScreenShowedIt) {
    repo.writeFile("c.txt", "base\n");
    repo.commitAll("base");
    repo.git({"switch", "-q", "-c", "other"});
    repo.writeFile("c.txt", "theirs\n");
    repo.commitAll("theirs");
    repo.git({"switch", "-q", "main"});
    repo.writeFile("c.txt", "ours\n");
    const std::string ours = repo.commitAll("ours");
    EXPECT_NE(repo.run({"merge", "other"}).exitCode, 0);
    repo.writeFile("c.txt", "resolved\n");
    repo.git({"update-ref", "refs/heads/main", "main~1"});

    CommitSelection selection{{"c.txt"}};
    selection.shownHead = core::ShownHead{"main", ours};
    EXPECT_NE(refusal([&] { writes.commit(repo.path(), message("Merge other"), selection, false, none); })
                  .find("No se ha tocado nada"),
              std::string::npos);
    EXPECT_EQ(repo.git({"log", "--format=%s", "main"}), "base\n");
    EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", "MERGE_HEAD"}).exitCode, 0);
}

// Something that takes no index lock moves the branch while git commits
// (here: a clean filter, while the chosen file is added). Git makes the
// commit on the new tip with the files of the tip the commit was built on:
// the commit stays, that tip is kept under a backup ref, and the commit is
// reported as made, with a notice that it went on another tip.
TEST_F(CommitTest, ABranchMovedWhileGitCommitsIsSaidAndTheTipBuiltOnIsKept) {
    repo.writeFile("a.txt", "a\n");
    const std::string first = repo.commitAll("first");
    repo.writeFile("b.txt", "b\n");
    const std::string shown = repo.commitAll("shown");
    const std::string elsewhere = repo.git({"commit-tree", "-p", shown, "-m", "elsewhere", first + "^{tree}"});
    for (const std::string& target : {first, elsewhere.substr(0, elsewhere.size() - 1)}) {
        SCOPED_TRACE(target);
        repo.git({"reset", "-q", "--hard", shown});
        repo.run({"update-ref", "-d", std::string(GitWriteCommands::movedDuringCommitBackup)});
        repo.writeFile("a.txt", "edited\n");
        const std::string mover = repo.home() + "/move";
        std::ofstream(mover) << "#!/bin/sh\ngit update-ref refs/heads/main " << target << "\nexec cat\n";
        ::chmod(mover.c_str(), 0755);
        repo.setConfig("filter.move.clean", mover);
        repo.writeFile(".git/info/attributes", "a.txt filter=move\n");

        CommitSelection selection{{"a.txt"}};
        selection.shownHead = core::ShownHead{"main", shown};
        std::string said;
        try {
            writes.commit(repo.path(), message("Moved"), selection, false, none);
            ADD_FAILURE() << "no notice";
        } catch (const core::WriteWarnings& notice) {
            said = notice.said;
            EXPECT_NE(notice.englishSaid.find("The commit was made"), std::string::npos) << notice.englishSaid;
        }
        repo.removeFile(".git/info/attributes");
        EXPECT_NE(said.find("Se hizo el commit"), std::string::npos) << said;
        EXPECT_EQ(repo.git({"log", "-1", "--format=%s %P"}), "Moved " + target + "\n");
        EXPECT_EQ(repo.revParse(std::string(GitWriteCommands::movedDuringCommitBackup)), shown);
    }
}

// The number of times `part` stands in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Another program moves the branch with update-ref (no index lock) after
// the amend compared HEAD with the commit it loaded and before git reads
// HEAD. Git then amends the commit it finds: the amend stays, the commit it
// replaced is kept under a backup, and the notice names each commit once.
// Without a reflog to read what was replaced, the notice still says the
// loaded commit was not the one replaced, and where to look.
TEST_F(CommitTest, AnAmendGitMadeOnAnotherCommitKeepsWhatItReplacedAndSaysWhich) {
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("first");
    repo.writeFile("b.txt", "b\n");
    const std::string loaded = repo.commitAll("second");
    const std::string backup(GitWriteCommands::amendReplacedBackup);
    struct Case {
        const char* name;
        bool reflog;
    };
    for (const Case c : {Case{"with the branch's reflog", true}, Case{"without a reflog", false}}) {
        SCOPED_TRACE(c.name);
        repo.git({"reset", "-q", "--hard", loaded});
        repo.run({"update-ref", "-d", backup});
        if (!c.reflog) {
            repo.setConfig("core.logAllRefUpdates", "false");
            std::filesystem::remove(repo.path() + "/.git/logs/refs/heads/main");
        }
        std::string outside = repo.git({"commit-tree", "-p", loaded, "-m", "outside", loaded + "^{tree}"});
        outside.pop_back();
        const GitWriteCommands racing{testing::executorWithWriteBefore(
            repo,
            [](const auto& command) {
                return command[0] == "commit" && std::find(command.begin(), command.end(), "--amend") != command.end();
            },
            [&] { repo.git({"update-ref", "refs/heads/main", outside}); })};
        repo.writeFile("a.txt", "edited\n");
        CommitSelection selection{{"a.txt"}};
        selection.shownHead = core::ShownHead{"main", loaded};
        std::string english;
        std::string spanish;
        try {
            racing.commit(repo.path(), message("Amended"), selection, true, none);
            ADD_FAILURE() << "no notice";
        } catch (const core::WriteWarnings& notice) {
            english = notice.englishSaid;
            spanish = notice.said;
        } catch (const core::GitError& error) {
            ADD_FAILURE() << error.description();
        }
        EXPECT_EQ(repo.git({"log", "--format=%s %P", "-1"}), "Amended " + loaded + "\n");
        const std::string sitsOn = ", and the amended commit now sits on the loaded commit";
        if (c.reflog) {
            EXPECT_EQ(repo.revParse(backup), outside);
            EXPECT_EQ(english, "The commit was amended, but the branch moved before git began: git replaced " +
                                   outside.substr(0, 7) + ", not the commit whose message was loaded (" +
                                   loaded.substr(0, 7) + "). The replaced one is kept as " + backup + sitsOn +
                                   ". It was made from the loaded commit's files with the chosen changes: review it.");
            EXPECT_NE(spanish.find("git reemplazó " + outside.substr(0, 7) + ", no el commit cuyo mensaje se cargó (" +
                                   loaded.substr(0, 7) + ")"),
                      std::string::npos)
                << spanish;
        } else {
            EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", backup}).exitCode, 1);
            EXPECT_EQ(english, "The commit was amended, but the branch moved before git began: git did not replace "
                               "the commit whose message was loaded (" +
                                   loaded.substr(0, 7) + ")" + sitsOn +
                                   ". What it replaced could not be read from the branch's reflog: look for it there "
                                   "(git reflog) or among unreachable commits (git fsck --lost-found).");
        }
        for (const std::string& said : {english, spanish}) {
            EXPECT_EQ(occurrences(said, loaded.substr(0, 7)), 1u) << said;
            EXPECT_LE(occurrences(said, outside.substr(0, 7)), 1u) << said;
        }
    }
}

// An amend is judged by the entry its own git wrote to the branch's reflog,
// after where the reflog ended before git ran: a post-commit hook that
// amends again writes a newer one, and an amend that gives the very commit
// it replaced writes none while an older amend's entry made that commit,
// and another program may append an amend's line after git's. So is a
// commit, after which a hook may commit again. None is taken for a branch
// that moved: no notice, no backup.
TEST_F(CommitTest, AnAmendIsJudgedByTheReflogEntryItsOwnGitWrote) {
    const tarv::testing::EnvironmentScope authored("GIT_AUTHOR_DATE", "1700009000 +0000");
    const tarv::testing::EnvironmentScope committed("GIT_COMMITTER_DATE", "1700009000 +0000");
    const std::string backup(GitWriteCommands::amendReplacedBackup);
    struct Case {
        const char* name;
        // Makes the commit the amend loads and the rest of the scene; the
        // summary it amends with.
        std::function<std::string(CommitTest&)> scene;
        CommitSelection selection;
        std::string headAfter;  // HEAD's "%s %P"; the parent is "first"
        bool amend = true;      // false: a commit, on "second"
    };
    const Case cases[] = {
        {"a post-commit hook amends again",
         [](CommitTest& t) {
             writeHook(t.repo, "post-commit", amendsAgain);
             t.repo.writeFile("a.txt", "edited\n");
             return std::string("Amended");
         },
         CommitSelection{{"a.txt"}}, "Amended by hook"},
        {"another program appends an amend's line after git's",
         [](CommitTest& t) {
             writeHook(t.repo, "post-commit",
                       "#!/bin/sh\nprintf '%s %s Other <o@example.com> 1700009999 +0000\\tcommit (amend): "
                       "other\\n' \"$(git rev-parse HEAD~1)\" \"$(git rev-parse HEAD)\" >> \"$(git rev-parse "
                       "--git-path logs/refs/heads/main)\"\n");
             t.repo.writeFile("a.txt", "edited\n");
             return std::string("Amended");
         },
         CommitSelection{{"a.txt"}}, "Amended"},
        {"the amend gives the commit it replaced",
         [](CommitTest& t) {
             // The commit loaded was itself made by an amend: its entry is
             // the newest amend's in the reflog.
             t.repo.git({"commit", "-q", "--amend", "-m", "loaded"});
             return std::string("loaded");
         },
         CommitSelection{}, "loaded"},
        {"a post-commit hook commits again after a commit",
         [](CommitTest& t) {
             writeHook(t.repo, "post-commit",
                       "#!/bin/sh\n[ -n \"$HOOKED\" ] && exit 0\necho more > more.txt && git add more.txt && "
                       "HOOKED=1 git commit -q --no-verify -m 'by hook'\n");
             t.repo.writeFile("a.txt", "edited\n");
             return std::string("Committed");
         },
         CommitSelection{{"a.txt"}}, "Committed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.writeFile("a.txt", "a\n");
        repo.git({"add", "a.txt"});
        repo.git({"commit", "-q", "-m", "first"});
        const std::string first = repo.revParse("HEAD");
        repo.writeFile("b.txt", "b\n");
        repo.git({"add", "b.txt"});
        repo.git({"commit", "-q", "-m", "second"});
        const std::string summary = c.scene(*this);
        const std::string loaded = repo.revParse("HEAD");
        CommitSelection selection = c.selection;
        selection.shownHead = core::ShownHead{"main", loaded};
        EXPECT_EQ(testing::notice([&] { writes.commit(repo.path(), message(summary), selection, c.amend, none); }),
                  "no notice");
        const std::string made = c.amend ? "HEAD" : "HEAD~1";
        EXPECT_EQ(repo.git({"log", "-1", "--format=%s %P", made}), c.headAfter + " " + (c.amend ? first : loaded) + "\n");
        if (c.selection.isEmpty()) {
            EXPECT_EQ(repo.revParse("HEAD"), loaded) << "not the same commit id";
        }
        EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", backup}).exitCode, 1);
        EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", std::string(GitWriteCommands::movedDuringCommitBackup)})
                      .exitCode,
                  1);
        std::filesystem::remove_all(repo.path() + "/.git");
        repo.init("main");
    }
}

// Git is ended by a signal once it has amended (its post-commit hook kills
// it): git's keeper then judges whether the amend was made, by the entry
// git wrote after where the reflog ended. Made, whether or not another
// program moved the branch just before git read HEAD: the user's index
// follows the amend, and a branch that moved is said as when git succeeds.
TEST_F(CommitTest, AnAmendEndedByASignalOnceMadeIsMadeEvenWhereTheBranchMovedBeforeIt) {
    const std::string backup(GitWriteCommands::amendReplacedBackup);
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("first");
    repo.writeFile("b.txt", "b\n");
    const std::string loaded = repo.commitAll("second");
    writeHook(repo, "post-commit", "#!/bin/sh\nkill -9 $PPID\n");
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "the branch moved just before git" : "nothing moved");
        repo.git({"reset", "-q", "--hard", loaded});
        repo.run({"update-ref", "-d", backup});
        std::string outside = repo.git({"commit-tree", "-p", loaded, "-m", "outside", loaded + "^{tree}"});
        outside.pop_back();
        const GitWriteCommands racing{testing::executorWithWriteBefore(
            repo,
            [moved](const auto& command) {
                return moved && command[0] == "commit" &&
                       std::find(command.begin(), command.end(), "--amend") != command.end();
            },
            [&] { repo.git({"update-ref", "refs/heads/main", outside}); })};
        repo.writeFile("a.txt", "edited\n");
        CommitSelection selection{{"a.txt"}};
        selection.shownHead = core::ShownHead{"main", loaded};
        const std::string said =
            testing::notice([&] { racing.commit(repo.path(), message("Amended"), selection, true, none); });
        EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Amended\n");
        EXPECT_EQ(repo.git({"status", "--porcelain"}), "") << "the index follows the amend";
        if (moved) {
            EXPECT_EQ(said.find("Se modificó el commit, pero la rama se movió antes de que git empezara: git "
                                "reemplazó " + outside.substr(0, 7)),
                      0u)
                << said;
            EXPECT_EQ(repo.revParse(backup), outside);
        } else {
            EXPECT_EQ(said, "no notice");
            EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", backup}).exitCode, 1);
        }
    }
}

// Write commands whose git is a wrapper script: just before the first
// `commit` it is asked to run, it runs the shell's `other` once, in the
// repository, with the environment that git gets (the commit's private
// index among it) and the real git as "$GIT".
GitWriteCommands withShellBeforeCommit(const tarv::testing::TempGitRepo& repo, const std::string& other) {
    GitExecutor wrapped = testing::realExecutor(repo);
    const std::string real = wrapped.installation.path;
    const std::string wrapper = repo.home() + "/wrapped-git";
    const std::string mark = repo.home() + "/ran-before-commit";
    std::filesystem::remove(mark);
    std::ofstream(wrapper) << "#!/bin/sh\ncase \" $* \" in *' commit '*)\n  if [ ! -e '" << mark << "' ]; then : > '"
                           << mark << "'; (cd '" << repo.path() << "' && GIT='" << real << "' && " << other
                           << ") >/dev/null 2>&1; fi;;\nesac\nexec '" << real << "' \"$@\"\n";
    ::chmod(wrapper.c_str(), 0755);
    wrapped.installation.path = wrapper;
    return GitWriteCommands{wrapped};
}

// Another program moves the branch in the instant before the amend's git
// runs (after the amend compared HEAD with the commit it loaded): by its own
// amend, by update-ref or by reset --soft, none of which takes the user's
// index lock; and a post-commit hook may amend again after git. What git
// replaced is told by the entry git itself wrote (the commit with the tree
// and message it was given, on the parents of what it replaced), never by
// its place among the entries written since: the commit git replaced is
// kept and said, and the hook's amend is the program's own.
TEST_F(CommitTest, AnotherProgramsMoveJustBeforeTheAmendIsToldAndKeptWhateverTheHookDoes) {
    const std::string backup(GitWriteCommands::amendReplacedBackup);
    struct Case {
        const char* name;
        std::string other;
    };
    const Case cases[] = {
        {"its own amend", "HOOKED=1 \"$GIT\" commit -q --amend -m 'OUTSIDE AMEND'"},
        {"update-ref", "\"$GIT\" update-ref refs/heads/main $(\"$GIT\" commit-tree -p HEAD~1 -m outside HEAD^{tree})"},
        {"reset --soft", "\"$GIT\" reset -q --soft HEAD~1"},
    };
    for (const auto& c : cases) {
        for (const bool hook : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hook ? ", then a hook amends again" : ""));
            tarv::testing::TempGitRepo repo;
            const std::string replacedFile = repo.home() + "/replaced";
            const std::string recordReplaced = " && \"$GIT\" rev-parse HEAD > '" + replacedFile + "'";
            for (const char* name : {"base", "first"}) {
                repo.writeFile(std::string(name) + ".txt", "x\n");
                repo.commitAll(name);
            }
            repo.writeFile("b.txt", "b\n");
            const std::string loaded = repo.commitAll("second");
            if (hook) {
                writeHook(repo, "post-commit", amendsAgain);
            }
            repo.writeFile("a.txt", "edited\n");
            CommitSelection selection{{"a.txt"}};
            selection.shownHead = core::ShownHead{"main", loaded};
            const std::string said = testing::notice([&] {
                withShellBeforeCommit(repo, c.other + recordReplaced)
                    .commit(repo.path(), message("Amended"), selection, true, none);
            });
            const std::string replaced = fileText(replacedFile).substr(0, 40);
            ASSERT_EQ(replaced.size(), 40u);
            EXPECT_EQ(said.find("Se modificó el commit, pero la rama se movió antes de que git empezara: git "
                                "reemplazó " + replaced.substr(0, 7) + ", no el commit cuyo mensaje se cargó (" +
                                loaded.substr(0, 7) + ")"),
                      0u)
                << said;
            EXPECT_EQ(repo.revParse(backup), replaced);
            EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), hook ? "Amended by hook\n" : "Amended\n");
            EXPECT_EQ(repo.git({"log", "-1", "--format=%P"}), repo.git({"log", "-1", "--format=%P", replaced}));
            EXPECT_EQ(repo.git({"status", "--porcelain"}), "") << "the index follows the amend";
        }
    }
}

// Git is ended by a signal once it has moved the branch (its post-commit
// hook kills it). Its entry in the branch's reflog tells that the commit
// was made, whatever words git wrote it with: a merge's, a commit's during
// a cherry-pick, and a plain commit's where the program was started with
// GIT_REFLOG_ACTION set (no git of it inherits that, so git writes its own
// words). The commit is reported as made and the user's index follows it.
TEST_F(CommitTest, ACommitEndedByASignalOnceItMovedTheBranchIsMadeWhateverItsEntrysWords) {
    struct Case {
        const char* name;
        // Sets the scene; the file the commit takes, as the user resolved it.
        std::function<void(tarv::testing::TempGitRepo&)> scene;
        std::string summary;
        std::size_t parents;
        std::string entry;  // the branch's newest reflog entry after
    };
    using Repo = tarv::testing::TempGitRepo;
    const auto conflicted = [](Repo& repo, const std::vector<std::string>& start) {
        repo.writeFile("c.txt", "base\n");
        repo.commitAll("base");
        repo.git({"switch", "-q", "-c", "other"});
        repo.writeFile("c.txt", "theirs\n");
        repo.commitAll("theirs");
        repo.git({"switch", "-q", "main"});
        repo.writeFile("c.txt", "ours\n");
        repo.commitAll("ours");
        EXPECT_NE(repo.run(start).exitCode, 0) << "a conflict";
        repo.writeFile("c.txt", "resolved\n");
    };
    const Case cases[] = {
        {"a merge commit", [&](Repo& repo) { conflicted(repo, {"merge", "-q", "other"}); }, "Merge other", 2,
         "commit (merge): Merge other"},
        {"a commit during a cherry-pick", [&](Repo& repo) { conflicted(repo, {"cherry-pick", "other"}); }, "Picked",
         1, "commit (cherry-pick): Picked"},
        {"a commit with GIT_REFLOG_ACTION set",
         [](Repo& repo) {
             repo.writeFile("c.txt", "base\n");
             repo.commitAll("base");
             repo.writeFile("c.txt", "resolved\n");
         },
         "Plain", 1, "commit: Plain"},
    };
    const tarv::testing::EnvironmentScope action("GIT_REFLOG_ACTION", "elsewhere");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Repo repo;
        const GitWriteCommands writes{testing::realExecutor(repo)};
        c.scene(repo);
        writeHook(repo, "post-commit", "#!/bin/sh\nkill -9 $PPID\n");
        CommitSelection selection{{"c.txt"}};
        selection.shownHead = testing::shownHead(repo);
        EXPECT_EQ(testing::notice([&] { writes.commit(repo.path(), message(c.summary), selection, false, none); }),
                  "no notice");
        EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), c.summary + "\n");
        EXPECT_EQ(repo.git({"rev-list", "--parents", "-n1", "HEAD"}).size(), (c.parents + 1) * 41);
        EXPECT_EQ(repo.git({"reflog", "-1", "--format=%gs", "main"}), c.entry + "\n");
        EXPECT_EQ(repo.git({"status", "--porcelain"}), "") << "the index follows the commit";
    }
}

// Another program begins a merge after the commit looked for one and before
// it locked the user's index: git would record a merge whose files are the
// selection alone. The commit is refused; the merge stays as it was.
TEST_F(CommitTest, AMergeBegunJustBeforeTheCommitLocksTheIndexRefusesIt) {
    repo.writeFile("a.txt", "a\n");
    const std::string base = repo.commitAll("base");
    repo.git({"switch", "-q", "-c", "other"});
    repo.writeFile("theirs.txt", "t\n");
    repo.commitAll("theirs");
    repo.git({"switch", "-q", "main"});
    repo.writeFile("a.txt", "edited\n");
    const GitWriteCommands racing{testing::executorWithWriteBefore(
        repo, [](const auto& command) { return command == std::vector<std::string>{"rev-parse", "--absolute-git-dir"}; },
        [&] { repo.git({"merge", "-q", "--no-commit", "--no-ff", "other"}); })};
    CommitSelection selection{{"a.txt"}};
    selection.shownHead = core::ShownHead{"main", base};
    EXPECT_EQ(refusal([&] { racing.commit(repo.path(), message("Edited"), selection, false, none); }),
              "Otro programa empezó un merge justo antes del commit: no se ha tocado nada");
    EXPECT_EQ(repo.revParse("HEAD"), base);
    EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", "MERGE_HEAD"}).exitCode, 0);
    EXPECT_EQ(repo.readFile("theirs.txt"), "t\n");
}

// The branch's reflog is rewritten or cut (by hand, by another program)
// between where it ended before git ran and the judgement after git: what
// follows that place is no longer what git wrote, and is never read as its
// entry. Here it would name another commit as the one git replaced; the
// parents git gave the amend tell instead.
TEST_F(CommitTest, AReflogRewrittenSinceTheMarkTellsNothing) {
    const std::string backup(GitWriteCommands::amendReplacedBackup);
    struct Case {
        const char* name;
        // The log as it stands then, and a line an amend of `replaced`
        // would have written; the log as it is rewritten.
        std::function<std::string(const std::string&, const std::string&)> rewritten;
    };
    const Case cases[] = {
        {"rewritten in place",
         [](const std::string& before, const std::string& fake) {
             // The last entry before the mark names another commit (one
             // digit changed), and a line is put in after it.
             std::string text = before;
             const std::size_t lastLine = text.rfind('\n', text.rfind('\n', text.size() - 2) - 1) + 1;
             const std::size_t ownLine = text.rfind('\n', text.size() - 2) + 1;
             text[lastLine + 41] = text[lastLine + 41] == '0' ? '1' : '0';
             return text.substr(0, ownLine) + fake + text.substr(ownLine);
         }},
        {"cut and written again",
         [](const std::string& before, const std::string& fake) {
             const std::size_t ownLine = before.rfind('\n', before.size() - 2) + 1;
             return fake + before.substr(ownLine);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tarv::testing::TempGitRepo repo;
        const std::string log = repo.path() + "/.git/logs/refs/heads/main";
        repo.writeFile("a.txt", "a\n");
        const std::string first = repo.commitAll("first");
        repo.writeFile("b.txt", "b\n");
        const std::string loaded = repo.commitAll("second");
        int logLookups = 0;
        auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
        const GitWriteCommands rewriting{testing::executorCalling(repo, recorder, [&](const auto& command) {
            if (command.size() < 3 || command[0] != "rev-parse" || command[1] != "--git-path") return;
            // The first look is the mark; the second, the judgement.
            if (++logLookups != 2) return;
            const std::string amended = repo.revParse("HEAD");
            std::string other = repo.git({"commit-tree", "-p", first, "-m", "other", amended + "^{tree}"});
            other.pop_back();
            const std::string fake = other + " " + amended +
                                     " Other <o@example.com> 1700009999 +0000\tcommit (amend): Amended\n";
            const std::string rewritten = c.rewritten(fileText(log), fake);
            std::ofstream(log, std::ios::trunc) << rewritten;
        })};
        repo.writeFile("a.txt", "edited\n");
        CommitSelection selection{{"a.txt"}};
        selection.shownHead = core::ShownHead{"main", loaded};
        EXPECT_EQ(testing::notice([&] { rewriting.commit(repo.path(), message("Amended"), selection, true, none); }),
                  "no notice");
        EXPECT_EQ(logLookups, 2);
        EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", backup}).exitCode, 1);
    }
}

// An amend whose loaded commit is no longer HEAD is refused before anything
// is written, and the words name the commit whose message it loaded, where
// HEAD is now and how to go on.
TEST_F(CommitTest, AnAmendWhoseLoadedCommitIsNoLongerHeadIsRefusedNamingItAndTheWaysOn) {
    repo.writeFile("a.txt", "a\n");
    const std::string loaded = repo.commitAll("loaded");
    repo.writeFile("b.txt", "b\n");
    const std::string now = repo.commitAll("now");
    const std::string ways =
        ". Nothing was touched. To go on, cancel amending (\u201CCancel amending the commit\u201D in the command "
        "palette), then amend again (\u201CAmend the last commit\u201D) to load the message of the commit it is at now.";
    const std::string loadedText = "The amend was not made: it loaded the message of " + loaded.substr(0, 7);
    struct Case {
        const char* name;
        std::vector<std::string> moveHead;
        core::ShownHead shown;
        std::string english;
    };
    const Case cases[] = {
        {"the branch moved", {"switch", "-q", "main"}, {"main", loaded},
         loadedText + ", and the branch main is now at " + now.substr(0, 7) + ways},
        {"another branch", {"switch", "-q", "-c", "other"}, {"main", loaded},
         loadedText + " on main, and you are now on other at " + now.substr(0, 7) + ways},
        {"a detached HEAD", {"switch", "-q", "--detach", now}, {std::nullopt, loaded},
         loadedText + ", and HEAD is now at " + now.substr(0, 7) + ways},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"switch", "-q", "main"});
        repo.git(c.moveHead);
        CommitSelection selection;
        selection.shownHead = c.shown;
        try {
            writes.commit(repo.path(), message("Reworded"), selection, true, none);
            ADD_FAILURE() << "the amend went through";
        } catch (const core::GitError& error) {
            const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
            ASSERT_NE(refused, nullptr) << error.description();
            EXPECT_EQ(refused->englishMessage, c.english);
            EXPECT_NE(refused->message.find("cancela la modificación (\u00ABCancelar la modificación del commit\u00BB"),
                      std::string::npos)
                << refused->message;
        }
        EXPECT_EQ(repo.git({"log", "--format=%s", "-1", "HEAD"}), "now\n");
        EXPECT_EQ(repo.revParse("refs/heads/main"), now);
    }
}

TEST_F(CommitTest, GitRefusalsOfTheCommit) {
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");

    // Chosen lines that change nothing: git has nothing to commit.
    repo.writeFile("a.txt", "a\nb\n");
    const core::Diff diff = diffOf("a.txt");
    auto nothing = testing::commandFailure([&] {
        writes.commit(repo.path(), message("Nothing"),
                      CommitSelection{{}, {PartialSelection{"a.txt", false, diff, {{0, 0}}}}}, false, none);
    });
    EXPECT_EQ(nothing.command, "git commit -q -F -");

    // A hook's refusal stays git's error.
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\necho rejected >&2\nexit 1\n");
    ::chmod((repo.path() + "/.git/hooks/pre-commit").c_str(), 0755);
    auto hook = testing::commandFailure(
        [&] { writes.commit(repo.path(), message("Hooked"), CommitSelection{{"a.txt"}}, false, none); });
    EXPECT_EQ(hook.stderr, "rejected");
    repo.removeFile(".git/hooks/pre-commit");

    // A signing failure is the classified failure.
    repo.setConfig("commit.gpgsign", "true");
    repo.setConfig("gpg.program", "/bin/false");
    try {
        writes.commit(repo.path(), message("Signed"), CommitSelection{{"a.txt"}}, false, none);
        ADD_FAILURE() << "no error";
    } catch (const core::RemoteFailure& failure) {
        EXPECT_EQ(failure, core::RemoteFailure::signingFailed());
    }

    // A patch that no longer fits the file fails the apply step.
    repo.setConfig("commit.gpgsign", "false");
    repo.writeFile("a.txt", "changed\n");
    repo.commitAll("changed");
    auto stale = testing::commandFailure([&] {
        writes.commit(repo.path(), message("Stale"),
                      CommitSelection{{}, {PartialSelection{"a.txt", false, diff, linesWhere(diff, isAdded)}}}, false,
                      none);
    });
    EXPECT_EQ(stale.command, "git apply --cached --recount --whitespace=nowarn -");
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With GPG_TTY exported, as GnuPG advises, gpg would draw its passphrase
// prompt on the program's terminal and read keys typed for the program. The
// stand-in gpg does what gpg does with the variable (writes a prompt to the
// device it names and reads the answer there): it never gets it, the
// stand-in terminal is left as it was, and the commit fails with the text
// that says signing needs an agent or a graphical prompt.
TEST_F(CommitTest, SigningNeverReachesTheProgramsTerminal) {
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");
    repo.writeFile("a.txt", "b\n");
    const std::string terminal = repo.root() + "/terminal";
    const std::string record = repo.root() + "/gpg-record";
    std::ofstream(terminal) << "typed passphrase\n";
    const std::string gpg = repo.root() + "/gpg";
    {
        std::ofstream script(gpg);
        script << "#!/bin/sh\n"
                  "for name in GPG_TTY SSH_TTY TTY; do eval \"echo $name=\\${$name-unset}\" >> '"
               << record
               << "'; done\n"
                  "if [ -n \"$GPG_TTY\" ]; then echo 'Enter passphrase:' >> \"$GPG_TTY\"; "
                  "read answer < \"$GPG_TTY\"; echo \"read=$answer\" >> '"
               << record << "'; fi\nexit 2\n";
    }
    ASSERT_EQ(::chmod(gpg.c_str(), 0700), 0);
    repo.setConfig("commit.gpgsign", "true");
    repo.setConfig("gpg.program", gpg);
    const tarv::testing::EnvironmentScope gpgTTY("GPG_TTY", terminal);
    const tarv::testing::EnvironmentScope sshTTY("SSH_TTY", terminal);
    const tarv::testing::EnvironmentScope tty("TTY", terminal);

    std::optional<core::RemoteFailure> failed;
    try {
        writes.commit(repo.path(), message("Signed"), CommitSelection{{"a.txt"}}, false, none);
    } catch (const core::RemoteFailure& failure) {
        failed = failure;
    }
    ASSERT_EQ(failed, core::RemoteFailure::signingFailed());
    EXPECT_EQ(fileText(record), "GPG_TTY=unset\nSSH_TTY=unset\nTTY=unset\n");
    EXPECT_EQ(fileText(terminal), "typed passphrase\n");
    for (const auto language : {core::Language::en, core::Language::es}) {
        const std::string said = core::Text::remoteFailure(*failed).render(language);
        EXPECT_NE(said.find("agent"), std::string::npos) << said;
        EXPECT_NE(said.find("gpg-agent"), std::string::npos) << said;
    }
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1\n");
}

// A long list of paths goes to one "add" on its standard input, however
// long the paths (together far beyond the system's argument limit).
TEST_F(CommitTest, ManyLongPathsGoToOneAdd) {
    auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
    GitWriteCommands recorded{testing::recordingExecutor(repo, recorder)};
    CommitSelection selection;
    std::string folder;
    for (char c = 'a'; c < 'j'; ++c) folder += std::string(200, c) + "/";
    for (int i = 0; i < 1200; ++i) {
        const std::string name = folder + "f" + std::to_string(i);
        repo.writeFile(name, "x\n");
        selection.wholePaths.push_back(name);
    }
    recorded.commit(repo.path(), message("Many"), selection, false, none);
    EXPECT_EQ(testing::runsOf(*recorder, {"add"}).size(), 1u);
    EXPECT_EQ(testing::treePaths(repo, "HEAD").size(), 1200u);
}

TEST_F(CommitTest, NewRepositoriesGetTheConfiguredOrTheMainBranch) {
    for (const auto& [configured, expected] :
         std::vector<std::pair<std::string, std::string>>{{"trunk", "trunk"}, {"", "main"}}) {
        repo.run({"config", "--file", repo.globalConfig(), "init.defaultBranch", configured});
        const std::string folder = repo.makeFolder("new-" + expected);
        writes.initRepository(folder, none);
        EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}, folder), expected + "\n");
    }
}

}  // namespace
}  // namespace tarv::engine
