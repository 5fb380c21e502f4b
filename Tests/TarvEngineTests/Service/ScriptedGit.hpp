#pragma once

// A git wrapper that acts as another program at a chosen git command of
// this program's write, or stops there for the test to kill the program.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine::testing::scripted {

using tarv::testing::TempGitRepo;

// Shell conditions on a git command of the program ("$*": its arguments
// after the options the program puts first).
inline const std::string snapshotMade = "case \"$*\" in *\\ update-ref\\ refs/tarv/snapshots/*) true;; *) false;; esac";
inline const std::string setAsideNow = "case \"$*\" in *\\ ls-tree*refs/tarv/snapshots/*) true;; *) false;; esac";
inline const std::string beforeCheckout = "case \"$*\" in *\\ checkout-index*) true;; *) false;; esac";
// git writes HEAD's versions (with an index of the discard's own).
inline const std::string headWritten =
    "case \"$*\" in *\\ checkout-index\\ -u\\ -z\\ --stdin) [ -n \"$GIT_INDEX_FILE\" ];; *) false;; esac";
// The undo reads the recovery point's blobs to write them, its files aside.
inline const std::string undoSetAside = "case \"$*\" in *\\ cat-file\\ --batch) true;; *) false;; esac";

// A live client whose git, the `nth` time `when` holds, first runs `action`
// (a shell command, in the repository, with the user's own index; "$G" is
// git): when the action fails, that git does not run and fails. `afterGit`:
// the action runs once that git has run, instead.
inline std::shared_ptr<GitRepositoryClientLive> scriptedClient(const TempGitRepo& repo, const std::string& when, int nth,
                                                        const std::string& action, bool afterGit = false) {
    const std::string wrapper = repo.home() + "/scripted-git";
    const std::string count = repo.home() + "/scripted-count";
    std::filesystem::remove(count);
    std::ofstream(wrapper) << "#!/bin/sh\nG='" << testing::installedGitPath() << "'\nif " << when
                           << "; then\n  n=$(cat '" << count << "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '"
                           << count << "'\n  if [ $n -eq " << nth << " ]; then\n"
                           << (afterGit ? "    \"$G\" \"$@\"\n" : "") << "    (unset GIT_INDEX_FILE; cd '"
                           << repo.path() << "' && " << action << ") || exit 1\n"
                           << (afterGit ? "    exit 0\n" : "") << "  fi\nfi\nexec \"$G\" \"$@\"\n";
    ::chmod(wrapper.c_str(), 0755);
    return testing::clientWithGit(repo, wrapper);
}

// The action that stops the program there: the wrapper tells its process
// id, then waits until the test lets it end without running git, or until
// the test's own process is gone.
inline std::string pauseThere(const TempGitRepo& repo) {
    return "echo $$ > '" + repo.home() + "/paused.new' && mv '" + repo.home() + "/paused.new' '" + repo.home() +
           "/paused' && while [ ! -e '" + repo.home() + "/go' ] && kill -0 " + std::to_string(::getpid()) +
           " 2>/dev/null; do sleep 0.01; done && false";
}

// How long a write may take to reach its step, or a paused git to end,
// before the test fails (a hang ends in a failure, not in the time limit
// of the whole run).
inline constexpr std::chrono::seconds waitLimit{120};

// Runs `write` in a program of its own, killed once its git reached the
// paused step; returns once that git has ended too (it ran nothing). A
// program that ends without reaching the step fails the test.
inline void killedAtPause(const TempGitRepo& repo, const std::function<void()>& write) {
    const std::string paused = repo.home() + "/paused";
    std::filesystem::remove(paused);
    std::filesystem::remove(repo.home() + "/go");
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        try {
            write();
        } catch (...) {
        }
        ::_exit(0);
    }
    bool ended = false;
    const bool came = tarv::testing::processWaitUntil(
        [&] { return std::filesystem::exists(paused) || (ended = ::waitpid(program, nullptr, WNOHANG) == program); },
        waitLimit);
    if (!ended) {
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
    }
    ASSERT_TRUE(came) << "the write neither reached the step it was to be killed at nor ended";
    ASSERT_TRUE(std::filesystem::exists(paused)) << "the write ended before the step it was to be killed at";
    pid_t git = 0;
    std::ifstream(paused) >> git;
    std::ofstream(repo.home() + "/go").put('\n');
    ASSERT_GT(git, 0);
    ASSERT_TRUE(tarv::testing::processWaitUntil([&] { return tarv::testing::processIsGone(git); }, waitLimit))
        << "the paused git never ended";
}

}  // namespace tarv::engine::testing::scripted
