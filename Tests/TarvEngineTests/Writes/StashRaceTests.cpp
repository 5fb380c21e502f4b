// git removes a stash from the list by its place (`git stash drop
// stash@{N}`); another program that changes the list just before this
// program's git runs shifts the places. Each case here makes that happen
// for real: git is a wrapper script that runs the other program's git just
// before this program's own `stash drop` (or `stash apply`), once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

using testing::notice;
using testing::refusal;

struct StashRace : testing::RealRepository {
    // The stashes, newest first: "zero", "one", "two".
    std::vector<std::string> made;
    // A stash commit that is in no list: what the other program saves.
    std::string elsewhere;
    std::string log;

    void SetUp() override {
        repo.writeFile("a.txt", "a\n");
        repo.commitAll("base");
        repo.writeFile("a.txt", "elsewhere\n");
        repo.git({"stash", "push", "-q", "-m", "elsewhere"});
        elsewhere = repo.revParse("stash@{0}");
        repo.git({"stash", "drop", "-q"});
        for (const char* name : {"two", "one", "zero"}) {
            repo.writeFile("a.txt", std::string(name) + "\n");
            repo.git({"stash", "push", "-q", "-m", name});
            made.insert(made.begin(), repo.revParse("stash@{0}"));
        }
        log = repo.home() + "/git-runs";
    }

    // Write commands whose git, once, runs `other` (arguments of the real
    // git, in the repository) just before running a command that contains
    // `at`, and the shell's `afterwards` once that command has run; a
    // command that contains `failing` fails (exit code 1) without running;
    // every command is written to `log`.
    GitWriteCommands racing(const std::string& at, const std::string& other, const std::string& afterwards = ":",
                            const std::string& failing = "no such command") {
        GitExecutor wrapped = testing::realExecutor(repo);
        const std::string real = wrapped.installation.path;
        const std::string wrapper = repo.home() + "/racing-git";
        const std::string mark = repo.home() + "/raced";
        std::ofstream(wrapper) << "#!/bin/sh\necho \"$*\" >> '" << log << "'\ncase \"$*\" in *'" << failing
                               << "'*) exit 1;;\nesac\ncase \"$*\" in *'" << at
                               << "'*)\n  if [ ! -e '" << mark << "' ]; then : > '" << mark << "'; '" << real
                               << "' -C '" << repo.path() << "' " << other
                               << " >/dev/null 2>&1\n    '" << real << "' \"$@\"; status=$?; " << afterwards
                               << "; exit $status; fi;;\nesac\nexec '" << real << "' \"$@\"\n";
        ::chmod(wrapper.c_str(), 0755);
        wrapped.installation.path = wrapper;
        return GitWriteCommands{wrapped};
    }

    // The three stashes listed again, no backup of them, the working tree
    // clean, and the wrapper's race ready to run once more.
    void startAgain() {
        repo.git({"stash", "clear"});
        repo.git({"reset", "-q", "--hard"});
        for (const auto& ref : {GitWriteCommands::droppedStashBackup, GitWriteCommands::leftStashBackup}) {
            repo.run({"update-ref", "-d", std::string(ref)});
        }
        for (auto stash = made.rbegin(); stash != made.rend(); ++stash) {
            const std::string subject = repo.git({"show", "-s", "--format=%s", *stash});
            repo.git({"stash", "store", "-m", subject.substr(0, subject.size() - 1), *stash});
        }
        std::filesystem::remove(repo.home() + "/raced");
    }

