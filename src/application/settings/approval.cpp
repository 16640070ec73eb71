#include "application/settings/approval.hpp"

#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "application/settings/local_rows.hpp"
#include "application/settings/settings.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "support/json.hpp"

#include <limits>

namespace cvv::application::settings {

namespace {

constexpr std::string_view kApprovalKey = "approval";
constexpr std::int64_t kMinApprovals = 1;
constexpr std::int64_t kMaxApprovals = 10;

// A non-negative whole JSON number (2.0 is a fraction here), or nothing.
std::optional<std::int64_t> whole_count(const json::Json& v) {
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= std::numeric_limits<int>::max())
    return v.get<std::int64_t>();
  return std::nullopt;
}

int count_in(const std::optional<std::string>& value) {
  if (!value) return kDefaultRequiredApprovals;
  const json::Json parsed = json::parse_or_discarded(*value);
  if (parsed.is_discarded() || !parsed.is_object()) return kDefaultRequiredApprovals;
  auto it = parsed.find("requiredApprovals");
  if (it == parsed.end()) return kDefaultRequiredApprovals;
  auto n = whole_count(*it);
  return n ? static_cast<int>(*n) : kDefaultRequiredApprovals;
}

}  // namespace

Result<ApprovalSettings> get_approval_settings(Services& services) {
  auto row = read_local_row(services, kApprovalKey);
  if (!row) return fail(row.error().prefixed("Failed to query approval settings: "));
  if (!*row) return ApprovalSettings{};
  return ApprovalSettings{count_in((*row)->value), (*row)->updated_at, (*row)->updated_by};
}

Result<Done> update_approval_settings(Services& services, const json::Json& data) {
  // The server decides every new nota's count from its own setting: a change made offline
  // would show a rule the server does not apply.
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, "Pengaturan approval memerlukan koneksi internet."))
    return fail(std::move(*stop));
  if (auto refused = online::missing_right(services, server, permissions::kUserManage))
    return fail(std::move(*refused));
  const auto it = data.is_object() ? data.find("requiredApprovals") : data.end();
  const auto n = data.is_object() && it != data.end() ? whole_count(*it) : std::nullopt;
  if (!n) return fail(Error::invalid_argument("requiredApprovals is required"));
  // The page's bounds hold for every caller: 0 would let a nota be paid unapproved.
  if (*n < kMinApprovals || *n > kMaxApprovals)
    return fail(Error::invalid_argument("requiredApprovals must be between 1 and 10"));
  // Who changed it is the signed-in user, whatever the page says.
  auto user = session_user(services);
  if (!user) return fail(std::move(user.error()));
  const std::string value = json::Json{{"requiredApprovals", *n}}.dump();
  const json::Json body{{"value", value}};
  auto sent = online::send(server, online::Method::Put, "/kas/settings/approval", &body,
                           {"APPROVAL", "❌ API PUT failed: ", "Gagal menyimpan pengaturan approval: "});
  if (!sent) return fail(std::move(sent.error()));
  auto written = write_local_row(services, kApprovalKey, value, *user);
  if (!written) return fail(std::move(written.error()));
  return Done{"Approval settings updated successfully"};
}

}  // namespace cvv::application::settings
