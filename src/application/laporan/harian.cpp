// The daily report of capital and cash: what came in, what was allocated, paid and spent on one
// date, and the balance each allocation category held at the end of it. Days and times are the
// office's local ones (a zoned time stamp on the local clock), days compared as text.
#include "application/laporan/laporan.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <fmt/format.h>

#include <utility>

namespace cvv::application::laporan {

namespace {

using json::Json;

// Built once: the day and time expressions read zoned stamps on the local clock.
const std::string& sql_modal_masuk() {
  // The day filter goes by tanggal, while the shown time and the order come from created_at. An
  // entry made at 09:15 today for yesterday therefore appears in yesterday's report with 09:15.
  // The left joins keep a row whose bank or user is not found, with null in that column.
  static const std::string sql = fmt::format(
      "SELECT m.id, {} as waktu, m.jumlah, ba.nama_bank as bank, u.nama as admin "
      "FROM modal m LEFT JOIN bank_accounts ba ON m.bank_account_id = ba.id LEFT JOIN users u ON m.created_by = u.id "
      "WHERE {} = ? AND m.deleted_at IS NULL ORDER BY m.created_at ASC",
      sql_local_hhmm("m.created_at"), sql_local_day("m.tanggal"));
  return sql;
}

const std::string& sql_alokasi() {
  // The category columns come out flat here and reshape_alokasi moves them by these aliases, so an
  // alias renamed in one place must be renamed in the other.
  static const std::string sql = fmt::format(
      "SELECT th.id, {} as waktu, th.keterangan, th.jumlah as totalAlokasi, "
      "th.kategori_alokasi_modal_id as kasId, kam.nama as kasNama FROM transaksi_history th "
      "LEFT JOIN kategori_alokasi_modal kam ON th.kategori_alokasi_modal_id = kam.id "
      "WHERE {} = ? AND th.jenis = 'alokasi' AND th.deleted_at IS NULL ORDER BY th.created_at ASC",
      sql_local_hhmm("th.created_at"), sql_local_day("th.tanggal"));
  return sql;
}

// A payment on a nota deleted here counts no more than a deleted payment does.
const std::string& sql_pembayaran() {
  // An aggregate without GROUP BY yields one row even when no payment matches, hence the COALESCE
  // that turns the empty sum into 0. Notas are counted once but payments each: 100 and 50 paid on
  // the same nota give jumlahNota 1, totalNominal 150 and two detail entries.
  static const std::string sql = fmt::format(
      "SELECT COUNT(DISTINCT p.nota_id) as jumlahNota, COALESCE(SUM(p.jumlah_bayar), 0) as totalNominal, "
      "json_group_array(json_object('noNota', n.no_nota, 'supplier', s.nama, 'jumlahBayar', p.jumlah_bayar, "
      "'waktu', {})) as detail FROM pembayarans p "
      "LEFT JOIN notas n ON p.nota_id = n.id LEFT JOIN suppliers s ON n.supplier_id = s.id "
      "WHERE {} = ? AND p.deleted_at IS NULL AND n.deleted_at IS NULL",
      sql_local_hhmm("p.tanggal_bayar"), sql_local_day("p.tanggal_bayar"));
  return sql;
}

const std::string& sql_pengeluaran() {
  // ABS makes the amount positive whatever sign is stored, so -50000 is reported and totalled as
  // 50000. An expense without a matching transaction category is shown under 'Operasional'.
  static const std::string sql = fmt::format(
      "SELECT th.id, {} as waktu, COALESCE(kt.nama, 'Operasional') as kategori, "
      "ABS(th.jumlah) as jumlah, kam.nama as kasNama, th.keterangan FROM transaksi_history th "
      "LEFT JOIN kategori_alokasi_modal kam ON th.kategori_alokasi_modal_id = kam.id "
      "LEFT JOIN kategori_transaksis kt ON th.kategori_transaksi_id = kt.id "
      "WHERE {} = ? AND th.jenis = 'pengeluaran_operasional' AND th.deleted_at IS NULL "
      "ORDER BY th.created_at ASC",
      sql_local_hhmm("th.created_at"), sql_local_day("th.tanggal"));
  return sql;
}

// Sums what is left of each category's transactions dated up to and including the day. The date
// and deletion tests on th sit in the join condition because in WHERE they would drop a category
// with no matching transaction; here it stays, with 0. Null or negative remainders add nothing:
// 500, -200 and null give 500.
const std::string& sql_saldo() {
  static const std::string sql = fmt::format(
      "SELECT kam.id as kasId, kam.nama as kasNama, COALESCE(SUM(CASE WHEN th.sisa IS NOT NULL AND th.sisa > 0 "
      "THEN th.sisa ELSE 0 END), 0) as saldoAkhir FROM kategori_alokasi_modal kam "
      "LEFT JOIN transaksi_history th ON kam.id = th.kategori_alokasi_modal_id AND {} <= ? "
      "AND th.deleted_at IS NULL WHERE kam.deleted_at IS NULL GROUP BY kam.id, kam.nama ORDER BY kam.nama ASC",
      sql_local_day("th.tanggal"));
  return sql;
}

// A value of another type becomes null as well: an id stored as the number 7 comes out as null,
// not as "7".
Json text_or_null(const Json& row, std::string_view key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? *it : Json(nullptr);
}

// An allocation row carries its category inside `alokasi`, one element, with its amount.
Json reshape_alokasi(Json row) {
  if (!row.is_object()) return row;
  // The values are copied before the erasures below, which would otherwise leave nothing to read.
  // totalAlokasi stays on the row too, so the amount appears both there and inside the element.
  Json one{{"kasId", text_or_null(row, "kasId")},
           {"kasNama", text_or_null(row, "kasNama")},
           {"jumlah", member_number(row, "totalAlokasi").value_or(0)}};
  row.erase("kasId");
  row.erase("kasNama");
  row["alokasi"] = Json::array({std::move(one)});
  return row;
}

Json pembayaran(Rows rows) {
  // Keeps the answer's shape the same when the read returns no row at all.
  if (rows.empty()) return Json{{"jumlahNota", 0}, {"totalNominal", 0}, {"detail", Json::array()}};
  Json row = std::move(rows.front());
  if (row.is_object())
    if (auto it = row.find("detail"); it != row.end() && it->is_string()) {
      // SQLite returns the aggregated array as text, so it is parsed here to reach the caller as a
      // real array and not as a quoted string. Text that does not parse to an array is left as it
      // was.
      auto parsed = json::parse(it->get_ref<const std::string&>());
      if (parsed && parsed->value.is_array()) *it = std::move(parsed->value);
    }
  return row;
}

}  // namespace

// Runs five reads in turn, each ending the report with its own error if it fails, so a report is
// never returned with a section missing. The rows are then reshaped, totalled and moved into one
// object.
Result<Json> GetLaporanHarianQuery::execute() const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  // The same single parameter serves all five statements, so each must keep exactly one
  // placeholder, the day.
  const db::Params day{Json(tanggal)};
  auto modal = db::db_select_helper(**store, sql_modal_masuk(), day);
  if (!modal) return fail(std::move(modal.error()));
  auto alokasi = db::db_select_helper(**store, sql_alokasi(), day);
  if (!alokasi) return fail(std::move(alokasi.error()));
  auto bayar = db::db_select_helper(**store, sql_pembayaran(), day);
  if (!bayar) return fail(std::move(bayar.error()));
  auto keluar = db::db_select_helper(**store, sql_pengeluaran(), day);
  if (!keluar) return fail(std::move(keluar.error()));
  auto saldo = db::db_select_helper(**store, sql_saldo(), day);
  if (!saldo) return fail(std::move(saldo.error()));

  Json alokasi_rows = Json::array();
  for (auto& row : *alokasi) alokasi_rows.push_back(reshape_alokasi(std::move(row)));
  // Both totals are taken before the answer is built, because building it moves the rows out of
  // keluar and saldo and a later sum would no longer find them.
  const double total_keluar = row_sum(*keluar, "jumlah");
  const double total_saldo = row_sum(*saldo, "saldoAkhir");
  return Json{{"tanggal", tanggal},
              {"modalMasuk", Json(std::move(*modal))},
              {"alokasiModal", std::move(alokasi_rows)},
              {"pembayaranReflas", pembayaran(std::move(*bayar))},
              {"pengeluaranOperasional", Json{{"total", total_keluar}, {"detail", Json(std::move(*keluar))}}},
              {"saldoAkhirPerKas", Json(std::move(*saldo))},
              {"totalSaldoAkhir", total_saldo}};
}

Result<Json> get_laporan_harian(Services& services, const GetLaporanHarianArgs& args) {
  return GetLaporanHarianQuery{services, args.tanggal}.execute();
}

}  // namespace cvv::application::laporan
