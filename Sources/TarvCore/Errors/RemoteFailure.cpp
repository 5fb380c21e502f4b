/*
 * Gives a RemoteFailure its developer text: what() looks up the case name in a table indexed like
 * the variant, and description() adds a URL or git's message when the case carries one.
 */
#include "TarvCore/Errors/RemoteFailure.hpp"

#include <array>

namespace tarv::core {

const char* RemoteFailure::what() const noexcept {
    // The names must stay in the order of RemoteFailure::Value, because index() picks the entry;
    // the array is sized by caseCount.
    static constexpr std::array<const char*, caseCount> names = {
        "RemoteFailure.ssoRequired",          "RemoteFailure.repositoryMoved",  "RemoteFailure.other",
        "RemoteFailure.authenticationFailed", "RemoteFailure.permissionDenied", "RemoteFailure.repositoryNotFound",
        "RemoteFailure.networkUnavailable",   "RemoteFailure.nonFastForward",   "RemoteFailure.divergentBranches",
        "RemoteFailure.noUpstream",           "RemoteFailure.noRemote",         "RemoteFailure.hookRejected",
        "RemoteFailure.sshKeyMissing",        "RemoteFailure.hostKeyChanged",   "RemoteFailure.lfsMissing",
        "RemoteFailure.signingFailed",        "RemoteFailure.signInCancelled"};
    return names[value.index()];
}

std::string RemoteFailure::description() const {
    std::string out = what();
    if (const auto* sso = std::get_if<SsoRequired>(&value)) {
        // A case that can carry a URL but has none adds nothing, leaving only the case name.
        if (sso->url) out += ": " + *sso->url;
    } else if (const auto* moved = std::get_if<RepositoryMoved>(&value)) {
        if (moved->url) out += ": " + *moved->url;
    } else if (const auto* other = std::get_if<Other>(&value)) {
        out += ": " + other->message;
    }
    return out;
}

}  // namespace tarv::core
