/*
 * Answers a list request from the local store, given an endpoint's query and a filters object.
 * Both sources are merged into one plan of equality filters, page and days, and that plan drives
 * the read of the table. Related rows are then read in batches and laid over the result by key.
 * The answer has two forms, parsed rows and finished JSON text; they share the plan but attach
 * related rows with separate code, so a change to the keys or their order in one has to be made in
 * the other.
 */
#include "infrastructure/database_helpers/local_fallback.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database/text_rows.hpp"
#include "infrastructure/database_helpers/enrichment.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/database_helpers/table_read.hpp"
#include "support/percent.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>

namespace cvv::db {

namespace {

// Takes digits with one optional leading plus: "+20" gives 20, while "", "+", "-1", "2x" and a
// number too large for 64 bits give nothing.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

// Whole numbers from zero up count; 2.5, -1 and the string "2" give nothing. Unsigned is tested
// first, so that values above the int64 range come through intact.
std::optional<std::uint64_t> whole_number(const json::Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
  }
  return std::nullopt;
}

}  // namespace

// Cuts the query at each '&' and each piece at its first '=', leaving percent-encoding alone.
// "x?a=1&b&c=" gives a with "1", b with no value and c with an empty one; a bare trailing '?'
// gives one piece with an empty key.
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

// The last piece of a name wins, even a bad one: "page=2&page=x" leaves no page. The filters
// object overrides the query, but only with a whole number.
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

// "-5" becomes -5 and "+5" becomes 5; "1.5" and digits beyond int64 stay text. The plus is cut off
// because from_chars accepts only a minus.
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

