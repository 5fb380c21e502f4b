/*
 * Finds the processes of another program that hold the operation mark in a git folder, and waits
 * for them to let it go.
 */
#include "TarvEngine/Safety/OperationMark.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "TarvEngine/Safety/MarkHolders.hpp"

namespace tarv::engine::OperationMark {

namespace {

std::string pathIn(const std::string& gitDirectory) { return gitDirectory + "/" + std::string(name); }

}  // namespace

std::vector<core::MarkHolder> otherHolders(const std::string& gitDirectory) {
    const std::string mark = pathIn(gitDirectory);
    // Most of the time there is no mark, and nothing to look for.
    struct stat found {};
    // Any lstat failure counts as no mark.
    if (::lstat(mark.c_str(), &found) != 0) return {};
    auto holders = MarkHolders::of(mark);
    // When this process holds it, its own operation runs, so the whole list is dropped, not only
    // this process.
    const bool ours = std::any_of(holders.begin(), holders.end(),
                                  [self = ::getpid()](const auto& holder) { return holder.pid == self; });
    return ours ? std::vector<core::MarkHolder>{} : holders;
}

bool awaitRelease(const std::string& gitDirectory, std::stop_token stop) {
    // With no other holder this is false at once, with no wait.
    if (otherHolders(gitDirectory).empty()) return false;
    return MarkHolders::awaitRelease(pathIn(gitDirectory), stop);
}

}  // namespace tarv::engine::OperationMark
