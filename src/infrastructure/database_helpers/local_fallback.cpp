#include "infrastructure/database_helpers/local_fallback.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/enrichment.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/percent.hpp"

#include <algorithm>
#include <charconv>
#include <map>

namespace cvv::db {

namespace {

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::uint64_t> whole_number(const json::Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
  }
  return std::nullopt;
}

}  // namespace

std::vector<QueryPiece> query_pieces(std::string_view endpoint) {
  std::vector<QueryPiece> out;
  auto q = endpoint.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view rest = endpoint.substr(q + 1);
  while (true) {
    auto amp = rest.find('&');
    std::string_view piece = rest.substr(0, amp);
    auto eq = piece.find('=');
    if (eq == std::string_view::npos) out.push_back({piece, std::nullopt});
    else out.push_back({piece.substr(0, eq), piece.substr(eq + 1)});
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return out;
}

PageLimit parse_page_limit(std::string_view endpoint, const std::optional<json::Json>& filters) {
  PageLimit out;
  for (const auto& p : query_pieces(endpoint)) {
    if (p.key == "page") out.page = p.value ? read_unsigned(*p.value) : std::nullopt;
    else if (p.key == "limit") out.limit = p.value ? read_unsigned(*p.value) : std::nullopt;
  }
  if (filters && filters->is_object()) {
    if (auto it = filters->find("page"); it != filters->end())
      if (auto n = whole_number(*it)) out.page = n;
    if (auto it = filters->find("limit"); it != filters->end())
      if (auto n = whole_number(*it)) out.limit = n;
  }
  return out;
}

json::Json typed_query_value(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::string_view num = text.starts_with('+') ? text.substr(1) : text;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    if (ec == std::errc() && p == num.data() + num.size()) return v;
  }
  return std::string(text);
}

Result<void> attach_mill_to_harga_tbs_from_local(Pool& store, Rows& rows) {
  // One read per few hundred mills of the page, not one per price row.
  constexpr std::size_t kPerQuery = 500;
  return with_connection(store, [&](Connection& c) -> Result<void> {
    std::vector<std::pair<json::Json*, std::string>> priced;
    std::vector<std::string> ids;
    std::map<std::string, const json::Json*> mills;
    for (auto& row : rows) {
      if (!row.is_object()) continue;
      auto it = row.find("millId");
      if (it == row.end()) it = row.find("mill_id");
      if (it == row.end() || !it->is_string()) continue;
      const auto& id = it->get_ref<const std::string&>();
      if (mills.emplace(id, nullptr).second) ids.push_back(id);
      priced.emplace_back(&row, id);
    }
    Rows found;
    for (std::size_t first = 0; first < ids.size(); first += kPerQuery) {
      const std::size_t n = std::min(kPerQuery, ids.size() - first);
      std::string marks;
      Params params;
      params.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        marks += i ? ", ?" : "?";
        params.emplace_back(ids[first + i]);
      }
      auto part = db_select_helper(c, "SELECT * FROM mills WHERE id IN (" + marks + ") AND deleted_at IS NULL", params,
                                   "mills");
      if (!part) return std::unexpected(part.error());
      for (auto& m : *part) found.push_back(std::move(m));
    }
    for (const auto& mill : found)
      if (auto id = mill.find("id"); id != mill.end() && id->is_string())
        if (auto slot = mills.find(id->get_ref<const std::string&>()); slot != mills.end() && !slot->second)
          slot->second = &mill;
    for (auto& [row, id] : priced) {
      const json::Json* mill = mills[id];
      if (!mill) continue;
      auto text_or_null = [&](const char* key) -> json::Json {
        auto v = mill->find(key);
        return v != mill->end() && v->is_string() ? *v : json::Json();
      };
      (*row)["millNama"] = text_or_null("nama");
      (*row)["millKode"] = text_or_null("kode");
    }
    return {};
  });
}

Result<void> attach_related_from_local(Pool& store, std::string_view table, Rows& rows) {
  const unsigned related = table_traits(table).related;
  if (related & kSupplierIncentives)
    if (auto r = attach_supplier_default_insentif_from_local(store, rows); !r) return r;
  if (related & kNotaSupplier)
    if (auto r = attach_supplier_to_notas_from_local(store, rows); !r) return r;
  if (related & kNotaApprovals)
    if (auto r = attach_approvals_to_notas_from_local(store, rows); !r) return r;
  return {};
}

Result<Rows> local_list_read(Pool& store, std::string_view table, std::string_view endpoint,
                             const std::optional<json::Json>& filters) {
  if (table_traits(table).online_only) return Rows{};
  const PageLimit paging = parse_page_limit(endpoint, filters);
  const auto columns = local_table_columns(store, table);

  // Query pieces first, the filters object over them; values arrive percent-encoded.
  json::Json map = json::Json::object();
  for (const auto& p : query_pieces(endpoint)) {
    if (p.key.empty() || !p.value || p.value->empty()) continue;
    map[percent::decode(p.key)] = typed_query_value(percent::decode(*p.value));
  }
  if (filters && filters->is_object())
    for (const auto& [k, v] : filters->items())
      if (!v.is_null()) map[k] = v;

  std::optional<json::Json> chosen;
  if (!columns.empty()) {
    json::Json picked = json::Json::object();
    for (const auto& [k, v] : map.items())
      if (std::find(columns.begin(), columns.end(), camel_to_snake(k)) != columns.end()) picked[k] = v;
    if (!picked.empty()) chosen = std::move(picked);
  } else {
    chosen = filters;
  }

  // The page is cut by the store, so a first page of a long list reads only that page.
  ReadBounds bounds;
  if (paging.limit) {
    const std::uint64_t page = paging.page && *paging.page > 0 ? *paging.page : 1;
    bounds.limit = *paging.limit;
    if (__builtin_mul_overflow(page - 1, *paging.limit, &bounds.offset)) bounds.limit = 0;
  }
  if (const std::string_view date_column = table_traits(table).date_column; !date_column.empty()) {
    auto text_of = [&](const char* key) -> std::optional<std::string> {
      auto it = map.find(key);
      if (it == map.end()) return std::nullopt;
      // The query's typed value: a day written as digits only came back as a number.
      if (it->is_string()) return it->get<std::string>();
      if (it->is_number()) return it->dump();
      return std::nullopt;
    };
    bounds.date_from = text_of("tanggalFrom");
    bounds.date_to = text_of("tanggalTo");
  }

  auto rows = db_get_from_table_internal(store, table, std::nullopt, chosen, bounds);
  if (!rows) return std::unexpected(rows.error());

  auto enriched = attach_related_from_local(store, table, *rows);
  // A single record's local read attaches no mill names; only the list does.
  if (enriched && (table_traits(table).related & kMillNames))
    enriched = attach_mill_to_harga_tbs_from_local(store, *rows);
  if (!enriched) return std::unexpected(enriched.error());
  return rows;
}

}  // namespace cvv::db