// Collects the rows' mill ids, reads those mills, then writes both keys into each row whose mill
// was found; other rows get neither. Writing starts after the last read, so a failed read leaves
// the rows as they were.
Result<void> attach_mill_to_harga_tbs_from_local(Pool& store, Rows& rows) {
  // One read per few hundred mills of the page, not one per price row.
  constexpr std::size_t kPerQuery = 500;
  return with_connection(store, [&](Connection& c) -> Result<void> {
    std::vector<std::pair<json::Json*, std::string>> priced;
    std::vector<std::string> ids;
    // Doubles as the set of ids already listed; a null entry is a mill not found so far.
    std::map<std::string, const json::Json*> mills;
    for (auto& row : rows) {
      if (!row.is_object()) continue;
      // `millId` decides when it is present, even as null.
      auto it = row.find("millId");
      if (it == row.end()) it = row.find("mill_id");
      if (it == row.end() || !it->is_string()) continue;
      const auto& id = it->get_ref<const std::string&>();
      if (mills.emplace(id, nullptr).second) ids.push_back(id);
      priced.emplace_back(&row, id);
    }
    Rows found;
    // 1200 ids make statements of 500, 500 and 200 marks; no ids make no statement, so an empty
    // `IN ()` is not sent.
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
    // Pointers into `found` are taken only after the last batch is in, since adding to it may move
    // its rows. The first row of an id keeps the slot.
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

// Runs the reads that the table's `related` bits ask for and stops at the first failure; the rows
// may by then carry keys from the earlier ones.
Result<void> attach_related_from_local(Pool& store, std::string_view table, Rows& rows) {
  const unsigned related = table_traits(table).related;
  if (related & kSupplierIncentives)
    if (auto r = attach_supplier_default_insentif_from_local(store, rows); !r) return r;
  if (related & kNotaSupplier)
    if (auto r = attach_supplier_to_notas_from_local(store, rows); !r) return r;
  if (related & kNotaApprovals)
    if (auto r = attach_approvals_to_notas_from_local(store, rows); !r) return r;
  if (related & kNotaPayments)
    if (auto r = attach_payments_to_notas_from_local(store, rows); !r) return r;
  return {};
}

namespace {

// What a list read selects: the equality filters it keeps and its page and days.
struct ListPlan {
  std::optional<json::Json> chosen;
  ReadBounds bounds;
};

// Both list forms read through this plan, so they choose the same rows.
ListPlan plan_list_read(Pool& store, std::string_view table, std::string_view endpoint,
                        const std::optional<json::Json>& filters) {
  const PageLimit paging = parse_page_limit(endpoint, filters);
  const auto columns = local_table_columns(store, table);

  // Query pieces first, the filters object over them; values arrive percent-encoded.
  json::Json map = json::Json::object();
  for (const auto& p : query_pieces(endpoint)) {
    // Neither `status=` nor a bare `status` becomes a filter for empty text.
    if (p.key.empty() || !p.value || p.value->empty()) continue;
    // Decoding after the split keeps an encoded `&` or `=` inside its value.
    map[percent::decode(p.key)] = typed_query_value(percent::decode(*p.value));
  }
  // A null in the filters object leaves the query's value for that key in place.
  if (filters && filters->is_object())
    for (const auto& [k, v] : filters->items())
      if (!v.is_null()) map[k] = v;

  std::optional<json::Json> chosen;
  if (!columns.empty()) {
    // Keys such as `page` fall away here unless the table has a column of that name. The
    // comparison uses snake_case, but the key is kept as spelled.
    json::Json picked = json::Json::object();
    for (const auto& [k, v] : map.items())
      if (std::find(columns.begin(), columns.end(), camel_to_snake(k)) != columns.end()) picked[k] = v;
    if (!picked.empty()) chosen = std::move(picked);
  } else {
    // With no columns to check against, the filters object is used as given, and the query's
    // pieces supply only page and days.
    chosen = filters;
  }

  // The page is cut by the store, so a first page of a long list reads only that page.
  ReadBounds bounds;
  // Page 3 with limit 20 skips (3 - 1) * 20 = 40 rows; page 0 or no page counts as the first.
  // Without a limit the page is ignored.
  if (paging.limit) {
    const std::uint64_t page = paging.page && *paging.page > 0 ? *paging.page : 1;
    bounds.limit = *paging.limit;
    // An offset that does not fit would wrap round to an unrelated page, so the limit becomes 0
    // and asks for no rows.
    if (__builtin_mul_overflow(page - 1, *paging.limit, &bounds.offset)) bounds.limit = 0;
  }
  // The days come from the merged map, not from `chosen`, where the column check may have dropped
  // them.
  if (const std::string_view date_column = table_traits(table).date_column; !date_column.empty()) {
    auto text_of = [&](const char* key) -> std::optional<std::string> {
      auto it = map.find(key);
      if (it == map.end()) return std::nullopt;
      // The query's typed value: a day written as digits only came back as a number.
      if (it->is_string()) return it->get<std::string>();
      // A day given as 20240131 was typed as a number above; dumping it gives the same digits
      // back.
      if (it->is_number()) return it->dump();
      return std::nullopt;
    };
    bounds.date_from = text_of("tanggalFrom");
    bounds.date_to = text_of("tanggalTo");
  }
  return {std::move(chosen), std::move(bounds)};
}

}  // namespace

// Both list forms return this for an `online_only` table before touching the store, so the caller
// sees an error and not an empty list.
Error online_only_unreachable() {
  return Error::transport("Kas data requires online connection. Please check your internet connection.");
}

// The list as parsed rows. A failed related read fails the whole call, so the caller does not get
// a list with some keys missing.
Result<Rows> local_list_read(Pool& store, std::string_view table, std::string_view endpoint,
                             const std::optional<json::Json>& filters) {
  if (table_traits(table).online_only) return fail(online_only_unreachable());
  const ListPlan plan = plan_list_read(store, table, endpoint, filters);
  auto rows = db_get_from_table_internal(store, table, std::nullopt, plan.chosen, plan.bounds);
  if (!rows) return std::unexpected(rows.error());

  auto enriched = attach_related_from_local(store, table, *rows);
  // A single record's local read attaches no mill names; only the list does.
  if (enriched && (table_traits(table).related & kMillNames))
    enriched = attach_mill_to_harga_tbs_from_local(store, *rows);
  if (!enriched) return std::unexpected(enriched.error());
  return rows;
}

namespace {

// A key the related rows add to the answer's rows, with each row's JSON text for it; a row
// without text keeps what it has (its own column of that name, or nothing).
struct Added {
  std::string name;
  // Views, not copies: the strings they point into must stay alive and unchanged until the answer
  // is written.
  std::vector<std::optional<std::string_view>> per_row;
};

// The keys of the answer's objects in the order dumping writes them (sorted), each from a
// column, an added key, or an added key over a column of the same name.
struct Entry {
  std::string key;  // written: "name":
  // -1 means no such source. With both set, the added text goes first and the column steps in for
  // rows without it.
  int column = -1;
  int added = -1;
};

// Works out the key order once for all rows. A name that is both a column and an added key shares
// one entry, so no object carries it twice.
std::vector<Entry> object_order(const TextRows& rows, const std::vector<Added>& added) {
  std::map<std::string, Entry> by_name;
  auto entry = [&](const std::string& name) -> Entry& {
    auto [it, fresh] = by_name.try_emplace(name);
    // Escaped once here, colon included: `id` becomes `"id":`. The replace handler keeps a name
    // with invalid UTF-8 from throwing.
    if (fresh) it->second.key = json::Json(name).dump(-1, ' ', false, json::Json::error_handler_t::replace) + ":";
    return it->second;
  };
  for (std::size_t i = 0; i < rows.names.size(); ++i) entry(rows.names[i]).column = static_cast<int>(i);
  for (std::size_t i = 0; i < added.size(); ++i) entry(added[i].name).added = static_cast<int>(i);
  std::vector<Entry> out;
  for (auto& [name, e] : by_name) out.push_back(std::move(e));
  return out;
}

// Values are JSON text already and are copied as they stand. A key without a value in row `r` is
// left out, which is why the comma follows `first` and not the position in `order`.
void write_object(std::string& out, const TextRows& rows, std::size_t r, const std::vector<Entry>& order,
                  const std::vector<Added>& added) {
  out += '{';
  bool first = true;
  for (const auto& e : order) {
    std::optional<std::string_view> value;
    if (e.added >= 0) value = added[static_cast<std::size_t>(e.added)].per_row[r];
    if (!value && e.column >= 0) value = rows.value(r, static_cast<std::size_t>(e.column));
    if (!value) continue;
    if (!first) out += ',';
    first = false;
    out += e.key;
    out += *value;
  }
  out += '}';
}

std::optional<std::size_t> column_of(const TextRows& rows, std::string_view name) {
  auto it = std::find(rows.names.begin(), rows.names.end(), name);
  if (it == rows.names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - rows.names.begin());
}

// Each distinct key once, in first-seen order.
std::vector<std::string> distinct(const TextRows& rows, std::size_t lookup) {
  std::vector<std::string> keys;
  // Views the text held by `rows`, not the copies in `keys`, which may move when that vector
  // grows.
  std::unordered_map<std::string_view, bool> seen;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (const std::string* k = rows.text(lookup, r); k && seen.emplace(*k, true).second) keys.push_back(*k);
  return keys;
}

// The live rows of `table` whose `column` holds one of `keys`, a few hundred keys per statement
// (the statements of the row-form read, word for word), each written as its object, by key.
Result<std::unordered_map<std::string, std::vector<std::string>>> related_texts(Connection& c, std::string_view table,
                                                                                std::string_view column,
                                                                                const std::vector<std::string>& keys,
                                                                                std::string_view order_by) {
  // `keys` must be distinct: the rows of one key then come from a single statement, which keeps
  // them in `order_by` order and lists none twice.
  constexpr std::size_t kKeysPerQuery = 500;
  std::unordered_map<std::string, std::vector<std::string>> out;
  const std::string select =
      "SELECT * FROM " + quote_identifier(table) + " WHERE " + quote_identifier(column) + " IN (";
  const std::string rest = std::string(") AND deleted_at IS NULL") + std::string(order_by);
  const std::string camel = snake_to_camel(column);
  // The order matters below: index 0 is the camelCase spelling, index 1 the snake_case one, tried
  // when the first has no text.
  const std::string_view lookups[]{camel, column};
  for (std::size_t first = 0; first < keys.size(); first += kKeysPerQuery) {
    const std::size_t n = std::min(kKeysPerQuery, keys.size() - first);
    std::string marks;
    Params params;
    params.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      marks += i ? ", ?" : "?";
      params.emplace_back(keys[first + i]);
    }
    auto found = db_select_text_helper(c, select + marks + rest, params, table, lookups);
    if (!found) return std::unexpected(found.error());
    const auto order = object_order(*found, {});
    for (std::size_t r = 0; r < found->size(); ++r) {
      const std::string* key = found->text(0, r);
      if (!key) key = found->text(1, r);
      if (!key) continue;
      std::string text;
      write_object(text, *found, r, order, {});
      // A key enters the map only together with a text, so no list here is empty; the supplier
      // lookup relies on that when it takes `front()`.
      out[*key].push_back(std::move(text));
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& objects) {
  std::string out = "[";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i) out += ',';
    out += objects[i];
  }
  out += ']';
  return out;
}

// A key's text in the rows: the camelCase column decides when the rows have it, even where it
// holds no text; else the snake_case one.
std::size_t decisive(const TextRows& rows, std::size_t camel, std::size_t snake) {
  return rows.lookups[camel] ? camel : snake;
}

}  // namespace

// The same list as finished JSON text, with no parsed value built per row. The table is read as
// text, each related set becomes one text per parent key, and `write_object` merges the two at the
// end. A failed select returns its error and no partial text.
Result<std::string> local_list_read_text(Pool& store, std::string_view table, std::string_view endpoint,
                                         const std::optional<json::Json>& filters) {
  const TableTraits& traits = table_traits(table);
  if (traits.online_only) return fail(online_only_unreachable());
  const ListPlan plan = plan_list_read(store, table, endpoint, filters);
  // The lookups the related rows need: 0 id, 1 supplierId, 2 supplier_id, 3 millId, 4 mill_id.
  static constexpr std::string_view kLookups[]{"id", "supplierId", "supplier_id", "millId", "mill_id"};
  auto rows = with_connection(store, [&](Connection& c) -> Result<TextRows> {
    auto read = table_read(c, table, std::nullopt, plan.chosen, plan.bounds);
    if (!read) return std::unexpected(read.error());
    return db_select_text_helper(c, read->sql, read->params, table, kLookups);
  });
  if (!rows) return std::unexpected(rows.error());
  const std::size_t n = rows->size();

  // Related rows in the order the row form attaches them, each read on a connection of its own.
  std::vector<Added> added;
  // These maps and the joined lists below own the text that `added` points into, so they are
  // declared at function level and live until the last object is written. An unordered_map does
  // not move its elements when it grows, so the views stay valid.
  std::unordered_map<std::string, std::vector<std::string>> incentives, suppliers, approvals, payments;
  // `lookup` is an index into `kLookups`; the distinct texts of that column become the keys to
  // read.
  auto read_related = [&](std::string_view related, std::string_view column, std::size_t lookup,
                          std::string_view order_by,
                          std::unordered_map<std::string, std::vector<std::string>>& into) -> Result<void> {
    auto found = with_connection(
        store, [&](Connection& c) { return related_texts(c, related, column, distinct(*rows, lookup), order_by); });
    if (!found) return std::unexpected(found.error());
    into = std::move(*found);
    return {};
  };
  std::unordered_map<std::string, std::string> incentive_lists, approval_lists, payment_lists;
  if (traits.related & kSupplierIncentives) {
    if (auto r = read_related("supplier_default_insentif", "supplier_id", 0, " ORDER BY created_at", incentives); !r)
      return std::unexpected(r.error());
    // Starts without text, so a row with no id text keeps its own column of that name, if it has
    // one. A row with an id gets its list, or `[]` when none was found.
    Added a{"supplierDefaultInsentif", std::vector<std::optional<std::string_view>>(n)};
    for (auto& [key, list] : incentives) incentive_lists.emplace(key, joined(list));
    for (std::size_t r = 0; r < n; ++r)
      if (const std::string* id = rows->text(0, r)) {
        auto hit = incentive_lists.find(*id);
        a.per_row[r] = hit == incentive_lists.end() ? std::string_view("[]") : std::string_view(hit->second);
      }
    added.push_back(std::move(a));
  }
  if (traits.related & kNotaSupplier) {
    if (auto r = read_related("suppliers", "id", decisive(*rows, 1, 2), "", suppliers); !r)
      return std::unexpected(r.error());
    // Each row starts at `null`, so a nota without a live supplier still has the key, and a column
    // named `supplier` does not show through.
    Added a{"supplier", std::vector<std::optional<std::string_view>>(n, std::string_view("null"))};
    const std::size_t lookup = decisive(*rows, 1, 2);
    for (std::size_t r = 0; r < n; ++r)
      if (const std::string* id = rows->text(lookup, r))
        if (auto hit = suppliers.find(*id); hit != suppliers.end())
          a.per_row[r] = std::string_view(hit->second.front());
    added.push_back(std::move(a));
  }
  // A nota's list of related rows under `key`, "[]" for none. The payments' table may be missing
  // (the server's schema need not declare it): then every list is empty.
  auto nota_lists = [&](const char* key, std::string_view related, bool may_be_missing, std::string_view order_by,
                        std::unordered_map<std::string, std::vector<std::string>>& found,
                        std::unordered_map<std::string, std::string>& lists) -> Result<void> {
    // Only a table marked `may_be_missing` is looked up first; for the others a missing table is a
    // failed read.
    auto kept = !may_be_missing ? Result<bool>(true) : with_connection(store, [&](Connection& c) -> Result<bool> {
      return local_table_exists(c, related);
    });
    if (kept && *kept)
      if (auto r = read_related(related, "nota_id", 0, order_by, found); !r) return std::unexpected(r.error());
    // Unlike the incentives, a row without id text gets `[]` here too.
    Added a{key, std::vector<std::optional<std::string_view>>(n, std::string_view("[]"))};
    for (auto& [id, list] : found) lists.emplace(id, joined(list));
    for (std::size_t r = 0; r < n; ++r)
      if (const std::string* id = rows->text(0, r))
        if (auto hit = lists.find(*id); hit != lists.end()) a.per_row[r] = std::string_view(hit->second);
    added.push_back(std::move(a));
    return {};
  };
  if (traits.related & kNotaApprovals)
    if (auto r = nota_lists("approvals", "nota_approvals", false, " ORDER BY urutan ASC", approvals, approval_lists);
        !r)
      return std::unexpected(r.error());
  // Payments with the same `urutan` are ordered by `verified_at`.
  if (traits.related & kNotaPayments)
    if (auto r = nota_lists("pembayaran", "pembayarans", true, " ORDER BY urutan ASC, verified_at ASC", payments,
                            payment_lists);
        !r)
      return std::unexpected(r.error());
  // The mills' names and codes, from each mill's first live row.
  std::unordered_map<std::string, std::pair<std::string, std::string>> mills;
  if (traits.related & kMillNames) {
    const std::size_t lookup = decisive(*rows, 3, 4);
    const std::vector<std::string> ids = distinct(*rows, lookup);
    constexpr std::size_t kPerQuery = 500;
    static constexpr std::string_view kMillLookups[]{"id", "nama", "kode"};
    auto found = with_connection(store, [&](Connection& c) -> Result<void> {
      for (std::size_t first = 0; first < ids.size(); first += kPerQuery) {
        const std::size_t count = std::min(kPerQuery, ids.size() - first);
        std::string marks;
        Params params;
        params.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
          marks += i ? ", ?" : "?";
          params.emplace_back(ids[first + i]);
        }
        auto part = db_select_text_helper(c, "SELECT * FROM mills WHERE id IN (" + marks + ") AND deleted_at IS NULL",
                                          params, "mills", kMillLookups);
        if (!part) return std::unexpected(part.error());
        const auto nama = column_of(*part, "nama"), kode = column_of(*part, "kode");
        for (std::size_t r = 0; r < part->size(); ++r) {
          const std::string* id = part->text(0, r);
          // The first row of an id wins, as in the row form.
          if (!id || mills.contains(*id)) continue;
          auto text_or_null = [&](std::size_t lookup_at, const std::optional<std::size_t>& column) {
            // The value is copied with its JSON quotes, because `part` is gone after this batch.
            // Without text the result is null and `*column` is not read.
            return part->text(lookup_at, r) ? std::string(part->value(r, *column)) : std::string("null");
          };
          mills.emplace(*id, std::pair{text_or_null(1, nama), text_or_null(2, kode)});
        }
      }
      return {};
    });
    if (!found) return std::unexpected(found.error());
    // A row whose mill is not found has no text here and gains neither key.
    Added names{"millNama", std::vector<std::optional<std::string_view>>(n)};
    Added codes{"millKode", std::vector<std::optional<std::string_view>>(n)};
    for (std::size_t r = 0; r < n; ++r)
      if (const std::string* id = rows->text(lookup, r))
        if (auto hit = mills.find(*id); hit != mills.end()) {
          names.per_row[r] = std::string_view(hit->second.first);
          codes.per_row[r] = std::string_view(hit->second.second);
        }
    added.push_back(std::move(names));
    added.push_back(std::move(codes));
  }

  // Has to follow the last `added.push_back`, since the entries store positions in `added`.
  const auto order = object_order(*rows, added);
  std::string out;
  // A starting size, not a bound: 100 rows of 10 keys reserve 100 * (10 * 16 + 2) + 2 = 16202
  // bytes beyond the arena. Long keys or related lists simply make the string grow.
  out.reserve(rows->arena.size() + n * (order.size() * 16 + 2) + 2);
  out += '[';
  for (std::size_t r = 0; r < n; ++r) {
    if (r) out += ',';
    write_object(out, *rows, r, order, added);
  }
  out += ']';
  return out;
}

}  // namespace cvv::db
