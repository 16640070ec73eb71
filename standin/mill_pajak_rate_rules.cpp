/*
 * Checks the tax percentages written for a mill and finds the ones that apply on a given day. Rows
 * are compared by the first ten characters of their date, so plain string order is date order. A
 * lookup first searches the mill's rows and falls back to 11 and 0.25 percent when none has
 * started yet.
 */
#include "mill_pajak_rate_rules.hpp"

#include "body.hpp"

#include <cmath>

namespace standin {

using nlohmann::json;

std::optional<long long> hundredths(const json& rec, const char* key) {
  auto it = rec.find(key);
  if (it == rec.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v) || v < 0 || v > 100) return std::nullopt;
  // Rounds rather than cuts, so that 0.25 gives 25 whatever the double holds.
  return std::llround(v * 100);
}

std::optional<Answer> rate_fault(Book& book, const json& body, bool update) {
  if (!update) {
    const std::string mill = text(body, "millId");
    if (mill.empty()) return bad("millId wajib diisi");
    if (!book.load("mills", mill)) return missing("Mill tidak ditemukan");
  }
  if (!update || body.contains("tanggal"))
    if (!valid_date(text(body, "tanggal").substr(0, 10))) return bad("tanggal harus berformat YYYY-MM-DD");
  for (const char* key : {"ppnPercent", "pphPercent"}) {
    // An update may leave a percent out; a create needs both.
    if (update && !body.contains(key)) continue;
    if (!hundredths(body, key)) return bad(std::string(key) + " harus angka 0 sampai 100");
  }
  return std::nullopt;
}

std::optional<json> rate_in_force(Book& book, const std::string& mill, const std::string& day) {
  std::optional<json> best;
  const std::string upto = day.substr(0, 10);
  for (auto& r : book.all("mill-pajak-rates")) {
    if (text(r, "millId") != mill) continue;
    const std::string d = text(r, "tanggal").substr(0, 10);
    if (d.empty() || d > upto) continue;
    // Strictly later, so of two rows with the same day the first one found stays. Rows of 1
    // January and 1 March give the January row for 28 February.
    if (!best || d > text(*best, "tanggal").substr(0, 10)) best = std::move(r);
  }
  return best;
}

Answer effective_rate(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  auto opt = [&](const char* key) {
    auto it = o.find(key);
    return it == o.end() ? std::string() : it->second;
  };
  const std::string mill = opt("millId"), day = opt("tanggal");
  if (mill.empty()) return bad("millId wajib diisi");
  if (!valid_date(day.substr(0, 10))) return bad("tanggal harus berformat YYYY-MM-DD");
  auto row = rate_in_force(book, mill, day);
  // The source field tells the caller whether a stored row or the fixed percentages answered.
  if (!row)
    return {200,
            ok_envelope({{"ppnPercent", 11.0}, {"pphPercent", 0.25}, {"source", "default"}, {"tanggal", nullptr}})};
  return {200, ok_envelope({{"ppnPercent", number(*row, "ppnPercent", 11.0)},
                            {"pphPercent", number(*row, "pphPercent", 0.25)},
                            {"source", "rate"},
                            {"tanggal", row->value("tanggal", json())}})};
}

}  // namespace standin
