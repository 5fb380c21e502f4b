#include "TarvEngine/Safety/UnpredictableName.hpp"

#include <random>

namespace tarv::engine {

std::string UnpredictableName::hex(std::size_t digits) {
    static constexpr char symbols[] = "0123456789abcdef";
    // The system's source (the kernel's or the processor's), not a seeded
    // generator whose next values its past ones tell.
    std::random_device source;
    std::string name;
    name.reserve(digits);
    unsigned bits = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (i % 8 == 0) bits = source();
        name.push_back(symbols[bits & 15u]);
        bits >>= 4;
    }
    return name;
}

}  // namespace tarv::engine
