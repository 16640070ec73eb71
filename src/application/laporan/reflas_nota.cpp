// The reflas-and-nota report of a period: the deliveries with their mill and supplier, the notas
// with what is still to be paid on each, and the seven totals. A mill narrows the notas to those
// holding one of its deliveries, as the server's report does.
#include "application/laporan/laporan.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <fmt/format.h>

#include <utility>

namespace cvv::application::laporan {

namespace {

using json::Json;

// A missing member becomes null, so the rebuilt row has the same keys whatever the store returned.
Json as_stored(const Json& row, std::string_view key) {
  auto it = row.find(key);
  return it == row.end() ? Json(nullptr) : *it;
}

// Null, as the LEFT JOIN gives for an unknown mill or supplier, takes the fallback. An empty text
// is still text and is kept.
Json text_or(const Json& row, std::string_view key, std::string_view fallback) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? *it : Json(fallback);
}

// A column of the delivery table, or NULL where the local table lacks it (the nota number and
// date are kept on a delivery only by some servers). An absent table keeps the name, so the
// statement fails with the store's own "no such table".
std::string reflas_column(const std::vector<std::string>& columns, std::string_view name) {
  if (columns.empty()) return fmt::format("r.{}", name);
  // The name must match exactly, case included, and is quoted before it enters the statement.
  for (const auto& c : columns)
    if (c == name) return fmt::format("r.{}", db::quote_identifier(name));
  return "NULL";
}

// The table's columns are looked up first because the statement is built from them. Both the
// filters and the soft-delete test use their columns directly, without the NULL substitute.
Result<Rows> reflas_rows(db::Pool& store, const GetLaporanReflasNotaArgs& a) {
  const auto columns = db::local_table_columns(store, "reflas");
  auto col = [&](std::string_view name) { return reflas_column(columns, name); };
  Conditions where;
  where.add(a.tanggalFrom, " AND DATE(r.tanggal_reflas) >= ?");
  where.add(a.tanggalTo, " AND DATE(r.tanggal_reflas) <= ?");
  where.add(a.millId, " AND r.mill_id = ?");
  where.add(a.supplierId, " AND r.supplier_id = ?");
  where.add(a.status, " AND r.status = ?");
  // The placeholders are filled by position: the eight col() calls must stay in the order of their
  // aliases, with the conditions last. Filter values are not formatted in; they stay `?` and are
  // bound.
  const std::string sql = fmt::format(
      "SELECT {} AS id, {} AS noReflas, {} AS tanggalReflas, m.kode AS millKode, m.nama AS millNama, "
      "s.nama AS supplierNama, {} AS netto, {} AS nilaiReflas, {} AS status, {} AS noNota, {} AS tanggalNota "
      "FROM reflas r LEFT JOIN mills m ON r.mill_id = m.id LEFT JOIN suppliers s ON r.supplier_id = s.id "
      "WHERE r.deleted_at IS NULL{}",
      col("id"), col("no_reflas"), col("tanggal_reflas"), col("netto"), col("nilai_reflas"), col("status"),
      col("no_nota"), col("tanggal_nota"), where.sql);
  auto rows = db::db_select_helper(store, sql, std::move(where.params));
  if (!rows) return fail(std::move(rows.error()));
  // Each row is rebuilt from its old content, which is read in full before the assignment replaces
  // it. Weights and values that are no numbers become 0, while the other stored members keep null.
  for (auto& row : *rows) {
    row = Json{{"id", as_stored(row, "id")},
               {"noReflas", as_stored(row, "noReflas")},
               {"tanggalReflas", as_stored(row, "tanggalReflas")},
               {"millKode", text_or(row, "millKode", "")},
               {"millNama", text_or(row, "millNama", "N/A")},
               {"supplierNama", text_or(row, "supplierNama", "N/A")},
               {"netto", member_number(row, "netto").value_or(0)},
               {"nilaiReflas", member_number(row, "nilaiReflas").value_or(0)},
               {"status", as_stored(row, "status")},
               {"noNota", as_stored(row, "noNota")},
               {"tanggalNota", as_stored(row, "tanggalNota")}};
  }
  return rows;
}

// The dates apply to the nota's own date, not to its deliveries', and the one status argument is
// matched against the nota's status here and the delivery's in reflas_rows. EXISTS keeps a nota to
// a single row when several of its deliveries went to the mill; a join would repeat it and inflate
// the totals.
Result<Rows> nota_rows(db::Pool& store, const GetLaporanReflasNotaArgs& a) {
  Conditions where;
  where.add(a.tanggalFrom, " AND DATE(n.tanggal_nota) >= ?");
  where.add(a.tanggalTo, " AND DATE(n.tanggal_nota) <= ?");
  where.add(a.supplierId, " AND n.supplier_id = ?");
  where.add(a.status, " AND n.status = ?");
  where.add(a.millId,
            " AND EXISTS (SELECT 1 FROM reflas r WHERE r.nota_id = n.id AND r.mill_id = ? AND r.deleted_at IS NULL)");
  auto rows = db::db_select_helper(store,
                                   "SELECT n.*, s.nama as supplier_nama FROM notas n LEFT JOIN suppliers s ON "
                                   "n.supplier_id = s.id WHERE n.deleted_at IS NULL" +
                                       where.sql,
                                   std::move(where.params), "notas");
  if (!rows) return fail(std::move(rows.error()));
  // A nota with 10000000 in deliveries, 1500000 in deductions and 5000000 paid has 8500000 to pay
  // and 3500000 left. Members that are no numbers count as 0, and a nota paid beyond its amount
  // shows a negative remainder.
  for (auto& row : *rows) {
    const double harus =
        member_number(row, "totalNilaiReflas").value_or(0) - member_number(row, "totalPotongan").value_or(0);
    row["totalHarusBayar"] = harus;
    row["sisaBelumBayar"] = harus - member_number(row, "totalTerbayar").value_or(0);
    // The statement selects supplier_nama but it is read here as supplierNama, so both names have
    // to change together.
    row["supplier"] = Json{{"id", text_or(row, "supplierId", "")}, {"nama", text_or(row, "supplierNama", "N/A")}};
  }
  return rows;
}

}  // namespace

