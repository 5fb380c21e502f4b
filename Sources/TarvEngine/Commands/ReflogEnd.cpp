#include "TarvEngine/Commands/ReflogEnd.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <utility>

#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ObjectId.hpp"

namespace tarv::engine {

namespace {

// How much of the reflog before its end is read to find its last entry.
constexpr std::size_t lastLineWindow = 64 << 10;
// The most that is read after the end: a commit's entry, a hook's, and what
// others wrote meanwhile.
constexpr std::size_t appendedLimit = 1 << 20;

// The reflog file of `ref` in `repository`; none when git cannot tell.
std::optional<std::string> reflogPath(const GitExecutor& executor, const std::string& repository,
                                      const std::string& ref, std::stop_token stop) {
    auto located = executor.run({"rev-parse", "--git-path", "logs/" + ref}, repository, write::reading({0, 128}), stop);
    const std::string path = write::trimmedOutput(located);
    if (located.exitCode != 0 || path.empty()) return std::nullopt;
    const std::filesystem::path file{path};
    return file.is_relative() ? (std::filesystem::path(repository) / file).string() : path;
}

// The ids of the last entry of `bytes` (the file up to an end, ending in a
// line feed); empty ones when that line is no entry.
std::pair<std::string, std::string> lastEntry(std::string_view bytes) {
    if (bytes.empty()) return {};
    const auto previous = bytes.size() < 2 ? std::string_view::npos : bytes.rfind('\n', bytes.size() - 2);
    const std::string_view line = previous == std::string_view::npos ? bytes : bytes.substr(previous + 1);
    auto entries = ReflogParser::newestFirst(line, true);
    if (entries.empty()) return {};
    return {std::move(entries.front().before), std::move(entries.front().after)};
}

}  // namespace

std::optional<ReflogEnd> ReflogEnd::read(const GitExecutor& executor, const std::string& repository,
                                         const std::string& ref, std::stop_token stop) {
    const auto path = reflogPath(executor, repository, ref, stop);
    if (!path) return std::nullopt;
    const auto tail = core::BoundedFile::tailQuietly(*path, lastLineWindow);
    if (!tail) {
        // Not there yet: git's commit makes it (or, logging nothing, never).
        struct stat there {};
        if (::lstat(path->c_str(), &there) != 0 && errno == ENOENT) return ReflogEnd{};
        return std::nullopt;
    }
    if (!tail->bytes.empty() && tail->bytes.back() != '\n') return std::nullopt;
    auto [before, after] = lastEntry(tail->bytes);
    return ReflogEnd{tail->start + tail->bytes.size(), std::move(before), std::move(after)};
}

std::optional<std::vector<ReflogParser::Entry>> ReflogEnd::appended(const GitExecutor& executor,
                                                                    const std::string& repository,
                                                                    const std::string& ref,
                                                                    std::stop_token stop) const {
    const auto path = reflogPath(executor, repository, ref, stop);
    if (!path) return std::nullopt;
    const std::uint64_t window = std::min<std::uint64_t>(size, lastLineWindow);
    const auto bytes = core::BoundedFile::fromQuietly(*path, size - window, window + appendedLimit);
    if (!bytes) return std::nullopt;
    const std::string_view upToEnd = std::string_view(*bytes).substr(0, window);
    if (!upToEnd.empty() && upToEnd.back() != '\n') return std::nullopt;
    if (lastEntry(upToEnd) != std::pair(before, after)) return std::nullopt;
    auto entries = ReflogParser::newestFirst(std::string_view(*bytes).substr(window), true);
    std::ranges::reverse(entries);
    return entries;
}

std::string ReflogEnd::text() const {
    std::string said = std::to_string(size);
    if (!before.empty()) ((said += ' ') += before) += ' ' + after;
    return said;
}

std::optional<ReflogEnd> ReflogEnd::parse(std::string_view text) {
    const auto fields = core::text::split(text, ' ', {.omittingEmpty = false});
    if (fields.size() != 1 && fields.size() != 3) return std::nullopt;
    ReflogEnd end;
    const auto [stopped, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), end.size);
    if (error != std::errc() || stopped != fields[0].data() + fields[0].size() || fields[0].empty()) {
        return std::nullopt;
    }
    if (fields.size() == 3) {
        if (!ObjectId::isId(fields[1]) || !ObjectId::isId(fields[2])) return std::nullopt;
        end.before = std::string(fields[1]);
        end.after = std::string(fields[2]);
    }
    return end;
}

}  // namespace tarv::engine
