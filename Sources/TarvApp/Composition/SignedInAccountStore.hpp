#pragma once

#include <atomic>
#include <memory>

#include "TarvCore/Ports/AccountStore.hpp"

namespace tarv::app {

// The account store, telling as it goes whether the program answers with a
// session: set when one is loaded or handed to `save` (also when the save
// fails: the program signed in with it all the same), cleared when none
// loads or it is removed. The gits that contact a remote read it to know
// whether the askpass bridge may answer with the session's token.
class SignedInAccountStore final : public core::AccountStore {
public:
    explicit SignedInAccountStore(std::shared_ptr<core::AccountStore> store);

    std::optional<core::GitHubSession> load(std::stop_token stop) override;
    void save(const core::GitHubSession& session, std::stop_token stop) override;
    void remove(std::stop_token stop) override;

    std::shared_ptr<const std::atomic<bool>> signedIn() const { return signedIn_; }

private:
    std::shared_ptr<core::AccountStore> store_;
    std::shared_ptr<std::atomic<bool>> signedIn_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tarv::app