    std::string listed() { return repo.git({"stash", "list", "--format=%gs"}); }
    std::string ranGits() {
        std::ifstream file(log);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    bool absent(std::string_view ref) {
        return repo.run({"rev-parse", "--verify", "-q", std::string(ref)}).exitCode == 1;
    }
    // The commits the left-stash backups hold, one a line, sorted.
    std::string leftKept() {
        std::string held;
        const std::string refs =
            repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/tarv/backups/stashes/"});
        for (const auto& line : core::text::split(refs, '\n')) {
            if (line.starts_with(std::string(GitWriteCommands::leftStashBackup))) {
                (held += line.substr(line.rfind(' ') + 1)) += '\n';
            }
        }
        return held;
    }
};

// Only what this program's git removed besides the stash chosen goes back
// into the list, with its own message, at the top; what the other program
// removed stays removed; the words say what happened.
TEST_F(StashRace, WhatThisProgramsGitTookGoesBackAndWhatAnotherRemovedStaysRemoved) {
    struct Case {
        const char* name;
        bool restore;
        std::size_t chosen;  // index into `made`
        const char* at;
        std::string other;
        // The refusal (a drop that did not happen) or the notice (a write
        // done with something to say), in Spanish.
        std::string said;
        bool refused;
        std::string listAfter;
        // The working file after: the restored stash's, or the one before.
        std::string file;
    };
    const std::string store = "stash store -m 'On main: elsewhere' " + elsewhere;
    const std::string putBack = "; ese stash se ha devuelto a la lista, arriba del todo.";
    const std::vector<Case> cases = {
        {"drop: the other program dropped the chosen stash just before", false, 1, "stash drop",
         "stash drop -q 'stash@{1}'",
         "Otro programa quitó ese stash de la lista justo antes del borrado, y git quitó otro stash en su lugar" +
             putBack + " El stash elegido se guarda en refs/tarv/backups/stashes/dropped.",
         false, "On main: two\nOn main: zero\n", "a\n"},
        {"restore: the other program dropped the chosen stash just before", true, 1, "stash drop",
         "stash drop -q 'stash@{1}'",
         "Los cambios del stash se han aplicado, pero otro programa lo quitó de la lista justo antes, y git quitó "
         "otro stash en su lugar" + putBack,
         false, "On main: two\nOn main: zero\n", "one\n"},
        {"drop: the other program saved a stash just before", false, 0, "stash drop", store,
         "Otro programa cambió la lista de stashes justo antes del borrado, y git quitó otro stash en su lugar" +
             putBack + " El stash elegido sigue en la lista; vuelve a intentarlo.",
         true, "On main: elsewhere\nOn main: zero\nOn main: one\nOn main: two\n", "a\n"},
        {"restore: the other program saved a stash just before", true, 0, "stash drop", store,
         "Los cambios del stash se han aplicado, pero otro programa cambió la lista de stashes justo antes de que "
         "el stash aplicado se borrara de ella, y git quitó otro stash en su lugar" + putBack + " El stash aplicado sigue en la lista.",
         false, "On main: elsewhere\nOn main: zero\nOn main: one\nOn main: two\n", "zero\n"},
        {"drop: the other program dropped the newest, the second chosen", false, 1, "stash drop",
         "stash drop -q 'stash@{0}'",
         "Otro programa cambió la lista de stashes justo antes del borrado, y git quitó otro stash en su lugar" +
             putBack + " El stash elegido sigue en la lista; vuelve a intentarlo.",
         true, "On main: two\nOn main: one\n", "a\n"},
        {"restore: the other program dropped the newest, the second chosen", true, 1, "stash drop",
         "stash drop -q 'stash@{0}'",
         "Los cambios del stash se han aplicado, pero otro programa cambió la lista de stashes justo antes de que "
         "el stash aplicado se borrara de ella, y git quitó otro stash en su lugar" + putBack + " El stash aplicado sigue en la lista.",
         false, "On main: two\nOn main: one\n", "one\n"},
        {"restore: the other program dropped the chosen stash while it was applied", true, 1, "stash apply",
         "stash drop -q 'stash@{1}'",
         "Los cambios del stash se han aplicado; otro programa ya lo había quitado de la lista.", false,
         "On main: zero\nOn main: two\n", "one\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chosen = made[c.chosen];
        const GitWriteCommands racingWrites = racing(c.at, c.other);
        const auto write = [&] {
            if (c.restore) {
                racingWrites.restoreStash(repo.path(), chosen, none);
            } else {
                racingWrites.dropStash(repo.path(), chosen, none);
            }
        };
        if (c.refused) {
            EXPECT_EQ(refusal(write), c.said);
        } else {
            EXPECT_EQ(notice(write), c.said);
        }
        EXPECT_EQ(listed(), c.listAfter);
        EXPECT_EQ(repo.readFile("a.txt"), c.file);
        EXPECT_TRUE(absent(GitWriteCommands::leftStashBackup)) << "what git took went back, not aside";
        // A drop keeps the chosen stash's backup while the stash is out of
        // the list; a restore's, and a drop that did not happen, go.
        const bool chosenGone = c.listAfter.find("On main: " + std::string(c.chosen == 0 ? "zero" : "one")) ==
                                std::string::npos;
        if (!c.restore && chosenGone) {
            EXPECT_EQ(repo.revParse(std::string(GitWriteCommands::droppedStashBackup)), chosen);
        } else {
            EXPECT_TRUE(absent(GitWriteCommands::droppedStashBackup));
        }
        if (std::string(c.at) == "stash apply") {
            EXPECT_EQ(ranGits().find("stash drop"), std::string::npos) << "a stash already gone is not dropped";
        }

        // The next case starts from the same three stashes.
        startAgain();
        std::filesystem::remove(log);
    }
}

// The program is killed once its git has dropped, before it can judge what
// git took: another program dropped the chosen stash just before, so git
// took the next one. That one was kept before git ran, and stays reachable
// under the left-stash backup. Once it is back in the list, the next drop
// withdraws that backup, and keeps none of its own.
TEST_F(StashRace, AStashGitTookStaysKeptWhenTheProgramIsKilledAndLeavesTheBackupOnceListed) {
    const std::string pidFile = repo.home() + "/program";
    const GitWriteCommands racingWrites =
        racing("stash drop", "stash drop -q 'stash@{0}'", "kill -9 $(cat '" + pidFile + "')");
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        std::ofstream(pidFile) << ::getpid() << '\n';
        try {
            racingWrites.dropStash(repo.path(), made[0], none);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the program was to be killed after its git";
    EXPECT_EQ(listed(), "On main: two\n");
    EXPECT_EQ(leftKept(), made[1] + "\n") << "the stash git took, and only that one";
    EXPECT_EQ(repo.revParse(std::string(GitWriteCommands::droppedStashBackup)), made[0]);

    // The user puts it back; the next drop, of another stash, withdraws
    // the backup of a stash listed again, and those it keeps itself.
    repo.git({"stash", "store", "-m", "On main: one", made[1]});
    EXPECT_EQ(notice([&] { writes.dropStash(repo.path(), made[2], none); }), "no notice");
    EXPECT_EQ(listed(), "On main: one\n");
    EXPECT_EQ(leftKept(), "");
}

// git took another stash in place of the one chosen (another program
// dropped the one above just before), and it cannot go back into the list
// (git stash store fails): it stays kept under the left-stash backup, and
// the words say so.
TEST_F(StashRace, AStashThatCannotGoBackStaysKept) {
    const GitWriteCommands racingWrites = racing("stash drop", "stash drop -q 'stash@{0}'", ":", "stash store");
    EXPECT_EQ(refusal([&] { racingWrites.dropStash(repo.path(), made[1], none); }),
              "Otro programa cambió la lista de stashes justo antes del borrado, y git quitó otro stash en su lugar; "
              "no se pudo devolver a la lista y se guarda en refs/tarv/backups/stashes/left. El stash elegido sigue "
              "en la lista; vuelve a intentarlo.");
    EXPECT_EQ(listed(), "On main: one\n");
    EXPECT_EQ(leftKept(), made[2] + "\n");
}

// The program is killed once its git has dropped, before it can judge what
// git took. The next start judges it from the list as it stands, as the
// drop would have: what git took in place of the stash chosen goes back
// (another program dropped the one above just before, so git took the one
// below) and is said; where git took the stash chosen, there is nothing to
// say; where that cannot be told (another program dropped the stash chosen,
// the newest, or the next one: either way one is gone), what left the list
// stays kept and is named with where it is. The left-stash backups of
// stashes still listed go, and the record with them.
TEST_F(StashRace, ADropKilledAfterItsGitIsSettledAtTheNextStart) {
    struct Case {
        const char* name;
        std::size_t chosen;  // index into `made`
        std::string other;   // arguments of the other program's git; empty: none
        std::string said;
        std::string listAfter;
        std::string leftAfter;  // index into `made` of what stays kept, or none
    };
    const std::string pidFile = repo.home() + "/program";
    const std::string stopped = "Se interrumpió la eliminación de un stash";
    const std::vector<Case> cases = {
        {"another program dropped the one above first", 1, "stash drop -q 'stash@{0}'",
         stopped + " después de que git quitara \u00ABtwo\u00BB en lugar del stash que elegiste; ha vuelto arriba "
                   "del todo de la lista. El stash que elegiste sigue en la lista.",
         "On main: two\nOn main: one\n", ""},
        {"nothing else happened", 1, "", "", "On main: zero\nOn main: two\n", ""},
        {"another program dropped the stash chosen first", 0, "stash drop -q 'stash@{0}'",
         stopped + " y la lista de stashes cambió mientras tanto, así que no se sabe qué stash quitó git. Se guardan "
                   "fuera de la lista: \u00ABone\u00BB en refs/tarv/backups/stashes/left.",
         "On main: two\n", "one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GitWriteCommands racingWrites =
            racing("stash drop", c.other.empty() ? "--version" : c.other, "kill -9 $(cat '" + pidFile + "')");
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            std::ofstream(pidFile) << ::getpid() << '\n';
            try {
                racingWrites.dropStash(repo.path(), made[c.chosen], none);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the program was to be killed after its git";

        const auto settled = testing::liveClient(repo)->settleLeftovers(repo.path(), none);
        EXPECT_EQ(settled.stashDrop, c.said);
        EXPECT_EQ(listed(), c.listAfter);
        const std::size_t keptIndex = c.leftAfter == "one" ? 1 : 3;
        EXPECT_EQ(leftKept(), keptIndex < made.size() ? made[keptIndex] + "\n" : "");
        // Settled once: the next start finds nothing to say.
        EXPECT_EQ(testing::liveClient(repo)->settleLeftovers(repo.path(), none).stashDrop, "");

        startAgain();
    }
}

// What stands where a stopped drop leaves its record but cannot be one
// (here a link to a file outside the repository) is left as it is and
// named by its own path in the repository, never by where it points.
TEST_F(StashRace, ARecordThatCannotBeReadIsNamedByItsOwnPath) {
    const std::string name = "tarv-stash-drop-in-progress-" + std::to_string(::geteuid());
    const std::string record = repo.path() + "/.git/" + name;
    std::filesystem::create_symlink("../../../../etc/shadow", record);

    const auto settled = testing::liveClient(repo)->settleLeftovers(repo.path(), none);
    EXPECT_EQ(settled.stashDrop, "Se interrumpió la eliminación de un stash y quedó un archivo que no se puede leer: "
                                 "'.git/" + name + "'. Se deja como está.");
    EXPECT_EQ(settled.englishStashDrop,
              "A stash drop was interrupted and left a file that cannot be read: '.git/" + name +
                  "'. It is left as it is.");
    EXPECT_TRUE(std::filesystem::is_symlink(record));
    EXPECT_EQ(listed(), "On main: zero\nOn main: one\nOn main: two\n");
}

}  // namespace
}  // namespace tarv::engine
