/*
 * Stores keychain items as a versioned JSON document. encode and decode convert between the item
 * list and that text. load reads the file, and save creates the folder and rewrites the file
 * atomically with owner-only permissions. FolderLock holds a flock on the parent folder while it
 * lives, so a caller wraps a load, change and save in one exclusive lock, or a lookup in a shared
 * lock.
 */
#include "TarvSystem/Keychain/KeychainFile.hpp"

#include "TarvCore/Text/JSONNesting.hpp"
#include "TarvCore/Text/StoredJSON.hpp"

#include "TarvSystem/FileSystem/FileErrors.hpp"
#include "TarvCore/Files/FileReading.hpp"
#include "TarvSystem/FileSystem/OwnFolder.hpp"
#include "TarvCore/Text/HexCoding.hpp"

#include "TarvSystem/FileSystem/AtomicFile.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarv::system {

// Uses an ordered document so the keys are written in this fixed order; binary data is stored as
// hex because JSON strings hold text.
std::string KeychainFile::encode(const std::vector<Item>& items) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& item : items) {
        list.push_back({{"service", item.service},
                        {"account", item.account},
                        {"label", item.label},
                        {"data", core::HexCoding::encode(item.data)}});
    }
    nlohmann::ordered_json document = {{"version", 1}, {"items", std::move(list)}};
    // Pretty-printed with a two-space indent. Text that is not valid UTF-8 is replaced, so dump
    // does not throw on it. The file ends in a newline.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::vector<KeychainFile::Item> KeychainFile::decode(const std::string& text) {
    // The depth check runs on the raw text, so a deeply nested file is refused before it is
    // parsed.
    if (!core::text::jsonNestingWithin(text, core::text::storedJSONMaxDepth)) {
        throw Damaged("keychain file nested too deeply");
    }
    const auto document = core::text::parseStoredJSON(text);
    if (document.is_discarded() || !document.is_object()) throw Damaged("not a keychain item file");
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer()) throw Damaged("keychain file without a version");
    if (version->get<std::int64_t>() != 1) throw Damaged("keychain file of an unknown version");
    const auto list = document.find("items");
    if (list == document.end() || !list->is_array()) throw Damaged("keychain file without items");
    std::vector<Item> items;
    for (const auto& entry : *list) {
        auto text = [&](const char* key) -> std::string {
            const auto found = entry.is_object() ? entry.find(key) : entry.end();
            if (found == entry.end() || !found->is_string()) throw Damaged("keychain item without " + std::string(key));
            return found->get<std::string>();
        };
        // If any one item lacks a string field or holds bad hex, the whole file is rejected; no
        // partial list is returned.
        Item item{text("service"), text("account"), text("label"), {}};
        auto data = core::HexCoding::decode(text("data"));
        if (!data) throw Damaged("keychain item with bad data");
        item.data = std::move(*data);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<KeychainFile::Item> KeychainFile::load() const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an empty keychain, not an error.
        if (errno == ENOENT) return {};
        throwFileError("read keychain", path_, errno);
    }
    std::string text;
    if (!core::readToEnd(fd, text)) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(fd);
        throwFileError("read keychain", path_, error);
    }
    ::close(fd);
    return decode(text);
}

void KeychainFile::prepareFolder() const { OwnFolder::create(parentFolder(path_)); }

void KeychainFile::save(const std::vector<Item>& items) const {
    prepareFolder();
    const std::string text = encode(items);
    AtomicFile::write(path_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0600);
}

KeychainFile::FolderLock::FolderLock(const KeychainFile& file, bool exclusive) {
    fd_ = ::open(parentFolder(file.path()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;  // no folder yet: nothing to protect
    // Blocks until the lock is held and retries when a signal interrupts the wait; the lock lasts
    // until the destructor closes the descriptor.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
}

KeychainFile::FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tarv::system
