// What a parsed tree may cost in memory: a multiple of its text, never more than a fixed ceiling.
// A tree costs about 5-9 times its text for ordinary records, up to 16 times for lists of tiny
// objects with one-letter texts and 27 times for a list of empty objects, so json::parse refuses
// a text built to cost more while it reads it, long before it could exhaust memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace cvv::json {

inline constexpr std::size_t kTreeCostFactor = 20;
inline constexpr std::size_t kTreeCostFloor = std::size_t{1} << 20;
inline constexpr std::size_t kTreeCostCeiling = std::size_t{256} << 20;

// The memory the tree of `text_size` bytes of text may take.
std::size_t tree_budget(std::size_t text_size);

// parse's refusal of a text whose tree would cost more than its budget.
inline constexpr std::string_view kTooCostly = "JSON too large to hold in memory";

}  // namespace cvv::json
