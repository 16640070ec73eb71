// get_faktur_pajaks and get_faktur_pajak_by_id: the pulled copy of the tax invoices with their
// invoice, BA, company and mill, read from the local store only.
#include "application/berita_acara/pajak.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace cvv::application::berita_acara {

namespace {

// A soft-deleted invoice, BA, company or mill counts as missing: the faktur pajak stays listed.
constexpr std::string_view kFakturPajakColumns = R"(SELECT 
            fp.id,
            fp.invoice_id,
            fp.no_faktur_pajak,
            fp.tanggal_faktur AS tanggal_faktur_pajak,
            fp.status,
            fp.tanggal_kirim,
            fp.file_faktur_pajak,
            fp.no_faktur_pajak_djp,
            fp.e_faktur_tanggal,
            fp.e_faktur_path,
            fp.created_by,
            fp.created_at,
            fp.updated_at,
            i.berita_acara_id,
            i.mill_id,
            i.no_invoice,
            i.tanggal_invoice,
            m.kode as mill_kode,
            m.nama as mill_nama)";

// The leading comma continues the shared column list. The deleted_at tests of the joined tables
// sit in the ON clauses because in WHERE they would act on the joined result and could drop the
// faktur pajak itself. `WHERE 1=1` is followed by conditions that each begin with AND, so filters
// can be appended as they come. The `ba` join also serves the `ptId` filter.
constexpr std::string_view kFakturListTail = R"(,
            ba.pt_id,
            p.nama as pt_nama
        FROM faktur_pajaks fp
        LEFT JOIN invoices i ON fp.invoice_id = i.id AND i.deleted_at IS NULL
        LEFT JOIN berita_acaras ba ON i.berita_acara_id = ba.id AND ba.deleted_at IS NULL
        LEFT JOIN perusahaan p ON ba.pt_id = p.id AND p.deleted_at IS NULL
        LEFT JOIN mills m ON i.mill_id = m.id AND m.deleted_at IS NULL
        WHERE 1=1 AND fp.deleted_at IS NULL)";

// Without the BA and company joins there is no pt_id or pt_nama to read, which is why this read
// shapes its row with `with_company` false.
constexpr std::string_view kFakturByIdTail = R"(
        FROM faktur_pajaks fp
        LEFT JOIN invoices i ON fp.invoice_id = i.id AND i.deleted_at IS NULL
        LEFT JOIN mills m ON i.mill_id = m.id AND m.deleted_at IS NULL
        WHERE fp.id = ? AND fp.deleted_at IS NULL)";

// The faktur_pajaks columns a `sortBy` may name once turned into snake case.
constexpr std::array<std::string_view, 13> kFakturSortableColumns{"id",
                                                                  "invoice_id",
                                                                  "no_faktur_pajak",
                                                                  "tanggal_faktur",
                                                                  "status",
                                                                  "tanggal_kirim",
                                                                  "file_faktur_pajak",
                                                                  "no_faktur_pajak_djp",
                                                                  "e_faktur_tanggal",
                                                                  "e_faktur_path",
                                                                  "created_by",
                                                                  "created_at",
                                                                  "updated_at"};

// The conditions, in the ascending order of their keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kFakturConditions{{
    {"ptId", " AND ba.pt_id = ?"},
    {"status", " AND fp.status = ?"},
    {"tanggalFrom", " AND fp.tanggal_faktur >= ?"},
    {"tanggalTo", " AND fp.tanggal_faktur <= ?"},
}};

// A page or limit: a whole JSON number from 0 up to the signed 32-bit maximum; anything else,
// a larger number included, is skipped like an ill-typed value.
std::optional<std::uint64_t> faktur_paging_number(const json::Json& filters, std::string_view key) {
  auto it = filters.find(key);
  // A fraction such as 10.0 is a floating-point number in JSON terms and is skipped, as is the
  // text "10".
  if (it == filters.end() || !(it->is_number_unsigned() || it->is_number_integer())) return std::nullopt;
  // is_number_integer also holds for unsigned numbers, so the second test singles out the signed
  // ones. The sign is looked at before the unsigned read below, which would turn -1 into
  // 18446744073709551615.
  if (it->is_number_integer() && !it->is_number_unsigned() && it->get<std::int64_t>() < 0) return std::nullopt;
  const std::uint64_t n = it->get<std::uint64_t>();
  // 2147483647 passes and 2147483648 does not. With both numbers capped here, the offset product
  // (page - 1) * limit stays below 2^62 and cannot overflow 64 bits.
  if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return n;
}

