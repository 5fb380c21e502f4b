#pragma once

#include <cstddef>
#include <string_view>
#include <vector>
#include <string>

namespace tarv::engine {

// Whether a repository's own configuration changes how git reaches or
// verifies the hosting service's web host: then the session's token must
// not answer that git, since the repository, not the user, chose where it
// goes. Read from git's own listing of the configuration, includes followed
// and each key with its scope, so every file git reads counts: for one
// repository (a submodule's configuration is another's, so a git checked
// this way must not go into one).
struct HostingRoute {
    // The arguments (after git's fixed ones) of the git whose output
    // `changedByRepository` reads: `config --show-scope --includes --list -z`.
    static const std::vector<std::string>& listingArguments();
    // The most of that listing that is read: git's listing of any
    // configuration a person keeps is far smaller, and a larger one (a huge
    // file the repository includes) counts as changing the route.
    static constexpr std::size_t maxListingBytes = 4 * 1024 * 1024;

    // Whether the listing holds, in the repository's local or worktree scope
    // (a file those include counts as theirs), `remote.<name>.proxy` or an
    // `http.` key about the connection (a proxy and its certificates,
    // certificate checks, files and pins, client certificates, address
    // resolution, the TLS backend, version or ciphers), plain or under an
    // `http.<address>.` that may apply to an https address on the web host.
    // An address that may apply is read generously: any path, any user, a
    // "*" in a label, a percent sign in the host or a trailing dot all
    // count; only another scheme, another host or another port leave it
    // out. Keys that change neither (http.postBuffer) and the user's own
    // global and system settings (a company's proxy) do not count.
    static bool changedByRepository(std::string_view listing);
};

}  // namespace tarv::engine
