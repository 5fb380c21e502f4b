// Publishing the open repository as a new hosted repository: the form, its
// validation, the job "publish" (create, add "origin", push the branch) and
// what follows a success.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "TarvCore/Errors/HostingError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvCore/Ports/GitHubClient.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Rules/RemoteURLParser.hpp"
#include "TarvCore/Rules/RepositoryNameRules.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvCore/Text/Unicode.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Auth/HostingFailure.hpp"

namespace tarv::features {

namespace {

// What the job "publish" needs, taken from the form and the workspace.
struct PublishRequest {
    std::string name;
    std::string description;
    bool isPrivate = true;
    std::string token;
    std::string path;
    // The branch to push: none without a commit or on a detached head.
    std::optional<std::string> branch;
};

// Whether two owner names are the same account: ASCII letters in either
// case, every other byte as it is.
bool sameOwner(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Whether the clone address the service gave for the new repository may
// become origin: an https address on the hosting service's web host itself
// (no user part, no port) naming an owner and a repository, the owner of
// `fullName` (the repository the service says it made), and shown as it is
// (git keeps the address byte for byte and prints it raw later). Anything
// else (a "file://" path, another host, port or owner, a hidden or
// bidirectional character) would be where the branch is pushed, on the word
// of an answer alone.
bool isHostedCloneAddress(const std::string& url, const std::string& fullName) {
    const std::string prefix = "https://" + std::string(core::HostingDefaults::webHost) + "/";
    if (!core::text::lowercased(url.substr(0, prefix.size())).starts_with(prefix)) return false;
    if (!core::text::showsAsItIs(url)) return false;
    const auto parsed = core::RemoteURLParser::parse(url);
    if (!parsed || parsed->scheme != core::RemoteURL::Scheme::https || !parsed->owner || parsed->original != url) {
        return false;
    }
    const std::size_t slash = fullName.find('/');
    return slash != std::string::npos && sameOwner(*parsed->owner, std::string_view(fullName).substr(0, slash));
}

// The one failure action of a publish that stopped (none: a cancelled
// publish reports nothing).
void sendFailure(const AppEffect::Send& send, const std::exception_ptr& error, bool cancelled) {
    const auto failed = [](core::Text text) { return OverlayAction::PublishFailed{std::move(text)}; };
    try {
        std::rethrow_exception(error);
    } catch (const core::HostingError& hosting) {
        // The service answered, so its answer is shown even when stopped.
        const auto* forbidden = std::get_if<core::HostingError::Forbidden>(&hosting.value);
        if (forbidden) {
            send(failed(core::Text::publishForbidden(forbidden->message)));
        } else {
            sendHostingFailure(send, error, false, failed);
        }
    } catch (const core::RemoteFailure& failure) {
        send(failed(core::Text::remoteFailure(failure)));
    } catch (...) {
        sendHostingFailure(send, error, cancelled, failed);
    }
}

}  // namespace

AppEffect AppReducer::openPublish(AppState& state, const std::string& name) const {
    if (!state.session) return beginSignIn(state);
    state.overlay = PublishRepositoryState(name);
    return AppEffect::none();
}

AppEffect AppReducer::submitPublish(AppState& state, const PublishRepositoryState& form) const {
    if (form.isPublishing || !state.workspace) return AppEffect::none();
    if (!state.session) return beginSignIn(state);
    PublishRepositoryState next = form;
    const std::string name = core::RepositoryNameRules::sanitize(form.name.text());
    if (!core::RepositoryNameRules::isValid(name)) {
        next.error = core::Text::publishInvalidName();
        state.overlay = std::move(next);
        return AppEffect::none();
    }
    next.isPublishing = true;
    next.error.reset();
    state.overlay = std::move(next);
    const core::BranchStatus& branch = state.workspace->status.branch;
    PublishRequest request{name,
                           core::text::trimmed(form.description.text()),
                           form.isPrivate,
                           state.session->token,
                           state.workspace->path,
                           branch.objectID ? branch.head : std::nullopt};
    auto job = [github = dependencies_.github, repository = dependencies_.repository, request](AppEffect::Send send,
                                                                                               std::stop_token stop) {
        try {
            const core::GitHubRepository created =
                github->createRepository(request.name, request.description, request.isPrivate, request.token, stop);
            if (!isHostedCloneAddress(created.cloneURL, created.fullName)) throw core::HostingError::invalidResponse();
            repository->addRemote(request.path, "origin", created.cloneURL, stop);
            send(WorkspaceAction::RemoteLoaded{created.cloneURL});
            if (request.branch) repository->push(request.path, *request.branch, true, stop);
            send(OverlayAction::PublishFinished{created.fullName});
        } catch (...) {
            sendFailure(send, std::current_exception(), stop.stop_requested());
        }
    };
    return AppEffect::run("publish", std::move(job));
}

AppEffect AppReducer::publishFinished(AppState& state, const std::string& fullName) const {
    if (state.overlay && std::holds_alternative<PublishRepositoryState>(state.overlay->value)) state.overlay.reset();
    if (!state.workspace) return AppEffect::none();
    AppEffect toast = showToast(state, core::Text::toastPublishedRepository(fullName), false);
    return AppEffect::merge(std::move(toast), loadBranches(state.workspace->path), reloadStatus(*state.workspace));
}

}  // namespace tarv::features