// A column name cannot be bound as a parameter, so it is pasted into the SQL. The pasted text
// therefore comes from the fixed names here or from a match in the sortable list, and unknown
// input yields nothing.
std::optional<std::string> faktur_sort_column(const std::string& sort_by) {
  // This key needs its own case: the table's column is tanggal_faktur, while tanggal_faktur_pajak
  // is just the alias in the select and is not in the sortable list.
  if (sort_by == "tanggalFakturPajak") return "fp.tanggal_faktur";
  if (sort_by == "noFakturPajak") return "fp.no_faktur_pajak";
  if (sort_by == "status") return "fp.status";
  const std::string column = db::camel_to_snake(sort_by);
  for (auto c : kFakturSortableColumns)
    if (c == column) return "fp." + column;
  return std::nullopt;
}

// Finds a member under either spelling, camel case first, and an empty `snake` means there is no
// second one. A key holding null still counts as found. The pointer refers into `row` and must not
// outlive it.
const json::Json* faktur_member(const json::Json& row, std::string_view camel, std::string_view snake) {
  if (auto it = row.find(camel); it != row.end()) return &*it;
  if (snake.empty()) return nullptr;
  if (auto it = row.find(snake); it != row.end()) return &*it;
  return nullptr;
}

// Absent, null and non-text values all become "", so the nested invoice and mill objects keep text
// in these places.
std::string faktur_text_or_empty(const json::Json& row, std::string_view camel, std::string_view snake) {
  const json::Json* v = faktur_member(row, camel, snake);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Turns a flat joined row into the nested answer. Plain members missing from the row are left out,
// whereas `invoice` and `mill` are always set, to an object or to null.
json::Json shape_faktur_pajak(const json::Json& row, bool with_company) {
  json::Json out = json::Json::object();
  if (auto it = row.find("id"); it != row.end()) out["id"] = *it;
  struct Key {
    std::string_view camel, snake;
  };
  // `status` is spelled the same both ways, hence its empty second name.
  constexpr Key kCopied[] = {{"invoiceId", "invoice_id"},
                             {"noFakturPajak", "no_faktur_pajak"},
                             {"tanggalFakturPajak", "tanggal_faktur_pajak"},
                             {"status", ""},
                             {"tanggalKirim", "tanggal_kirim"},
                             {"fileFakturPajak", "file_faktur_pajak"},
                             {"noFakturPajakDjp", "no_faktur_pajak_djp"},
                             {"eFakturTanggal", "e_faktur_tanggal"},
                             {"eFakturPath", "e_faktur_path"}};
  for (const auto& k : kCopied)
    if (const json::Json* v = faktur_member(row, k.camel, k.snake)) out[std::string(k.camel)] = *v;
  if (with_company) {
    for (const Key k : {Key{"ptId", "pt_id"}, Key{"ptNama", "pt_nama"}})
      if (const json::Json* v = faktur_member(row, k.camel, k.snake)) out[std::string(k.camel)] = *v;
  }
  // The id is the faktur pajak's own column, not the joined invoice's. When the invoice is
  // soft-deleted, the object therefore keeps the id and shows "" for number and date.
  if (const json::Json* invoice_id = faktur_member(row, "invoiceId", "invoice_id"))
    out["invoice"] = {{"id", *invoice_id},
                      {"noInvoice", faktur_text_or_empty(row, "noInvoice", "no_invoice")},
                      {"tanggalInvoice", faktur_text_or_empty(row, "tanggalInvoice", "tanggal_invoice")}};
  else out["invoice"] = nullptr;
  // The mill is reached through the joined invoice, so a soft-deleted invoice takes the mill's id,
  // code and name with it. A soft-deleted mill under a live invoice keeps its id and shows an
  // empty code and name.
  if (const json::Json* mill_id = faktur_member(row, "millId", "mill_id"))
    out["mill"] = {{"id", *mill_id},
                   {"kode", faktur_text_or_empty(row, "millKode", "mill_kode")},
                   {"nama", faktur_text_or_empty(row, "millNama", "mill_nama")}};
  else out["mill"] = nullptr;
  return out;
}

}  // namespace

