#include "infrastructure/database_helpers/hybrid_save.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/enrichment.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"
#include "support/uuid.hpp"

namespace cvv::db {

namespace {

constexpr log::Logger kLog{"HYBRID-SAVE"};

// A screen's save made from an older version than the one this device holds of a record with no
// change waiting: the device knows the record changed since the screen read it.
bool made_from_older_copy(Pool& store, std::string_view table, const json::Json& given) {
  auto id = given.find("id");
  if (id == given.end() || !id->is_string() || !given.contains("baseUpdatedAt")) return false;
  const std::string& rid = id->get_ref<const std::string&>();
  if (has_unsent_change(store, table, rid)) return false;
  auto seen = with_connection(
      store, [&](Connection& c) -> Result<std::optional<std::string>> { return seen_version(c, table, rid); });
  auto base = base_version(store, table, rid, given);
  return seen && *seen && base && *base != **seen;
}

bool has_record_id(const json::Json& record) {
  auto it = record.find("id");
  return it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

Result<json::Json> save_offline(Pool& store, std::string_view table, json::Json work, const json::Json& given,
                                OfflinePath offline) {
  if (offline == OfflinePath::QueueNew && !has_record_id(work)) work["id"] = uuid_v4();
  if (made_from_older_copy(store, table, given)) {
    kLog.err("❌ {} changed since the screen read it: not queued", table);
    return fail(Error::given(ErrorKind::Conflict, std::string(kNewerVersion), 409));
  }
  // The write transaction must not wait on the server.
  map_field_names(work, table);
  return db_save_to_table_internal(store, table, std::move(work), false, CompanyLookup::offline());
}

}  // namespace

Result<json::Json> changed_meanwhile(Pool& store, const ServerLink& server, std::string_view table,
                                     std::string_view endpoint, std::string_view id, int status,
                                     std::string_view said) {
  // The server's own words when it gave some: a 409 may also be another refusal of the write.
  auto refused = [&](std::string_view ours) {
    return fail(Error::given(ErrorKind::Conflict, std::string(said.empty() ? ours : said), status));
  };
  if (status == 410) {
    kLog.err("❌ {} {} was deleted on the server", table, id);
    gone_on_server(store, table, id);
    return refused(kRecordDeleted);
  }
  // The local copy becomes the server's, so the screen that reads it again shows what won.
  kLog.err("❌ {} {} changed on the server since it was read", table, id);
  (void)api_first_get_single(store, server, table, endpoint, id);
  return refused(kNewerVersion);
}

Result<json::Json> hybrid_save(Pool& store, const ServerLink& server, std::string_view table, std::string_view endpoint,
                               const json::Json& given, OfflinePath offline) {
  if (!given.is_object()) return fail(Error::not_an_object());
  // The version the screen read travels beside the record, never inside what is stored or queued.
  json::Json record = given;
  record.erase("baseUpdatedAt");
  if (!server.online()) {
    if (offline == OfflinePath::None) return fail(Error::unreachable());
    return save_offline(store, table, record, given, offline);
  }

  std::optional<std::string> id;
  if (has_record_id(record)) id = record["id"].get<std::string>();
  // A record whose earlier change still waits to be sent is changed behind it: sent first, this
  // one would be overwritten by the older change, or find its record not yet created.
  if (id && offline != OfflinePath::None && has_unsent_change(store, table, *id)) {
    kLog.err("Change of {} {} queued behind its unsent change", table, *id);
    return save_offline(store, table, record, given, offline);
  }

  api::ApiClient& client = server.api;
  const std::string collection = "/" + std::string(endpoint);
  int status = 0;
  api::ApiResult reply;
  if (id) {
    // The write names the version it was made from; the server refuses it when its copy moved on.
    json::Json body = record;
    if (auto base = base_version(store, table, *id, given)) body["baseUpdatedAt"] = *base;
    reply = client.put(collection + "/" + percent::encode(*id), body, &status, server.action_key);
    // Only a server that never had the id gets the record as a new one; a deleted record stays
    // deleted (410) and any other refusal would turn into a second copy or a second error.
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
      return save_offline(store, table, record, given, offline);
    }
    kLog.err("❌ API save failed (ONLINE mode): {} (table={})", e, table);
    if (reply.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    if (id && reply.error().is(ErrorKind::Conflict))
      return changed_meanwhile(store, server, table, endpoint, *id, status, reply.error().text);
    return fail(reply.error().prefixed("API save failed: "));
  }
  if (!reply->data) return fail(Error::no_data());
  const json::Json& data = *reply->data;

  const TableTraits& traits = table_traits(table);
  // A new record has its id only in the server's answer.
  const bool server_copy = (traits.server_copy || !id) && data.is_object();
  json::Json copy = server_copy ? data : record;
  map_field_names(copy, table);
  (void)db_save_to_table_internal(store, table, std::move(copy), true, CompanyLookup::remote(server));
  // The next write of the record is made from the version this one made.
  if (auto id_now = data.is_object() ? data.find("id") : data.end();
      data.is_object() && id_now != data.end() && id_now->is_string())
    if (auto version = server_version_of(data))
      (void)with_connection(store, [&](Connection& c) -> Result<void> {
        note_own_version(c, table, id_now->get<std::string>(), *version);
        return {};
      });

  if ((traits.related & kSupplierIncentives) && data.is_object())
    if (auto sid = data.find("id"); sid != data.end() && sid->is_string())
      persist_supplier_default_insentif_from_api(store, sid->get<std::string>(), supplier_default_insentif_of(data));
  return data;
}

}  // namespace cvv::db
