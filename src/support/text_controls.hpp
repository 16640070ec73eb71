// Text from outside made fit to keep or show.
#pragma once

#include <string>
#include <string_view>

namespace cvv::text {

// Not UTF-8 repaired; control characters (C0 but tab and line breaks, DEL, C1) and the
// bidirectional controls (U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C) dropped.
std::string without_controls(std::string_view s);
// Whether the text is not UTF-8 or holds a character without_controls drops.
bool has_controls(std::string_view s);
// Drops only the bidirectional controls (names that are shown or written into files).
std::string without_bidi_controls(std::string_view s);

}  // namespace cvv::text
