#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// Everything that talks to a remote: fetch, pull, push, clone, adding or
// repointing a remote and checking out a pull request. The remote is
// "origin" wherever one is fixed. A network-facing command that fails throws
// the RemoteFailure that GitFailureClassifier finds in git's error output
// instead of git's raw failure; local steps throw GitError::commandFailed;
// refusals are GitError::invalidArgument before git runs; process errors pass
// through. No network git goes into a submodule (its configuration is not
// what the route check read): a fetch fetches them with gits of their own
// (SubmoduleFetches) and a push at most checks them. Holds no state.
struct GitRemoteCommands {
    GitExecutor executor;

    // "fetch --prune" (300 s), and the submodules git would have fetched.
    void fetch(const std::string& repository, std::stop_token stop) const;
    // A pull in its two halves, `fetchForPull` then `fastForward`: divergent
    // histories are refused, never merged.
    void pull(const std::string& repository, std::stop_token stop) const;
    // "fetch" (600 s) from the current branch's remote, and the submodules
    // git would have fetched: the half of a pull
    // that waits on the network and that a stop ends without loss.
    void fetchForPull(const std::string& repository, std::stop_token stop) const;
    // "merge --ff-only @{upstream}", without a time limit: the half of a pull
    // that moves the branch and the files. Its failure is classified as a
    // pull's ("Not possible to fast-forward", no upstream...).
    void fastForward(const std::string& repository, std::stop_token stop) const;
    // "push --follow-tags", with `setUpstream` also "-u origin <branch>"
    // (600 s), pushing no submodule (SubmoduleFetches::pushRecursion). The
    // branch must not read as an option, and "HEAD" (no branch checked out)
    // is refused before git runs.
    void push(const std::string& repository, const std::string& branch, bool setUpstream, std::stop_token stop) const;
    // "clone -- <url> <destination>" in this process's folder (1800 s).
    void clone(const std::string& url, const std::string& destination, std::stop_token stop) const;
    void addRemote(const std::string& repository, const std::string& name, const std::string& url,
                   std::stop_token stop) const;
    void setRemoteURL(const std::string& repository, const std::string& name, const std::string& url,
                      std::stop_token stop) const;

    // Checks out pull request `number` and returns the local branch: the
    // two halves below, one after the other. From the same repository: the
    // head `branch` of "origin", tracked. From a fork: the local branch
    // "pr/<number>", fast-forwarded when it is checked out; otherwise set to
    // the pull request's head, after keeping its old tip under a backup of
    // "pr/<number>" in core::BackupNames::deletedFolder (BackupPlan::named,
    // see BackupRefs) when it has commits the pull request lacks (a backup
    // that cannot be written stops the checkout with the branch untouched).
    // `pullRequestRef(number)` is removed again at the end.
    std::string checkoutPullRequest(const std::string& repository, std::int64_t number, const std::string& branch,
                                    bool fromFork, std::stop_token stop) const;
    // The half that talks to the remote (300 s), after refusing a number
    // below 1 or a head `branch` that is no branch name: from the same
    // repository it fetches the head into refs/remotes/origin/<branch> and
    // returns nothing; from a fork it fetches the pull request's head into
    // `pullRequestRef(number)` and returns the commit that ref names. The
    // caller runs this half in the remote's turn, so no other fetch of this
    // copy moves that ref between the fetch and the read.
    std::string fetchPullRequest(const std::string& repository, std::int64_t number, const std::string& branch,
                                 bool fromFork, std::stop_token stop) const;
    // Where a fork's pull request's head is fetched to.
    static std::string pullRequestRef(std::int64_t number) {
        return "refs/tarv/pull/" + std::to_string(number) + "/head";
    }
    // The local half: switches to the pull request's branch; `head` is what
    // `fetchPullRequest` returned. From a fork, `pullRequestRef(number)` goes
    // at its end (where it still names `head`), whatever git did: the
    // branch holds the head now, or the checkout failed and a new one
    // fetches again.
    std::string switchToPullRequest(const std::string& repository, std::int64_t number, const std::string& branch,
                                    bool fromFork, const std::string& head, std::stop_token stop) const;
};

}  // namespace tarv::engine
