#include "TarvApp/Composition/SignedInAccountStore.hpp"

namespace tarv::app {

SignedInAccountStore::SignedInAccountStore(std::shared_ptr<core::AccountStore> store) : store_(std::move(store)) {}

std::optional<core::GitHubSession> SignedInAccountStore::load(std::stop_token stop) {
    std::optional<core::GitHubSession> session = store_->load(stop);
    signedIn_->store(session.has_value());
    return session;
}

void SignedInAccountStore::save(const core::GitHubSession& session, std::stop_token stop) {
    // Set first, whatever the save does: the program answers with a session
    // it signed in with whether or not it could be kept for the next run.
    signedIn_->store(true);
    store_->save(session, stop);
}

void SignedInAccountStore::remove(std::stop_token stop) {
    // Cleared first: no git started from here on sets the user's helpers
    // aside for a token that is going away.
    signedIn_->store(false);
    store_->remove(stop);
}

}  // namespace tarv::app
