/*
 * Runs desktop services as anonymous jobs and turns every failure inside them into an error notice
 * instead of letting it leave the job. copy and openInEditor go through reportingFailure, while
 * reveal catches PlatformError itself so a missing desktop or opener gets texts written for the
 * file manager. failureText is the shared fallback for every other failure.
 */
#include "TarvFeatures/App/PlatformJobs.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "TarvCore/Errors/PlatformError.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::features::PlatformJobs {

core::Text failureText(const std::exception_ptr& error) {
    try {
        // An empty pointer skips the rethrow and falls through to describe, which counts it as an
        // unknown error.
        if (error) std::rethrow_exception(error);
    } catch (const core::PlatformError& platform) {
        return ErrorText::text(platform);
    } catch (...) {
    }
    // Anything that is not a PlatformError, whatever its type, gets the general description of the
    // same pointer.
    return core::Text::raw(ErrorText::describe(error));
}

namespace {

// `call` on the platform as a job; its failure is shown as an error notice.
template <class Call>
Effect<AppAction> reportingFailure(std::shared_ptr<core::PlatformServices> platform, Call call) {
    // The shared platform pointer and the call are moved into the job, so the services stay alive
    // until it has run.
    return Effect<AppAction>::run(std::nullopt, [platform = std::move(platform), call = std::move(call)](
                                                    Effect<AppAction>::Send send, std::stop_token stop) {
        try {
            call(*platform, stop);
        } catch (...) {
            // The true in Notice marks it as an error notice.
            send(AppAction::Notice{failureText(std::current_exception()), true});
        }
    });
}

}  // namespace

Effect<AppAction> copy(std::shared_ptr<core::PlatformServices> platform, std::string text) {
    return reportingFailure(std::move(platform), [text = std::move(text)](core::PlatformServices& services,
                                                                          std::stop_token stop) {
        services.copyToClipboard(text, stop);
    });
}

Effect<AppAction> openInEditor(std::shared_ptr<core::PlatformServices> platform, std::string path) {
    return reportingFailure(std::move(platform), [path = std::move(path)](core::PlatformServices& services,
                                                                          std::stop_token stop) {
        services.openInEditor(path, stop);
    });
}

Effect<AppAction> reveal(std::shared_ptr<core::PlatformServices> platform, std::string path) {
    return Effect<AppAction>::run(std::nullopt, [platform = std::move(platform), path = std::move(path)](
                                                    Effect<AppAction>::Send send, std::stop_token stop) {
        try {
            platform->reveal(path, stop);
        } catch (const core::PlatformError& error) {
            if (std::holds_alternative<core::PlatformError::NoDesktop>(error.value)) {
                send(AppAction::Notice{core::Text::revealNoDesktop(), true});
            } else if (std::holds_alternative<core::PlatformError::NoOpener>(error.value)) {
                send(AppAction::Notice{core::Text::revealNoOpener(), true});
            } else {
                // Any other PlatformError case keeps its general text.
                send(AppAction::Notice{ErrorText::text(error), true});
            }
        } catch (...) {
            send(AppAction::Notice{failureText(std::current_exception()), true});
        }
    });
}

}  // namespace tarv::features::PlatformJobs
