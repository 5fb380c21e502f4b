/*
 * Serves pages of history, keeping at most one git log process open between pages, so that the
 * page at the following skip goes on reading it instead of starting git again. page compares the
 * repository's HistoryOrigin reading with the one the stream started under. It falls back to a
 * one-shot bounded git log whenever streaming is impossible or git fails. The kept stream, the
 * retired streams and one cached set of file locations share one mutex. A background thread,
 * started on first need, closes retired streams, and the kept one once it has been idle for
 * idleLimit_, with the mutex released.
 */
#include "TarvEngine/Service/HistoryStreams.hpp"

#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"
#include "TarvEngine/Commands/BoundedListing.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Parsers/LogParser.hpp"

namespace tarv::engine {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// The plain page command: `--max-count` and `--skip`, then the paths.
std::vector<std::string> pageArguments(std::int64_t skip, std::int64_t limit, const std::vector<std::string>& paths) {
    auto arguments = GitReadCommands::historyArguments(skip, limit);
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    return arguments;
}

// The page command without its count and skip: what identifies a stream.
std::vector<std::string> streamKey(const std::vector<std::string>& paths) {
    std::vector<std::string> key;
    // historyArguments(0, 1) only supplies the option list; its count and skip are dropped, so
    // pages at any skip and limit share one key.
    for (auto& argument : GitReadCommands::historyArguments(0, 1))
        if (!startsWith(argument, "--max-count=") && !startsWith(argument, "--skip=")) key.push_back(argument);
    key.insert(key.end(), paths.begin(), paths.end());
    return key;
}

// The stream command: the page command without its count, so that git
// goes on for as long as it is read.
std::vector<std::string> streamArguments(std::int64_t skip, const std::vector<std::string>& paths) {
    std::vector<std::string> arguments;
    // The skip stays so the new git starts at the requested page; without --max-count git keeps
    // listing until the end or until its pipe fills.
    for (auto& argument : pageArguments(skip, 1, paths))
        if (!startsWith(argument, "--max-count=")) arguments.push_back(argument);
    return arguments;
}

std::vector<core::Commit> plainPage(const GitExecutor& executor, const std::string& repository, std::int64_t skip,
                                    std::int64_t limit, const std::vector<std::string>& paths,
                                    std::stop_token stop) {
    const auto listing = BoundedListing::run(executor, pageArguments(skip, limit, paths), repository,
                                             {.allowedExitCodes = {0, 128}}, LogParser::separators, stop);
    // 128 is allowed by the listing and yields an empty page instead of parsed output.
    if (listing.exitCode != 0) return {};
    return LogParser::parse(listing.output);
}

bool isCancellation(const core::ProcessError& error) {
    return std::holds_alternative<core::ProcessError::Cancelled>(error.value);
}

}  // namespace

HistoryStreams::HistoryStreams(std::shared_ptr<core::FileStore> files, std::chrono::milliseconds idleLimit)
    : files_(std::move(files)), idleLimit_(idleLimit) {}

HistoryStreams::~HistoryStreams() {
    // The closing thread is stopped and joined first, so it no longer touches the streams that
    // closeAll then drops.
    if (closer_.joinable()) {
        closer_.request_stop();
        closer_.join();
    }
    closeAll();
}

std::vector<core::Commit> HistoryStreams::page(const GitExecutor& executor, const std::string& repository,
                                               std::int64_t skip, std::int64_t limit,
                                               const std::vector<std::string>& paths, std::stop_token stop) {
    auto streaming = std::dynamic_pointer_cast<core::ProcessStreaming>(executor.runner);
    // Fall back when the runner cannot stream, or for a negative skip or a limit of zero or less.
    if (!streaming || skip < 0 || limit <= 0) return plainPage(executor, repository, skip, limit, paths, stop);

    // The origin is read before any git of this page starts, so a change
    // after this reading shows at the next page at the latest.
    const auto where = locations(executor, repository, stop);
    const auto origin = where ? HistoryOrigin::read(*where, *files_) : std::nullopt;
    if (!origin) {
        // The next page then asks git for the locations again instead of reusing paths that gave
        // no reading.
        forgetLocations(repository);
        return plainPage(executor, repository, skip, limit, paths, stop);
    }
    const auto key = streamKey(paths);
    // takeContinuing moves the kept stream out of open_, so no other caller can use it while this
    // page reads it.
    std::unique_ptr<HistoryStream> stream = takeContinuing(repository, key, skip);
    // A changed origin means the old git may walk a different history, so that stream goes to the
    // closing thread unread.
    if (stream && stream->origin() != *origin) retire(std::move(stream));
    if (!stream) {
        // git then hands over each commit as soon as it is listed.
        const GitExecutor::Options options{.environment = {{"GIT_FLUSH", "1"}}};
        auto process = streaming->start(executor.spec(streamArguments(skip, paths), repository, options));
        // The stream is keyed by key, not by its own arguments, so a later page at its position()
        // matches it.
        stream = std::make_unique<HistoryStream>(std::move(process), repository, key, *origin, skip);
    }

    std::optional<std::vector<core::Commit>> commits;
    try {
        commits = stream->next(limit, stop);
    } catch (const core::ProcessError& error) {
        // After a cancellation the stream has lost nothing and is kept for the same skip; after
        // any other process error it is destroyed when this function leaves.
        if (isCancellation(error)) keep(std::move(stream));
        throw;
    }
    // git ended with an error: the stream is dropped here and the page is listed again as a plain
    // one-shot command.
    if (!commits) return plainPage(executor, repository, skip, limit, paths, stop);
    keep(std::move(stream));
    return std::move(*commits);
}

