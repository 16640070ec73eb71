// The steps the online-only capital writes share, in their one order: the user's right, the
// command's own checks, the refusal while the server cannot be reached, one request (never
// repeated; a lost answer is an unknown outcome), the failure in the command's words and the
// payload of the answer. What a command sends and what it refreshes afterwards are its own.
#pragma once

#include "application/online/frame.hpp"
#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cvv::application::kas {

inline constexpr std::string_view kNoData = "API returned success but no data";
inline constexpr std::string_view kNoDataShort = "API no data";

struct CapitalWrite {
  std::string_view right;    // the key the user must hold; empty: none
  std::string_view offline;  // the command's refusal while the server cannot be reached
  online::Method method;
  std::string path;
  online::Failure failure;
  std::string_view no_data;  // the refusal of an answer without data
};

// The write's data, or the first step that refused it. `invalid` is the command's own check,
// made before the right is asked and answered after it. `action_key` is the page's key of the
// user's action (none: the write gets one of its own), so that the action repeated after a lost
// answer books the money once.
Result<json::Json> write_capital(Services& services, const CapitalWrite& w, std::optional<Error> invalid,
                                 const json::Json& body, const std::optional<std::string>& action_key);

// A failure text as the capital writes log and answer it: "[{tag}] ❌ API POST failed: {e}".
constexpr online::Failure logged(std::string_view tag, online::Method m) {
  return {tag, m == online::Method::Put ? "❌ API PUT failed: " : "❌ API POST failed: ",
          m == online::Method::Put ? "API PUT failed: " : "API POST failed: "};
}
constexpr online::Failure unlogged(online::Method m) {
  return {"", "", m == online::Method::Put ? "API PUT failed: " : "API POST failed: "};
}

// An amount to book under the one booking rule (from Rp 1 up to the bound), else the command's
// sentence.
std::optional<Error> not_positive(double amount, std::string_view words);

// A proof address the server can keep: given, and no pending upload (the reader took only
// addresses the server gave or pending ones).
bool is_proof(const std::optional<domain::FileAddress>& bukti);

// The day as most capital writes send it.
inline std::string midnight(const std::string& day) { return day + "T00:00:00Z"; }

// Reads a table again from the server after a write; the outcome never changes the answer.
void refresh(Services& services, std::string_view table, std::string_view endpoint,
             const std::optional<json::Json>& filters = std::nullopt);

}  // namespace cvv::application::kas
