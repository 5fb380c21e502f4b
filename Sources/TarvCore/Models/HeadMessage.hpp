#pragma once

#include <string>

#include "TarvCore/Models/CommitMessage.hpp"

namespace tarv::core {

// The message of the commit at HEAD, with that commit's id, read together:
// an amend that loads it rewrites that commit and no other.
struct HeadMessage {
    std::string commit;
    CommitMessage message;

    bool operator==(const HeadMessage&) const = default;
};

}  // namespace tarv::core
