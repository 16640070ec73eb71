/*
 * Connects the system commands of the bridge to the system use cases, wrapping outcomes with
 * answer() where the command returns an Answer. The commands about files share data_dir, so the
 * path shown, the copy and the size all refer to one directory.
 */
#include "interface/commands/system.hpp"

#include "application/system/database_copy.hpp"
#include "application/system/system_info.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::system {

namespace use = application::system;

namespace {

use::DataDir data_dir(const Services& services) { return need(services.data_dir, "data directory").app_data_dir(); }

}  // namespace

std::string format_money(double amount) { return use::money_text(amount); }

json::Json get_system_info() { return use::machine(); }

Answer<std::string> get_app_data_dir(Services& services) { return answer(use::data_dir_text(data_dir(services))); }

std::string get_api_base_url(Services& services) { return services.env.api_base_url; }

std::string calculate_checksum(std::string data) { return use::checksum(data); }

std::string generate_device_id() { return use::new_device_id(); }

Answer<std::string> backup_database(Services& services, std::optional<std::string> backup_path) {
  // The permit check is the one setup_hook takes from the host; it goes along with the optional
  // target path.
  return answer(use::backup(data_dir(services), backup_path, services.file_scope_permits));
}

Answer<std::uint64_t> get_database_size(Services& services) { return answer(use::database_size(data_dir(services))); }

}  // namespace cvv::interface::system
