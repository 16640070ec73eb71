#include "interface/commands/system.hpp"

#include "application/system/database_copy.hpp"
#include "application/system/system_info.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::system {

namespace use = application::system;

std::string format_money(double amount) { return use::money_text(amount); }

json::Json get_system_info() { return use::machine(); }

std::expected<std::string, std::string> get_app_data_dir(shell::AppHandle app) {
  return answer(use::data_dir_text(app.host().app_data_dir()));
}

std::string calculate_checksum(std::string data) { return use::checksum(data); }

std::string generate_device_id() { return use::new_device_id(); }

std::expected<std::string, std::string> backup_database(std::optional<std::string> backup_path, shell::AppHandle app) {
  return answer(use::backup(app.host().app_data_dir(), backup_path,
                            [app](const std::filesystem::path& p) { return app.host().file_scope_permits(p); }));
}

std::expected<std::uint64_t, std::string> get_database_size(shell::AppHandle app) {
  return answer(use::database_size(app.host().app_data_dir()));
}

}  // namespace cvv::interface::system
