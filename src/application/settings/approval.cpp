#include "application/settings/approval.hpp"

#include "infrastructure/database_helpers/settings_store.hpp"
#include "support/json.hpp"

#include <limits>

namespace cvv::application::settings {

int required_approvals(db::Pool* store) {
  if (!store) return kDefaultRequiredApprovals;
  auto value = db::get_setting(*store, "approval");
  if (!value || !*value) return kDefaultRequiredApprovals;
  const json::Json parsed = json::parse_or_discarded(**value);
  if (parsed.is_discarded() || !parsed.is_object()) return kDefaultRequiredApprovals;
  auto it = parsed.find("requiredApprovals");
  if (it == parsed.end()) return kDefaultRequiredApprovals;
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    return static_cast<int>(it->get<std::uint64_t>());
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
      it->get<std::int64_t>() <= std::numeric_limits<int>::max())
    return static_cast<int>(it->get<std::int64_t>());
  return kDefaultRequiredApprovals;
}

}  // namespace cvv::application::settings
