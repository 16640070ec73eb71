#pragma once

#include <cstdint>
#include <string_view>

namespace cvv {

// SipHash-1-3 (one compression round per block, three finalisation rounds).
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

}  // namespace cvv
