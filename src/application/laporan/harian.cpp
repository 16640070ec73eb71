// The daily report of capital and cash: what came in, what was allocated, paid and spent on one
// date, and the balance each allocation category held at the end of it. Days are the store's
// DATE() of the stored value (a zoned time stamp counts on its UTC day), compared as text.
#include "application/laporan/laporan.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <utility>

namespace cvv::application::laporan {

namespace {

using json::Json;

constexpr std::string_view kModalMasuk =
    "SELECT m.id, strftime('%H:%M', m.created_at) as waktu, m.jumlah, ba.nama_bank as bank, u.nama as admin "
    "FROM modal m LEFT JOIN bank_accounts ba ON m.bank_account_id = ba.id LEFT JOIN users u ON m.created_by = u.id "
    "WHERE DATE(m.tanggal) = ? AND m.deleted_at IS NULL ORDER BY m.created_at ASC";

constexpr std::string_view kAlokasi =
    "SELECT th.id, strftime('%H:%M', th.created_at) as waktu, th.keterangan, th.jumlah as totalAlokasi, "
    "th.kategori_alokasi_modal_id as kasId, kam.nama as kasNama FROM transaksi_history th "
    "LEFT JOIN kategori_alokasi_modal kam ON th.kategori_alokasi_modal_id = kam.id "
    "WHERE DATE(th.tanggal) = ? AND th.jenis = 'alokasi' AND th.deleted_at IS NULL ORDER BY th.created_at ASC";

constexpr std::string_view kPembayaran =
    "SELECT COUNT(DISTINCT p.nota_id) as jumlahNota, COALESCE(SUM(p.jumlah_bayar), 0) as totalNominal, "
    "json_group_array(json_object('noNota', n.no_nota, 'supplier', s.nama, 'jumlahBayar', p.jumlah_bayar, "
    "'waktu', strftime('%H:%M', p.tanggal_bayar))) as detail FROM pembayarans p "
    "LEFT JOIN notas n ON p.nota_id = n.id LEFT JOIN suppliers s ON n.supplier_id = s.id "
    "WHERE DATE(p.tanggal_bayar) = ? AND p.deleted_at IS NULL";

constexpr std::string_view kPengeluaran =
    "SELECT th.id, strftime('%H:%M', th.created_at) as waktu, COALESCE(kt.nama, 'Operasional') as kategori, "
    "ABS(th.jumlah) as jumlah, kam.nama as kasNama, th.keterangan FROM transaksi_history th "
    "LEFT JOIN kategori_alokasi_modal kam ON th.kategori_alokasi_modal_id = kam.id "
    "LEFT JOIN kategori_transaksis kt ON th.kategori_transaksi_id = kt.id "
    "WHERE DATE(th.tanggal) = ? AND th.jenis = 'pengeluaran_operasional' AND th.deleted_at IS NULL "
    "ORDER BY th.created_at ASC";

constexpr std::string_view kSaldo =
    "SELECT kam.id as kasId, kam.nama as kasNama, COALESCE(SUM(CASE WHEN th.sisa IS NOT NULL AND th.sisa > 0 "
    "THEN th.sisa ELSE 0 END), 0) as saldoAkhir FROM kategori_alokasi_modal kam "
    "LEFT JOIN transaksi_history th ON kam.id = th.kategori_alokasi_modal_id AND DATE(th.tanggal) <= ? "
    "AND th.deleted_at IS NULL WHERE kam.deleted_at IS NULL GROUP BY kam.id, kam.nama ORDER BY kam.nama ASC";

Json text_or_null(const Json& row, std::string_view key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? *it : Json(nullptr);
}

// An allocation row carries its category inside `alokasi`, one element, with its amount.
Json reshape_alokasi(Json row) {
  if (!row.is_object()) return row;
  Json one{{"kasId", text_or_null(row, "kasId")},
           {"kasNama", text_or_null(row, "kasNama")},
           {"jumlah", member_number(row, "totalAlokasi").value_or(0)}};
  row.erase("kasId");
  row.erase("kasNama");
  row["alokasi"] = Json::array({std::move(one)});
  return row;
}

Json pembayaran(Rows rows) {
  if (rows.empty()) return Json{{"jumlahNota", 0}, {"totalNominal", 0}, {"detail", Json::array()}};
  Json row = std::move(rows.front());
  if (row.is_object())
    if (auto it = row.find("detail"); it != row.end() && it->is_string()) {
      auto parsed = json::parse(it->get_ref<const std::string&>());
      if (parsed && parsed->value.is_array()) *it = std::move(parsed->value);
    }
  return row;
}

}  // namespace

Result<Json> GetLaporanHarianQuery::execute() const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  const db::Params day{Json(tanggal)};
  auto modal = db::db_select_helper(**store, kModalMasuk, day);
  if (!modal) return fail(std::move(modal.error()));
  auto alokasi = db::db_select_helper(**store, kAlokasi, day);
  if (!alokasi) return fail(std::move(alokasi.error()));
  auto bayar = db::db_select_helper(**store, kPembayaran, day);
  if (!bayar) return fail(std::move(bayar.error()));
  auto keluar = db::db_select_helper(**store, kPengeluaran, day);
  if (!keluar) return fail(std::move(keluar.error()));
  auto saldo = db::db_select_helper(**store, kSaldo, day);
  if (!saldo) return fail(std::move(saldo.error()));

  Json alokasi_rows = Json::array();
  for (auto& row : *alokasi) alokasi_rows.push_back(reshape_alokasi(std::move(row)));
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
