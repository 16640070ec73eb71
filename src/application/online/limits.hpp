// The bounds every feature applies to what a page or a server hands it, each written once.
#pragma once

#include <cstddef>

namespace cvv::application::online {

// Ids longer than this name no record; they are refused before anything is sent.
inline constexpr std::size_t kMaxIdBytes = 256;

// A file sent in Base64 (a photo, a proof of payment, a document) may hold at most this much once
// decoded; the refusals name the megabytes.
inline constexpr std::size_t kMaxFileMegabytes = 5;
inline constexpr std::size_t kMaxFileBytes = kMaxFileMegabytes * 1024 * 1024;

// A nota or a payment books at most this many deductions. The screens offer fewer rows; this is
// the bound on what a page can send.
inline constexpr std::size_t kMaxDeductions = 200;

// A proof's address (what an upload answered) is at most this long; a longer text, or the
// "pending://" address of an upload not yet made, is no proof the server can keep.
inline constexpr std::size_t kMaxProofAddressChars = 2048;

}  // namespace cvv::application::online
