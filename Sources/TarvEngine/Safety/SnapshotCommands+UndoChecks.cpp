#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

// What an undo of a discard checks before it writes: whether the paths still
// stand as the discard left them, and which were changed since.
namespace tarv::engine {

using namespace snapshots;

std::vector<std::string> SnapshotCommands::changedSinceDiscard(const std::string& repository,
                                                               const std::string& reference,
                                                               const std::string& recorded,
                                                               const std::vector<std::string>& paths,
                                                               std::stop_token stop) const {
    // What is at the paths now, files and links (inside a folder too), as
    // the record holds it; each is set against what the discard left there.
    const TreeEntries now = entriesOf(executor, repository, recorded, paths, stop, Entries::left, Inside::counted);
    std::vector<std::string> present = now.files;
    present.insert(present.end(), now.others.begin(), now.others.end());
    if (present.empty()) return {};
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    std::unordered_set<std::string> changed;
    const auto mark = [&](std::string_view path) { changed.insert(std::string(*wantedOwner(wanted, path, Inside::counted))); };
    const Parents parents = parentsOf(repository, reference, stop);
    // The discard left each path as HEAD of that moment held it (nothing
    // where HEAD held nothing, or before the first commit).
    if (!parents.head) {
        for (const auto& path : present) mark(path);
    } else {
        const TreeEntries left = entriesOf(executor, repository, *parents.head, present, stop);
        for (const auto& path : left.absent) mark(path);
        const auto leftEntries = recordsByPath(left.records + left.otherRecords);
        const auto nowEntries = recordsByPath(now.records + now.otherRecords);
        // A link or a submodule is the same when its entry is; a regular
        // file when its bytes are those a checkout of HEAD's entry writes.
        std::string checkedOut;
        std::vector<std::string> regular;
        bytes::forEachPiece(left.records, '\0', [&](std::string_view record) {
            const std::string path(record.substr(record.find('\t') + 1));
            const std::string& was = leftEntries.at(path);
            const std::string& is = nowEntries.at(path);
            const bool wasFile = !was.starts_with("120000 ");
            const bool isFile = !is.starts_with("120000 ") && !is.starts_with("160000 ");
            if (wasFile && isFile) {
                checkedOut.append(record).push_back('\0');
                regular.push_back(path);
            } else if (was != is) {
                mark(path);
            }
        });
        for (const auto& path : left.others) {
            if (leftEntries.at(path) != nowEntries.at(path)) mark(path);
        }
        if (regular.size() <= comparedAlone) {
            for (const auto& path : differFromCheckout(repository, leftEntries, nowEntries, regular, stop)) mark(path);
        } else {
            const auto ids = idsAsCheckedOut(repository, checkedOut, regular, stop);
            for (const auto& path : regular) {
                const std::string& is = nowEntries.at(path);
                if (is.substr(is.find(' ') + 1) != ids.at(path)) mark(path);
            }
        }
    }
    // A path that stands as the recovery point holds it (one an
    // interrupted discard never reached, or one made again byte for byte)
    // is no later edit: writing it back changes nothing.
    if (!changed.empty()) {
        const TreeEntries before = entriesOf(executor, repository, reference, paths, stop, Entries::left, Inside::counted);
        const auto nowByPath = entriesByOwner(wanted, now.records + now.otherRecords);
        const auto beforeByPath = entriesByOwner(wanted, before.records + before.otherRecords);
        std::erase_if(changed, [&](const std::string& path) {
            const auto is = nowByPath.find(path);
            const auto was = beforeByPath.find(path);
            return is != nowByPath.end() && was != beforeByPath.end() && is->second == was->second;
        });
    }
    std::vector<std::string> inOrder;
    for (const auto& path : paths) {
        if (changed.contains(path)) inOrder.push_back(path);
    }
    return inOrder;
}

namespace {

// Whether the working file at `path` is a regular file of `mode`
// ("100644" or "100755", as a checkout makes it) holding exactly `bytes`.
bool fileHolds(const std::string& repository, const std::string& path, std::string_view mode, std::string_view bytes) {
    if (!WorkingFileBytes::isPlainFile(repository, path)) return false;
    struct stat info {};
    const std::string full = repository + "/" + path;
    if (::lstat(full.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != bytes.size()) return false;
    if (((info.st_mode & S_IXUSR) != 0) != (mode == "100755")) return false;
    std::ifstream in(full, std::ios::binary);
    std::string held(bytes.size(), '\0');
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    return in.gcount() == static_cast<std::streamsize>(held.size()) && in.peek() == std::ifstream::traits_type::eof() &&
           held == bytes;
}

}  // namespace

bool SnapshotCommands::asDiscardLeft(const std::string& repository, const Parents& parents,
                                     const std::vector<std::string>& paths, std::stop_token stop) const {
    if (!parents.head || paths.empty() || paths.size() > comparedAlone) return false;
    const TreeEntries left = entriesOf(executor, repository, *parents.head, paths, stop);
    if (!left.others.empty()) return false;
    // Where HEAD held nothing the discard left nothing.
    for (const auto& path : left.absent) {
        if (presence(repository, path) != Presence::missing) return false;
    }
    // Each file as a checkout of HEAD's entry writes it (filters, line
    // endings and all), one git each, against the working file's bytes.
    const auto entries = recordsByPath(left.records);
    for (const auto& path : left.files) {
        const std::string& entry = entries.at(path);  // "<mode> <id>"
        const std::string mode = entry.substr(0, entry.find(' '));
        if (mode == "120000") return false;
        // A version git cannot give (its object lost) cannot be told apart.
        try {
            const auto written = executor.run(
                {"cat-file", "--filters", "--path=" + path, entry.substr(entry.find(' ') + 1)}, repository, stop);
            if (!fileHolds(repository, path, mode, written.stdoutBytes())) return false;
        } catch (const core::GitError&) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SnapshotCommands::differFromCheckout(
    const std::string& repository, const std::unordered_map<std::string, std::string>& left,
    const std::unordered_map<std::string, std::string>& now, const std::vector<std::string>& paths,
    std::stop_token stop) const {
    // The recorded files' bytes, with one "cat-file --batch".
    const auto idOf = [](const std::string& entry) { return entry.substr(entry.find(' ') + 1); };
    core::Bytes input;
    for (const auto& path : paths) {
        const std::string id = idOf(now.at(path));
        input.insert(input.end(), id.begin(), id.end());
        input.push_back('\n');
    }
    GitExecutor::Options batch;
    batch.stdin = std::move(input);
    const auto recorded = executor.run({"cat-file", "--batch"}, repository, batch, stop);
    std::string_view output = recorded.stdoutBytes();
    std::unordered_map<std::string, std::string_view> bytesOf;
    for (const auto& path : paths) {
        // "<id> blob <size>\n<bytes>\n"
        const std::size_t end = output.find('\n');
        const std::string_view header = output.substr(0, end);
        const std::size_t space = header.rfind(' ');
        const auto size = space == std::string_view::npos ? std::nullopt : bytes::decimal(header.substr(space + 1));
        if (end == std::string_view::npos || !size || output.size() - end - 1 < static_cast<std::size_t>(*size)) {
            throw core::GitError::commandFailed("git cat-file --batch", 0, "git did not give " + path);
        }
        bytesOf.emplace(path, output.substr(end + 1, static_cast<std::size_t>(*size)));
        output.remove_prefix(std::min(output.size(), end + 1 + static_cast<std::size_t>(*size) + 1));
    }
    // HEAD's version of each, as a checkout writes it there (filters, line
    // endings and all), one path at a time. One git cannot give (its object
    // lost, a filter failing) cannot be told apart: it counts as differing,
    // and so is kept.
    std::vector<std::string> differing;
    for (const auto& path : paths) {
        try {
            const auto written = executor.run({"cat-file", "--filters", "--path=" + path, idOf(left.at(path))},
                                              repository, stop);
            if (written.stdoutBytes() != bytesOf.at(path)) differing.push_back(path);
        } catch (const core::GitError&) {
            differing.push_back(path);
        }
    }
    return differing;
}

std::unordered_map<std::string, std::string> SnapshotCommands::idsAsCheckedOut(const std::string& repository,
                                                                               const std::string& records,
                                                                               const std::vector<std::string>& paths,
                                                                               std::stop_token stop) const {
    if (paths.empty()) return {};
    // The entries are checked out, as the discard wrote them (filters and
    // line endings included), into a work folder of their own (where nobody
    // else can put a link for git to write through), and each copy's own
    // bytes are hashed.
    const WorkFolder work(*files, "check-");
    const std::string folder = work.path() + "/files";
    const TreeBuild build(work.path() + "/index");
    executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(records)), stop);
    executor.run({"checkout-index", "-a", "--prefix=" + folder + "/"}, repository, build.plain, stop);
    std::vector<std::string> copies;
    copies.reserve(paths.size());
    for (const auto& path : paths) copies.push_back(folder + "/" + path);
    const std::vector<std::string> ids = WorkingFileBytes{executor, files}.ids(repository, copies, stop);
    std::unordered_map<std::string, std::string> byPath;
    for (std::size_t i = 0; i < paths.size(); ++i) byPath.emplace(paths[i], ids[i]);
    return byPath;
}

}  // namespace tarv::engine
