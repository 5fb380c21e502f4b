#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Commands/BackupPlan.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// The backups kept of commits a write takes a name away from or moves a
// branch off (a deleted branch or tag, a branch a pull request's head
// replaces, a reset, a rebase, a dropped stash), each a ref under
// refs/tarv/backups/. A backup name holds one commit. When a new backup
// needs a name that holds another commit, that older commit moves to the
// first free numbered name ("<name>-1", "<name>-2", ...) in the same ref
// transaction that writes the new one: every backup is kept, and the plain
// name always holds the latest.
struct BackupRefs {
    GitExecutor executor;

    // The ref transaction (the "start" and update lines of
    // `update-ref --stdin`) that keeps `commit` under `backup`
    // (BackupPlan::keeping).
    std::string transaction(const std::string& repository, const std::string& backup, const std::string& commit,
                            std::stop_token stop) const;

    // A backup of branch or tag `name` in `folder` (ending in "/"): where it
    // goes (BackupPlan::named) and the transaction that keeps `commit` there.
    struct Named {
        std::string ref;
        std::string lines;
    };
    Named transactionFor(const std::string& repository, std::string_view folder, std::string_view name,
                         const std::string& commit, std::stop_token stop) const;
    // Where `transactionFor` would put that backup now (BackupPlan::named);
    // writes nothing.
    std::string nameFor(const std::string& repository, std::string_view folder, std::string_view name,
                        std::stop_token stop) const;

    // What one `for-each-ref` says of `ref` and of the backups in `folder`
    // (ending in "/"): the ref's object id and then the value of each of
    // `atoms` (for-each-ref's format atoms, "%(objecttype)"), none when
    // there is no such ref, and every backup the folder holds.
    struct Beside {
        std::optional<std::vector<std::string>> fields;
        BackupPlan::Held held;
    };
    Beside readBeside(const std::string& repository, const std::string& ref, std::string_view folder,
                      const std::vector<std::string_view>& atoms, std::stop_token stop) const;

    // Carries out `lines`, all or nothing.
    void write(const std::string& repository, const std::string& lines, std::stop_token stop) const;

    // `transaction` and `write` in one.
    void keep(const std::string& repository, const std::string& backup, const std::string& commit,
              std::stop_token stop) const;

    // Takes back `lines` (from `transaction`) once written, for a write that
    // git then refused: the backup name holds again what it held before (or
    // goes) and a numbered name made for the older commit goes, all or
    // nothing, and only where each still holds what `lines` put there.
    void withdraw(const std::string& repository, const std::string& lines, std::stop_token stop) const;

    // `withdraw` for a write git refused. Never fails and is not
    // cancellable: a backup too many is harmless.
    void withdrawQuietly(const std::string& repository, const std::string& lines) const;

    // Takes away, in one ref transaction, the backups under `backup` and its
    // numbered names ("<backup>-1", ...) whose commit `withdrawn` picks,
    // each only while it still holds that commit. Never fails and is not
    // cancellable: a backup too many is harmless.
    void withdrawHolding(const std::string& repository, const std::string& backup,
                         const std::function<bool(const std::string&)>& withdrawn) const;

    // `withdrawQuietly` when `revision` still resolves to `commit` (what the
    // backup kept is still where it was; anything else keeps the backup).
    void withdrawWhereKept(const std::string& repository, const std::string& lines, const std::string& revision,
                           const std::string& commit) const;
};

}  // namespace tarv::engine
