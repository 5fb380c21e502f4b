/*
 * Test doubles for the program's ports. Each fake writes every call as one text line, the
 * operation then its arguments joined by spaces, through FakePort::record, which may rethrow a
 * failure a test set for that operation, and then returns canned values from its answers member.
 * Some fakes keep state that later calls see: the registry folds applied changes into its entries,
 * the file store keeps files, directories and links in memory, the GitHub fake keeps the tokens it
 * was given and the account store keeps a session. FakePorts::dependencies bundles the fakes into
 * the Dependencies the reducer is built with.
 */
#include "Support/FakePorts.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "TarvCore/Models/ChangeKind.hpp"

namespace tarv::testing {

namespace {

// Comma-joins with no spaces: {"a","b"} gives "a,b", and an empty list gives "".
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ",";
        out += item;
    }
    return out;
}

std::string paths(const std::vector<core::FileChange>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.path);
    return joined(names);
}

std::string orNone(const std::optional<std::string>& value) {
    return value.value_or("-");
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// Whole paths come first, then each partial path marked; wholePaths {"a"} with a partial "b" gives
// "a,b(partial)".
std::string selection(const core::CommitSelection& selection) {
    std::vector<std::string> names = selection.wholePaths;
    for (const auto& partial : selection.partials) names.push_back(partial.path + "(partial)");
    return joined(names);
}

// Turns a history edit into a call-line word plus the commit, such as "squash abc".
std::string edit(const core::HistoryEdit& edit) {
    return std::visit(
        [](const auto& step) -> std::string {
            using Step = std::decay_t<decltype(step)>;
            if constexpr (std::is_same_v<Step, core::HistoryEdit::SquashIntoParent>) return "squash " + step.commit;
            if constexpr (std::is_same_v<Step, core::HistoryEdit::MoveUp>) return "moveUp " + step.commit;
            if constexpr (std::is_same_v<Step, core::HistoryEdit::MoveDown>) return "moveDown " + step.commit;
        },
        edit.value);
}

}  // namespace

// FakePort

std::vector<std::string> FakePort::calls() const {
    // Returns a copy taken under the lock, so a test can read while jobs record on other threads.
    std::lock_guard lock(mutex_);
    return calls_;
}

// Matches the bare operation or the operation followed by a space, so "stash" finds "stash /r msg"
// but not "stashes /r".
std::vector<std::string> FakePort::calls(const std::string& operation) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> matching;
    for (const auto& call : calls_) {
        if (call == operation || call.rfind(operation + " ", 0) == 0) matching.push_back(call);
    }
    return matching;
}

void FakePort::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// Failures are keyed by operation name alone: every later call of that operation throws, whatever
// its arguments, until succeed removes the entry.
void FakePort::failWith(const std::string& operation, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    failures_[operation] = std::move(error);
}

void FakePort::succeed(const std::string& operation) {
    std::lock_guard lock(mutex_);
    failures_.erase(operation);
}

// The line is stored before any failure is rethrown, so calls that failed still show in calls().
void FakePort::record(const std::string& operation, const std::vector<std::string>& arguments) const {
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        std::string line = operation;
        for (const auto& argument : arguments) line += " " + argument;
        calls_.push_back(std::move(line));
        if (auto found = failures_.find(operation); found != failures_.end()) failure = found->second;
    }
    // The stored failure is copied under the lock and thrown after it is released; the same
    // exception object is rethrown on each failing call.
    if (failure) std::rethrow_exception(failure);
}

// FakeGitClient

core::EnvironmentReport FakeGitClient::probeEnvironment(std::stop_token) {
    record("probeEnvironment");
    return answers.report;
}

void FakeGitClient::setGlobalConfig(const std::string& key, const std::string& value, std::stop_token) {
    record("setGlobalConfig", {key, value});
}

// FakeRepository: remotes

void FakeRepository::fetch(const std::string& repository, std::stop_token) {
    record("fetch", {repository});
}

void FakeRepository::pull(const std::string& repository, std::stop_token) {
    record("pull", {repository});
}

