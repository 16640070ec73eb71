/*
 * Holds the list of keys and turns a value's text into an acceptance or a refusal. One helper
 * parses the approval count both when a value is written and when the stored one is read, so both
 * sides keep the same range. Text it cannot use is refused on a write and replaced by the default
 * on a read.
 */
#include "settings_rules.hpp"

#include <array>
#include <regex>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::array<std::string_view, 5> kKeys{"modal.reset_time", "modal.default_kategori_nota",
                                                "modal.default_kategori_operasional", "laporan_harian.debitur",
                                                kApprovalSetting};
constexpr int kDefaultApprovals = 2;

// The count of {"requiredApprovals": n} as text, when it is a whole number 1..10.
std::optional<int> approvals_in(const std::string& text) {
  // With exceptions off, broken text gives a discarded value, which is no object and so ends as
  // nothing.
  const json v = json::parse(text, nullptr, false);
  if (!v.is_object() || !v.contains("requiredApprovals") || !v["requiredApprovals"].is_number_integer())
    return std::nullopt;
  // Read wide, so a huge number meets the range check before it is narrowed to int. A count of 3
  // gives 3; 0, 11 and 2.5 give nothing.
  const auto n = v["requiredApprovals"].get<long long>();
  if (n < 1 || n > 10) return std::nullopt;
  return static_cast<int>(n);
}

}  // namespace

bool known_setting(std::string_view key) {
  for (auto k : kKeys)
    if (k == key) return true;
  return false;
}

// An unknown key falls through to the right of the modal keys, so known_setting has to be asked
// first.
std::string_view setting_right(std::string_view key) {
  if (key == kApprovalSetting) return "user:manage";
  return key == "laporan_harian.debitur" ? "kas:laporan-harian-pembukuan" : "kas:settings-modal";
}

int approval_count(const std::optional<json>& setting) {
  if (!setting || !setting->value("deletedAt", json()).is_null()) return kDefaultApprovals;
  const json v = setting->value("value", json());
  if (!v.is_string()) return kDefaultApprovals;
  return approvals_in(v.get<std::string>()).value_or(kDefaultApprovals);
}

std::optional<Answer> setting_value_fault(std::string_view key, const json& body,
                                          const std::function<bool(const std::string&)>& category_active) {
  if (!body.is_object() || !body.contains("value") || !body["value"].is_string()) return bad("value wajib berupa teks");
  const std::string v = body["value"].get<std::string>();
  if (key == "modal.reset_time") {
    static const std::regex hhmm("^([01][0-9]|2[0-3]):[0-5][0-9]$");
    if (!std::regex_match(v, hhmm)) return bad("Format waktu tidak valid. Gunakan format HH:mm (e.g., 09:00)");
  } else if (key == kApprovalSetting) {
    if (!approvals_in(v)) return bad("requiredApprovals must be between 1 and 10");
  } else if (key == "laporan_harian.debitur") {
    if (code_points(v) > 500) return bad("Debitur maksimal 500 karakter");
    // Bytes of a multi-byte UTF-8 character are 0x80 or higher, so this refuses just the ASCII
    // control characters, tabs and line breaks included.
    for (unsigned char c : v)
      if (c < 0x20 || c == 0x7F) return bad("Debitur tidak boleh berisi karakter kontrol");
  } else if (!category_active(v)) {
    return bad("Kategori tidak ditemukan atau tidak aktif");
  }
  return std::nullopt;
}

}  // namespace standin
