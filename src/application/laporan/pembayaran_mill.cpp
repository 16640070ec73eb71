// The mill payment report: the berita acara received in a period with what each bills and what
// the mill paid on it. The payment is read from the berita acara's own row, where recording a
// mill's payment puts it: one row per berita acara, the difference null until a payment is in.
#include "application/laporan/laporan.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <utility>

namespace cvv::application::laporan {

namespace {

using json::Json;

std::string per_ba_sql(const std::string& where) {
  return "SELECT ba.id as beritaAcaraId, ba.mill_id as millId, m.kode as millKode, m.nama as millNama, "
         "ba.periode_awal as periodeAwal, ba.periode_akhir as periodeAkhir, ba.total_tagihan as totalTagihan, "
         "ba.status_pembayaran as statusPembayaran, ba.tanggal_pembayaran as tanggalPembayaran, "
         "ba.pembayaran_diterima as jumlahDiterima, (" +
         sql_number("ba.pembayaran_diterima") + " - " + sql_number("ba.total_tagihan") +
         ") as selisih FROM berita_acaras ba LEFT JOIN mills m ON ba.mill_id = m.id WHERE ba.deleted_at IS NULL" +
         where + " ORDER BY ba.tanggal_terima DESC";
}

}  // namespace

Result<Json> GetLaporanPembayaranMillQuery::execute(const std::optional<GetLaporanPembayaranMillArgs>& args) const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  const GetLaporanPembayaranMillArgs a = args.value_or(GetLaporanPembayaranMillArgs{});
  Conditions where;
  where.add(a.tanggalFrom, " AND DATE(ba.tanggal_terima) >= ?");
  where.add(a.tanggalTo, " AND DATE(ba.tanggal_terima) <= ?");
  where.add(a.millId, " AND ba.mill_id = ?");
  where.add(a.status, " AND ba.status_pembayaran = ?");
  auto rows = db::db_select_helper(**store, per_ba_sql(where.sql), std::move(where.params));
  if (!rows) return fail(std::move(rows.error()));
  double belum = 0;
  for (const auto& row : *rows)
    if (auto s = row.find("statusPembayaran"); s != row.end() && *s == "belum")
      belum += member_number(row, "totalTagihan").value_or(0);
  const double tagihan = row_sum(*rows, "totalTagihan");
  const double diterima = row_sum(*rows, "jumlahDiterima");
  auto dari = a.tanggalFrom ? Json(*a.tanggalFrom) : Json(nullptr);
  auto sampai = a.tanggalTo ? Json(*a.tanggalTo) : Json(nullptr);
  return Json{{"periode", Json{{"dari", std::move(dari)}, {"sampai", std::move(sampai)}}},
              {"perBA", Json(std::move(*rows))},
              {"totalTagihan", tagihan},
              {"totalDiterima", diterima},
              {"totalBelumLunas", belum}};
}

Result<Json> get_laporan_pembayaran_mill(Services& services, const std::optional<GetLaporanPembayaranMillArgs>& args) {
  return GetLaporanPembayaranMillQuery{services}.execute(args);
}

}  // namespace cvv::application::laporan
