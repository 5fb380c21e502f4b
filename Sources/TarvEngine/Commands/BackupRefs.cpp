#include "TarvEngine/Commands/BackupRefs.hpp"

#include <string_view>

#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupPlan.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

std::string BackupRefs::transaction(const std::string& repository, const std::string& backup,
                                    const std::string& commit, std::stop_token stop) const {
    // Every ref of the backup's folder, each with the commit it holds.
    const std::string folder = backup.substr(0, backup.rfind('/') + 1);
    auto listing = executor.run({"for-each-ref", "--format=%(refname) %(objectname)", folder}, repository, stop);
    BackupPlan::Held held;
    bytes::forEachPiece(listing.stdoutBytes(), '\n', [&](std::string_view line) {
        const std::size_t space = line.rfind(' ');
        if (space != std::string_view::npos) held.emplace(line.substr(0, space), line.substr(space + 1));
    });
    // git refuses, even within one transaction, to create a ref where refs
    // lie below it as in a folder: those move out of the way first, in a
    // transaction of their own that loses nothing whatever follows.
    const std::string unfolding = BackupPlan::unfolding(held, backup);
    if (!unfolding.empty()) write(repository, unfolding, stop);
    return BackupPlan::keeping(held, backup, commit);
}

void BackupRefs::write(const std::string& repository, const std::string& lines, std::stop_token stop) const {
    GitExecutor::Options options = write::writing();
    options.stdin = core::toBytes(lines + "prepare\ncommit\n");
    executor.run({"update-ref", "--stdin"}, repository, options, stop);
}

void BackupRefs::keep(const std::string& repository, const std::string& backup, const std::string& commit,
                      std::stop_token stop) const {
    write(repository, transaction(repository, backup, commit, stop), stop);
}

void BackupRefs::withdraw(const std::string& repository, const std::string& lines, std::stop_token stop) const {
    // Each line undone: "create <ref> <new>" by deleting the ref from that
    // value, "update <ref> <new> <old>" by moving it back; "verify" wrote
    // nothing.
    std::string undo;
    bytes::forEachPiece(lines, '\n', [&](std::string_view line) {
        const auto words = core::text::split(line, ' ');
        if (words.size() == 3 && words[0] == "create") {
            undo += "delete " + std::string(words[1]) + " " + std::string(words[2]) + "\n";
        } else if (words.size() == 4 && words[0] == "update") {
            undo += "update " + std::string(words[1]) + " " + std::string(words[3]) + " " + std::string(words[2]) +
                    "\n";
        }
    });
    if (undo.empty()) return;
    write(repository, "start\n" + undo, stop);
}

void BackupRefs::withdrawWhereKept(const std::string& repository, const std::string& lines,
                                   const std::string& revision, const std::string& commit) const {
    try {
        auto now = executor.run({"rev-parse", "--verify", "-q", revision}, repository, write::reading({0, 1}),
                                std::stop_token{});
        if (write::trimmedOutput(now) == commit) withdrawQuietly(repository, lines);
    } catch (...) {
    }
}

void BackupRefs::withdrawQuietly(const std::string& repository, const std::string& lines) const {
    try {
        withdraw(repository, lines, std::stop_token{});
    } catch (...) {
    }
}

}  // namespace tarv::engine
