#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>

#include "TarvCore/Models/UnfinishedRestore.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"

namespace tarv::engine {

// What a discard or an undo of one left when its program stopped in the
// middle, settled at the next start the way the write settles its own end
// (AsideSettling), and then told as it is found.
struct LeftWrites {
    GitExecutor executor;
    std::shared_ptr<core::FileStore> files;
    // The length of the repository's ids (ObjectFormat); 0: read here.
    std::size_t hexDigits = 0;

    // Settles `found`, the record of `journal` (whose mark the caller
    // holds): what the write left half made goes; each name set aside goes
    // back to its path where nothing stands there (unless the discard's
    // index stands there: its git's keeper finished it, so that path is
    // discarded), or goes where its recovery point, one it made besides, or
    // HEAD of its moment holds what it holds; what stays is named with its
    // path. All of it is told from the index and the files as found, never
    // from the step the record reached. Then fills in what each
    // path holds (`done`, `untouched`, `othersStanding`, `leftAside`), and
    // keeps the record only while the write is left part-way (otherwise it
    // goes, or names only the copies that stay). Whether there is anything
    // to tell.
    bool settle(const std::string& repository, const RestoreJournal& journal, core::UnfinishedRestore& found,
                std::stop_token stop) const;
};

}  // namespace tarv::engine
