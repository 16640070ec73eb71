// The dashboard's figures. Every figure is counted in the store: the dashboard asks for counts
// and sums only, so no row becomes a JSON object just to be counted. The statements name only
// columns the local table has (a missing one reads as NULL) and a table the server's schema has
// not made yet counts as no rows, as a SELECT * of it would.
#include "application/kas/kas.hpp"
#include "application/laporan/laporan.hpp"
#include "domain/value_objects/no_reflas.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <utility>

namespace cvv::application::laporan {

namespace {

using json::Json;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

// A table as the dashboard reads it: its columns, or none when the table does not exist.
class Table {
 public:
  Table(db::Connection& c, std::string_view name) : columns_(db::local_table_columns(c, name)) {}
  bool exists() const { return !columns_.empty(); }
  // The column's name in statement text, or NULL when the table has no such column.
  std::string col(std::string_view name) const {
    for (const auto& c : columns_)
      if (c == name) return db::quote_identifier(name);
    return "NULL";
  }

 private:
  std::vector<std::string> columns_;
};

// The day key of a stored date: a zoned stamp's local day, else the text before its first "T",
// the whole text without one, the window's last day when the value is not text.
std::string day_key(const std::string& column) {
  return fmt::format(
      "CASE WHEN {1} THEN DATE({0}, 'localtime') WHEN typeof({0}) = 'text' THEN (CASE WHEN instr({0}, 'T') > 0 THEN "
      "substr({0}, 1, instr({0}, 'T') - 1) ELSE {0} END) ELSE ?3 END",
      column, sql_zoned(column));
}

Result<Json> one_row(db::Connection& c, const std::string& sql, const db::Params& params) {
  auto rows = db::db_select_helper(c, sql, params);
  if (!rows) return fail(std::move(rows.error()));
  return rows->empty() ? Json::object() : std::move(rows->front());
}

double number_at(const Json& row, std::string_view key) { return member_number(row, key).value_or(0); }

std::int64_t count_at(const Json& row, std::string_view key) {
  auto it = row.find(key);
  return it != row.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

Result<Json> reflas_hari_ini(db::Connection& c, const std::string& today) {
  Table t(c, "reflas");
  if (!t.exists()) return Json{{"jumlah", 0}, {"totalNilai", 0.0}};
  auto row = one_row(
      c,
      fmt::format("SELECT COUNT(*) AS jumlah, TOTAL({}) AS totalNilai FROM reflas WHERE {} = ? "
                  "AND {} IS NULL",
                  sql_number(t.col("nilai_reflas")), sql_local_day(t.col("tanggal_reflas")), t.col("deleted_at")),
      {Json(today)});
  if (!row) return fail(std::move(row.error()));
  return Json{{"jumlah", count_at(*row, "jumlah")}, {"totalNilai", finite_or_zero(number_at(*row, "totalNilai"))}};
}

Result<Json> nota_pending(db::Connection& c) {
  Table t(c, "notas");
  if (!t.exists()) return Json{{"jumlahApproval", 0}, {"jumlahBayar", 0}};
  const std::string status = t.col("status");
  auto row = one_row(c,
                     fmt::format("SELECT COUNT(CASE WHEN {0} IN ('draft', 'validasi_1', 'validasi_2') THEN 1 END) AS "
                                 "approval, COUNT(CASE WHEN {0} IN ('siap_bayar', 'sebagian') THEN 1 END) AS bayar "
                                 "FROM notas WHERE {1} IS NULL",
                                 status, t.col("deleted_at")),
                     {});
  if (!row) return fail(std::move(row.error()));
  return Json{{"jumlahApproval", count_at(*row, "approval")}, {"jumlahBayar", count_at(*row, "bayar")}};
}

Result<Json> kredit_aktif(db::Connection& c) {
  Table t(c, "kredits");
  if (!t.exists()) return Json{{"total", 0.0}, {"jumlahSupplier", 0}};
  // A remainder that is no number falls back to the initial amount; a remainder of 0 does not.
  const std::string sisa = sql_number(t.col("sisa"));
  const std::string supplier = t.col("supplier_id");
  auto row = one_row(c,
                     fmt::format("SELECT TOTAL(COALESCE({0}, {1})) AS total, COUNT(DISTINCT CASE WHEN typeof({2}) = "
                                 "'text' THEN {2} END) AS suppliers FROM kredits WHERE {3} = ? AND {4} IS NULL",
                                 sisa, sql_number(t.col("nilai_awal")), supplier, t.col("status"), t.col("deleted_at")),
                     {Json("aktif")});
  if (!row) return fail(std::move(row.error()));
  return Json{{"total", finite_or_zero(number_at(*row, "total"))}, {"jumlahSupplier", count_at(*row, "suppliers")}};
}

// Counts per day key of one table, added into `days` under `member`.
Result<void> count_per_day(db::Connection& c, std::string_view table, std::string_view date_column,
                           const std::string& start, const std::string& end, std::map<std::string, Json>& days,
                           const char* member) {
  Table t(c, table);
  if (!t.exists()) return {};
  const std::string date = t.col(date_column);
  auto rows = db::db_select_helper(
      c,
      fmt::format("SELECT {0} AS tanggal, COUNT(*) AS n FROM {1} WHERE {2} IS NULL AND {3} >= ?1 AND {3} <= ?2 "
                  "GROUP BY 1",
                  day_key(date), db::quote_identifier(table), t.col("deleted_at"), sql_local_day(date)),
      {Json(start), Json(end), Json(end)});
  if (!rows) return fail(std::move(rows.error()));
  for (const auto& row : *rows) {
    auto key = row.find("tanggal");
    // Text the store cannot hand out as UTF-8 comes back null; it is still a day of its own.
    std::string k = key != row.end() && key->is_string() ? key->get<std::string>() : std::string();
    auto [it, fresh] = days.try_emplace(k, Json{{"tanggal", k}, {"reflas", 0}, {"nota", 0}, {"pembayaran", 0}});
    it->second[member] = it->second[member].get<std::int64_t>() + count_at(row, "n");
  }
  return {};
}

// The cash accounts: each account's balance, their total, and the main account's balance.
struct Kas {
  Json ringkasan;
  double saldo_utama = 0;
};

Kas ringkasan_kas(const Json& accounts) {
  Kas out;
  Json kategori = Json::array();
  double total = 0;
  bool found = false;
  if (accounts.is_array()) {
    for (const auto& a : accounts) {
      const bool has_nama = a.is_object() && a.contains("nama");
      const Json none;
      const Json& id = a.is_object() && a.contains("id") ? a["id"] : none;
      const Json& nama = has_nama ? a["nama"] : (a.is_object() && a.contains("kode") ? a["kode"] : none);
      const double sisa = member_number(a, "sisa").value_or(0);
      total += sisa;
      kategori.push_back(Json{{"kasId", id}, {"kasNama", nama}, {"saldoAkhir", finite_or_zero(sisa)}});
      // A null `nama` is a name of its own (empty), not a reason to look at `kode`.
      if (!found && nama.is_string() &&
          domain::to_upper_unicode(nama.get<std::string>()).find("VARLO") != std::string::npos) {
        found = true;
        out.saldo_utama = sisa;
      }
    }
  }
  out.ringkasan = Json{{"kategori", std::move(kategori)}, {"total", finite_or_zero(total)}};
  return out;
}

}  // namespace

Result<Json> GetDashboardQuery::get_transaksi_mingguan(const std::string& start, const std::string& end) const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  return db::with_connection(**store, [&](db::Connection& c) -> Result<Json> {
    std::map<std::string, Json> days;  // byte order of the keys
    if (auto r = count_per_day(c, "reflas", "tanggal_reflas", start, end, days, "reflas"); !r)
      return fail(std::move(r.error()));
    if (auto n = count_per_day(c, "notas", "tanggal_nota", start, end, days, "nota"); !n)
      return fail(std::move(n.error()));
    Json out = Json::array();
    for (auto& [key, day] : days) out.push_back(std::move(day));
    return out;
  });
}

Result<Json> GetDashboardQuery::execute() const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  const time::Date today_day = cvv::today();
  const std::string today = time::format_date(today_day);
  auto stats = db::with_connection(**store, [&](db::Connection& c) -> Result<Json> {
    auto reflas = reflas_hari_ini(c, today);
    if (!reflas) return fail(std::move(reflas.error()));
    auto notas = nota_pending(c);
    if (!notas) return fail(std::move(notas.error()));
    auto kredit = kredit_aktif(c);
    if (!kredit) return fail(std::move(kredit.error()));
    return Json{
        {"reflasHariIni", std::move(*reflas)}, {"notaPending", std::move(*notas)}, {"kreditAktif", std::move(*kredit)}};
  });
  if (!stats) return fail(std::move(stats.error()));
  // The cash accounts are the server's. A read that failed is told in place of the figures (the
  // other cards still show); an ended session fails the whole.
  auto accounts = kas::GetKasQuery{services, std::nullopt, std::nullopt}.execute();
  Kas kas;
  if (accounts) {
    kas = ringkasan_kas(*accounts);
    (*stats)["saldoKasCVVarlo"] = finite_or_zero(kas.saldo_utama);
  } else if (accounts.error().is(ErrorKind::SessionExpired)) {
    return fail(std::move(accounts.error()));
  } else {
    kas.ringkasan = Json{{"error", accounts.error().text}, {"kind", kind_name(accounts.error().kind)}};
    (*stats)["saldoKasCVVarlo"] = nullptr;
  }
  auto mingguan = get_transaksi_mingguan(time::format_date(time::add_days(today_day, -7)), today);
  if (!mingguan) return fail(std::move(mingguan.error()));
  return Json{{"stats", std::move(*stats)},
              {"ringkasanKas", std::move(kas.ringkasan)},
              {"transaksiMingguan", std::move(*mingguan)},
              {"alerts", Json::array()}};
}

Result<Json> get_dashboard(Services& services) { return GetDashboardQuery{services}.execute(); }

}  // namespace cvv::application::laporan
