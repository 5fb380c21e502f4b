#include "TarvEngine/Safety/RestoreJournal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvCore/Files/Descriptor.hpp"
#include "TarvCore/Files/FileReading.hpp"
#include "TarvCore/Files/DraftFile.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"

namespace tarv::engine {

namespace {

// The bytes of the record at `path` when it is a regular file of the
// user's own within the bound (the one bounded reader of such files).
std::optional<std::string> ownRecordBytes(const std::string& path) {
    return core::BoundedFile::readOwnQuietly(path, RestoreJournal::maximumBytes);
}

// A record that names files set aside takes the second form: its paths,
// an empty piece, then each set-aside path and name. A record without them
// keeps the first form, which earlier programs read too.
constexpr std::string_view header = "tarv restore in progress 1\n";
constexpr std::string_view headerWithAside = "tarv restore in progress 2\n";
// The third form adds two lines after the reference: the recovery points
// the write made besides it ("kept" and the refs), and whether only copies
// are left ("copies") or the write is under way or stopped ("write").
constexpr std::string_view headerThird = "tarv restore in progress 3\n";
constexpr std::string_view keptWord = "kept";

// Nothing was written: the record could not be (a full disk, say).
[[noreturn]] void cannotRecord(const std::string& path, int error) {
    write::refuse(WriteMessages::restoreRecordUnwritable, path + "': " + std::strerror(error),
                  WriteMessages::restoreRecordUnwritableAfter);
}

std::string encoded(const core::UnfinishedRestore& restore) {
    std::string text(headerThird);
    using Step = core::UnfinishedRestore::Step;
    text.append(restore.step == Step::undo ? "undo\n" : restore.step == Step::commitUndo ? "commit-undo\n" : "discard\n");
    // Who wrote it, for a reader of the file; its owner is told by the mark.
    text.append(std::to_string(::getpid())).push_back('\n');
    text.append(restore.reference).push_back('\n');
    text.append(keptWord);
    for (const auto& point : restore.kept) text.append(" ").append(point);
    text.push_back('\n');
    text.append(restore.onlyCopies ? "copies\n" : "write\n");
    for (const auto& path : restore.paths) text.append(path).push_back('\0');
    text.push_back('\0');
    for (const auto& entry : restore.setAside) {
        text.append(entry.path).push_back('\0');
        text.append(entry.name).push_back('\0');
    }
    return text;
}

// The next line of `text` (without its line feed), taken off it.
std::optional<std::string_view> takeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

// Whether `bytes` start as a record of ours, of any form.
bool isRecord(std::string_view bytes) {
    return bytes.starts_with(header) || bytes.starts_with(headerWithAside) || bytes.starts_with(headerThird);
}

// The record `bytes` hold; none when they are no record of ours.
std::optional<core::UnfinishedRestore> decoded(std::string_view bytes) {
    if (!isRecord(bytes)) return std::nullopt;
    const bool third = bytes.starts_with(headerThird);
    const bool withAside = third || bytes.starts_with(headerWithAside);
    std::string_view text = bytes.substr(header.size());
    const auto step = takeLine(text);
    const auto writer = takeLine(text);
    const auto reference = takeLine(text);
    const auto kept = third ? takeLine(text) : std::optional<std::string_view>(keptWord);
    const auto state = third ? takeLine(text) : std::optional<std::string_view>("write");
    if (!step || !writer || !reference || (*step != "discard" && *step != "undo" && *step != "commit-undo") ||
        !reference->starts_with("refs/tarv/") || (!text.empty() && text.back() != '\0') || !kept ||
        !kept->starts_with(keptWord) || !state || (*state != "write" && *state != "copies")) {
        return std::nullopt;
    }
    core::UnfinishedRestore restore;
    bytes::forEachPiece(kept->substr(keptWord.size()), ' ', [&](std::string_view point) {
        if (point.starts_with("refs/tarv/")) restore.kept.emplace_back(point);
    });
    restore.onlyCopies = *state == "copies";
    using Step = core::UnfinishedRestore::Step;
    restore.step = *step == "undo" ? Step::undo : *step == "commit-undo" ? Step::commitUndo : Step::discard;
    restore.reference = std::string(*reference);
    // The paths, then (second form) after an empty piece the set-aside
    // paths and names by pairs.
    std::vector<std::string_view> pieces = bytes::split(text, '\0');
    std::size_t at = 0;
    for (; at < pieces.size() && !pieces[at].empty(); ++at) restore.paths.emplace_back(pieces[at]);
    bool wellFormed = true;
    for (++at; withAside && at < pieces.size(); at += 2) {
        if (at + 1 >= pieces.size()) {
            wellFormed = false;
            break;
        }
        const std::string_view path = pieces[at];
        const std::string_view name = pieces[at + 1];
        // Only a name of ours in the path's own folder.
        const std::string folder = AsideFiles::folderOf(path);
        if (path.empty() || !name.starts_with(folder) || !AsideFiles::isAsideName(name.substr(folder.size()))) {
            wellFormed = false;
            break;
        }
        restore.setAside.push_back({std::string(path), std::string(name)});
    }
    if (!wellFormed) restore.setAside.clear();
    return restore;
}

// The process id of the program that wrote the record `bytes` (a record
// of ours, see `decoded`).
std::optional<int> writerOf(std::string_view bytes) {
    std::string_view text = bytes.substr(header.size());
    takeLine(text);
    const auto line = takeLine(text);
    int pid = 0;
    if (!line || line->empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(line->data(), line->data() + line->size(), pid);
    if (error != std::errc{} || end != line->data() + line->size() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

void RestoreJournal::begin(const core::UnfinishedRestore& restore) {
    const std::string path = gitDirectory_ + "/" + std::string(fileName);
    if (!gitDirectory_.starts_with('/')) cannotRecord(path, ENOENT);
    // The mark of a program that stopped is taken over; one that is held
    // refuses the write.
    owner_.reset();
    const std::string mark = gitDirectory_ + "/" + std::string(ownerName);
    if (auto stopped = OwnerMark::takeOver(mark)) {
        owner_.emplace(std::move(*stopped));
    } else {
        owner_.emplace(mark, "record " + path);
    }
    // What stands there now is kept, so that a write that ends before it
    // changes anything can put it back (`withdraw`); only a record of ours.
    replaced_ = core::BoundedFile::readQuietly(path, maximumBytes);
    if (replaced_ && !isRecord(*replaced_)) replaced_.reset();
    // Copies an earlier write left stay named by this record too.
    const auto earlier = replaced_ ? decoded(*replaced_) : std::nullopt;
    inherited_ = earlier && earlier->onlyCopies ? earlier->setAside : std::vector<core::UnfinishedRestore::SetAside>{};
    current_ = restore;
    if (const auto failure = write(encoded(restore))) {
        owner_.reset();
        cannotRecord(path, *failure);
    }
}

std::optional<int> RestoreJournal::write(std::string_view bytes) const {
    // Written through a new file nobody could have put a link at beforehand.
    const auto draft = [&] { return gitDirectory_ + "/tarv-restore-" + UnpredictableName::hex(16); };
    const auto failure =
        core::DraftFile::replaceAt(AT_FDCWD, gitDirectory_ + "/" + std::string(fileName), bytes, 0600, draft);
    return failure ? std::optional<int>(failure->error) : std::nullopt;
}

void RestoreJournal::recordSetAside(const std::vector<core::UnfinishedRestore::SetAside>& names) {
    if (names.empty() || !owner_) return;
    current_.setAside.insert(current_.setAside.end(), names.begin(), names.end());
    if (const auto failure = write(encoded(current_))) {
        current_.setAside.resize(current_.setAside.size() - names.size());
        cannotRecord(gitDirectory_ + "/" + std::string(fileName), *failure);
    }
}

void RestoreJournal::recordKept(const std::string& point) {
    if (!owner_) return;
    current_.kept.push_back(point);
    if (const auto failure = write(encoded(current_))) {
        current_.kept.pop_back();
        cannotRecord(gitDirectory_ + "/" + std::string(fileName), *failure);
    }
}

void RestoreJournal::end(const std::vector<core::UnfinishedRestore::SetAside>& copies) noexcept {
    core::UnfinishedRestore left = current_;
    left.setAside = inherited_;
    for (const auto& copy : copies) {
        if (std::find(left.setAside.begin(), left.setAside.end(), copy) == left.setAside.end()) {
            left.setAside.push_back(copy);
        }
    }
    keepCopies(left);
    owner_.reset();
}

void RestoreJournal::keepCopies(core::UnfinishedRestore settled) const noexcept {
    if (!gitDirectory_.starts_with('/')) return;
    if (settled.setAside.empty()) {
        ::unlink((gitDirectory_ + "/" + std::string(fileName)).c_str());
        return;
    }
    settled.onlyCopies = true;
    try {
        write(encoded(settled));
    } catch (...) {
        // The copies stay unnamed by the record; the start named them.
    }
}

void RestoreJournal::keepUnfinished(core::UnfinishedRestore settled) const noexcept {
    if (!gitDirectory_.starts_with('/')) return;
    settled.onlyCopies = false;
    try {
        write(encoded(settled));
    } catch (...) {
        // The copies stay unnamed by the record; the start named them.
    }
}

void RestoreJournal::withdraw() noexcept {
    if (!owner_) return;
    if (!replaced_) {
        end();
        return;
    }
    try {
        write(*replaced_);
    } catch (...) {
        // Left as `begin` wrote it.
    }
    owner_.reset();
}

void RestoreJournal::forget() const noexcept {
    if (gitDirectory_.starts_with('/')) ::unlink((gitDirectory_ + "/" + std::string(fileName)).c_str());
}

std::optional<core::UnfinishedRestore> RestoreJournal::left(
    const std::function<bool(core::UnfinishedRestore&)>& settle) const {
    if (!gitDirectory_.starts_with('/')) return std::nullopt;
    // The record is read holding its mark: a mark still held is a program
    // that still runs, and holding it keeps any program from beginning a
    // record while this one is read. No mark is a program that stopped
    // before it could leave one behind (or ended its record).
    const std::string mark = gitDirectory_ + "/" + std::string(ownerName);
    std::optional<OwnerMark> owner = OwnerMark::takeOver(mark);
    if (!owner) {
        try {
            owner.emplace(mark, "record");
        } catch (const core::GitError&) {
            return std::nullopt;
        }
    }
    // Only a record of the user's own is finished: another user's (a
    // shared repository's group member) is left as it is.
    const auto bytes = ownRecordBytes(gitDirectory_ + "/" + std::string(fileName));
    if (!bytes) return std::nullopt;
    std::optional<core::UnfinishedRestore> restore = decoded(*bytes);
    if (!restore) return std::nullopt;
    if (settle && !settle(*restore)) return std::nullopt;
    return restore;
}

bool RestoreJournal::awaitLeftBehind(std::stop_token stop) const {
    if (!gitDirectory_.starts_with('/')) return false;
    struct stat record {};
    if (::lstat((gitDirectory_ + "/" + std::string(fileName)).c_str(), &record) != 0) return false;
    const std::string mark = gitDirectory_ + "/" + std::string(ownerName);
    if (MarkHolders::leftBehind(mark).empty()) return false;
    return MarkHolders::awaitRelease(mark, stop);
}

}  // namespace tarv::engine

namespace tarv::engine {

RestoreJournal::Recorded RestoreJournal::recorded(const std::string& gitDirectory) {
    if (!gitDirectory.starts_with('/')) return {};
    const auto bytes = ownRecordBytes(gitDirectory + "/" + std::string(fileName));
    const auto restore = bytes ? decoded(*bytes) : std::nullopt;
    if (!restore) return {};
    // Names move only while the program that wrote the record is there and
    // holds its mark: not once it has ended (the gits it left may still end
    // their work, which moves no name), not while another program settles
    // the record, never by the mark alone.
    const auto writer = writerOf(*bytes);
    const bool running = !restore->onlyCopies && writer &&
                         MarkHolders::holdsLock(*writer, gitDirectory + "/" + std::string(ownerName));
    return {restore->setAside, running};
}

}  // namespace tarv::engine
