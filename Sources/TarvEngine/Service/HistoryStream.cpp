/*
 * Turns one long-running git log process into pages. fill reads chunks of up to readSize bytes
 * through the bounded field filter into pending_ and counts the NUL-terminated records as they
 * arrive. next cuts the first records off pending_ and parses them, and endOfRecords finds where
 * that cut falls. position_ grows by exactly what is handed out, so continues can match a later
 * request at that skip.
 */
#include "TarvEngine/Service/HistoryStream.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/LogParser.hpp"

namespace tarv::engine {

HistoryStream::HistoryStream(std::unique_ptr<core::ProcessStream> process, std::string repository,
                             std::vector<std::string> arguments, std::string origin, std::int64_t skip)
    : process_(std::move(process)),
      repository_(std::move(repository)),
      arguments_(std::move(arguments)),
      origin_(std::move(origin)),
      position_(skip),
      fields_(LogParser::separators) {}

bool HistoryStream::continues(const std::string& repository, const std::vector<std::string>& arguments,
                              std::int64_t skip) const {
    return skip == position_ && repository == repository_ && arguments == arguments_;
}

std::optional<std::vector<core::Commit>> HistoryStream::next(std::int64_t limit, std::stop_token stop) {
    lastUsed_ = Clock::now();
    fill(limit, stop);
    if (outputEnded_) {
        // The exit code is fetched once and kept, so a later call after the end gives the same
        // answer without waiting on the process again.
        if (!exitCode_) exitCode_ = process_->finish(stop).exitCode;
        if (*exitCode_ != 0) return std::nullopt;
    }
    // With limit 50 and 120 complete records, 50 are handed out and 70 stay counted for later
    // pages; at the end with 3 left, count is 3 and the trailing bytes go too.
    const std::int64_t count = std::min(limit, completeRecords_);
    // At the end, whatever follows the last record goes with it, as it would
    // in a single read of the whole output.
    const std::size_t end = outputEnded_ && count == completeRecords_ ? pending_.size() : endOfRecords(count);
    auto commits = LogParser::parse(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end);
    completeRecords_ -= count;
    position_ += count;
    // Set again after the reading, so idle time counts from when the page was handed out, not from
    // when it was asked for.
    lastUsed_ = Clock::now();
    return commits;
}

void HistoryStream::fill(std::int64_t limit, std::stop_token stop) {
    std::string chunk(readSize, '\0');
    while (completeRecords_ < limit && !outputEnded_) {
        auto* start = reinterpret_cast<std::uint8_t*>(chunk.data());
        const std::size_t count = process_->read(std::span<std::uint8_t>(start, readSize), stop);
        // A read of zero bytes is taken as the end of git's output.
        if (count == 0) {
            outputEnded_ = true;
            break;
        }
        const std::size_t old = pending_.size();
        fields_.append(pending_, std::string_view(chunk).substr(0, count));
        // Only the newly appended bytes are scanned, so each NUL, the end of one record, is
        // counted once.
        completeRecords_ += static_cast<std::int64_t>(bytes::count(std::string_view(pending_).substr(old), '\0'));
    }
}

std::size_t HistoryStream::endOfRecords(std::int64_t count) const {
    std::size_t offset = 0;
    for (std::int64_t record = 0; record < count; ++record) {
        const void* nul = std::memchr(pending_.data() + offset, '\0', pending_.size() - offset);
        // count must not exceed completeRecords_, so memchr always finds a NUL; for "a\0b\0c" and
        // count 2 the offset is 4, leaving the unfinished "c".
        offset = std::size_t(static_cast<const char*>(nul) - pending_.data()) + 1;
    }
    return offset;
}

}  // namespace tarv::engine
