#pragma once

#include <string>

#include "TarvCore/Models/AskpassGrant.hpp"

namespace tarv::core {

// The keys with which an askpass program shows the program that the asker
// was started by a git it started for a remote: that git, or a hook or
// program of the repository's that the git runs, which sees the key while
// the git runs. Each key is made for one such git and is valid from `issue`
// until `revoke`, so a process that learns it (a hook, a helper, anything
// started by that git) cannot ask once that git has ended. Both calls may
// come from any thread.
class AskpassKeys {
public:
    virtual ~AskpassKeys() = default;

    // A new, unguessable key, valid until revoked, for a git started as
    // `grant` says; the questions asked with it carry `grant`.
    virtual std::string issue(AskpassGrant grant) = 0;
    // Ends a key's validity; an unknown key is ignored.
    virtual void revoke(const std::string& key) = 0;
};

}  // namespace tarv::core
