// The server's rules for the shared settings: which keys it keeps, the right each needs, and
// what a value must look like. The client checks the same; the server never trusts that.
#pragma once

#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The two allocation categories of the demo: the cash of the weighing post (the nota default)
// and the operational cash; a third, inactive one is seeded beside them.
inline constexpr const char* kDemoKategoriNota = "7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e01";
inline constexpr const char* kDemoKategoriOperasional = "7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e02";
inline constexpr const char* kDemoKategoriNonaktif = "7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e03";

// Whether the server keeps this key.
bool known_setting(std::string_view key);
// The right a change of the key needs.
std::string_view setting_right(std::string_view key);
// The settings every fresh server starts with.
nlohmann::json default_settings();
// The demo allocation categories, as records of "kas/kategori-alokasi-modal".
nlohmann::json demo_kategori_alokasi_modal();

// Why the value cannot be stored, or nothing. `category_active` tells whether an id names a
// live, active allocation category.
std::optional<Answer> setting_value_fault(std::string_view key, const nlohmann::json& body,
                                          const std::function<bool(const std::string&)>& category_active);

}  // namespace standin
