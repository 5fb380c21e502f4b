#pragma once

namespace tarv::core {

// How a git that may ask through the askpass bridge was started, as far as
// the hosting session's token goes: fixed when the git starts and carried
// by its askpass key, so a sign-in or a sign-out while it runs changes
// nothing for it.
struct AskpassGrant {
    // Its credential helpers for the hosting service's web host were set
    // aside, so none of them keeps what the bridge answers.
    bool helpersSetAside = false;
    // The repository's own configuration changes how it reaches or verifies
    // the hosting service's web host (a proxy, certificate checks, address
    // resolution).
    bool routeChangedByRepository = false;
    // It runs for work the user did not start (the background fetch): its
    // questions must not take keys typed for something else, and the user
    // may decline them for good (AppReducer::credentialRequested).
    bool unattended = false;

    bool operator==(const AskpassGrant&) const = default;

    // Whether the session's token may answer that git's questions.
    constexpr bool allowsToken() const { return helpersSetAside && !routeChangedByRepository; }
};

}  // namespace tarv::core
