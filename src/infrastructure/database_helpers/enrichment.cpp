#include "infrastructure/database_helpers/enrichment.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/save_batch.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/log.hpp"

#include <algorithm>
#include <unordered_map>

namespace cvv::db {

namespace {

constexpr log::Logger kCache{"CACHE"};
constexpr std::string_view kInsentifTable = "supplier_default_insentif";

const std::string* text_at(const json::Json& row, std::string_view key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::optional<std::vector<json::Json>> supplier_default_insentif_of(const json::Json& record) {
  if (!record.is_object()) return std::nullopt;
  const json::Json* list = nullptr;
  if (auto it = record.find("supplierDefaultInsentif"); it != record.end()) {
    list = &*it;
  } else if (auto embed = record.find("_embed"); embed != record.end() && embed->is_object()) {
    if (auto inner = embed->find("supplierDefaultInsentif"); inner != embed->end()) list = &*inner;
  }
  if (!list || !list->is_array()) return std::nullopt;
  return std::vector<json::Json>(list->begin(), list->end());
}

namespace {

// The delete and the new rows, on the caller's connection.
void replace_incentives(Connection& c, std::string_view supplier_id, const std::vector<json::Json>& list) {
  (void)db_execute_helper(c, "DELETE FROM supplier_default_insentif WHERE supplier_id = ?",
                          {json::Json(std::string(supplier_id))});
  SaveBatch batch(c, kInsentifTable);
  for (const auto& element : list) {
    if (!element.is_object()) continue;
    json::Json row = element;
    // Stored under the supplier it was sent with, whichever spelling the element used.
    row.erase("supplier_id");
    row["supplierId"] = std::string(supplier_id);
    map_field_names(row, kInsentifTable);
    if (auto saved = batch.save(std::move(row)); !saved)
      kCache.err("⚠️ Failed to cache supplier_default_insentif for supplier {}: {}", supplier_id, saved.error());
  }
}

}  // namespace

void persist_supplier_default_insentif_from_api(Pool& store, std::string_view supplier_id,
                                                const std::optional<std::vector<json::Json>>& list) {
  if (!list) return;
  // One transaction, so that a reader never finds the supplier between the delete and the
  // new rows without any incentive.
  auto done = with_transaction(store, [&](Connection& c) -> Result<void> {
    replace_incentives(c, supplier_id, *list);
    return {};
  });
  if (!done)
    kCache.err("⚠️ Failed to cache supplier_default_insentif for supplier {}: {}", supplier_id, done.error());
}

void persist_supplier_default_insentif_from_api(Connection& c, std::string_view supplier_id,
                                                const std::optional<std::vector<json::Json>>& list) {
  if (list) replace_incentives(c, supplier_id, *list);
}

namespace {

// A few hundred keys per statement: a whole list of thousands stays a handful of reads, and no
// statement comes near SQLite's limit of bound values.
constexpr std::size_t kKeysPerQuery = 500;

// The live rows of `table` whose `column` holds one of `keys`, by the column's text; within a key
// the rows keep the statement's order (`order_by`, fixed by the callers).
Result<std::unordered_map<std::string, Rows>> live_rows_by(Connection& c, std::string_view table,
                                                           std::string_view column,
                                                           const std::vector<std::string>& keys,
                                                           std::string_view order_by) {
  std::unordered_map<std::string, Rows> out;
  const std::string select =
      "SELECT * FROM " + quote_identifier(table) + " WHERE " + quote_identifier(column) + " IN (";
  const std::string rest = std::string(") AND deleted_at IS NULL") + std::string(order_by);
  const std::string camel = snake_to_camel(column);
  for (std::size_t first = 0; first < keys.size(); first += kKeysPerQuery) {
    const std::size_t n = std::min(kKeysPerQuery, keys.size() - first);
    std::string marks;
    Params params;
    params.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      marks += i ? ", ?" : "?";
      params.emplace_back(keys[first + i]);
    }
    auto found = db_select_helper(c, select + marks + rest, params, table);
    if (!found) return std::unexpected(found.error());
    for (auto& r : *found) {
      const std::string* key = text_at(r, camel);
      if (!key) key = text_at(r, column);
      if (key) out[*key].push_back(std::move(r));
    }
  }
  return out;
}

// Each distinct key once, in first-seen order; `seen` counts the rows that carry each key.
void add_key(std::vector<std::string>& keys, std::unordered_map<std::string, int>& seen, const std::string& key) {
  if (++seen[key] == 1) keys.push_back(key);
}

// A key's related rows as a list for one of the rows that carry the key: the last of them takes
// the rows themselves, the others a copy.
json::Json related_list(std::unordered_map<std::string, Rows>& found, std::unordered_map<std::string, int>& seen,
                        const std::string& key) {
  auto hit = found.find(key);
  if (hit == found.end()) return json::Json::array();
  if (--seen[key] > 0) return json::Json(hit->second);
  return json::Json(std::move(hit->second));
}

}  // namespace

Result<void> attach_supplier_default_insentif_from_local(Pool& store, Rows& rows) {
  return with_connection(store, [&](Connection& c) -> Result<void> {
    std::vector<json::Json*> suppliers;
    std::vector<std::string> ids;
    std::unordered_map<std::string, int> seen;
    for (auto& row : rows)
      if (row.is_object())
        if (const std::string* id = text_at(row, "id")) {
          suppliers.push_back(&row);
          add_key(ids, seen, *id);
        }
    auto by_supplier = live_rows_by(c, kInsentifTable, "supplier_id", ids, " ORDER BY created_at");
    if (!by_supplier) return std::unexpected(by_supplier.error());
    for (json::Json* row : suppliers) {
      const std::string id = *text_at(*row, "id");
      (*row)["supplierDefaultInsentif"] = related_list(*by_supplier, seen, id);
    }
    return {};
  });
}

Result<void> attach_supplier_to_notas_from_local(Pool& store, Rows& rows) {
  return with_connection(store, [&](Connection& c) -> Result<void> {
    std::vector<std::pair<json::Json*, const std::string*>> notas;
    std::vector<std::string> ids;
    std::unordered_map<std::string, int> seen;
    for (auto& row : rows) {
      if (!row.is_object()) continue;
      // The camelCase key decides when present, even when it holds null.
      auto it = row.find("supplierId");
      if (it == row.end()) it = row.find("supplier_id");
      const std::string* id = it != row.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
      if (id) add_key(ids, seen, *id);
      notas.emplace_back(&row, id);
    }
    auto by_id = live_rows_by(c, "suppliers", "id", ids, "");
    if (!by_id) return std::unexpected(by_id.error());
    for (auto [row, id] : notas) {
      auto hit = id ? by_id->find(*id) : by_id->end();
      // Copied before the key is set: the id may live in the row itself.
      json::Json supplier = hit == by_id->end() ? json::Json(nullptr) : hit->second.front();
      (*row)["supplier"] = std::move(supplier);
    }
    return {};
  });
}

namespace {

// `key`: the nota's live rows of `table` in the order `order_by` gives; none when the table is
// missing and `optional`.
Result<void> attach_to_notas(Pool& store, Rows& rows, std::string_view table, const char* key,
                             std::string_view order_by, bool optional) {
  return with_connection(store, [&](Connection& c) -> Result<void> {
    std::vector<std::string> ids;
    std::unordered_map<std::string, int> seen;
    for (auto& row : rows)
      if (row.is_object())
        if (const std::string* id = text_at(row, "id")) add_key(ids, seen, *id);
    if (optional && !local_table_exists(c, table)) ids.clear();
    auto by_nota = live_rows_by(c, table, "nota_id", ids, order_by);
    if (!by_nota) return std::unexpected(by_nota.error());
    for (auto& row : rows) {
      if (!row.is_object()) continue;
      const std::string* id = text_at(row, "id");
      row[key] = id ? related_list(*by_nota, seen, *id) : json::Json::array();
    }
    return {};
  });
}

}  // namespace

Result<void> attach_approvals_to_notas_from_local(Pool& store, Rows& rows) {
  return attach_to_notas(store, rows, "nota_approvals", "approvals", " ORDER BY urutan ASC", false);
}

Result<void> attach_payments_to_notas_from_local(Pool& store, Rows& rows) {
  return attach_to_notas(store, rows, "pembayarans", "pembayaran", " ORDER BY urutan ASC, verified_at ASC", true);
}

}  // namespace cvv::db
