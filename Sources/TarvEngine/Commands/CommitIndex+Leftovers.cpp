#include "TarvEngine/Commands/CommitIndex.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"

// What programs that stopped during a commit left in the git folder: found,
// settled and waited for, at an opening or by the next commit that meets it.
namespace tarv::engine {

namespace {

using namespace CommitIndexFiles;
namespace fs = std::filesystem;

// Settles the commit whose private index is `index`, its owner mark taken
// over (the program and its git are gone) and handed to `executor`'s git,
// as its keeper would have (CommitIndexFiles::finish): where the commit was
// made the user's index is finished, and its lock is released; then its
// files go. When that fails, every file stays for a later try and the
// failure is thrown.
Outcome settle(const GitExecutor& executor, const std::string& repository, const std::string& index,
               std::stop_token stop) {
    const Outcome outcome = finish(executor, repository, index, GitEnding::unknown, std::nullopt, Finisher::settling, stop);
    removeFiles(index);
    return outcome;
}

// The private indexes of the commits whose files are in `gitDirectory`.
std::set<std::string> commitsIn(const std::string& gitDirectory) {
    std::set<std::string> indexes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(gitDirectory, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(namePrefix) || name.size() < nameLength) continue;
        indexes.insert(gitDirectory + "/" + name.substr(0, nameLength));
    }
    return indexes;
}

[[noreturn]] void refuseHeld(const std::vector<core::MarkHolder>& holders) {
    using namespace WriteMessages;
    throw core::GitError::invalidArgument(
        std::string(leftoverCommitHeld.spanish) + holderList(holders, holderProcess.spanish) +
            std::string(leftoverCommitHeldAfter.spanish),
        std::string(leftoverCommitHeld.english) + holderList(holders, holderProcess.english) +
            std::string(leftoverCommitHeldAfter.english));
}

// What stood in the way of a settling, in Spanish and in English; and the
// other user whose file it is, where that is what stood in the way.
struct Reason {
    std::string spanish;
    std::string english;
    std::optional<unsigned> otherUser = std::nullopt;
    // That user's name, where the system knows it.
    std::string otherUserName = {};
};

// The name of the user `uid`, where the system knows it; empty otherwise.
std::string userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(1024);
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return found && found->pw_name ? std::string(found->pw_name) : std::string();
}

[[noreturn]] void refuseFailed(const Reason& reason) {
    using namespace WriteMessages;
    throw core::GitError::invalidArgument(
        std::string(leftoverCommitFailed.spanish) + reason.spanish + std::string(leftoverCommitFailedAfter.spanish),
        std::string(leftoverCommitFailed.english) + reason.english + std::string(leftoverCommitFailedAfter.english));
}

// What a failed settling says: its own words (finishing names the file it
// could not make), git's, or the system's.
Reason reasonOf(const std::exception& error) {
    if (const auto* git = dynamic_cast<const core::GitError*>(&error)) {
        if (const auto* refused = std::get_if<core::GitError::InvalidArgument>(&git->value)) {
            return {refused->message, refused->englishMessage.empty() ? refused->message : refused->englishMessage};
        }
        if (const auto* failed = std::get_if<core::GitError::CommandFailed>(&git->value)) {
            return {failed->stderr, failed->stderr};
        }
        if (const auto* output = std::get_if<core::GitError::InvalidOutput>(&git->value)) {
            return {output->message, output->message};
        }
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return {system->code().message(), system->code().message()};
    }
    return {"error interno", "internal error"};
}

// What is said of the file `path` of a commit left behind that is not the
// user's own (`info`, as found): another user's, or no regular file.
Reason notOwnReason(const std::string& repository, const std::string& path, const struct stat& info) {
    using namespace WriteMessages;
    const std::string shown = "'" + shownPath(repository, path);
    if (info.st_uid != ::geteuid()) {
        std::string name = userName(info.st_uid);
        const std::string who = (name.empty() ? "uid " + std::to_string(info.st_uid) : name) + ")";
        return {shown + std::string(leftoverFileOfAnother.spanish) + who + std::string(leftoverFilesLeft.spanish),
                shown + std::string(leftoverFileOfAnother.english) + who + std::string(leftoverFilesLeft.english),
                static_cast<unsigned>(info.st_uid), std::move(name)};
    }
    return {shown + std::string(leftoverFileNotRegular.spanish) + std::string(leftoverFilesLeft.spanish),
            shown + std::string(leftoverFileNotRegular.english) + std::string(leftoverFilesLeft.english)};
}

// The first file of the commit whose private index is `index` that is not
// the user's own, and what is said of it: another user's, or (the private
// index, its owner mark, its lock) no regular file. A settling leaves such a
// commit alone: it would install, remove or take over what someone else
// made. None when every file is the user's own.
std::optional<Reason> notOwn(const std::string& repository, const std::string& index) {
    const fs::path named(index);
    const std::string base = named.filename().string();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(named.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(base)) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0) continue;
        const std::string_view suffix = std::string_view(name).substr(base.size());
        const bool regularOnly = suffix.empty() || suffix == ownerSuffix || suffix == lockMark;
        if (info.st_uid != ::geteuid() || (regularOnly && !S_ISREG(info.st_mode))) {
            return notOwnReason(repository, entry.path().string(), info);
        }
    }
    return std::nullopt;
}

