// A configuration read that decides a file's mode, where git fails with
// exit 1 and says nothing (a wrapper that refuses to run, say): the read is
// a failure that is said, never taken for "not set".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Support/ProcessTestUtil.hpp"
#include "TarvEngine/Safety/SharedFileMode.hpp"
#include "TarvEngine/Safety/WriteTurn.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

struct ConfigReadFailure : testing::RealRepository {
    // An executor whose git fails every configuration read that names
    // `key` (exit 1, no output) and is the real git otherwise.
    GitExecutor failingReadsOf(const std::string& key) {
        const std::string path = repo.home() + "/git-failing-" + key;
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in *" + key +
                                   "*) for b in \"$@\"; do [ \"$b\" = config ] && exit 1; done;; esac; done\n"
                                   "exec '" + executor.installation.path + "' \"$@\"\n";
        tarv::testing::processWriteFile(path, script, true);
        GitExecutor failing = executor;
        failing.installation.path = path;
        return failing;
    }
};

TEST_F(ConfigReadFailure, AFailedReadOfASettingThatDecidesAModeIsAFailure) {
    repo.writeFile("base.txt", "x\n");
    const std::string head = repo.commitAll("base");
    repo.writeFile("run.sh", "#!/bin/sh\necho one\n");
    ::chmod((repo.path() + "/run.sh").c_str(), 0755);
    const core::Diff diff = diffOf("run.sh", core::ChangeKind::untracked);
    const std::string turn = repo.path() + "/.git/" + std::string(WriteTurn::fileName);

    struct Case {
        const char* name;
        const char* key;
        std::function<void(const GitExecutor&)> read;
    };
    const Case cases[] = {
        {"core.sharedRepository", "sharedrepository",
         [&](const GitExecutor& git) { SharedFileMode::settingIn(git, repo.path(), none); }},
        {"core.sharedRepository for the write turn's file", "sharedrepository",
         [&](const GitExecutor& git) {
             WriteTurn::take(repo.path() + "/.git", none, {},
                             [&] { return SharedFileMode::settingIn(git, repo.path(), none); });
         }},
        {"core.fileMode for a new file committed in part", "filemode",
         [&](const GitExecutor& git) {
             const auto all = testing::linesWhere(diff, [](auto&) { return true; });
             GitWriteCommands{git}.commit(repo.path(), message("Part"),
                                          core::CommitSelection{{}, {core::PartialSelection{"run.sh", true, diff, all}}},
                                          false, none);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(turn);
        const auto failed = testing::commandFailure([&] { c.read(failingReadsOf(c.key)); });
        EXPECT_NE(failed.command.find(c.key), std::string::npos) << failed.command;
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_FALSE(std::filesystem::exists(turn));
        EXPECT_EQ(repo.revParse("HEAD"), head);
    }
}

}  // namespace
}  // namespace tarv::engine