void FakeRepository::push(const std::string& repository, const std::string& branch, bool setUpstream,
                          std::stop_token) {
    record("push", {repository, branch, flag(setUpstream)});
}

void FakeRepository::clone(const std::string& url, const std::string& directory, std::stop_token) {
    record("clone", {url, directory});
}

void FakeRepository::initRepository(const std::string& directory, std::stop_token) {
    record("initRepository", {directory});
}

void FakeRepository::addRemote(const std::string& repository, const std::string& name, const std::string& url,
                               std::stop_token) {
    record("addRemote", {repository, name, url});
}

void FakeRepository::setRemoteURL(const std::string& repository, const std::string& name, const std::string& url,
                                  std::stop_token) {
    record("setRemoteURL", {repository, name, url});
}

// FakeRepository: reads

std::optional<std::string> FakeRepository::repositoryRoot(const std::string& path, std::stop_token) {
    record("repositoryRoot", {path});
    return answers.repositoryRoot;
}

bool FakeRepository::repositoryExists(const std::string& path, std::stop_token) {
    record("repositoryExists", {path});
    // Every path counts as a repository unless a test listed it in missingRepositories.
    return !answers.missingRepositories.contains(path);
}

core::WorkingTreeStatus FakeRepository::status(const std::string& repository, std::stop_token) {
    record("status", {repository});
    return answers.status;
}

core::Diff FakeRepository::diff(const std::string& repository, const core::FileChange& file, std::stop_token) {
    record("diff", {repository, file.path});
    // Diffs are looked up by the file's path; a path with no canned diff gets an empty Diff.
    if (auto found = answers.diffs.find(file.path); found != answers.diffs.end()) return found->second;
    return core::Diff{};
}

std::vector<core::Commit> FakeRepository::history(const std::string& repository, std::int64_t skip,
                                                  std::int64_t limit, std::stop_token) {
    record("history", {repository, std::to_string(skip), std::to_string(limit)});
    // Mimics paging: with 5 commits, skip 3 and limit 10 give from 3, to 5, so 2 commits; a
    // negative skip acts as 0 and a negative limit yields none.
    const auto count = static_cast<std::int64_t>(answers.commits.size());
    const auto from = std::clamp<std::int64_t>(skip, 0, count);
    const auto to = std::clamp<std::int64_t>(from + std::max<std::int64_t>(limit, 0), from, count);
    return std::vector<core::Commit>(answers.commits.begin() + from, answers.commits.begin() + to);
}

std::vector<core::CommitFile> FakeRepository::files(const std::string& commit, const std::string& repository,
                                                    std::stop_token) {
    record("files", {commit, repository});
    if (auto found = answers.commitFiles.find(commit); found != answers.commitFiles.end()) return found->second;
    return {};
}

core::Diff FakeRepository::diffOfCommit(const std::string& commit, const std::string& path,
                                        const std::string& repository, std::stop_token) {
    record("diffOfCommit", {commit, path, repository});
    return answers.commitDiff;
}

std::vector<core::Branch> FakeRepository::branches(const std::string& repository, std::stop_token) {
    record("branches", {repository});
    return answers.branches;
}

std::optional<std::string> FakeRepository::remoteURL(const std::string& repository, const std::string& remote,
                                                     std::stop_token) {
    record("remoteURL", {repository, remote});
    return answers.remoteURL;
}

std::vector<core::StashEntry> FakeRepository::stashPage(const std::string& repository, std::int64_t skip,
                                                       std::int64_t limit, std::stop_token) {
    // The first page is recorded without a skip argument, later pages as "stashes /r skip N", so
    // tests can tell them apart.
    if (skip == 0) {
        record("stashes", {repository});
    } else {
        record("stashes", {repository, "skip " + std::to_string(skip)});
    }
    // As git's --skip and --max-count.
    std::vector<core::StashEntry> listed = answers.stashes;
    // The skip is clamped to 0..size before erasing: 4 stashes with skip 2 and limit 1 give the
    // third entry; a negative limit keeps every remaining entry.
    listed.erase(listed.begin(), listed.begin() + std::min<std::ptrdiff_t>(std::max<std::int64_t>(skip, 0),
                                                                           std::ssize(listed)));
    if (limit >= 0 && listed.size() > static_cast<std::size_t>(limit)) listed.resize(static_cast<std::size_t>(limit));
    return listed;
}

