#include "TarvEngine/Environment/HostingRoute.hpp"

#include <algorithm>
#include <charconv>

#include "TarvCore/Models/HostingDefaults.hpp"

namespace tarv::engine {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// Whether an `http.` variable (lower case, as git lists it) is about how
// the connection is made or checked.
bool isConnectionVariable(std::string_view variable) {
    return variable == "proxy" || variable.starts_with("proxyssl") || variable.starts_with("ssl") ||
           variable.starts_with("schannel") || variable == "pinnedpubkey" || variable == "curloptresolve";
}

// The labels of a host name, split at ".".
std::vector<std::string_view> labels(std::string_view host) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t dot = host.find('.', start);
        out.push_back(host.substr(start, dot - start));
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

// Whether the host of a configuration address may be the web host.
bool mayBeWebHost(std::string host) {
    if (host.find('%') != std::string::npos) return true;  // git decodes it before it compares
    if (host.size() > 1 && host.back() == '.') host.pop_back();
    const auto given = labels(host);
    const auto web = labels(core::HostingDefaults::webHost);
    if (given.size() != web.size()) return false;
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i].find('*') == std::string_view::npos && given[i] != web[i]) return false;
    }
    return true;
}

// Whether the port of a configuration address may be https's default one.
bool mayBeDefaultPort(std::string_view port) {
    if (port.empty()) return true;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    return error != std::errc() || end != port.data() + port.size() || value == 443;
}

// Whether the address of an `http.<address>.` key may apply to an https
// address on the web host.
bool mayApplyToWebHost(std::string_view address) {
    const std::string text = lowered(address);
    const std::size_t scheme = text.find("://");
    // Without a scheme git reads no address from it and applies it nowhere.
    if (scheme == std::string::npos) return false;
    if (text.substr(0, scheme) != "https") return false;
    std::string_view authority = std::string_view(text).substr(scheme + 3);
    authority = authority.substr(0, authority.find('/'));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view port;
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    return mayBeWebHost(std::string(authority)) && mayBeDefaultPort(port);
}

// Whether one key (as git lists it) changes the route to the web host.
bool changesRoute(std::string_view key) {
    const std::size_t first = key.find('.');
    const std::size_t last = key.rfind('.');
    if (first == std::string_view::npos) return false;
    const std::string section = lowered(key.substr(0, first));
    const std::string variable = lowered(key.substr(last + 1));
    if (section == "remote") return first != last && variable == "proxy";
    if (section != "http" || !isConnectionVariable(variable)) return false;
    return first == last || mayApplyToWebHost(key.substr(first + 1, last - first - 1));
}

}  // namespace

const std::vector<std::string>& HostingRoute::listingArguments() {
    static const std::vector<std::string> arguments{"config", "--show-scope", "--includes", "--list", "-z"};
    return arguments;
}

bool HostingRoute::changedByRepository(std::string_view listing) {
    // Entries: the scope, NUL, the key, then a newline and the value, NUL
    // (or NUL at once for a key without a value).
    while (!listing.empty()) {
        const std::size_t scopeEnd = listing.find('\0');
        if (scopeEnd == std::string_view::npos) return false;
        const std::string_view scope = listing.substr(0, scopeEnd);
        listing.remove_prefix(scopeEnd + 1);
        const std::size_t entryEnd = std::min(listing.find('\0'), listing.size());
        const std::string_view entry = listing.substr(0, entryEnd);
        listing.remove_prefix(std::min(entryEnd + 1, listing.size()));
        if (scope != "local" && scope != "worktree") continue;
        if (changesRoute(entry.substr(0, entry.find('\n')))) return true;
    }
    return false;
}

}  // namespace tarv::engine
