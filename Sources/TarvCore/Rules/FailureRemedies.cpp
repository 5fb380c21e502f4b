/*
 * Maps a classified remote failure to the fixes offered for it. fixes builds a sign-in list once,
 * holding a sign-in fix only for a hosting-service remote while the user is signed out. It then
 * visits the failure's variant. Authentication, permission, not-found and cancelled sign-in return
 * that list, a few cases return one fixed remedy, and the rest return nothing. The URL helpers
 * build the links and the HTTPS form of a remote used as remedies.
 */
#include "TarvCore/Rules/FailureRemedies.hpp"

#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvCore/Text/Unicode.hpp"

namespace tarv::core::FailureRemedies {

namespace {

// The remote is on the hosting service: its host, lower-cased, is the web
// host exactly (a sub-domain does not count).
bool isGitHub(const std::optional<RemoteURL>& remote) {
    // Only the remote's host is lower-cased, and webHost is compared as it stands. An absent
    // remote never counts.
    return remote && text::lowercased(remote->host) == HostingDefaults::webHost;
}

}  // namespace

std::string githubSSHKeysURL() { return "https://" + std::string(HostingDefaults::webHost) + "/settings/keys"; }

std::string gitLFSURL() { return std::string(HostingDefaults::lfsInstallURL); }

std::string httpsURL(const RemoteURL& remote) {
    return "https://" + remote.host + "/" + remote.owner.value_or("") + "/" + remote.name + ".git";
}

std::vector<FailureFix> fixes(const RemoteFailure& failure, const std::optional<RemoteURL>& remote, bool signedIn) {
    std::vector<FailureFix> signInList;
    if (isGitHub(remote) && !signedIn) signInList.push_back(FailureFix::signIn());

    using F = RemoteFailure;
    struct Visitor {
        const std::optional<RemoteURL>& remote;
        // These are held by reference. That works because the visitor lives only for the
        // std::visit call below, while remote and signInList are still in scope.
        const std::vector<FailureFix>& signInList;

        std::vector<FailureFix> operator()(const F::SsoRequired& f) const {
            if (f.url) return {FailureFix::openURL(*f.url)};
            return {};
        }
        std::vector<FailureFix> operator()(const F::RepositoryMoved& f) const {
            if (f.url) return {FailureFix::useRemoteURL(*f.url)};
            return {};
        }
        std::vector<FailureFix> operator()(const F::Other&) const { return {}; }
        std::vector<FailureFix> operator()(const F::AuthenticationFailed&) const { return signInList; }
        std::vector<FailureFix> operator()(const F::PermissionDenied&) const { return signInList; }
        std::vector<FailureFix> operator()(const F::RepositoryNotFound&) const { return signInList; }
        std::vector<FailureFix> operator()(const F::NetworkUnavailable&) const { return {FailureFix::retry()}; }
        std::vector<FailureFix> operator()(const F::NonFastForward&) const { return {FailureFix::pull()}; }
        std::vector<FailureFix> operator()(const F::DivergentBranches&) const { return {}; }
        std::vector<FailureFix> operator()(const F::NoUpstream&) const { return {FailureFix::publishBranch()}; }
        std::vector<FailureFix> operator()(const F::NoRemote&) const { return {}; }
        std::vector<FailureFix> operator()(const F::HookRejected&) const { return {}; }
        std::vector<FailureFix> operator()(const F::SshKeyMissing&) const {
            std::vector<FailureFix> result;
            // The HTTPS alternative is offered only for an ssh or git remote that has a host and
            // an owner, which are the parts httpsURL fills in.
            if (remote &&
                (remote->scheme == RemoteURL::Scheme::ssh || remote->scheme == RemoteURL::Scheme::git) &&
                !remote->host.empty() && remote->owner) {
                result.push_back(FailureFix::useRemoteURL(httpsURL(*remote)));
            }
            // Both fixes can come together, with the HTTPS URL first.
            if (isGitHub(remote)) result.push_back(FailureFix::openURL(githubSSHKeysURL()));
            return result;
        }
        std::vector<FailureFix> operator()(const F::HostKeyChanged&) const { return {}; }
        std::vector<FailureFix> operator()(const F::LfsMissing&) const { return {FailureFix::openURL(gitLFSURL())}; }
        std::vector<FailureFix> operator()(const F::SigningFailed&) const { return {}; }
        std::vector<FailureFix> operator()(const F::SignInCancelled&) const { return signInList; }
    };
    return std::visit(Visitor{remote, signInList}, failure.value);
}

}  // namespace tarv::core::FailureRemedies
