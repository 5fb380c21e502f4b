/*
 * Keeps the record of one stash drop in a per-user file of the git folder and reads it back.
 * encoded and decoded turn a Record into text and back: a fixed first line, the place, then one
 * "commit subject" line per listed stash. begin writes that text through a draft file renamed into
 * place, end removes it, and left reads what stands there. judge compares a record with the stash
 * list as it stands now to tell which listed stash git removed. begin comes before the drop's git
 * runs and end once its outcome is settled; left and judge serve whatever later finds a record.
 */
#include "TarvEngine/Commands/StashDropJournal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <exception>
#include <map>
#include <utility>

#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvCore/Files/DraftFile.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ObjectId.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"

namespace tarv::engine {

namespace {

constexpr std::string_view header = "tarv stash drop 1\n";

// For place 1 with stashes a ("On main: x") and b ("On main: y") the text is the first line, then
// "1", "a On main: x" and "b On main: y", each ending in a newline.
std::string encoded(const StashDropJournal::Record& record) {
    std::string text(header);
    (text += std::to_string(record.place)) += '\n';
    for (const auto& stash : record.before) (((text += stash.commit) += ' ') += stash.subject) += '\n';
    return text;
}

std::optional<StashDropJournal::Record> decoded(std::string_view text) {
    if (!text.starts_with(header) || !text.ends_with('\n')) return std::nullopt;
    text.remove_prefix(header.size());
    const auto lines = core::text::split(text.substr(0, text.size() - 1), '\n', {.omittingEmpty = false});
    StashDropJournal::Record record;
    const auto [end, error] = std::from_chars(lines[0].data(), lines[0].data() + lines[0].size(), record.place);
    // The place line must be a whole unsigned number: an empty line, a sign, trailing text or a
    // value out of range rejects the record.
    if (error != std::errc() || end != lines[0].data() + lines[0].size() || lines[0].empty()) return std::nullopt;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto space = lines[i].find(' ');
        // Only the text before the first space must be an object id; the subject is the rest,
        // spaces included, and may be empty.
        if (space == std::string_view::npos || !ObjectId::isId(lines[i].substr(0, space))) return std::nullopt;
        record.before.push_back({std::string(lines[i].substr(0, space)), std::string(lines[i].substr(space + 1))});
    }
    // A record whose place lies past its list is refused, so a decoded record always holds the
    // stash it names; a record with no stash lines is refused too.
    if (record.place >= record.before.size()) return std::nullopt;
    return record;
}

}  // namespace

StashDropJournal::Judgement StashDropJournal::judge(const Record& record, const std::vector<std::string>& listedNow) {
    std::map<std::string_view, std::size_t> stillThere;
    // Counts, not sets: a commit listed twice in `before` must be listed twice now for both to
    // count as still there.
    for (const auto& commit : listedNow) ++stillThere[commit];
    std::map<std::string_view, std::size_t> wasThere;
    for (const auto& stash : record.before) ++wasThere[stash.commit];
    // Stashes saved since the list was read stand above every older one.
    std::size_t saved = 0;
    while (saved < listedNow.size() && !wasThere.contains(listedNow[saved])) ++saved;

    Judgement judgement;
    std::vector<std::size_t> couldBeGits;
    std::size_t listedAbove = 0;
    // Example: before A, B, C with place 1 and listedNow N, A, C. saved is 1 (N is new). A is
    // still listed, so listedAbove becomes 1. B is unlisted, and 1 <= 1 <= 1 + 1 makes it a
    // candidate. C is listed. So taken is 1 and unlisted is {1}.
    for (std::size_t place = 0; place < record.before.size(); ++place) {
        std::size_t& count = stillThere[record.before[place].commit];
        if (count > 0) {
            --count;
            ++listedAbove;
            continue;
        }
        judgement.unlisted.push_back(place);
        if (listedAbove <= record.place && record.place <= place + saved) couldBeGits.push_back(place);
    }
    if (couldBeGits.size() == 1) judgement.taken = couldBeGits.front();
    return judgement;
}

StashDropJournal::StashDropJournal(std::string gitDirectory) : gitDirectory_(std::move(gitDirectory)) {}

std::string StashDropJournal::path() const {
    return gitDirectory_ + "/" + std::string(namePrefix) + "-" + std::to_string(::geteuid());
}

void StashDropJournal::begin(const Record& record) const {
    const auto draft = [&] { return gitDirectory_ + "/tarv-stash-drop-" + UnpredictableName::hex(16); };
    // The draft gets a fresh name on each call, inside the same git folder as the record's path.
    const auto failure = core::DraftFile::replaceAt(AT_FDCWD, path(), encoded(record), 0600, draft);
    if (failure) {
        write::refuse(WriteMessages::stashRecordUnwritable, path() + "': " + std::strerror(failure->error),
                      WriteMessages::stashRecordUnwritableAfter);
    }
}

// The result of unlink is ignored, so a missing file, or one that cannot be removed, throws
// nothing.
void StashDropJournal::end() const noexcept { ::unlink(path().c_str()); }

StashDropJournal::Found StashDropJournal::left() const {
    Found found;
    std::optional<core::Bytes> bytes;
    try {
        // Any exception from the bounded read marks a file that is there but not taken as ours; it
        // is not treated as a missing one.
        bytes = core::BoundedFile::readOwn(path(), maximumBytes);
    } catch (const std::exception&) {
        found.unreadable = true;
        return found;
    }
    // No bytes counts as no file: the result is neither a record nor unreadable.
    if (!bytes) return found;
    found.record = decoded(core::byteView(*bytes));
    // A file that reads but does not decode is reported unreadable and left where it is.
    found.unreadable = !found.record;
    return found;
}

}  // namespace tarv::engine
