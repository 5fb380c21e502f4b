/*
 * Turns a client's discard or undo outcome into a Said, and a Said into what the Screen keeps.
 * discardWith and undoWith call the live client with a fresh stop token. They catch each outcome
 * the client throws and copy its lists into Said fields; anything else leaves the kind refused and
 * keeps only a text. Screen's discardSaid, undoSaid and startFound read those fields. Those three
 * methods share two pieces of state: the Pending that the next `u` takes back, and the set of
 * named recovery points.
 */
#include "TarvEngineTests/Service/StepWalkWords.hpp"

#include <algorithm>
#include <stop_token>

#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"

namespace tarv::engine::walk {

namespace {

// Keeps the copies' order, so the names line up with the client's list.
Paths namesOf(const std::vector<core::AsideCopy>& copies) {
    Paths names;
    for (const auto& copy : copies) names.push_back(copy.name);
    return names;
}

// A null pointer falls through to "no cause". A GitError gives its own description rather than
// what().
std::string describe(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const core::GitError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no cause";
}

// A linear search; the path lists are short.
bool listed(const Paths& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

const char* kindName(Said::Kind kind) {
    // Indexed by the enum's value, so this array must follow Said::Kind's declaration order entry
    // for entry.
    constexpr const char* names[] = {"nothing to discard", "discarded", "met other writes", "unfinished",
                                     "refused",            "restored",  "not started",      "stopped part-way"};
    return names[static_cast<int>(kind)];
}

Said discardWith(GitRepositoryClientLive& client, const std::string& repository,
                 const std::vector<core::FileChange>& changes) {
    Said said;
    try {
        said.reference = client.discard(repository, changes, std::stop_token{});
        // An empty reference means the client made no recovery point, so there was nothing to
        // discard.
        said.kind = said.reference.empty() ? Said::Kind::nothingToDiscard : Said::Kind::discarded;
    } catch (const core::DiscardMetOtherWrites& met) {
        said.kind = Said::Kind::metOthers;
        said.reference = met.snapshot;
        said.others = met.standing;
        said.kept = met.kept;
        said.replaced = met.replaced;
        // keptIn stays unset rather than holding an empty string.
        if (!met.keptIn.empty()) said.keptIn = met.keptIn;
        said.copies = namesOf(met.leftAside);
    } catch (const core::UnfinishedDiscard& stopped) {
        said.kind = Said::Kind::unfinished;
        said.reference = stopped.snapshot;
        said.done = stopped.discarded;
        said.untouched = stopped.untouched;
        said.others = stopped.othersStanding;
        said.kept = stopped.othersKept;
        said.replaced = stopped.replaced;
        said.keptIn = stopped.keptIn;
        said.copies = namesOf(stopped.copies);
        said.onlyThose = stopped.onlyThose;
        // The suffix marks that `done` may not cover everything the discard did.
        said.text = describe(stopped.cause) + (stopped.onlyThose ? "" : " (lists not read)");
    } catch (...) {
        // kind stays at its default, refused, with only the text said.
        said.text = describe(std::current_exception());
    }
    return said;
}

Said undoWith(GitRepositoryClientLive& client, const std::string& repository, const std::string& reference,
              const Paths& paths) {
    Said said;
    // Set before the call, so every ending, refused included, carries the point that was being
    // undone.
    said.reference = reference;
    try {
        const core::SnapshotRestore restore = client.restoreSnapshot(repository, reference, paths, std::stop_token{});
        said.kind = Said::Kind::restored;
        said.others = restore.standingPaths;
        said.kept = restore.editedPaths;
        said.keptIn = restore.keptEdits;
        said.copies = namesOf(restore.copies);
    } catch (const core::RestoreNotStarted& refused) {
        said.kind = Said::Kind::notStarted;
        said.keptIn = refused.keptEdits;
        said.text = describe(refused.cause);
    } catch (const core::RestoreKeptEdits& stopped) {
        said.kind = Said::Kind::stoppedPartWay;
        said.done = stopped.restored;
        said.others = stopped.notRestored;
        if (!stopped.keptEdits.empty()) said.keptIn = stopped.keptEdits;
        said.copies = namesOf(stopped.copies);
        said.text = describe(stopped.cause);
    } catch (...) {
        said.text = describe(std::current_exception());
    }
    return said;
}

void Screen::discardSaid(const Said& said, const Paths& paths) {
    switch (said.kind) {
        case Said::Kind::discarded:
            undo = Pending{said.reference, paths};
            break;
        case Said::Kind::metOthers: {
            // What another program left standing is not the discard's; where
            // it wrote once the user's file had gone, `u` brings the user's
            // version back. A discard that took none back leaves no `u`.
            Paths undone;
            for (const auto& path : paths) {
                // Example: paths {a,b,c}, others {b,c}, replaced {c} gives undone {a,c}. Path b
                // stays with the other program's write, and c comes back from the reference.
                if (!listed(said.others, path) || listed(said.replaced, path)) undone.push_back(path);
            }
            if (!undone.empty()) undo = Pending{said.reference, undone};
            if (!said.kept.empty()) {
                // The reference is named even when keptIn is unset. The set ignores a second
                // insert from the replaced check below.
                if (said.keptIn) named.insert(*said.keptIn);
                named.insert(said.reference);
            }
            if (!said.replaced.empty()) named.insert(said.reference);
            break;
        }
        case Said::Kind::unfinished: {
            Paths undone = paths;
            // When `done` is not known to be complete, every requested path stays undoable.
            if (said.onlyThose) {
                undone.clear();
                for (const auto& path : paths) {
                    if (listed(said.done, path) || listed(said.replaced, path)) undone.push_back(path);
                }
            }
            // The kept point is named even when there is nothing to undo, before the early break.
            if (!said.kept.empty() && said.keptIn) named.insert(*said.keptIn);
            if (undone.empty()) break;
            // With a point to undo, the notice names it beside what
            // another program wrote, and where the user's version left.
            undo = Pending{said.reference, undone};
            if (!said.replaced.empty() || !said.kept.empty()) named.insert(said.reference);
            break;
        }
        default:
            break;
    }
}

void Screen::undoSaid(const Said& said, const Pending& undone) {
    // Named for every kind, so a refused or stopped undo still points at kept edits.
    if (said.keptIn) named.insert(*said.keptIn);
    switch (said.kind) {
        case Said::Kind::restored:
            // What another program wrote again stays; the point that holds
            // the discarded bytes is named, and `u` means that discard.
            if (!said.others.empty()) {
                named.insert(undone.reference);
                // An undo already pending is left in place; only an empty slot takes this
                // reference for the paths still standing.
                if (!undo) undo = Pending{undone.reference, said.others};
            }
            break;
        case Said::Kind::stoppedPartWay:
            // With nothing reported as not restored, the whole undone list is offered again.
            if (!undo) undo = Pending{undone.reference, said.others.empty() ? undone.paths : said.others};
            break;
        default:
            // Refused and not-started endings put the same Pending back, so `u` retries it.
            if (!undo) undo = undone;
            break;
    }
}

void Screen::startFound(const std::optional<core::UnfinishedRestore>& found) {
    undo.reset();
    named.clear();
    // A new start drops anything kept before. An unfinished commit undo leaves `u` meaning the
    // last commit.
    if (!found || found->step == core::UnfinishedRestore::Step::commitUndo) return;
    // A discard's `u` takes back what stands discarded and where the user's
    // version left the tree; an undo's, what is not back yet, another
    // program's write there included. The notice names the point where the
    // user's version is there alone.
    const bool discarding = found->step == core::UnfinishedRestore::Step::discard;
    const Paths& taken = discarding ? found->done : found->untouched;
    const Paths& alone = discarding ? found->replaced : found->othersStanding;
    Paths undone;
    for (const auto& path : found->paths) {
        // Example, discard step: paths {a,b,c}, done {a}, replaced {c} gives undone {a,c}, and the
        // reference is named because `alone` is not empty.
        if (listed(taken, path) || listed(alone, path)) undone.push_back(path);
    }
    if (!alone.empty()) named.insert(found->reference);
    if (!undone.empty()) undo = Pending{found->reference, undone};
}

}  // namespace tarv::engine::walk
