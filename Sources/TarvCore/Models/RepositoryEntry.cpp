/*
 * Writes and reads one stored repository entry as a JSON object, and derives its owner and host
 * from its remote URL. Encoding and decoding work as a pair: the percent-encoded pathBytes member
 * written for a path that is not UTF-8 lets decoding restore the exact bytes, while the readable
 * path member still decides whether those bytes apply.
 */
#include "TarvCore/Models/RepositoryEntry.hpp"

#include "TarvCore/Rules/RemoteURLParser.hpp"
#include "TarvCore/Text/HashCombine.hpp"
#include "TarvCore/Text/PercentEncoding.hpp"
#include "TarvCore/Text/StoredJSON.hpp"
#include "TarvCore/Text/Utf8.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace tarv::core {

// Each call parses the URL afresh, and host does the same; nothing is cached between them.
std::optional<std::string> RepositoryEntry::owner() const {
    if (!remoteURL) return std::nullopt;
    auto parsed = RemoteURLParser::parse(*remoteURL);
    if (!parsed) return std::nullopt;
    return std::move(parsed->owner);
}

std::optional<std::string> RepositoryEntry::host() const {
    if (!remoteURL) return std::nullopt;
    auto parsed = RemoteURLParser::parse(*remoteURL);
    if (!parsed) return std::nullopt;
    return std::move(parsed->host);
}

std::string encodeJSON(const RepositoryEntry& entry) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["path"] = entry.path;
    // A path that is not UTF-8 is written as text for the eye and, for the
    // program, byte for byte: it names the folder only as bytes.
    if (!text::isValidUtf8(entry.path)) object["pathBytes"] = text::percentEncoded(entry.path, "/");
    object["name"] = entry.name;
    if (entry.remoteURL) object["remoteURL"] = *entry.remoteURL;
    object["lastOpened"] = entry.lastOpened;
    if (entry.isPrivate) object["isPrivate"] = *entry.isPrivate;
    // The replace handler turns invalid UTF-8 in the name or URL into U+FFFD instead of throwing.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<RepositoryEntry> decodeRepositoryEntry(std::string_view text) {
    const nlohmann::json object = text::parseStoredJSON(text);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;

    // Here a null member counts as present, so a null path or name fails the string checks below;
    // the optional lookup treats null as missing.
    auto required = [&](const char* key) -> const nlohmann::json* {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    auto optional = [&](const char* key) -> const nlohmann::json* {
        const auto it = object.find(key);
        return (it == object.end() || it->is_null()) ? nullptr : &*it;
    };

    const nlohmann::json* path = required("path");
    const nlohmann::json* name = required("name");
    const nlohmann::json* lastOpened = required("lastOpened");
    if (path == nullptr || !path->is_string() || name == nullptr || !name->is_string()) return std::nullopt;
    if (lastOpened == nullptr || !lastOpened->is_number_integer()) return std::nullopt;
    // An integer above the int64 maximum, such as 9223372036854775808, is held by the parser as
    // unsigned and refused here rather than read by get as a negative number.
    if (lastOpened->is_number_unsigned() &&
        lastOpened->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }

    RepositoryEntry entry;
    entry.path = path->get<std::string>();
    // The bytes stand for the path only while they still read as it (a path
    // edited by hand wins over bytes left behind).
    if (const nlohmann::json* bytes = optional("pathBytes"); bytes != nullptr && bytes->is_string()) {
        auto decoded = text::percentDecoded(bytes->get<std::string>());
        // The decoded bytes are read lossily, each invalid byte becoming U+FFFD; only when that
        // reading equals path do the raw bytes replace it.
        if (decoded && text::decodeLossy(*decoded) == entry.path) entry.path = std::move(*decoded);
    }
    entry.name = name->get<std::string>();
    entry.lastOpened = lastOpened->get<std::int64_t>();
    if (const nlohmann::json* url = optional("remoteURL")) {
        // A present, non-null value of another type rejects the whole entry rather than being
        // dropped.
        if (!url->is_string()) return std::nullopt;
        entry.remoteURL = url->get<std::string>();
    }
    if (const nlohmann::json* isPrivate = optional("isPrivate")) {
        if (!isPrivate->is_boolean()) return std::nullopt;
        entry.isPrivate = isPrivate->get<bool>();
    }
    return entry;
}

}  // namespace tarv::core

// Hashes the same five fields the defaulted operator== compares, so equal entries hash alike.
std::size_t std::hash<tarv::core::RepositoryEntry>::operator()(const tarv::core::RepositoryEntry& entry) const noexcept {
    return tarv::core::hashValues(entry.path, entry.name, entry.remoteURL, entry.lastOpened, entry.isPrivate);
}
