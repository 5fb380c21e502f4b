#include "TarvEngine/Commands/StashDropJournal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "TarvCore/Files/Descriptor.hpp"
#include "TarvCore/Files/DraftFile.hpp"
#include "TarvCore/Files/FileReading.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"

namespace tarv::engine {

namespace {

constexpr std::string_view header = "tarv stash drop 1\n";

bool isId(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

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
    if (error != std::errc() || end != lines[0].data() + lines[0].size() || lines[0].empty()) return std::nullopt;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto space = lines[i].find(' ');
        if (space == std::string_view::npos || !isId(lines[i].substr(0, space))) return std::nullopt;
        record.before.push_back({std::string(lines[i].substr(0, space)), std::string(lines[i].substr(space + 1))});
    }
    if (record.place >= record.before.size()) return std::nullopt;
    return record;
}

}  // namespace

StashDropJournal::Judgement StashDropJournal::judge(const Record& record, const std::vector<std::string>& listedNow) {
    std::map<std::string_view, std::size_t> stillThere;
    for (const auto& commit : listedNow) ++stillThere[commit];
    std::map<std::string_view, std::size_t> wasThere;
    for (const auto& stash : record.before) ++wasThere[stash.commit];
    // Stashes saved since the list was read stand above every older one.
    std::size_t saved = 0;
    while (saved < listedNow.size() && !wasThere.contains(listedNow[saved])) ++saved;

    Judgement judgement;
    std::vector<std::size_t> couldBeGits;
    std::size_t listedAbove = 0;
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
    const auto failure = core::DraftFile::replaceAt(AT_FDCWD, path(), encoded(record), 0600, draft);
    if (failure) {
        write::refuse(WriteMessages::stashRecordUnwritable, path() + "': " + std::strerror(failure->error),
                      WriteMessages::stashRecordUnwritableAfter);
    }
}

void StashDropJournal::end() const noexcept { ::unlink(path().c_str()); }

StashDropJournal::Found StashDropJournal::left() const {
    // Looked at and read through one descriptor, opened without following a
    // link or waiting on a FIFO: what is checked is what is read.
    const core::Descriptor file(::open(path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    Found found;
    struct stat info {};
    if (!file) {
        found.unreadable = errno != ENOENT;
        return found;
    }
    std::string bytes;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maximumBytes ||
        !core::readToEnd(file.get(), bytes, maximumBytes)) {
        found.unreadable = true;
        return found;
    }
    found.record = decoded(bytes);
    found.unreadable = !found.record;
    return found;
}

}  // namespace tarv::engine
