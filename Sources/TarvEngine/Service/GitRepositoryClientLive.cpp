/*
 * Builds the live client's shared state and implements its turn across processes and the start
 * folder's read-ahead. The constructor makes every queue, cache and flag behind a shared pointer,
 * so copies of the client share one write queue, one read-ahead and one `unheard_` flag.
 * `takeWriteTurn` runs inside `inTurn`, after the write queue's turn is held, and waits on the
 * lock in the common git folder while reporting its holders to the wait. `readAhead` swaps in a
 * new StartReadAhead under the holder's mutex; `stopReadAhead` reaches it only through
 * `currentReadAhead`, which takes that same mutex.
 */
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

#include <system_error>
#include <utility>

#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Safety/SharedFileMode.hpp"

namespace tarv::engine {

// `historyStreams_` is given `files_`, not the moved-from parameter; this works only because
// `files_` is declared before `historyStreams_`.
GitRepositoryClientLive::GitRepositoryClientLive(std::shared_ptr<GitExecutorProvider> provider,
                                                 std::shared_ptr<core::FileStore> files,
                                                 std::shared_ptr<core::AppClock> clock)
    : provider_(std::move(provider)),
      files_(std::move(files)),
      clock_(std::move(clock)),
      writeQueue_(std::make_shared<GitWriteQueue>()),
      writeTurnWaits_(std::make_shared<WriteTurnWaits>()),
      networkQueue_(std::make_shared<GitWriteQueue>()),
      historyStreams_(std::make_shared<HistoryStreams>(files_)),
      commitListings_(std::make_shared<ReadTurn>()),
      objectFormats_(std::make_shared<ObjectFormats>()),
      readAhead_(std::make_shared<ReadAheadHolder>()),
      unheard_(std::make_shared<std::atomic<bool>>(false)) {}

WriteTurn GitRepositoryClientLive::takeWriteTurn(const std::string& repository, const GitExecutor& executor,
                                                 WriteTurnWaits::Wait& wait) const {
    const std::stop_token stop = wait.token();
    // A stop already asked for ends the write before any git folder is read or any lock is waited
    // on.
    if (stop.stop_requested()) throw core::ProcessError::cancelled();
    const std::optional<std::string> gitDirectory = commonGitFolder(repository);
    // With no git folder to lock, an empty WriteTurn comes back and the write runs holding only
    // this client's queue turn.
    if (!gitDirectory) return WriteTurn();
    // The shared-file setting is passed as a callable, not read here; it runs git in the
    // repository with this wait's stop token.
    const auto sharing = [&] { return SharedFileMode::settingIn(executor, repository, stop); };
    // Each set of other programs' holders goes to the wait, which is what `watchWriteTurn`
    // reports.
    return WriteTurn::take(
        *gitDirectory, stop, [&](const std::vector<core::MarkHolder>& holders) { wait.report(holders); }, sharing);
}

void GitRepositoryClientLive::watchWriteTurn(const std::string& repository, const WriteTurnReport& report,
                                             std::stop_token stop) {
    writeTurnWaits_->watch(repository, report, stop);
}

void GitRepositoryClientLive::cancelWriteTurnWaits(const std::string& repository) {
    writeTurnWaits_->cancel(repository);
}

void GitRepositoryClientLive::readAhead(const std::string& directory) {
    std::shared_ptr<StartReadAhead> ahead;
    try {
        ahead = std::make_shared<StartReadAhead>(
            directory,
            // Both reads start without waiting for git's version: this is
            // what the first screen waits for.
            [provider = provider_](const std::string& path, std::stop_token stop) {
                return provider->besideLookup(stop, [&](const GitExecutor& git) {
                    return GitReadCommands{git}.repositoryRoot(path, stop);
                });
            },
            [provider = provider_, files = files_](const std::string& repository, std::stop_token stop) {
                return provider->besideLookup(
                    stop, [&](const GitExecutor& git) { return GitReadCommands{git}.status(repository, *files, stop); });
            },
            [files = files_](const std::string& folder) { return files->fileExists(folder + "/.git"); });
    } catch (const std::system_error&) {
        return;  // no thread to spare: the reads happen when asked for
    }
    std::shared_ptr<StartReadAhead> replaced;  // ends (joins) after the lock is released
    std::lock_guard lock(readAhead_->mutex);
    // The displaced read-ahead moves into `replaced`, so its join happens when the function
    // returns, after `lock` is released.
    replaced = std::exchange(readAhead_->current, std::move(ahead));
}

void GitRepositoryClientLive::stopReadAhead() {
    // The pointer is copied under the mutex, so `stop()` runs without holding it.
    if (auto ahead = currentReadAhead()) ahead->stop();
}

std::shared_ptr<StartReadAhead> GitRepositoryClientLive::currentReadAhead() const {
    std::lock_guard lock(readAhead_->mutex);
    return readAhead_->current;
}

}  // namespace tarv::engine
