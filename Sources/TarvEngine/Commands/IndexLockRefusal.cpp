/*
 * Turns git's failure over an existing index.lock into a refusal in the program's words, in
 * Spanish and English. `nameHolders` pulls the git folder out of git's stderr and hands the lock
 * path to `refuse`. `refuse` checks in order: processes holding the lock, gits working in the
 * repository or git folder, whether the lock has gone, and otherwise that it was left behind. Each
 * check that applies throws, so exactly one message is given.
 */
#include "TarvEngine/Commands/IndexLockRefusal.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <variant>

#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"

namespace tarv::engine::IndexLockRefusal {

namespace {

using namespace WriteMessages;

// `before` + the holders + `after`, in both languages.
[[noreturn]] void refuseNaming(const Refusal& before, const std::vector<core::MarkHolder>& holders,
                               const Refusal& middle, std::string_view lock, const Refusal& after) {
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const Refusal& piece) { return spanish ? piece.spanish : piece.english; };
        std::string said(pick(before));
        said += CommitIndexFiles::holderList(holders, pick(holderProcess));
        said += pick(middle);
        (said += lock) += pick(after);
        return said;
    };
    throw core::GitError::invalidArgument(text(true), text(false));
}

bool exists(const std::string& path) {
    struct stat found {};
    return ::lstat(path.c_str(), &found) == 0;
}

}  // namespace

void refuse(const std::string& lock, const std::string& repository, const std::string& gitDirectory) {
    const auto holders = MarkHolders::of(lock);
    // The holders themselves are named, so neither the lock path nor any closing words follow.
    if (!holders.empty()) refuseNaming(indexLockHeld, holders, indexLockHeldAfter, "", {"", ""});
    const auto gits = MarkHolders::gitsWorkingIn({repository, gitDirectory});
    if (!gits.empty()) {
        refuseNaming(indexLockGitRunning, gits, indexLockGitRunningMiddle, lock, indexLockGitRunningAfter);
    }
    // lstat counts a link named index.lock as there. A lock gone since git failed means the write
    // is only to be tried again.
    if (!exists(lock)) write::refuse(indexLockGone);
    write::refuse(indexLockLeft, lock, indexLockLeftAfter);
}

void nameHolders(const core::GitError& error, const std::string& repository) {
    const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
    // Any other kind of GitError is left for the caller to report.
    if (failed == nullptr) return;
    constexpr std::string_view opening = "Unable to create '";
    constexpr std::string_view closing = "/index.lock': File exists";
    const std::string_view said = failed->stderr;
    const auto end = said.find(closing);
    if (end == std::string_view::npos) return;
    // Searching back from `end` takes the opening nearest the closing, e.g. "Unable to create
    // '/r/.git/index.lock': File exists" gives "/r/.git".
    const auto start = said.rfind(opening, end);
    if (start == std::string_view::npos) return;
    const std::string gitDirectory(said.substr(start + opening.size(), end - start - opening.size()));
    refuse(gitDirectory + "/index.lock", repository, gitDirectory);
}

}  // namespace tarv::engine::IndexLockRefusal