std::optional<std::string> FakeRepository::pendingMergeMessage(const std::string& repository, std::stop_token) {
    record("pendingMergeMessage", {repository});
    return answers.pendingMergeMessage;
}

std::optional<core::HeadMessage> FakeRepository::headMessage(const std::string& repository, std::stop_token) {
    record("headMessage", {repository});
    return answers.headMessage;
}

// FakeRepository: writes

namespace {

// The branch a commit was shown going to: "HEAD" when detached, "-" when
// not given.
std::string shownBranch(const core::CommitSelection& chosen) {
    // A selection without a shown head records "-", a detached one "HEAD".
    if (!chosen.shownHead) return "-";
    return chosen.shownHead->branch.value_or("HEAD");
}

}  // namespace

void FakeRepository::commit(const std::string& repository, const core::CommitMessage& message,
                            const core::CommitSelection& chosen, std::stop_token) {
    record("commit", {repository, message.summary, selection(chosen), shownBranch(chosen)});
}

void FakeRepository::amend(const std::string& repository, const core::CommitMessage& message,
                           const core::CommitSelection& chosen, std::stop_token) {
    record("amend", {repository, message.summary, selection(chosen), shownBranch(chosen)});
}

std::string FakeRepository::discard(const std::string& repository, const std::vector<core::FileChange>& files,
                                    std::stop_token) {
    record("discard", {repository, paths(files)});
    // Returns the canned reference whatever files were given.
    return answers.discardReference;
}

// Answered without a record: every opening asks, and the calls that tests
// list are the ones that act.
std::optional<core::UnfinishedRestore> FakeRepository::unfinishedRestore(const std::string&, std::stop_token) {
    return answers.unfinishedRestore;
}

core::SnapshotRestore FakeRepository::restoreSnapshot(const std::string& repository, const std::string& reference,
                                                      const std::vector<std::string>& paths, std::stop_token) {
    record("restoreSnapshot", {repository, reference, joined(paths)});
    return answers.snapshotRestore;
}

void FakeRepository::stash(const std::string& repository, const std::string& message, std::stop_token) {
    record("stash", {repository, message});
}

void FakeRepository::restoreStash(const std::string& repository, const std::string& commit, std::stop_token) {
    record("restoreStash", {repository, commit});
}

void FakeRepository::dropStash(const std::string& repository, const std::string& commit, std::stop_token) {
    record("dropStash", {repository, commit});
}

core::MergeResult FakeRepository::merge(const std::string& repository, const std::string& branch, std::stop_token) {
    record("merge", {repository, branch});
    return answers.mergeResult;
}

bool FakeRepository::abortOperation(const std::string& repository, std::stop_token) {
    record("abortOperation", {repository});
    return answers.abortKept;
}

core::OperationResult FakeRepository::revert(const std::string& repository, const std::string& commit,
                                             std::stop_token) {
    record("revert", {repository, commit});
    return answers.operationResult;
}

core::OperationResult FakeRepository::cherryPick(const std::string& repository, const std::string& commit,
                                                 std::stop_token) {
    record("cherryPick", {repository, commit});
    return answers.operationResult;
}

void FakeRepository::reset(const std::string& repository, const std::string& target, core::ResetMode mode,
                           const core::ShownHead& shown, std::stop_token) {
    record("reset", {repository, target, mode == core::ResetMode::soft ? "soft" : "mixed", orNone(shown.branch),
                     shown.commit.empty() ? "-" : shown.commit});
}

core::OperationResult FakeRepository::editHistory(const std::string& repository, const core::HistoryEdit& change,
                                                  const core::ShownHead& shown, std::stop_token) {
    record("editHistory",
           {repository, edit(change), orNone(shown.branch), shown.commit.empty() ? "-" : shown.commit});
    return answers.operationResult;
}

core::OperationResult FakeRepository::rebase(const std::string& repository, const std::string& onto,
                                             std::stop_token) {
    record("rebase", {repository, onto});
    return answers.operationResult;
}

