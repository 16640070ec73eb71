// The settings rows this installation keeps for itself (approval rule, company profile, e-mail
// configuration): one row per key, written with the signed-in user as its writer.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cvv::application::settings {

struct LocalRow {
  std::optional<std::string> value;  // nothing when the column is not text
  std::string updated_at;
  std::string updated_by;
};

// The row of `key`, or nothing; a store failure as the store's text.
Result<std::optional<LocalRow>> read_local_row(Services& services, std::string_view key);

// Inserts the row with a new id, or replaces value, writer and time of the existing one (its id,
// creator and creation time stay).
Result<void> write_local_row(Services& services, std::string_view key, const std::string& value,
                             const std::string& writer);

// The signed-in user's id, "User not logged in" when there is none.
Result<std::string> session_user(Services& services);

// A JSON object of at most kMaxValueBytes, as compact text.
Result<std::string> bounded_text(const json::Json& value);

}  // namespace cvv::application::settings
