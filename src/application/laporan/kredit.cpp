// The credit report: per supplier its credits, their totals and the grand total still owed.
// The store groups and sums (text of digits counts as its number there, as the store's SUM
// reads it); a status narrows the credits and the totals alike.
#include "application/laporan/laporan.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <utility>

namespace cvv::application::laporan {

namespace {

using json::Json;

constexpr std::string_view kPerSupplier =
    "SELECT s.id as supplierId, s.nama as supplierNama, "
    "json_group_array(json_object('id', k.id, 'tanggalKredit', k.tanggal_kredit, 'jenisKredit', k.jenis_kredit, "
    "'nilaiAwal', k.nilai_awal, 'totalTerpotong', k.total_terpotong, 'sisa', k.sisa, 'status', k.status)) as kredits, "
    "COALESCE(SUM(k.nilai_awal), 0) as totalNilaiAwal, COALESCE(SUM(k.total_terpotong), 0) as totalTerpotong, "
    "COALESCE(SUM(k.sisa), 0) as sisaHutang "
    "FROM suppliers s LEFT JOIN kredits k ON s.id = k.supplier_id AND k.deleted_at IS NULL "
    "WHERE s.deleted_at IS NULL";

}  // namespace

Result<Json> GetLaporanKreditQuery::execute(const std::optional<GetLaporanKreditArgs>& args) const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  const GetLaporanKreditArgs a = args.value_or(GetLaporanKreditArgs{});
  Conditions where;
  where.add(a.supplierId, " AND s.id = ?");
  where.add(a.status, " AND k.status = ?");
  auto rows = db::db_select_helper(
      **store, std::string(kPerSupplier) + where.sql + " GROUP BY s.id, s.nama HAVING COUNT(k.id) > 0 ORDER BY s.id",
      std::move(where.params));
  if (!rows) return fail(std::move(rows.error()));
  Rows suppliers;
  suppliers.reserve(rows->size());
  for (auto& row : *rows) {
    if (!row.is_object()) continue;
    if (auto it = row.find("kredits"); it != row.end() && it->is_string()) {
      auto list = json::parse(it->get_ref<const std::string&>());
      if (list && list->value.is_array()) *it = std::move(list->value);
    }
    suppliers.push_back(std::move(row));
  }
  const double grand = row_sum(suppliers, "sisaHutang");
  return Json{{"perSupplier", Json(std::move(suppliers))}, {"grandTotalPiutang", grand}};
}

Result<Json> get_laporan_kredit(Services& services, const std::optional<GetLaporanKreditArgs>& args) {
  return GetLaporanKreditQuery{services}.execute(args);
}

}  // namespace cvv::application::laporan
