#include "infrastructure/database_helpers/hybrid_save.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/enrichment.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

namespace cvv::db {

namespace {

constexpr log::Logger kLog{"HYBRID-SAVE"};

Result<json::Json> save_offline(Pool& store, std::string_view table, json::Json work) {
  // The write transaction must not wait on the server.
  map_field_names(work, table);
  return db_save_to_table_internal(store, table, std::move(work), false, CompanyLookup::offline());
}

}  // namespace

Result<json::Json> hybrid_save(Pool& store, const ServerLink& server, std::string_view table, std::string_view endpoint,
                               const json::Json& record, OfflinePath offline) {
  if (!record.is_object()) return fail(Error::not_an_object());
  if (!server.online()) {
    if (offline == OfflinePath::None) return fail(Error::unreachable());
    return save_offline(store, table, record);
  }

  std::optional<std::string> id;
  if (auto it = record.find("id"); it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
    id = it->get<std::string>();
  // A record whose earlier change still waits to be sent is changed behind it: sent first, this
  // one would be overwritten by the older change, or find its record not yet created.
  if (id && offline == OfflinePath::Queue && has_unsent_change(store, table, *id)) {
    kLog.err("Change of {} {} queued behind its unsent change", table, *id);
    return save_offline(store, table, record);
  }

  api::ApiClient& client = server.api;
  const std::string collection = "/" + std::string(endpoint);
  int status = 0;
  api::ApiResult reply;
  if (id) {
    reply = client.put(collection + "/" + percent::encode(*id), record, &status, server.action_key);
    // Only a server that does not know the id gets the record as a new one; any other refusal
    // would turn into a second copy or a second error.
    if (!reply && status == 404) {
      kLog.err("PUT failed for {}/{}, falling back to POST: {}", endpoint, *id, reply.error().text);
      reply = client.post(collection, record, &status, server.action_key);
    }
  } else {
    reply = client.post(collection, record, &status, server.action_key);
  }

  if (!reply) {
    const std::string& e = reply.error().text;
    // A write that went out without an answer may have been applied: the user looks first.
    if (reply.error().is(ErrorKind::Unanswered)) return fail(reply.error());
    if (status == 0) {
      if (offline == OfflinePath::None) {
        kLog.err("❌ Server unreachable ({}), nothing saved (table={})", e, table);
        return fail(reply.error().prefixed("API save failed: "));
      }
      // No answer arrived: the change is kept and queued as if the device had been offline.
      kLog.err("⚠️ Server unreachable ({}), saving offline (table={})", e, table);
      return save_offline(store, table, record);
    }
    kLog.err("❌ API save failed (ONLINE mode): {} (table={})", e, table);
    if (reply.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    return fail(reply.error().prefixed("API save failed: "));
  }
  if (!reply->data) return fail(Error::no_data());
  const json::Json& data = *reply->data;

  const TableTraits& traits = table_traits(table);
  const bool server_copy = traits.server_copy && data.is_object();
  json::Json copy = server_copy ? data : record;
  map_field_names(copy, table);
  (void)db_save_to_table_internal(store, table, std::move(copy), true, CompanyLookup::remote(server));

  if ((traits.related & kSupplierIncentives) && data.is_object())
    if (auto sid = data.find("id"); sid != data.end() && sid->is_string())
      persist_supplier_default_insentif_from_api(store, sid->get<std::string>(), supplier_default_insentif_of(data));
  return data;
}

}  // namespace cvv::db
