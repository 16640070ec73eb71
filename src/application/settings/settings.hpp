// The settings kept by key: the shared ones the server holds (the capital settings, the debtor
// line of the daily report), the ones this installation keeps for itself (the approval rule, the
// company profile, the e-mail configuration, the nota signatory), and the signed-in user's own
// profile. Session and offline-login keys are the session's alone: nothing here reads or writes
// them.
#pragma once

#include "application/done.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::application::settings {

// A stored setting value may hold at most this much text.
inline constexpr std::size_t kMaxValueBytes = 64 * 1024;

// ---- by key ----

// Whether `key` has the shape of a setting key: [a-z0-9_.-]{1,100}.
bool is_setting_key(std::string_view key);

// One setting (server first, else the local row; null when it exists nowhere), or the list.
Result<json::Json> get_settings(Services& services, const std::optional<std::string>& key);

// The keys a page may write straight into the local table.
bool page_may_save(std::string_view key);
Result<void> save_setting(Services& services, const std::string& key, const std::string& value);

// ---- shared settings written to the server ----

struct UpdateSettingArgs {
  std::string key;
  std::string value;
};
CVV_RECORD(UpdateSettingArgs, key, value)

struct UpdatedSetting {
  bool success = true;
  std::string message;
  UpdateSettingArgs data;
};
CVV_RECORD(UpdatedSetting, success, message, data)

Result<UpdatedSetting> update_setting(Services& services, const UpdateSettingArgs& args);

bool is_valid_time_format(std::string_view text);
bool is_valid_uuid(std::string_view text);
// A valid time of day written as the readers of `modal.reset_time` parse it: "9:5" -> "09:05".
std::string normalized_time(std::string_view text);

// ---- approval rule ----

struct ApprovalSettings {
  int requiredApprovals = 2;
  std::string updatedAt;
  std::string updatedBy;
};
CVV_RECORD(ApprovalSettings, requiredApprovals, updatedAt, updatedBy)

Result<ApprovalSettings> get_approval_settings(Services& services);
Result<Done> update_approval_settings(Services& services, const json::Json& data);

// ---- company profile ----

Result<json::Json> get_company_profile(Services& services);
Result<Done> update_company_profile(Services& services, const json::Json& data);

// ---- e-mail configuration ----

Result<json::Json> get_email_configuration(Services& services);
Result<Done> update_email_configuration(Services& services, const json::Json& data);
Result<Done> test_email(Services& services, const json::Json& data);

// ---- the signed-in user's profile ----

struct UserProfile {
  std::string id;
  std::string username;
  std::string nama;
  std::string email;
  std::vector<std::string> roles;
  std::vector<std::string> permissions;
};
CVV_RECORD(UserProfile, id, username, nama, email, roles, permissions)

Result<UserProfile> get_current_user_profile(Services& services);

}  // namespace cvv::application::settings
