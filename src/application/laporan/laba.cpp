// The realised profit per mill: deliveries reconciled against a mill's report and paid by the
// mill, grouped by the mill stored on the delivery and broken down by contract price. A delivery
// whose mill is not in the local master still forms the row of its own mill id (without code and
// name), so every breakdown adds up to its row; only deliveries without a mill form the null row.
#include "application/laporan/laporan.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <map>
#include <utility>

namespace cvv::application::laporan {

namespace {

using json::Json;

// Both statements below share this text, so a mill's row and its price breakdown are drawn from
// the same deliveries. It already opens the WHERE clause, which is why each added condition starts
// with AND.
constexpr std::string_view kCounted = " WHERE r.deleted_at IS NULL AND r.is_rekonsiliasi = 1 AND r.paid_by_mill = 1";

// Null, a missing member and text of digits all become 0 here, so the arithmetic below needs no
// checks of its own.
double number_or_zero(const Json& row, std::string_view key) { return member_number(row, key).value_or(0); }

// Looks the key up without inserting it, so a missing column shows up as an explicit null in the
// result.
Json member_or_null(const Json& row, std::string_view key) {
  auto it = row.find(key);
  return it == row.end() ? Json(nullptr) : *it;
}

}  // namespace

Result<Json> GetLaporanLabaQuery::execute(const std::optional<GetLaporanLabaArgs>& args) const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  // Checked before any statement runs: a user without the right gets the error and no figure is
  // read.
  if (auto refused = online::missing_right(services, services.server(), permissions::kReportProfit))
    return fail(std::move(*refused));
  const GetLaporanLabaArgs a = args.value_or(GetLaporanLabaArgs{});
  // One set of conditions serves both statements. The first takes a copy of the parameters and the
  // second moves them out, so the two calls cannot simply be swapped.
  Conditions where;
  where.add(a.tanggalFrom, " AND DATE(r.tanggal_reflas) >= ?");
  where.add(a.tanggalTo, " AND DATE(r.tanggal_reflas) <= ?");
  where.add(a.millId, " AND r.mill_id = ?");

  // totalHargaKontrakNetto sums netto times price per delivery, which weights each contract price
  // by its kilograms; a delivery without a price counts at 0. The LEFT JOIN keeps deliveries whose
  // mill has no master row.
  auto per_mill = db::db_select_helper(
      **store,
      std::string("SELECT r.mill_id as millId, m.kode as millKode, m.nama as millNama, "
                  "COALESCE(SUM(r.netto), 0) as totalNetto, "
                  "COALESCE(SUM(r.netto * COALESCE(r.harga_kontrak_mill, 0)), 0) as totalHargaKontrakNetto, "
                  "COALESCE(SUM(r.nilai_reflas), 0) as totalNilaiReflas, COUNT(r.id) as jumlahReflas "
                  "FROM reflas r LEFT JOIN mills m ON r.mill_id = m.id") +
          std::string(kCounted) + where.sql + " GROUP BY r.mill_id ORDER BY r.mill_id",
      where.params);
  if (!per_mill) return fail(std::move(per_mill.error()));
  // Grouping on the COALESCE puts deliveries without a price and those priced 0 in one group. The
  // price order runs across all mills, and appending in that order below keeps it within each
  // mill.
  auto per_price = db::db_select_helper(
      **store,
      std::string("SELECT r.mill_id as millId, COALESCE(r.harga_kontrak_mill, 0) as hargaKontrak, "
                  "COALESCE(SUM(r.netto), 0) as totalNetto, COALESCE(SUM(r.nilai_reflas), 0) as totalNilaiReflas, "
                  "COUNT(r.id) as jumlahReflas FROM reflas r") +
          std::string(kCounted) + where.sql +
          " GROUP BY r.mill_id, COALESCE(r.harga_kontrak_mill, 0) ORDER BY hargaKontrak DESC",
      std::move(where.params));
  if (!per_price) return fail(std::move(per_price.error()));

  // The price groups under their mill id as stored (null and "" apart), highest price first.
  std::map<std::string, Json> breakdowns;
  for (const auto& row : *per_price) {
    if (!row.is_object()) continue;
    const double k = number_or_zero(row, "hargaKontrak");
    const double n = number_or_zero(row, "totalNetto");
    const double v = number_or_zero(row, "totalNilaiReflas");
    auto c = row.find("jumlahReflas");
    const std::int64_t count = c != row.end() && c->is_number_integer() ? c->get<std::int64_t>() : 0;
    // The supplier's price is the mean paid per kilogram. With n = 1000, v = 2000000 and k = 2500,
    // s is 2000, the margin 500 and the profit 500000. The test on n avoids dividing by zero; with
    // n = 0 the margin shows k and the profit is 0.
    const double s = n > 0 ? v / n : 0;
    // The dumped JSON is the key, so null gives null without quotes and an empty text gives a pair
    // of quotes. An existing list is left as it is and only appended to.
    auto [it, fresh] = breakdowns.try_emplace(member_or_null(row, "millId").dump(), Json::array());
    it->second.push_back(Json{{"hargaKontrak", k},
                              {"totalNetto", n},
                              {"totalNilaiReflas", v},
                              {"marginPerKg", k - s},
                              {"totalLaba", n * (k - s)},
                              {"jumlahReflas", count}});
  }

  Rows mills;
  for (const auto& row : *per_mill) {
    if (!row.is_object()) {
      mills.push_back(row);
      continue;
    }
    const double n = number_or_zero(row, "totalNetto");
    const double t = number_or_zero(row, "totalHargaKontrakNetto");
    const double v = number_or_zero(row, "totalNilaiReflas");
    // The weighted mean contract price: 600 kg at 2500 and 400 kg at 2000 give t = 2300000, n =
    // 1000 and k = 2300. For a positive n, n * (k - s) then comes to t - v, rounding aside.
    const double k = n > 0 ? t / n : 0;
    const double s = n > 0 ? v / n : 0;
    Json mill_id = member_or_null(row, "millId");
    Json breakdown = Json::array();
    // The key must be dumped before mill_id is moved into the row below. Moving the list out is
    // fine because GROUP BY yields one row per mill id; without a match the breakdown stays an
    // empty array.
    if (auto it = breakdowns.find(mill_id.dump()); it != breakdowns.end()) breakdown = std::move(it->second);
    mills.push_back(Json{{"millId", std::move(mill_id)},
                         {"millKode", member_or_null(row, "millKode")},
                         {"millNama", member_or_null(row, "millNama")},
                         {"totalNetto", n},
                         {"hargaKontrak", k},
                         {"hargaSupplier", s},
                         {"marginPerKg", k - s},
                         {"totalLaba", n * (k - s)},
                         {"breakdown", std::move(breakdown)}});
  }
  // Summed before the rows are moved into the answer.
  const double grand = row_sum(mills, "totalLaba");
  // A limit that was not given is reported as an empty text, not as null.
  return Json{{"periode", Json{{"dari", a.tanggalFrom.value_or("")}, {"sampai", a.tanggalTo.value_or("")}}},
              {"perMill", Json(std::move(mills))},
              {"grandTotalLaba", grand}};
}

Result<Json> get_laporan_laba(Services& services, const std::optional<GetLaporanLabaArgs>& args) {
  return GetLaporanLabaQuery{services}.execute(args);
}

}  // namespace cvv::application::laporan
