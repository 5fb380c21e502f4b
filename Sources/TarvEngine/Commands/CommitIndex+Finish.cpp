#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvCore/Files/Descriptor.hpp"
#include "TarvCore/Files/DraftFile.hpp"
#include "TarvCore/Files/SameFile.hpp"
#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"

// Finishing a commit once its git has ended: by the keeper of that git (the
// program may be gone), or by the program itself.
namespace tarv::engine::CommitIndexFiles {

namespace {

// An outcome is a few words and a line of parents.
constexpr std::size_t outcomeLimit = 64 << 10;
constexpr std::string_view madeLine = "made\n";
constexpr std::string_view notMadeLine = "not made\n";
constexpr std::string_view parentsWord = "parents ";

// The commit `revision` names, or empty.
std::string commitOf(const GitExecutor& executor, const std::string& repository, const std::string& revision,
                     std::stop_token stop) {
    auto found = executor.run({"rev-parse", "-q", "--verify", "--end-of-options", revision + "^{commit}"},
                              repository, write::reading({0, 1, 128}), stop);
    return found.exitCode == 0 ? write::trimmedOutput(found) : std::string();
}

// HEAD's parents, space-separated; none when git cannot tell.
std::optional<std::string> parentsOfHead(const GitExecutor& executor, const std::string& repository,
                                         std::stop_token stop) {
    auto found = executor.run({"rev-list", "--parents", "-n", "1", "HEAD", "--"}, repository,
                              write::reading({0, 128}), stop);
    if (found.exitCode != 0) return std::nullopt;
    const std::string line = write::trimmedOutput(found);
    const auto space = line.find(' ');
    return space == std::string::npos ? std::string() : line.substr(space + 1);
}

void writeOutcome(const std::string& index, const Outcome& outcome) {
    std::string text(outcome.committed ? madeLine : notMadeLine);
    if (outcome.parents) ((text += parentsWord) += *outcome.parents) += '\n';
    const std::string draft = index + std::string(outcomeDraftSuffix);
    removeQuietly(draft);
    const auto failure = core::DraftFile::replaceAt(AT_FDCWD, index + std::string(outcomeSuffix), text, 0600,
                                                    [&] { return draft; });
    if (failure) {
        throw core::GitError::commandFailed(
            "git commit", 128, "fatal: Unable to write '" + draft + "': " + std::strerror(failure->error));
    }
}

std::optional<Outcome> readOutcome(const std::string& index) {
    const auto bytes = core::BoundedFile::readQuietly(index + std::string(outcomeSuffix), outcomeLimit);
    if (!bytes) return std::nullopt;
    std::string_view text = *bytes;
    Outcome outcome;
    if (text.starts_with(madeLine)) {
        outcome.committed = true;
        text.remove_prefix(madeLine.size());
    } else if (text.starts_with(notMadeLine)) {
        text.remove_prefix(notMadeLine.size());
    } else {
        return std::nullopt;
    }
    if (text.starts_with(parentsWord) && text.ends_with('\n')) {
        outcome.parents = std::string(text.substr(parentsWord.size(), text.size() - parentsWord.size() - 1));
    }
    return outcome;
}

// What the side that finished first found.
Outcome finishedBefore(const std::string& index) {
    if (auto outcome = readOutcome(index)) return *outcome;
    throw core::GitError::invalidArgument("el commit no dejó ni registro ni resultado en '" + index + "'",
                                          "the commit left neither record nor outcome at '" + index + "'");
}

}  // namespace

std::optional<Record> readRecord(const std::string& index) {
    const auto bytes = core::BoundedFile::readQuietly(index + std::string(recordSuffix), recordLimit);
    if (!bytes) return std::nullopt;
    std::string_view rest = *bytes;
    Record record;
    for (std::string* field : {&record.ref, &record.tip, &record.parents}) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        field->assign(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    record.overlay.assign(rest);
    return record;
}

bool made(const GitExecutor& executor, const std::string& repository, const Record& record, std::stop_token stop) {
    const std::string now = commitOf(executor, repository, record.ref, stop);
    return !now.empty() && now != record.tip && parentsOf(executor, repository, now, stop) == record.parents;
}

Outcome finish(const GitExecutor& executor, const std::string& repository, const std::string& index, bool succeeded,
               const std::optional<Record>& known, std::stop_token stop) {
    const std::string recordPath = index + std::string(recordSuffix);
    const core::Descriptor held(::open(recordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (held.get() >= 0) {
        // The other side finishes now, or has finished: its outcome, once
        // it is done.
        while (::flock(held.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        if (!core::stillNamed(recordPath, held.get())) return finishedBefore(index);
    } else if (auto outcome = readOutcome(index)) {
        return *outcome;
    }
    // Where the record is no file of ours (a link planted there), only the
    // program, which knows what it wrote, finishes.
    const auto record = held.get() >= 0 && !known ? readRecord(index) : known;
    if (!record) {
        throw core::GitError::invalidArgument("el registro del commit '" + recordPath + "' no se puede leer",
                                              "the commit's record '" + recordPath + "' cannot be read");
    }

    const std::string gitDirectory = std::filesystem::path(index).parent_path().string();
    Outcome outcome;
    outcome.committed = succeeded || made(executor, repository, *record, stop);
    if (outcome.committed) {
        outcome.parents = parentsOfHead(executor, repository, stop);
        install(executor, repository, index, record->overlay, gitDirectory + "/index", stop);
    }
    // Told before the record goes; the lock goes last, so nothing is
    // installed again once another git may hold it.
    writeOutcome(index, outcome);
    removeQuietly(recordPath);
    const std::string lock = gitDirectory + "/index.lock";
    if (sameFile(lock, index + std::string(lockMark))) removeQuietly(lock);
    return outcome;
}

std::vector<std::string> finishingStep(const std::string& git, const std::string& repository,
                                       const std::string& index) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(repository, error);
    return {std::string(finishMode), git, error ? repository : absolute.string(), index};
}

}  // namespace tarv::engine::CommitIndexFiles
