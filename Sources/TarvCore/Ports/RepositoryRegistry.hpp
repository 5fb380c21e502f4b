#pragma once

#include "TarvCore/Models/RegistryChange.hpp"
#include "TarvCore/Models/RegistrySaved.hpp"
#include "TarvCore/Models/RepositoryEntry.hpp"

#include <stop_token>
#include <vector>

namespace tarv::core {

// The remembered repositories. Blocking calls. Several running copies of
// the program share them: none stores a whole list of its own, each makes
// its own changes to what is stored.
class RepositoryRegistry {
public:
    virtual ~RepositoryRegistry() = default;

    // The entries as stored now. Throws RegistryUnreadable when what is
    // stored cannot be used, and the read's own error when it failed.
    virtual std::vector<RepositoryEntry> load(std::stop_token stop) = 0;
    // Makes `changes`, in order, to the entries as stored now (others'
    // changes since this program last read them included) and stores the
    // entries that result; all of them are stored or none. The changes that
    // earlier calls were given and could not store are made first: each
    // change is given once, and stored once, by the first call that can
    // (a call with no changes tries those alone). When what is stored cannot
    // be used, the changes are made to `held`, the list this copy holds. A
    // change asked to stop (`stop`) before it could start is given up rather
    // than wait. Throws when nothing was stored.
    virtual RegistrySaved apply(const std::vector<RegistryChange>& changes, const std::vector<RepositoryEntry>& held,
                                std::stop_token stop) = 0;
    // The program is going: from now on every change waits for another
    // copy at most a short time in all, then is given up.
    virtual void giveUpWaiting() = 0;
};

}  // namespace tarv::core