core::OperationResult FakeRepository::continueOperation(const std::string& repository, std::stop_token) {
    record("continueOperation", {repository});
    return answers.operationResult;
}

void FakeRepository::resolve(const std::string& repository, const std::string& path,
                             core::ConflictResolution resolution, std::stop_token) {
    record("resolve", {repository, path, resolution == core::ConflictResolution::mine ? "mine" : "theirs"});
}

void FakeRepository::markResolved(const std::string& repository, const std::vector<std::string>& paths,
                                  std::stop_token) {
    record("markResolved", {repository, joined(paths)});
}

void FakeRepository::ignore(const std::string& repository, const core::FileChange& file, std::stop_token) {
    record("ignore", {repository, file.path});
}

std::vector<core::Tag> FakeRepository::tags(const std::string& repository, std::stop_token) {
    record("tags", {repository});
    return answers.tags;
}

std::vector<core::Worktree> FakeRepository::worktrees(const std::string& repository, std::stop_token) {
    record("worktrees", {repository});
    return answers.worktrees;
}

void FakeRepository::addWorktree(const std::string& repository, const std::string& path, const std::string& branch,
                                 std::stop_token) {
    record("addWorktree", {repository, path, branch});
}

void FakeRepository::removeWorktree(const std::string& repository, const std::string& path, std::stop_token) {
    record("removeWorktree", {repository, path});
}

void FakeRepository::createTag(const std::string& repository, const std::string& name, const std::string& commit,
                               std::stop_token) {
    record("createTag", {repository, name, commit});
}

void FakeRepository::deleteTag(const std::string& repository, const std::string& name, std::stop_token) {
    record("deleteTag", {repository, name});
}

core::BranchSwitch FakeRepository::switchBranch(const std::string& repository, const std::string& branch,
                                                std::stop_token) {
    record("switchBranch", {repository, branch});
    // The switched-to name is the requested branch unless a test set switchedTo to stand for git
    // landing elsewhere.
    return core::BranchSwitch{answers.switchedTo.value_or(branch), answers.leftBehindBackup};
}

std::string FakeRepository::checkoutPullRequest(const std::string& repository, std::int64_t number,
                                                const std::string& branch, bool fromFork, std::stop_token) {
    record("checkoutPullRequest", {repository, std::to_string(number), branch, flag(fromFork)});
    return answers.checkedOutBranch.value_or(branch);
}

void FakeRepository::renameBranch(const std::string& repository, const std::string& from, const std::string& to,
                                  std::stop_token) {
    record("renameBranch", {repository, from, to});
}

std::string FakeRepository::deleteBranch(const std::string& repository, const std::string& name, bool force,
                                         std::stop_token) {
    record("deleteBranch", {repository, name, flag(force)});
    // Without a canned answer the backup name is derived from the branch: "main" gives
    // refs/tarv/backups/deleted/main.
    return answers.deletedBranchBackup.value_or("refs/tarv/backups/deleted/" + name);
}

std::string FakeRepository::deletedBranchBackup(const std::string& repository, const std::string& name,
                                                std::stop_token) {
    record("deletedBranchBackup", {repository, name});
    return answers.deletedBranchBackup.value_or("refs/tarv/backups/deleted/" + name);
}

std::optional<std::string> FakeRepository::createBranch(const std::string& repository, const std::string& name,
                                                        const std::optional<std::string>& startPoint,
                                                        std::stop_token) {
    record("createBranch", {repository, name, orNone(startPoint)});
    // Like switchBranch, returns the requested name unless switchedTo overrides it.
    return answers.switchedTo.value_or(name);
}

core::CommitMessage FakeRepository::undoLastCommit(const std::string& repository, const core::ShownHead& shown,
                                                   std::stop_token) {
    record("undoLastCommit", {repository, orNone(shown.branch), shown.commit});
    return answers.undoneMessage;
}

// FakeRegistry

std::vector<core::RegistryChange> FakeRegistry::changes() const {
    // Changes that apply actually folded into the entries, in order, for tests to check.
    std::lock_guard lock(mutex_);
    return changes_;
}

