#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/api_first_text.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/enrichment.hpp"
#include "infrastructure/database_helpers/local_fallback.hpp"
#include "infrastructure/database_helpers/save_batch.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/database_helpers/table_rules.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <array>

namespace cvv::db {

namespace {

constexpr log::Logger kList{"API-FIRST-GET"};
constexpr log::Logger kSingle{"API-FIRST-GET-SINGLE"};

constexpr std::array<std::string_view, 9> kPagingSortingKeys{"page",   "limit",   "offset", "perpage", "sort",
                                                             "sortby", "sortdir", "order",  "orderby"};
// Keys that make a read one page of the list rather than the whole of it.
constexpr std::array<std::string_view, 4> kPagingKeys{"page", "limit", "offset", "perpage"};

bool is_one_of(std::span<const std::string_view> keys, std::string_view key) {
  const std::string lower = text::ascii_lower(key);
  return std::find(keys.begin(), keys.end(), lower) != keys.end();
}

bool is_filter_key(std::string_view key) { return !key.empty() && !is_one_of(kPagingSortingKeys, key); }

// Every key of the endpoint's query (text before "=") and every non-null filter key.
template <class F>
bool any_key(std::string_view endpoint, const std::optional<json::Json>& filters, F pred) {
  for (const auto& piece : query_pieces(endpoint))
    if (pred(piece.key)) return true;
  if (filters && filters->is_object())
    for (const auto& [k, v] : filters->items())
      if (!v.is_null() && pred(k)) return true;
  return false;
}

bool is_paged(std::string_view endpoint, const std::optional<json::Json>& filters) {
  return any_key(endpoint, filters, [](std::string_view k) { return is_one_of(kPagingKeys, k); });
}

std::string query_value(const json::Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

void check_history_category(Connection& c, json::Json& w) {
  auto it = w.find("kategoriAlokasiModalId");
  if (it == w.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return;
  auto rows = db_select_helper(c, "SELECT id FROM kategori_alokasi_modal WHERE id = ? LIMIT 1", {*it});
  if (!rows || !rows->empty()) return;
  kList.err("⚠️ kategori_alokasi_modal_id {} not found, setting to null for transaksi_history",
            it->get<std::string>());
  *it = nullptr;
}

struct Prepared {
  json::Json work;                         // the record as it is stored
  std::optional<std::string> supplier_id;  // suppliers: whose incentives follow
  std::optional<std::vector<json::Json>> incentives;
};

void log_store_failure(Connection& c, const log::Logger& log, std::string_view table, const std::string& e) {
  if (e.find("no such table") != std::string::npos)
    log.err("⚠️ Table {} not found in local DB (migration may not be run yet): {}", table, e);
  else if (!local_table_exists(c, table))  // the save then keeps no column and says only that
    log.err("⚠️ Table {} not found in local DB (migration may not be run yet): no such table: {}", table, table);
  else log.err("⚠️ Failed to cache {} to local DB: {}", table, e);
}

// Stores one prepared record (and a supplier's incentives) on the caller's connection, through
// the caller's batch when it caches many.
// The company of a mill was looked up while the record was prepared: only the local row counts here.
void store_prepared(Connection& c, std::string_view table, Prepared& p, const log::Logger& log,
                    SaveBatch* batch = nullptr) {
  // A server row never replaces this device's session.
  if (!is_session_record(table, p.work)) {
    map_field_names(p.work, table);
    Result<void> saved;
    if (batch) {
      saved = batch->save(std::move(p.work));
    } else if (auto one = db_save_to_table_internal(c, table, std::move(p.work), true, CompanyLookup::local_only());
               !one) {
      saved = std::unexpected(one.error());
    }
    if (!saved) log_store_failure(c, log, table, saved.error().text);
  }
  if (p.supplier_id) persist_supplier_default_insentif_from_api(c, *p.supplier_id, p.incentives);
}

// A server record in the form it is stored, before any transaction: a mill's missing company is
// fetched here (on `c`, outside a transaction), a history row's unknown category dropped.
Prepared prepare_list_record(Connection* c, const ServerLink& server, const TableTraits& traits,
                             const json::Json& record) {
  Prepared p{record, std::nullopt, std::nullopt};
  auto& w = p.work;
  if (traits.related & kSupplierIncentives) {
    if (auto id = w.find("id"); id != w.end() && id->is_string()) p.supplier_id = id->get<std::string>();
    p.incentives = supplier_default_insentif_of(w);
  }
  if (traits.adapt & kLiftNotaSupplier) lift_nota_supplier_id(w);
  w.erase("_embed");
  w.erase("_embedded");
  if (c) {
    if (traits.adapt & kMillCompany) ensure_mill_company_cached(*c, w, "API-FIRST-GET", CompanyLookup::remote(server));
    if (traits.adapt & kHistoryCategory) check_history_category(*c, w);
  }
  if (traits.adapt & kNotaPhoto) normalise_nota_photo(w);
  return p;
}

// The list as the server gave it replaces the local copy: one transaction, so the refresh and the
// new rows are seen together, and a long list is not paid for with one disk sync per row.
void cache_list(Connection& c, std::string_view table, bool refresh, std::vector<Prepared>& prepared) {
  auto cached = with_transaction_on(c, [&](Connection& tx) -> Result<void> {
    if (refresh) (void)drop_replaceable_rows(tx, table);
    SaveBatch batch(tx, table);
    for (auto& p : prepared) store_prepared(tx, table, p, kList, &batch);
    return {};
  });
  if (!cached) kList.err("⚠️ Failed to cache {} to local DB: {}", table, cached.error());
}

void cache_rows(Pool& store, const ServerLink& server, std::string_view table, const Rows& records, bool refresh) {
  // Prepared first, outside the write transaction: a mill's missing company is fetched here.
  const TableTraits& traits = table_traits(table);
  std::vector<Prepared> prepared;
  prepared.reserve(records.size());
  auto lease = store.acquire();
  for (const auto& record : records)
    if (record.is_object()) prepared.push_back(prepare_list_record(lease ? &**lease : nullptr, server, traits, record));
  if (!lease) {
    kList.err("⚠️ Failed to cache {} to local DB: {}", table, lease.error());
    return;
  }
  cache_list(**lease, table, refresh, prepared);
}

// A refusal (403, a 401 the renewal could not mend, any other 4xx, an envelope that says no) is
// the user's to see and never answered from the local copy, which may hold rows another user
// read; a server that could not be reached or failed (no answer, 5xx, an unreadable body) is.
bool may_answer_locally(const Error& e) {
  if (e.status >= 400 && e.status <= 499) return false;
  return !(e.is(ErrorKind::Refused) && e.status < 500);
}

Result<json::Json> local_single(Pool& store, const ServerLink& server, std::string_view table, std::string_view id,
                                const Error& outage) {
  if (is_online_only_table(table)) return fail(online_only_unreachable());
  if (auto refused = local_read_refusal(server, table, outage)) return fail(std::move(*refused));
  auto rows = db_get_from_table_internal(store, table, std::string(id), std::nullopt);
  if (!rows) return std::unexpected(rows.error());
  if (auto enriched = attach_related_from_local(store, table, *rows); !enriched)
    return std::unexpected(enriched.error());
  if (rows->empty()) return fail(Error::record_not_found(table, id));
  return std::move(rows->front());
}

}  // namespace

bool is_online_only_table(std::string_view table) { return table_traits(table).online_only; }

std::optional<Error> local_read_refusal(const ServerLink& server, std::string_view table, const Error& outage) {
  const std::string_view right = table_traits(table).read_right;
  if (right.empty()) return std::nullopt;
  if (!server.session || !server.tokens) return Error::internal("service not set up: session");
  auto held = permission_helpers::require_sealed_permission(*server.session, *server.tokens, right, outage);
  if (held) return std::nullopt;
  return std::move(held.error());
}

bool has_filter_params(std::string_view endpoint, const std::optional<json::Json>& filters) {
  return any_key(endpoint, filters, is_filter_key);
}

std::string api_first_request_path(std::string_view endpoint, const std::optional<json::Json>& filters) {
  percent::QueryString q;
  if (filters && filters->is_object())
    for (const auto& [k, v] : filters->items())
      if (!v.is_null()) q.add(k, query_value(v));
  std::string path = "/" + std::string(endpoint);
  if (!q.empty()) path += (endpoint.find('?') == std::string_view::npos ? "?" : "&") + q.str();
  return path;
}

namespace {

// The server's page, cached locally; else `local_read()`, the local read in the form the caller
// answers; `rows` turns the server's records into that form.
template <class Local, class Shape>
auto server_first(Pool& store, const ServerLink& server, std::string_view table, std::string_view endpoint,
                  const std::optional<json::Json>& filters, Local local_read, Shape shape) -> decltype(local_read()) {
  auto local = [&](const Error& outage) -> decltype(local_read()) {
    if (auto refused = local_read_refusal(server, table, outage)) return fail(std::move(*refused));
    return local_read();
  };
  if (!server.online()) return local(Error::unreachable());

  const std::string path = api_first_request_path(endpoint, filters);
  auto reply = server.api.get_list(path);
  if (!reply) {
    if (reply.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    if (!may_answer_locally(reply.error())) {
      kList.err("❌ API refused: {} (endpoint={})", reply.error().text, endpoint);
      return fail(reply.error());
    }
    kList.err("⚠️ API failed: {} (endpoint={}, falling back to local cache)", reply.error().text, endpoint);
    return local(reply.error());
  }
  Rows records;
  if (reply->data) records = std::move(reply->data->get_ref<json::Json::array_t&>());
  // A list of records holds records only: any other shape is a faulty answer, not a list.
  if (std::any_of(records.begin(), records.end(), [](const json::Json& r) { return !r.is_object(); })) {
    kList.err("⚠️ API failed: the list holds items that are not records (endpoint={}, falling back to local cache)",
              endpoint);
    return local(Error::invalid_answer("the list holds items that are not records"));
  }
  kList.err("✅ API success: {} records from {}", records.size(), path);
  if (is_online_only_table(table)) return shape(std::move(records));

  const bool refresh =
      !is_infrastructure_table(table) && !has_filter_params(endpoint, filters) && !is_paged(endpoint, filters);
  cache_rows(store, server, table, records, refresh);
  return shape(std::move(records));
}

}  // namespace

Result<Rows> api_first_get(Pool& store, const ServerLink& server, std::string_view table, std::string_view endpoint,
                           const std::optional<json::Json>& filters) {
  return server_first(
      store, server, table, endpoint, filters, [&] { return local_list_read(store, table, endpoint, filters); },
      [](Rows rows) -> Result<Rows> { return rows; });
}

Result<json::Text> api_first_get_text(Pool& store, const ServerLink& server, std::string_view table,
                                      std::string_view endpoint, const std::optional<json::Json>& filters) {
  return server_first(
      store, server, table, endpoint, filters,
      [&]() -> Result<json::Text> {
        auto text = local_list_read_text(store, table, endpoint, filters);
        if (!text) return std::unexpected(text.error());
        return json::Text{std::move(*text)};
      },
      [](Rows rows) -> Result<json::Text> { return json::Text{json::to_text(json::Json(std::move(rows)))}; });
}

void cache_server_rows(Pool& store, const ServerLink& server, std::string_view table, const Rows& records) {
  if (is_online_only_table(table)) return;
  cache_rows(store, server, table, records, false);
}

Result<json::Json> api_first_get_single(Pool& store, const ServerLink& server, std::string_view table,
                                        std::string_view endpoint, std::string_view id, std::string_view query) {
  if (!server.online()) return local_single(store, server, table, id, Error::unreachable());

  std::string path = "/" + std::string(endpoint) + "/" + percent::encode(id);
  if (!query.empty()) path += "?" + std::string(query);
  auto reply = server.api.get(path);
  if (!reply) {
    if (reply.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    if (reply.error().status == 404) {
      // The server has no such record (any more): the local copy is not answered as live.
      kSingle.err("❌ Not on the server: endpoint={}, id={}", endpoint, id);
      gone_on_server(store, table, id);
      return fail(Error::record_not_found(table, id));
    }
    if (!may_answer_locally(reply.error())) {
      kSingle.err("❌ API refused: {} (endpoint={}, id={})", reply.error().text, endpoint, id);
      return fail(reply.error());
    }
    kSingle.err("⚠️ API failed: {} (endpoint={}, id={}, falling back to local cache)", reply.error().text, endpoint,
                id);
    return local_single(store, server, table, id, reply.error());
  }
  if (!reply->data) return fail(Error::record_not_found(table, id));
  const json::Json& data = *reply->data;

  const TableTraits& traits = table_traits(table);
  std::optional<std::vector<json::Json>> incentives;
  if (traits.related & kSupplierIncentives) incentives = supplier_default_insentif_of(data);
  if (traits.online_only || !data.is_object()) return data;

  Prepared p{data, std::nullopt, std::move(incentives)};
  auto& w = p.work;
  if (traits.adapt & kLiftNotaSupplier) lift_nota_supplier_id(w);
  if (traits.adapt & kNotaPhoto) normalise_nota_photo(w);
  w.erase("_embed");
  w.erase("_embedded");
  // The incentives belong to the id that was asked for.
  if (traits.related & kSupplierIncentives) p.supplier_id = std::string(id);

  auto stored = with_connection(store, [&](Connection& c) -> Result<void> {
    // On this connection outside any transaction: the server may be asked for the company.
    if (traits.adapt & kMillCompany)
      ensure_mill_company_cached(c, w, "API-FIRST-GET-SINGLE", CompanyLookup::remote(server));
    store_prepared(c, table, p, kSingle);
    return {};
  });
  if (!stored) kSingle.err("⚠️ Failed to cache {} to local DB: {}", table, stored.error());
  return data;
}

}  // namespace cvv::db
