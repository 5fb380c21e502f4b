/*
 * Gives a prompt stream that has already finished, so no prompt ever arrives, and ignores every
 * answer.
 */
#include "TarvSystem/IPC/NullCredentialBroker.hpp"

namespace tarv::system {

std::shared_ptr<core::Channel<core::CredentialPromptEvent>> NullCredentialBroker::prompts() {
    auto stream = core::Channel<core::CredentialPromptEvent>::make();
    stream->finish();
    return stream;
}

void NullCredentialBroker::respond(std::int64_t, std::optional<std::string>) {}

}  // namespace tarv::system
