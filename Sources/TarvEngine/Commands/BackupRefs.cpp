/*
 * Lists the refs in a backup folder with git for-each-ref and hands them to BackupPlan to choose a
 * name and build an update-ref transaction. That transaction then runs through update-ref --stdin.
 * The withdraw methods build the inverse transaction, whose old values make git apply it only
 * where refs still hold what was written. The quiet variants pass an empty stop token and swallow
 * every exception.
 */
#include "TarvEngine/Commands/BackupRefs.hpp"

#include <string_view>

#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupPlan.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

// Every ref in `folder` (ending in "/"), each with the commit it holds.
BackupPlan::Held heldIn(const GitExecutor& executor, const std::string& repository, std::string_view folder,
                        std::stop_token stop) {
    auto listing =
        executor.run({"for-each-ref", "--format=%(refname) %(objectname)", std::string(folder)}, repository, stop);
    BackupPlan::Held held;
    bytes::forEachPiece(listing.stdoutBytes(), '\n', [&](std::string_view line) {
        // Splits at the last space, so the object id is the last word. A line with no space is
        // skipped.
        const std::size_t space = line.rfind(' ');
        if (space != std::string_view::npos) held.emplace(line.substr(0, space), line.substr(space + 1));
    });
    return held;
}

}  // namespace

BackupRefs::Beside BackupRefs::readBeside(const std::string& repository, const std::string& ref,
                                          std::string_view folder, const std::vector<std::string_view>& atoms,
                                          std::stop_token stop) const {
    // Fields end in NUL and records in NUL and a line break: a worktree's
    // path may hold line breaks, never a NUL.
    std::string format = "--format=%(refname)%00%(objectname)%00";
    for (const std::string_view atom : atoms) format += std::string(atom) + "%00";
    auto listing = executor.run({"for-each-ref", format, ref, std::string(folder)}, repository, stop);
    Beside beside;
    const std::string_view out = listing.stdoutBytes();
    for (std::size_t at = 0; at < out.size();) {
        // A record with no terminator runs to the end of the output. The step past it then moves
        // at beyond the size and ends the loop.
        std::size_t end = out.find(std::string_view("\0\n", 2), at);
        if (end == std::string_view::npos) end = out.size();
        std::vector<std::string> fields;
        for (const std::string_view field : core::text::split(out.substr(at, end - at), '\0', {.omittingEmpty = false}))
            fields.emplace_back(field);
        at = end + 2;
        // A record without at least a name and an object id is ignored.
        if (fields.size() < 2) continue;
        if (fields[0] == ref) {
            fields.erase(fields.begin());
            // Keeps exactly the object id and one value per atom, dropping any extra piece and
            // padding a short record with empty strings.
            fields.resize(atoms.size() + 1);
            beside.fields = std::move(fields);
        } else if (fields[0].starts_with(folder)) {
            beside.held.emplace(std::move(fields[0]), std::move(fields[1]));
        }
    }
    return beside;
}

std::string BackupRefs::transaction(const std::string& repository, const std::string& backup,
                                    const std::string& commit, std::stop_token stop) const {
    // The folder is everything up to and including the last slash: "refs/tarv/backups/main" gives
    // "refs/tarv/backups/". A name with no slash gives an empty folder.
    const std::string folder = backup.substr(0, backup.rfind('/') + 1);
    return BackupPlan::keeping(heldIn(executor, repository, folder, stop), backup, commit);
}

BackupRefs::Named BackupRefs::transactionFor(const std::string& repository, std::string_view folder,
                                             std::string_view name, const std::string& commit,
                                             std::stop_token stop) const {
    // The whole folder: a clash may come from any level of the name.
    const BackupPlan::Held held = heldIn(executor, repository, folder, stop);
    // One snapshot serves both naming and the transaction, so the chosen name is checked against
    // the same held values the transaction uses.
    std::string ref = BackupPlan::named(held, folder, name);
    std::string lines = BackupPlan::keeping(held, ref, commit);
    return {std::move(ref), std::move(lines)};
}

std::string BackupRefs::nameFor(const std::string& repository, std::string_view folder, std::string_view name,
                                std::stop_token stop) const {
    return BackupPlan::named(heldIn(executor, repository, folder, stop), folder, name);
}

void BackupRefs::write(const std::string& repository, const std::string& lines, std::stop_token stop) const {
    GitExecutor::Options options = write::writing();
    // prepare and commit make git apply the queued lines as one transaction.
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
        // "create <ref> <new>" splits into three words and "update <ref> <new> <old>" into four.
        // "start" and "verify" lines match neither.
        const auto words = core::text::split(line, ' ');
        if (words.size() == 3 && words[0] == "create") {
            undo += "delete " + std::string(words[1]) + " " + std::string(words[2]) + "\n";
        } else if (words.size() == 4 && words[0] == "update") {
            undo += "update " + std::string(words[1]) + " " + std::string(words[3]) + " " + std::string(words[2]) +
                    "\n";
        }
    });
    // Lines holding only a verify wrote nothing, so nothing is sent.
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

void BackupRefs::withdrawHolding(const std::string& repository, const std::string& backup,
                                 const std::function<bool(const std::string&)>& withdrawn) const {
    const auto isOurs = [&](std::string_view ref) {
        if (ref == backup) return true;
        // A numbered name is the backup, a hyphen, then one or more digits only. For backup
        // "main", "main-12" matches but "main-" and "main-x" do not.
        if (!ref.starts_with(backup) || ref.size() < backup.size() + 2 || ref[backup.size()] != '-') return false;
        return ref.find_first_not_of("0123456789", backup.size() + 1) == std::string_view::npos;
    };
    try {
        const std::string folder = backup.substr(0, backup.rfind('/') + 1);
        std::string lines;
        for (const auto& [ref, commit] : heldIn(executor, repository, folder, std::stop_token{})) {
            // Each delete carries the commit as its old value, so git removes a ref only while it
            // still holds that commit.
            if (isOurs(ref) && withdrawn(commit)) lines += "delete " + ref + " " + commit + "\n";
        }
        if (!lines.empty()) write(repository, "start\n" + lines, std::stop_token{});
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