std::vector<core::RepositoryEntry> FakeRegistry::load(std::stop_token) {
    record("load");
    std::lock_guard lock(mutex_);
    return answers.entries;
}

// Each change is described as "record PATH" or "remove A,B" and the descriptions are joined with
// ";" into a single argument.
core::RegistrySaved FakeRegistry::apply(const std::vector<core::RegistryChange>& changes,
                                        const std::vector<core::RepositoryEntry>& held, std::stop_token) {
    std::vector<std::string> described;
    for (const auto& change : changes) {
        if (const auto* added = std::get_if<core::RegistryChange::Record>(&change.value)) {
            described.push_back("record " + added->path);
        } else {
            described.push_back("remove " + joined(std::get<core::RegistryChange::Remove>(change.value).paths));
        }
    }
    std::string line;
    for (const auto& one : described) line += (line.empty() ? "" : ";") + one;
    {
        std::lock_guard lock(mutex_);
        // Changes are queued before record, so when a test made "apply" fail they stay queued and
        // are folded in by the next apply that succeeds, as a store that never saved them would
        // still hold them.
        unstored_.insert(unstored_.end(), changes.begin(), changes.end());
    }
    record("apply", {line});
    std::lock_guard lock(mutex_);
    // keptAside is consumed once by std::exchange; when it was set, the entries are first reset to
    // the caller's held list, and the aside value is handed back in the result.
    std::optional<std::string> aside = std::exchange(answers.keptAside, std::nullopt);
    if (aside) answers.entries = held;
    // Every queued change, including ones left by failed calls, is recorded in changes_ and
    // applied to the entries in queue order; the queue is then emptied.
    for (const auto& change : unstored_) {
        changes_.push_back(change);
        answers.entries = change.appliedTo(std::move(answers.entries));
    }
    unstored_.clear();
    return {answers.entries, std::move(aside)};
}

void FakeRegistry::giveUpWaiting() { record("giveUpWaiting"); }

// FakeWatcher

std::shared_ptr<FakeWatcher::ChangeStream> FakeWatcher::changes(const std::string& directory) {
    // Each call makes a fresh stream and keeps it, so a test can push changes into the stream a
    // watcher job is reading through streams().
    record("changes", {directory});
    auto stream = std::make_shared<ChangeStream>();
    std::lock_guard lock(mutex_);
    streams_.push_back(stream);
    return stream;
}

std::vector<std::shared_ptr<FakeWatcher::ChangeStream>> FakeWatcher::streams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}

// FakePlatform

void FakePlatform::openURL(const std::string& url, std::stop_token) {
    record("openURL", {url});
}

void FakePlatform::reveal(const std::string& path, std::stop_token) {
    record("reveal", {path});
}

void FakePlatform::openInEditor(const std::string& path, std::stop_token) {
    record("openInEditor", {path});
}

void FakePlatform::copyToClipboard(const std::string& text, std::stop_token) {
    record("copyToClipboard", {text});
}

// No canned editor means no terminal command; otherwise the path is appended, so {"vim"} with
// "/r/a" gives {"vim","/r/a"}.
std::optional<std::vector<std::string>> FakePlatform::terminalEditorCommand(const std::string& path) const {
    if (answers.terminalEditor.empty()) return std::nullopt;
    std::vector<std::string> command = answers.terminalEditor;
    command.push_back(path);
    return command;
}

// FakeProcessRunner

std::vector<core::ProcessSpec> FakeProcessRunner::specs() const {
    std::lock_guard lock(mutex_);
    return specs_;
}

// The full spec is stored before record can throw, so even a run made to fail leaves its spec in
// specs(); the call line is "run" then the executable and its arguments.
core::ProcessResult FakeProcessRunner::run(const core::ProcessSpec& spec, std::stop_token) {
    {
        std::lock_guard lock(mutex_);
        specs_.push_back(spec);
    }
    std::vector<std::string> arguments{spec.executable};
    arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
    record("run", arguments);
    return answers.result;
}

// FakeFileStore

