#include "TarvApp/Runtime/ListingMemory.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "TarvApp/Runtime/BackgroundTrim.hpp"

namespace tarv::app {

ListingMemory::ListingMemory(std::function<void()> giveBack) : giveBack_(std::move(giveBack)) {
    if (giveBack_) return;
    giveBack_ = [trim = std::make_shared<BackgroundTrim>()] { trim->request(); };
}

bool ListingMemory::afterReduce(const features::AppState& state) {
    const void* listing = nullptr;
    std::size_t size = 0;
    if (state.workspace && !state.workspace->status.files.empty()) {
        listing = state.workspace->status.files.data();
        size = state.workspace->status.files.size();
    }
    // A merged status moves its vector in whole, so a new listing has a new
    // address (the old one was still held when the new one was allocated).
    if (listing == seen_) return false;
    const bool large = std::max(size, seenSize_) >= largeListing;
    seen_ = listing;
    seenSize_ = size;
    if (!large) return false;
    giveBack_();
    return true;
}

}  // namespace tarv::app
