#pragma once

#include "TarvCore/Files/Descriptor.hpp"

namespace tarv::system {

using Descriptor = core::Descriptor;

}  // namespace tarv::system
