#pragma once

#include <cstddef>
#include <functional>

#include "TarvFeatures/App/AppState.hpp"

namespace tarv::app {

// Hands the memory of a replaced large file listing back to the system.
//
// The allocator keeps freed memory for the next parse (AllocatorSettings),
// and a status of a million files leaves hundreds of megabytes free once the
// next status has replaced it: kept, it would add up reload after reload.
// Every thread allocates from the one arena (AllocatorSettings), which
// malloc_trim reaches whole. So after actions were reduced, when
// the workspace's listing is no longer the one seen last and either of them
// was large, freed memory is given back (glibc's malloc_trim, on a thread
// of its own: BackgroundTrim). Small listings, the usual case, keep the
// allocator's fast reuse.
class ListingMemory {
public:
    // Entries from which a listing counts as large.
    static constexpr std::size_t largeListing = 20'000;

    // `giveBack` hands the memory back; by default a BackgroundTrim of its
    // own is asked to.
    explicit ListingMemory(std::function<void()> giveBack = {});

    // Called after queued actions were reduced. Returns whether memory was
    // asked to be given back.
    bool afterReduce(const features::AppState& state);

private:
    std::function<void()> giveBack_;
    const void* seen_ = nullptr;
    std::size_t seenSize_ = 0;
};

}  // namespace tarv::app
