#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>

#include "TarvCore/Ports/HTTPClient.hpp"

namespace tarv::system {

// The live HTTP client on libcurl: one easy handle per answer, no cookie
// engine, no cache, TLS verification on, header names of the answer
// lower-cased. https only, and plain http only to a loopback address
// (127.0.0.0/8, ::1, localhost): anything else is refused with
// core::HostingError::network before a connection, also where a redirect
// points. Redirects are followed (at most `maxRedirects`), each address
// looked at before it is asked: credentials (Authorization, Cookie) go to
// no other origin (scheme, host, port), and a POST's redirect to another
// origin is not followed but returned as the answer, so its body (a device
// code) stays where it was sent; 301, 302 and 303 turn a POST into a GET
// without body, 307 and 308 repeat it.
// Any status is a successful return; transport failures, the time limit and
// cancellation throw core::HostingError::network with the transport's text;
// a body that is, once decoded (gzip, deflate...), larger than
// `maxBodyBytes` throws core::HostingError::invalidResponse as soon as it
// passes the limit, and the time limit covers the decoding too;
// a URL that cannot be parsed, and a header name or value that could break
// the request apart (CR, LF, NUL), throw core::HostingError::invalidResponse
// before any connection is made.
//
// libcurl is loaded (dlopen) when the first request is sent, not linked, so
// the program starts without it; a library that cannot be loaded fails that
// request with core::HostingError::network.
class CurlHTTPClient final : public core::HTTPClient {
public:
    // `timeoutSeconds` bounds each whole request, connection included.
    explicit CurlHTTPClient(int timeoutSeconds = 20);

    // The largest body kept: the most the hosting client parses as JSON.
    static constexpr std::size_t maxBodyBytes = 16 * 1024 * 1024;
    // The most header bytes taken over all the answers of one request
    // (redirects included); past it the request fails with
    // core::HostingError::network saying so.
    static constexpr std::size_t maxHeaderBytes = 256 * 1024;
    // The most redirects one request follows.
    static constexpr int maxRedirects = 16;

    core::HTTPResponse send(const core::HTTPRequest& request, std::stop_token stop) override;

private:
    std::chrono::milliseconds timeout_;
};

}  // namespace tarv::system