// The files of the commit whose private index is `index`, as shown, in
// the order of their names.
std::vector<std::string> shownFilesOf(const std::string& repository, const std::string& index) {
    const fs::path named(index);
    const std::string base = named.filename().string();
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(named.parent_path(), error)) {
        if (entry.path().filename().string().starts_with(base)) {
            files.push_back(shownPath(repository, entry.path().string()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Refuses a commit because the one an earlier run left holding the user's
// index.lock `lock` (its private index `index`) is not the user's own. No
// try of this user's can finish another user's: it is said who can, and
// what to remove by hand, the lock first (a settling that comes later
// then leaves the user's index alone).
[[noreturn]] void refuseNotOwn(const Reason& reason, const std::string& repository, const std::string& index,
                               const std::string& lock) {
    if (!reason.otherUser) refuseFailed(reason);
    using namespace WriteMessages;
    std::string files;
    for (const auto& file : shownFilesOf(repository, index)) {
        ((files += files.empty() ? "'" : ", '") += file) += '\'';
    }
    const std::string locked = "'" + shownPath(repository, lock) + "'";
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const Refusal& piece) { return spanish ? piece.spanish : piece.english; };
        std::string said(pick(leftoverCommitFailed));
        said += spanish ? reason.spanish : reason.english;
        (((said += pick(leftoverOthers)) += locked) += pick(leftoverOthersFirst)) += files;
        said += pick(leftoverOthersAfter);
        return said;
    };
    throw core::GitError::invalidArgument(text(true), text(false));
}

// A commit left behind that is not the user's own (see `notOwn`) and whose
// mark nobody holds (its program, git and hooks are gone), or none.
std::optional<Reason> ownerlessNotOwn(const std::string& repository, const std::string& index) {
    auto reason = notOwn(repository, index);
    if (reason && OwnerMark::ownerless(index + std::string(ownerSuffix))) return reason;
    return std::nullopt;
}

}  // namespace

bool CommitIndex::settleLockOwner(const std::string& gitDirectory, std::stop_token stop) {
    const std::string lock = realIndex_ + ".lock";
    for (const auto& index : commitsIn(gitDirectory)) {
        if (index == path_ || !sameFile(lock, index + std::string(lockMark))) continue;
        const std::string mark = index + std::string(ownerSuffix);
        auto owner = OwnerMark::takeOver(mark);
        if (!owner) {
            if (const auto reason = ownerlessNotOwn(repository_, index)) {
                refuseNotOwn(*reason, repository_, index, lock);
            }
            // A copy of this program commits (or its mark is only being
            // made): waited for as any git. Anything else is said.
            const auto holders = MarkHolders::leftBehind(mark);
            if (!holders.empty()) refuseHeld(holders);
            return false;
        }
        if (const auto reason = notOwn(repository_, index)) {
            owner->leaveMarked();
            refuseNotOwn(*reason, repository_, index, lock);
        }
        GitExecutor held = executor_;
        held.heldDescriptors.push_back(owner->descriptor());
        try {
            settle(held, repository_, index, stop);
        } catch (const std::exception& error) {
            owner->leaveMarked();
            refuseFailed(reasonOf(error));
        }
        return true;
    }
    return false;
}

core::SettledLeftovers CommitIndex::settleLeftovers(const GitExecutor& executor, const std::string& repository,
                                                    const std::string& gitDirectory, std::stop_token stop) {
    core::SettledLeftovers settled;
    const std::string lock = gitDirectory + "/index.lock";
    for (const auto& index : commitsIn(gitDirectory)) {
        // A commit is settled once nobody holds its owner mark (the program
        // and its git, hooks included, are gone). Files without a mark are
        // no commit's to settle.
        const std::string mark = index + std::string(ownerSuffix);
        const bool locked = sameFile(lock, index + std::string(lockMark));
        try {
            auto owner = OwnerMark::takeOver(mark);
            auto foreign = owner ? notOwn(repository, index) : ownerlessNotOwn(repository, index);
            if (foreign) {
                // Another user's files are left as they are, and said.
                if (owner) owner->leaveMarked();
                settled.unsettled.push_back(
                    {{}, std::move(foreign->spanish), locked, std::move(foreign->english), foreign->otherUser,
                     std::move(foreign->otherUserName)});
                continue;
            }
            if (!owner) {
                if (auto holders = MarkHolders::leftBehind(mark); !holders.empty()) {
                    settled.unsettled.push_back({std::move(holders), "", locked});
                }
                continue;
            }
            GitExecutor held = executor;
            held.heldDescriptors.push_back(owner->descriptor());
            try {
                const Outcome outcome = settle(held, repository, index, stop);
                settled.commitFinished = settled.commitFinished || (outcome.committed && !outcome.indexOnly && locked);
                if (outcome.cleared) {
                    settled.clearedRecords.push_back(shownPath(repository, index + std::string(recordSuffix)));
                }

            } catch (const std::exception& error) {
                owner->leaveMarked();
                auto reason = reasonOf(error);
                settled.unsettled.push_back({{}, std::move(reason.spanish), locked, std::move(reason.english)});
            }
        } catch (...) {
        }
    }
    return settled;
}

bool CommitIndex::awaitLeftovers(const std::string& gitDirectory, std::stop_token stop) {
    bool held = false;
    for (const auto& index : commitsIn(gitDirectory)) {
        const std::string mark = index + std::string(ownerSuffix);
        if (MarkHolders::leftBehind(mark).empty()) continue;
        held = true;
        if (!MarkHolders::awaitRelease(mark, stop)) return false;
    }
    return held;
}

}  // namespace tarv::engine
