#include "TarvApp/Composition/SignedInAccountStore.hpp"

namespace tarv::app {

SignedInAccountStore::SignedInAccountStore(std::shared_ptr<core::AccountStore> store) : store_(std::move(store)) {}

std::optional<core::GitHubSession> SignedInAccountStore::load(std::stop_token stop) {
    std::optional<core::GitHubSession> session = store_->load(stop);
    signedIn_->store(session.has_value());
    return session;
}

void SignedInAccountStore::save(const core::GitHubSession& session, std::stop_token stop) {
    store_->save(session, stop);
    signedIn_->store(true);
}

void SignedInAccountStore::remove(std::stop_token stop) {
    // Cleared first: no git started from here on sets the user's helpers
    // aside for a token that is going away.
    signedIn_->store(false);
    store_->remove(stop);
}

}  // namespace tarv::app