void FakeFileStore::put(const std::string& path, std::string_view content) {
    std::lock_guard lock(mutex_);
    // Seeding helpers such as put and addDirectory write state without recording a call, so setup
    // does not show up in calls().
    files_[path] = core::toBytes(content);
}

std::optional<std::string> FakeFileStore::content(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return std::string(core::byteView(found->second));
}

void FakeFileStore::addDirectory(const std::string& path) {
    std::lock_guard lock(mutex_);
    directories_.insert(path);
}

// A path counts as existing when it is a stored file or a known directory.
bool FakeFileStore::fileExists(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return files_.contains(path) || directories_.contains(path);
}

std::optional<core::Bytes> FakeFileStore::readFile(const std::string& path, std::size_t limit) const {
    record("readFile", {path});
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    // A file exactly limit bytes long passes; one byte more throws file_too_large; a missing file
    // gives nullopt rather than an error.
    if (found->second.size() > limit) {
        throw std::filesystem::filesystem_error("read file", path, std::make_error_code(std::errc::file_too_large));
    }
    return found->second;
}

// Same lookup as readFile under its own record name; links_ is not consulted, so a linked path
// resolves only if stored under that exact key.
std::optional<core::Bytes> FakeFileStore::readFileThroughLink(const std::string& path, std::size_t limit) const {
    record("readFileThroughLink", {path});
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    if (found->second.size() > limit) {
        throw std::filesystem::filesystem_error("read file", path, std::make_error_code(std::errc::file_too_large));
    }
    return found->second;
}

void FakeFileStore::writeFile(const std::string& path, const core::Bytes& bytes) const {
    record("writeFile", {path});
    std::lock_guard lock(mutex_);
    files_[path] = bytes;
}

std::optional<core::Bytes> FakeFileStore::readFileInWorkingTree(const std::string& root,
                                                                const std::string& path) const {
    // Root and path are joined with "/" and read with no size limit, so this never throws
    // too-large; the call is recorded as readFile with the joined path.
    return readFile(root + "/" + path, std::numeric_limits<std::size_t>::max());
}

std::optional<core::Bytes> FakeFileStore::readSmallFileInWorkingTree(const std::string& root, const std::string& path,
                                                                     std::size_t limit) const {
    return readFile(root + "/" + path, limit);
}

void FakeFileStore::writeFileInWorkingTree(const std::string& root, const std::string& path,
                                           const core::Bytes& bytes) const {
    writeFile(root + "/" + path, bytes);
}

// The entry kind is ignored; the bytes are stored as a plain file and recorded as writeFile.
void FakeFileStore::placeInWorkingTree(const std::string& root, const std::string& path, const core::Bytes& bytes,
                                       WorkingTreeEntry) const {
    writeFile(root + "/" + path, bytes);
}

namespace {

// Buffers every appended chunk and writes the whole content only on finish, through the store's
// own placeInWorkingTree.
class GatheredEntry final : public core::PlacedEntry {
public:
    GatheredEntry(const core::FileStore& store, std::string root, std::string path,
                  core::FileStore::WorkingTreeEntry kind)
        : store_(store), root_(std::move(root)), path_(std::move(path)), kind_(kind) {}