// Builds the list query without touching the store. Each `?` is appended together with its
// parameter, so the two stay in step: id "a" with {"status": "x"} gives `AND fp.id = ? AND
// fp.status = ?` and the parameters "a", "x". Any new condition must keep this pairing, and must
// come before the ORDER BY.
FakturPajakStatement faktur_pajaks_statement(const std::optional<std::string>& id,
                                             const std::optional<json::Json>& filters) {
  FakturPajakStatement s{std::string(kFakturPajakColumns) + std::string(kFakturListTail), {}};
  if (id) {
    s.sql += " AND fp.id = ?";
    s.params.emplace_back(*id);
  }
  // `f` is a reference, so the fallback needs a named object that lives as long as it does.
  // Filters that are no object act like none.
  const json::Json empty = json::Json::object();
  const json::Json& f = filters && filters->is_object() ? *filters : empty;
  for (const auto& [key, fragment] : kFakturConditions) {
    auto it = f.find(key);
    // A null filter is skipped because in SQL a comparison with NULL is not true for any row,
    // which would empty the list.
    if (it == f.end() || it->is_null()) continue;
    s.sql += fragment;
    s.params.push_back(*it);
  }
  std::optional<std::string> column;
  if (auto it = f.find("sortBy"); it != f.end() && it->is_string()) column = faktur_sort_column(it->get<std::string>());
  // A missing or unlisted `sortBy` falls back to the latest created first, and `sortOrder` is then
  // ignored.
  if (!column) {
    s.sql += " ORDER BY fp.created_at DESC";
  } else {
    auto order = f.find("sortOrder");
    // The match is exact: "ASC", another type or no value at all sorts descending.
    const bool asc = order != f.end() && order->is_string() && order->get_ref<const std::string&>() == "asc";
    s.sql += " ORDER BY " + *column + (asc ? " ASC" : " DESC");
  }
  const auto limit = faktur_paging_number(f, "limit");
  const auto page = faktur_paging_number(f, "page");
  // A page without a limit has no effect. Limit 20 with page 3 gives LIMIT 20 OFFSET 40. The test
  // for a page above 1 also keeps the unsigned `page - 1` from wrapping at page 0. Both numbers
  // have been parsed, so the text appended is digits.
  if (limit) {
    s.sql += " LIMIT " + std::to_string(*limit);
    // Page 0 and 1 are both the first page.
    if (page && *page > 1) s.sql += " OFFSET " + std::to_string((*page - 1) * *limit);
  }
  return s;
}

Result<json::Json> get_faktur_pajaks(Services& services, const std::optional<std::string>& id,
                                     const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  auto statement = faktur_pajaks_statement(id, filters);
  auto rows = db::db_select_helper(*services.store, statement.sql, std::move(statement.params), "faktur_pajaks");
  if (!rows) return fail(std::move(rows.error()));
  json::Json out = json::Json::array();
  // A row that is no object is passed over here, so one bad row does not cost the whole list; the
  // read by id fails on it instead.
  for (const auto& row : *rows)
    if (row.is_object()) out.push_back(shape_faktur_pajak(row, true));
  return out;
}

Result<json::Json> get_faktur_pajak_by_id(Services& services, const std::string& id) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const std::string sql = std::string(kFakturPajakColumns) + std::string(kFakturByIdTail);
  auto rows = db::db_select_helper(*services.store, sql, {id}, "faktur_pajaks");
  if (!rows) return fail(std::move(rows.error()));
  // The emptiness test has to precede front(), which is undefined on an empty list.
  if (rows->empty()) return fail(Error::not_found("Faktur pajak not found"));
  if (!rows->front().is_object()) return fail(Error::internal("Invalid result format"));
  return shape_faktur_pajak(rows->front(), false);
}

}  // namespace cvv::application::berita_acara
