#include "domain/calculations/rows.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace cvv::domain {

namespace {

// Read afresh on every comparison: no key is cached beside the rows.
// The object's own map is searched with a view of the name: no text is built per comparison.
std::string_view date_key(const json::Json& row) {
  if (!row.is_object()) return {};
  const auto& members = row.get_ref<const json::Json::object_t&>();
  auto it = members.find(std::string_view("tanggal"));
  if (it == members.end() || !it->second.is_string()) return {};
  return it->second.get_ref<const std::string&>();
}

double number_of(const json::Json& row, const char* key) {
  if (!row.is_object()) return 0;
  auto it = row.find(key);
  if (it == row.end() || !it->is_number()) return 0;
  return it->get<double>();
}

}  // namespace

namespace {

// Sorts the positions, not the rows, then moves each row once along the cycles of the order found:
// a row is never copied, and the scratch is one position per row.
template <typename Before>
void reorder_by(std::vector<json::Json>& rows, Before before) {
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0U);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return before(rows[a], rows[b]); });
  // order[i] names the row that belongs at i; each visited place is marked by pointing at itself.
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    json::Json held = std::move(rows[start]);
    std::uint32_t at = start;
    while (order[at] != start) {
      const std::uint32_t from = order[at];
      rows[at] = std::move(rows[from]);
      order[at] = at;
      at = from;
    }
    rows[at] = std::move(held);
    order[at] = at;
  }
}

}  // namespace

void sort_newest_first(std::vector<json::Json>& rows) {
  // string_view compares as unsigned bytes (char_traits<char>::compare is memcmp-like), and a
  // prefix orders before the longer text.
  reorder_by(rows, [](const json::Json& a, const json::Json& b) { return date_key(a) > date_key(b); });
}

void sort_oldest_first(std::vector<json::Json>& rows) {
  reorder_by(rows, [](const json::Json& a, const json::Json& b) { return date_key(a) < date_key(b); });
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
