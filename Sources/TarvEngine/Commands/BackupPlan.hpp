#pragma once

#include <functional>
#include <map>
#include <string>

namespace tarv::engine {

// What BackupRefs writes, worked out from the refs already held beside a
// backup name, without running git.
struct BackupPlan {
    // Ref name -> commit id: every ref in the backup's folder, its siblings
    // and whatever lies below them.
    using Held = std::map<std::string, std::string, std::less<>>;

    // The ref transaction ("start" and update lines of `update-ref
    // --stdin`) that moves the refs filed below `backup` + "/" to flat names
    // beside it; empty when nothing lies below. Earlier versions filed the
    // backup of branch "a/b" there, in the way of the backup of "a" now:
    // "<backup>/b/c" moves to "<backup>%2Fb%2Fc" (see core::BackupNames).
    // A flat name that holds another commit keeps it (it was written later);
    // the moved commit takes the first free numbered name instead. `held`
    // becomes what the folder holds once the lines are carried out.
    static std::string unfolding(Held& held, const std::string& backup);

    // The ref transaction that keeps `commit` under `backup`: creates it;
    // only verifies it when it already holds `commit`; else moves the commit
    // it holds to the first free numbered name ("<backup>-1", "-2", ...)
    // and puts `commit` in its place. A name is free when nothing is held
    // under it or below it as a folder.
    static std::string keeping(const Held& held, const std::string& backup, const std::string& commit);
};

}  // namespace tarv::engine