    void append(std::string_view bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void finish() override { store_.placeInWorkingTree(root_, path_, bytes_, kind_); }
    // Returns false without writing when a file is already stored at the path; the check itself is
    // recorded as a readFile call.
    bool finishWithoutReplacing() override {
        if (store_.readFileInWorkingTree(root_, path_)) return false;
        finish();
        return true;
    }

private:
    const core::FileStore& store_;
    std::string root_;
    std::string path_;
    core::FileStore::WorkingTreeEntry kind_;
    core::Bytes bytes_;
};

}  // namespace

std::unique_ptr<core::PlacedEntry> FakeFileStore::startPlacing(const std::string& root, const std::string& path,
                                                               WorkingTreeEntry kind) const {
    return std::make_unique<GatheredEntry>(*this, root, path, kind);
}

void FakeFileStore::removeFromWorkingTree(const std::string& root, const std::string& path) const {
    // Erases only a stored file at root/path, not a directory entry, and records it as removeItem.
    record("removeItem", {root + "/" + path});
    std::lock_guard lock(mutex_);
    files_.erase(root + "/" + path);
}

// The aside name is placed in the file's own folder: root "/r", path "a/b.txt" and aside "b.old"
// move the bytes to "/r/a/b.old". A missing file gives false; an existing aside throws and leaves
// both entries in place.
bool FakeFileStore::moveAsideInWorkingTree(const std::string& root, const std::string& path,
                                           const std::string& aside) const {
    record("moveAside", {root + "/" + path, aside});
    std::lock_guard lock(mutex_);
    const auto found = files_.find(root + "/" + path);
    if (found == files_.end()) return false;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? root : root + "/" + path.substr(0, slash);
    if (!files_.emplace(folder + "/" + aside, found->second).second) throw std::runtime_error("aside exists");
    files_.erase(found);
    return true;
}

// Only a known directory with no files or directories under it is removed; otherwise nothing is
// recorded and false comes back.
bool FakeFileStore::removeEmptyFolderInWorkingTree(const std::string& root, const std::string& path) const {
    const std::string folder = root + "/" + path;
    if (!isDirectory(folder) || !contentsOfDirectory(folder).empty()) return false;
    record("removeItem", {folder});
    std::lock_guard lock(mutex_);
    directories_.erase(folder);
    return true;
}

void FakeFileStore::removeItem(const std::string& path) const {
    record("removeItem", {path});
    std::lock_guard lock(mutex_);
    files_.erase(path);
    directories_.erase(path);
}

void FakeFileStore::createDirectory(const std::string& path) const {
    record("createDirectory", {path});
    std::lock_guard lock(mutex_);
    directories_.insert(path);
}

std::vector<std::string> FakeFileStore::contentsOfDirectory(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Names are the first path component after the prefix, taken from both files and directories
    // and deduplicated and sorted by the set. Files "/r/a/x" and "/r/b" listed for "/r" give
    // {"a","b"}; an entry equal to the prefix itself is skipped.
    const std::string prefix = path.ends_with("/") ? path : path + "/";
    std::set<std::string> names;
    auto collect = [&](const std::string& entry) {
        if (entry.rfind(prefix, 0) != 0 || entry.size() == prefix.size()) return;
        names.insert(entry.substr(prefix.size(), entry.find('/', prefix.size()) - prefix.size()));
    };
    for (const auto& [file, bytes] : files_) collect(file);
    for (const auto& directory : directories_) collect(directory);
    return std::vector<std::string>(names.begin(), names.end());
}

bool FakeFileStore::isDirectory(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return directories_.contains(path);
}

void FakeFileStore::addLink(const std::string& link, const std::string& target) {
    std::lock_guard lock(mutex_);
    links_[link] = target;
}

std::string FakeFileStore::canonicalPath(const std::string& path) const {
    // Normalises lexically and drops trailing slashes except for a lone "/": "/r/./a/" becomes
    // "/r/a".
    auto tidy = [](const std::string& text) {
        std::string result = std::filesystem::path(text).lexically_normal().string();
        while (result.size() > 1 && result.ends_with('/')) result.pop_back();
        return result;
    };
    std::lock_guard lock(mutex_);
    std::string result = tidy(path);
    // Replaces a leading link by its target, a few times for links to links.
    for (int round = 0; round < 8; ++round) {
        // A link matches the whole path or a leading run of whole components: link "/l" to "/t"
        // turns "/l/x" into "/t/x" but leaves "/lx" alone. A cycle of links stops after the eighth
        // round.
        const auto link = std::find_if(links_.begin(), links_.end(), [&](const auto& entry) {
            return result == entry.first || result.starts_with(entry.first + "/");
        });
        if (link == links_.end()) break;
        result = tidy(link->second + result.substr(link->first.size()));
    }
    return result;
}

// FakeCredentialBroker

std::shared_ptr<core::Channel<core::CredentialPromptEvent>> FakeCredentialBroker::prompts() {
    record("prompts");
    return stream_;
}

// The answer is logged as "-" when absent, and each response is kept in order for responses().
void FakeCredentialBroker::respond(std::int64_t id, std::optional<std::string> answer) {
    record("respond", {std::to_string(id), orNone(answer)});
    std::lock_guard lock(mutex_);
    responses_.emplace_back(id, std::move(answer));
}

std::vector<FakeCredentialBroker::Response> FakeCredentialBroker::responses() const {
    std::lock_guard lock(mutex_);
    return responses_;
}

// FakeGitHub

std::vector<std::string> FakeGitHub::tokens() const {
    std::lock_guard lock(mutex_);
    return tokens_;
}

void FakeGitHub::keepToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    tokens_.push_back(token);
}

