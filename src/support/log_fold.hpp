// Repeated lines are folded: beyond kFoldAfter lines of one kind within kFoldWindow, a line is
// not written but counted, and the count is told as "[TAG] … N more like this" once the window
// has passed. A kind is the tag and the line's words with every word holding a digit taken as
// one, so that a flood of faulty records or messages costs a few lines.
#pragma once

#include <chrono>
#include <cstddef>

namespace cvv::log {

inline constexpr std::size_t kFoldAfter = 128;
inline constexpr std::chrono::seconds kFoldWindow{60};

// Writes the counts of every kind folded so far now (tests; a window that has passed does it).
void flush_folded();
// Lines of one kind written per window before folding starts (kFoldAfter unless set; a test that
// counts every line of a kind sets it out of reach while it counts).
void set_fold_after(std::size_t lines);

}  // namespace cvv::log