// Both lists are needed: if either read fails, its error is returned instead of a partial report.
Result<Json> GetLaporanReflasNotaQuery::execute() const {
  auto store = signed_in_store(services);
  if (!store) return fail(std::move(store.error()));
  auto reflas = reflas_rows(**store, args);
  if (!reflas) return fail(std::move(reflas.error()));
  auto notas = nota_rows(**store, args);
  if (!notas) return fail(std::move(notas.error()));
  // Built before the lists are moved into the detail below, since sizes and sums would otherwise
  // come from emptied lists. totalHarusBayar and sisaBelumBayar exist only because nota_rows added
  // them; rounding aside, the nota total less the payments equals the remainder.
  Json summary{{"totalReflas", reflas->size()},
               {"totalNota", notas->size()},
               {"totalNetto", row_sum(*reflas, "netto")},
               {"totalNilaiReflas", row_sum(*reflas, "nilaiReflas")},
               {"totalNilaiNota", row_sum(*notas, "totalHarusBayar")},
               {"totalPembayaran", row_sum(*notas, "totalTerbayar")},
               {"totalSisaBelumBayar", row_sum(*notas, "sisaBelumBayar")}};
  return Json{{"summary", std::move(summary)},
              {"detail", Json{{"reflas", Json(std::move(*reflas))}, {"notas", Json(std::move(*notas))}}}};
}

// Without arguments no filter is set, so the report covers every delivery and nota not
// soft-deleted.
Result<Json> get_laporan_reflas_nota(Services& services, const std::optional<GetLaporanReflasNotaArgs>& args) {
  return GetLaporanReflasNotaQuery{services, args.value_or(GetLaporanReflasNotaArgs{})}.execute();
}

}  // namespace cvv::application::laporan
