#include "domain/calculations/rows.hpp"

#include <algorithm>
#include <string_view>

namespace cvv::domain {

namespace {

// Read afresh on every comparison: no key is cached beside the rows.
std::string_view date_key(const json::Json& row) {
  if (!row.is_object()) return {};
  auto it = row.find("tanggal");
  if (it == row.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

double number_of(const json::Json& row, const char* key) {
  if (!row.is_object()) return 0;
  auto it = row.find(key);
  if (it == row.end() || !it->is_number()) return 0;
  return it->get<double>();
}

}  // namespace

void sort_newest_first(std::vector<json::Json>& rows) {
  // string_view compares as unsigned bytes (char_traits<char>::compare is memcmp-like), and a
  // prefix orders before the longer text.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const json::Json& a, const json::Json& b) { return date_key(a) > date_key(b); });
}

void sort_oldest_first(std::vector<json::Json>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const json::Json& a, const json::Json& b) { return date_key(a) < date_key(b); });
}

double netto_total(std::span<const json::Json> rows) {
  double total = 0;
  for (const auto& r : rows) total += number_of(r, "netto");
  return total;
}

double contract_value_total(std::span<const json::Json> rows) {
  double total = 0;
  for (const auto& r : rows) total += number_of(r, "netto") * number_of(r, "hargaKontrakMill");
  return total;
}

}  // namespace cvv::domain
