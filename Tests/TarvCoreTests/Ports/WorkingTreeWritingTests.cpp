/*
 * Checks commitIncluding, which WorkingTreeWriting offers beside its virtual writes and which the
 * mock leaves as it is, by recording what it passes to commit. The mock overrides the whole write
 * interface with gMock, but only commit has expectations. The tests show commitIncluding makes one
 * commit call carrying the repository, the message and the paths in the order given. They also
 * show it lets an exception from commit reach the caller.
 */
#include "TarvCore/Ports/GitRepositoryClient.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tarv::core;
using ::testing::_;

namespace {

// Records the commit call; every other write is unused here.
class RecordingWriter : public WorkingTreeWriting {
public:
    // override makes the compiler check each MOCK_METHOD against a virtual of WorkingTreeWriting,
    // so return types and parameters must follow any change to the interface. A call to one with
    // no expectation set is allowed but draws a gMock warning.
    MOCK_METHOD(void, commit, (const std::string&, const CommitMessage&, const CommitSelection&, std::stop_token),
                (override));
    MOCK_METHOD(void, amend, (const std::string&, const CommitMessage&, const CommitSelection&, std::stop_token),
                (override));
    MOCK_METHOD(std::string, discard, (const std::string&, const std::vector<FileChange>&, std::stop_token),
                (override));
    MOCK_METHOD(SnapshotRestore, restoreSnapshot,
                (const std::string&, const std::string&, const std::vector<std::string>&, std::stop_token), (override));
    MOCK_METHOD(std::optional<UnfinishedRestore>, unfinishedRestore, (const std::string&, std::stop_token),
                (override));
    MOCK_METHOD(void, stash, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(void, restoreStash, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(void, dropStash, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(MergeResult, merge, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(bool, abortOperation, (const std::string&, std::stop_token), (override));
    MOCK_METHOD(OperationResult, revert, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(OperationResult, cherryPick, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(void, reset, (const std::string&, const std::string&, ResetMode, const ShownHead&, std::stop_token),
                (override));
    MOCK_METHOD(OperationResult, editHistory, (const std::string&, const HistoryEdit&, const ShownHead&, std::stop_token),
                (override));
    MOCK_METHOD(OperationResult, rebase, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(OperationResult, continueOperation, (const std::string&, std::stop_token), (override));
    MOCK_METHOD(void, resolve, (const std::string&, const std::string&, ConflictResolution, std::stop_token),
                (override));
    MOCK_METHOD(void, markResolved, (const std::string&, const std::vector<std::string>&, std::stop_token),
                (override));
    MOCK_METHOD(void, ignore, (const std::string&, const FileChange&, std::stop_token), (override));
    MOCK_METHOD(std::vector<Tag>, tags, (const std::string&, std::stop_token), (override));
    MOCK_METHOD(std::vector<Worktree>, worktrees, (const std::string&, std::stop_token), (override));
    MOCK_METHOD(void, addWorktree, (const std::string&, const std::string&, const std::string&, std::stop_token),
                (override));
    MOCK_METHOD(void, removeWorktree, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(void, createTag, (const std::string&, const std::string&, const std::string&, std::stop_token),
                (override));
    MOCK_METHOD(void, deleteTag, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(BranchSwitch, switchBranch, (const std::string&, const std::string&, std::stop_token), (override));
    MOCK_METHOD(std::string, checkoutPullRequest,
                (const std::string&, std::int64_t, const std::string&, bool, std::stop_token), (override));
    MOCK_METHOD(void, renameBranch, (const std::string&, const std::string&, const std::string&, std::stop_token),
                (override));
    MOCK_METHOD(std::string, deleteBranch, (const std::string&, const std::string&, bool, std::stop_token),
                (override));
    MOCK_METHOD(std::string, deletedBranchBackup, (const std::string&, const std::string&, std::stop_token),
                (override));
    MOCK_METHOD(std::optional<std::string>, createBranch,
                (const std::string&, const std::string&, const std::optional<std::string>&, std::stop_token),
                (override));
    MOCK_METHOD(CommitMessage, undoLastCommit, (const std::string&, const ShownHead&, std::stop_token), (override));
};

}  // namespace

// The paths land in the selection's first part in their given order, b before a, with the second
// part empty. With no paths, commit is still called, with an empty selection.
TEST(WorkingTreeWriting, CommitIncludingCommitsThePathsWhole) {
    RecordingWriter writer;
    const CommitMessage message{"Fix", "", {}};
    // The expectation must be set before the call. gMock checks when the mock is destroyed that it
    // was met, once by default, and _ matches any stop token.
    EXPECT_CALL(writer, commit("/repo", message, CommitSelection{{"b.txt", "a.txt"}, {}}, _));
    writer.commitIncluding("/repo", message, {"b.txt", "a.txt"}, {});

    // gMock tries newer expectations first, so this one takes the second call while the first
    // stays met.
    EXPECT_CALL(writer, commit("/repo", message, CommitSelection{{}, {}}, _));
    writer.commitIncluding("/repo", message, {}, {});
}

TEST(WorkingTreeWriting, CommitIncludingPassesFailuresOn) {
    RecordingWriter writer;
    // Throw makes the one expected commit call raise runtime_error; it must arrive as that type,
    // not swallowed or turned into another.
    EXPECT_CALL(writer, commit(_, _, _, _)).WillOnce(::testing::Throw(std::runtime_error("refused")));
    EXPECT_THROW(writer.commitIncluding("/repo", CommitMessage{"x", "", {}}, {"a"}, {}), std::runtime_error);
}
