#pragma once

#include <array>
#include <string_view>

namespace tarv::system {

// The inherited variables that name this program's terminal device: gpg
// opens GPG_TTY for its passphrase prompt, and SSH_TTY and TTY name the same
// device to whoever asks. No child of the process runner gets them. Such a
// child runs in a session of its own, without a controlling terminal, but a
// device named by its path can still be opened: a prompt drawn there would
// cover the interface, and the keys typed for the interface would go to it.
// Without them gpg fails instead of asking, and the failure says so.
inline constexpr std::array<std::string_view, 3> terminalVariables{"GPG_TTY", "SSH_TTY", "TTY"};

}  // namespace tarv::system