core::DeviceCode FakeGitHub::requestDeviceCode(std::stop_token) {
    record("requestDeviceCode");
    return answers.deviceCode;
}

core::DeviceTokenStatus FakeGitHub::pollAccessToken(const std::string& deviceCode, std::stop_token) {
    record("pollAccessToken", {deviceCode});
    std::lock_guard lock(mutex_);
    // Statuses are served as a queue whose last entry is never popped: [pending, granted] answers
    // pending, granted, granted and so on; an empty queue always answers pending.
    if (answers.tokenStatuses.empty()) return core::DeviceTokenStatus::pending();
    auto status = answers.tokenStatuses.front();
    if (answers.tokenStatuses.size() > 1) answers.tokenStatuses.pop_front();
    return status;
}

core::GitHubUser FakeGitHub::currentUser(const std::string& token, std::stop_token) {
    // The token is kept before record, so a call made to fail still shows which token it was
    // given.
    keepToken(token);
    record("currentUser");
    return answers.user;
}

std::vector<core::PullRequest> FakeGitHub::pullRequests(const std::string& owner, const std::string& name,
                                                        const std::string& token, std::stop_token) {
    keepToken(token);
    record("pullRequests", {owner, name});
    return answers.pullRequests;
}

std::vector<core::GitHubRepository> FakeGitHub::repositories(const std::string& token, std::stop_token) {
    keepToken(token);
    record("repositories");
    return answers.repositories;
}

core::CheckSummary FakeGitHub::checks(const std::string& owner, const std::string& name, const std::string& ref,
                                      const std::string& token, std::stop_token) {
    keepToken(token);
    record("checks", {owner, name, ref});
    return answers.checks;
}

core::GitHubRepository FakeGitHub::createRepository(const std::string& name, const std::string& description,
                                                    bool isPrivate, const std::string& token, std::stop_token) {
    keepToken(token);
    record("createRepository", {name, description, flag(isPrivate)});
    // A canned repository with a non-empty fullName wins; otherwise one is built from the user's
    // login, so login "me" and name "r" give "me/r".
    if (!answers.createdRepository.fullName.empty()) return answers.createdRepository;
    core::GitHubRepository created;
    created.fullName = answers.user.login + "/" + name;
    created.isPrivate = isPrivate;
    return created;
}

// FakeAccountStore

std::optional<core::GitHubSession> FakeAccountStore::session() const {
    std::lock_guard lock(mutex_);
    return session_;
}

void FakeAccountStore::setSession(std::optional<core::GitHubSession> session) {
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
}

// Returns whatever setSession or save last stored, after recording the call.
std::optional<core::GitHubSession> FakeAccountStore::load(std::stop_token) {
    record("load");
    return session();
}

void FakeAccountStore::save(const core::GitHubSession& session, std::stop_token) {
    record("save", {session.login});
    setSession(session);
}

void FakeAccountStore::remove(std::stop_token) {
    record("remove");
    setSession(std::nullopt);
}

// FakePorts

features::Dependencies FakePorts::dependencies() const {
    // Packs the eleven fakes in the order the Dependencies fields are declared.
    return features::Dependencies{git,   repository, registry,    watcher, platform, process,
                                  clock, files,      credentials, github,  accounts};
}

// The FakePorts object is temporary, so callers reach the fakes only through the returned
// Dependencies.
features::Dependencies makeFakeDependencies() {
    return FakePorts{}.dependencies();
}

}  // namespace tarv::testing