void HistoryStreams::close(const std::string& repository) {
    std::unique_ptr<HistoryStream> closing;
    {
        std::lock_guard lock(mutex_);
        // The stream is moved into a local, so it is destroyed at the end of the function, after
        // the lock is released.
        if (open_ && open_->repository() == repository) closing = std::move(open_);
        if (located_ && located_->first == repository) located_.reset();
    }
}

void HistoryStreams::closeAll() {
    std::unique_ptr<HistoryStream> closing;
    std::vector<std::unique_ptr<HistoryStream>> retired;
    // The lock is declared last, so it is released before closing and retired are destroyed.
    std::lock_guard lock(mutex_);
    closing = std::move(open_);
    retired.swap(retired_);
    located_.reset();
}

std::unique_ptr<HistoryStream> HistoryStreams::takeContinuing(const std::string& repository,
                                                              const std::vector<std::string>& arguments,
                                                              std::int64_t skip) {
    std::lock_guard lock(mutex_);
    if (open_ && open_->continues(repository, arguments, skip)) return std::move(open_);
    return nullptr;
}

std::optional<HistoryOrigin::Locations> HistoryStreams::locations(const GitExecutor& executor,
                                                                  const std::string& repository,
                                                                  std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        // Only one repository's locations are cached; a successful locate for another replaces
        // them.
        if (located_ && located_->first == repository) return located_->second;
    }
    // git runs without the lock; two callers may both locate, and the later emplace wins.
    auto found = HistoryOrigin::locate(executor, repository, stop);
    if (found) {
        std::lock_guard lock(mutex_);
        located_.emplace(repository, *found);
    }
    return found;
}

void HistoryStreams::forgetLocations(const std::string& repository) {
    std::lock_guard lock(mutex_);
    if (located_ && located_->first == repository) located_.reset();
}

void HistoryStreams::keep(std::unique_ptr<HistoryStream> stream) {
    {
        std::lock_guard lock(mutex_);
        // A stream kept meanwhile by another caller is retired rather than destroyed under the
        // lock, so at most one stream stays open.
        if (open_) retired_.push_back(std::move(open_));
        open_ = std::move(stream);
        startClosingThread();
    }
    // The closing thread is woken after the lock is released, so it can take the mutex at once to
    // recompute its deadline or close retired streams.
    changed_.notify_all();
}

void HistoryStreams::retire(std::unique_ptr<HistoryStream> stream) {
    {
        std::lock_guard lock(mutex_);
        retired_.push_back(std::move(stream));
        startClosingThread();
    }
    changed_.notify_all();
}

void HistoryStreams::startClosingThread() {
    // Called only with mutex_ held, so the thread is started at most once, on the first kept or
    // retired stream.
    if (!closer_.joinable()) closer_ = std::jthread([this](std::stop_token stop) { closeWhenIdle(stop); });
}

void HistoryStreams::closeWhenIdle(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!retired_.empty()) {
            auto closing = std::move(retired_);
            // The member is cleared because a moved-from vector has no guaranteed contents; the
            // streams are destroyed with the mutex released so page callers are not blocked
            // meanwhile.
            retired_.clear();
            lock.unlock();
            closing.clear();
            lock.lock();
            continue;
        }
        if (!open_) {
            // With nothing open, sleep until a stream is kept or retired or a stop is requested.
            changed_.wait(lock, stop, [&] { return open_ != nullptr || !retired_.empty(); });
            continue;
        }
        // Idle time counts from the stream's last use; last used at t with a 30 s limit, it is
        // closed at t + 30 s unless taken again.
        const auto due = open_->lastUsed() + idleLimit_;
        if (HistoryStream::Clock::now() >= due) {
            auto closing = std::move(open_);
            lock.unlock();
            closing.reset();
            lock.lock();
            continue;
        }
        // Only new retired streams end this wait early; a stream taken and kept again meanwhile
        // has its fresh deadline recomputed when the old one passes.
        changed_.wait_until(lock, stop, due, [&] { return !retired_.empty(); });
    }
}

}  // namespace tarv::engine
