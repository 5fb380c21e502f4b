#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tarv::engine {

// What BackupRefs writes, worked out from the refs already held beside a
// backup name, without running git.
struct BackupPlan {
    // Ref name -> commit id: every ref in the backup's folder, its siblings
    // and whatever lies below them.
    using Held = std::map<std::string, std::string, std::less<>>;

    // Where the backup of branch or tag `name` goes in `folder` (which ends
    // in "/"; `held` lists all of it): `folder` + `name` when that is free,
    // else `folder` + core::BackupNames::flat(name) when that is, else the
    // first free numbered name after that ("<flat>-1", ...). A name is free
    // when each of its components fits a file name and no held ref is a
    // folder of it or lies below it as in a folder: git keeps refs as files,
    // so the backups of "a" and "a/b" cannot both have their own names. A
    // name that holds a commit is free: `keeping` moves that one on.
    static std::string named(const Held& held, std::string_view folder, std::string_view name);

    // The ref transaction that keeps `commit` under `backup`: creates it;
    // only verifies it when it already holds `commit`; else moves the commit
    // it holds to the first free numbered name ("<backup>-1", "-2", ...)
    // and puts `commit` in its place. A name is free when nothing is held
    // under it or below it as a folder.
    static std::string keeping(const Held& held, const std::string& backup, const std::string& commit);
};

}  // namespace tarv::engine
