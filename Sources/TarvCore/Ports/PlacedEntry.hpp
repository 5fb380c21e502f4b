#pragma once

#include <string_view>

namespace tarv::core {

// An entry of a working tree put in place a piece at a time (see
// FileStore::startPlacing): its bytes go out as they come, so that no more
// than a piece is held however large the entry. Nothing shows at its path
// until `finish`; one dropped before that leaves nothing behind. Failures
// are thrown as the store's own std::exception subclasses.
class PlacedEntry {
public:
    virtual ~PlacedEntry() = default;

    // Adds `bytes` at the end of the entry (the target, for a link).
    virtual void append(std::string_view bytes) = 0;
    // Puts the entry at its path, replacing whatever file or link is there.
    virtual void finish() = 0;
    // Puts the entry at its path only where nothing stands there now, in
    // one step: true when it went there; false when a file, a link or a
    // folder stands there (made meanwhile by another program), which stays
    // as it is while what was written goes.
    virtual bool finishWithoutReplacing() = 0;
};

}  // namespace tarv::core
