#include "infrastructure/database_helpers/enrichment.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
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
  for (const auto& element : list) {
    if (!element.is_object()) continue;
    json::Json row = element;
    // Stored under the supplier it was sent with, whichever spelling the element used.
    row.erase("supplier_id");
    row["supplierId"] = std::string(supplier_id);
    map_field_names(row, kInsentifTable);
    if (auto saved = db_save_to_table_internal(c, kInsentifTable, std::move(row), true); !saved)
      kCache.err("⚠️ Failed to cache supplier_default_insentif for supplier {}: {}", supplier_id, saved.error());
  }
}

}  // namespace

void persist_supplier_default_insentif_from_api(Pool& store, std::string_view supplier_id,
                                                const std::optional<std::vector<json::Json>>& list) {
  if (!list) return;
  // One transaction, so that a reader never finds the supplier between the delete and the
  // new rows without any incentive.
  auto done = with_transaction(store, [&](Connection& c) -> std::expected<void, std::string> {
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

std::expected<void, std::string> attach_supplier_default_insentif_from_local(Pool& store, Rows& rows) {
  // A few suppliers' incentives per query rather than one query per supplier: a whole list of
  // thousands stays a handful of reads.
  constexpr std::size_t kPerQuery = 500;
  return with_connection(store, [&](Connection& c) -> std::expected<void, std::string> {
    std::vector<json::Json*> suppliers;
    std::unordered_map<std::string, Rows> by_supplier;
    for (auto& row : rows)
      if (row.is_object() && text_at(row, "id")) suppliers.push_back(&row);
    for (std::size_t first = 0; first < suppliers.size(); first += kPerQuery) {
      const std::size_t n = std::min(kPerQuery, suppliers.size() - first);
      std::string marks;
      Params ids;
      ids.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        marks += i ? ", ?" : "?";
        ids.emplace_back(*text_at(*suppliers[first + i], "id"));
      }
      auto found = db_select_helper(c,
                                    "SELECT * FROM supplier_default_insentif WHERE supplier_id IN (" + marks +
                                        ") AND deleted_at IS NULL ORDER BY created_at",
                                    ids, kInsentifTable);
      if (!found) return std::unexpected(found.error());
      for (auto& r : *found) {
        const std::string* sid = text_at(r, "supplierId");
        if (sid) by_supplier[*sid].push_back(std::move(r));
      }
    }
    for (json::Json* row : suppliers) {
      auto hit = by_supplier.find(*text_at(*row, "id"));
      (*row)["supplierDefaultInsentif"] = hit == by_supplier.end() ? json::Json::array() : json::Json(hit->second);
    }
    return {};
  });
}

std::expected<void, std::string> attach_supplier_to_notas_from_local(Pool& store, Rows& rows) {
  return with_connection(store, [&](Connection& c) -> std::expected<void, std::string> {
    for (auto& row : rows) {
      if (!row.is_object()) continue;
      // The camelCase key decides when present, even when it holds null.
      auto it = row.find("supplierId");
      if (it == row.end()) it = row.find("supplier_id");
      if (it == row.end() || !it->is_string()) {
        row["supplier"] = nullptr;
        continue;
      }
      auto found = db_select_helper(c, "SELECT * FROM suppliers WHERE id = ? AND deleted_at IS NULL LIMIT 1", {*it},
                                    "suppliers");
      if (!found) return std::unexpected(found.error());
      row["supplier"] = found->empty() ? json::Json(nullptr) : found->front();
    }
    return {};
  });
}

std::expected<void, std::string> attach_approvals_to_notas_from_local(Pool& store, Rows& rows) {
  return with_connection(store, [&](Connection& c) -> std::expected<void, std::string> {
    for (auto& row : rows) {
      if (!row.is_object()) continue;
      const std::string* id = text_at(row, "id");
      if (!id) {
        row["approvals"] = json::Json::array();
        continue;
      }
      auto found = db_select_helper(
          c, "SELECT * FROM nota_approvals WHERE nota_id = ? AND deleted_at IS NULL ORDER BY urutan ASC",
          {json::Json(*id)}, "nota_approvals");
      if (!found) return std::unexpected(found.error());
      row["approvals"] = json::Json(std::move(*found));
    }
    return {};
  });
}

}  // namespace cvv::db
