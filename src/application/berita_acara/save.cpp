// save_berita_acara and rekonsiliasi_ba.
#include "application/berita_acara/berita_acara.hpp"
#include "application/online/frame.hpp"
#include "application/online/vet.hpp"
#include "application/permissions.hpp"
#include "domain/calculations/rows.hpp"
#include "domain/value_objects/money.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/uuid.hpp"

#include <cmath>

namespace cvv::application::berita_acara {

namespace {

constexpr log::Logger kRekon{"REKONSILIASI"};
constexpr std::string_view kEndpoint = "berita-acaras";

// The record as the server and the local table know it.
json::Json prepared(const json::Json& data) {
  json::Json rec = data;
  if (auto items = rec.find("items"); items != rec.end() && items->is_array()) {
    const auto& list = items->get_ref<const json::Json::array_t&>();
    const double total = domain::round_half_away(domain::netto_total(list) * 100) / 100;
    rec["totalReflas"] = list.size();
    rec["totalNetto"] = std::isfinite(total) ? json::Json(total) : json::Json();
  }
  if (auto id = rec.find("id"); id != rec.end() && id->is_null()) rec.erase(id);
  if (auto file = rec.find("fileBA"); file != rec.end()) {
    json::Json value = std::move(*file);
    rec.erase("fileBA");
    rec["fileBa"] = std::move(value);
  }
  return rec;
}

// The local row and its queued change in one transaction. The table keeps no items, so the
// queued change is given them beside the stored columns: the server takes the BA with its list.
Result<json::Json> save_offline(db::Pool& store, json::Json rec) {
  if (!rec.contains("id")) rec["id"] = uuid_v4();
  const std::string id = rec["id"].get<std::string>();
  return db::with_transaction(store, [&](db::Connection& tx) -> Result<json::Json> {
    json::Json row = rec;
    row.erase("items");
    db::map_field_names(row, kTable);
    auto saved = db::db_save_to_table_internal(tx, kTable, std::move(row), false);
    if (!saved) return saved;
    json::Json answer = std::move(*saved);
    auto items = rec.find("items");
    if (items == rec.end()) return answer;
    answer["items"] = *items;
    auto amended = db::db_execute_helper(
        tx,
        "UPDATE sync_queue SET data = ? WHERE id = (SELECT MAX(id) FROM sync_queue WHERE table_name = ? AND "
        "record_id = ?)",
        {answer.dump(-1, ' ', false, json::Json::error_handler_t::replace), std::string(kTable), id});
    if (!amended) return std::unexpected(amended.error());
    return answer;
  });
}

}  // namespace

Result<json::Json> save_berita_acara(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaCreate)) return fail(std::move(*refused));
  if (!data.is_object()) return fail(Error::invalid_argument("Data must be an object"));
  if (auto bad = online::record_id_fault("berita_acaras", data)) return fail(std::move(*bad));
  if (auto bad = online::vet<BAFields>(data)) return fail(std::move(*bad));
  if (auto items = data.find("items"); items != data.end() && items->is_array())
    for (const auto& item : *items)
      if (item.is_object())
        if (auto bad = online::vet<BAItemFields>(item)) return fail(std::move(*bad));
  const json::Json rec = prepared(data);
  db::Pool& store = *services.store;

  if (!server.online()) return save_offline(store, rec);
  // A BA whose earlier change still waits is changed behind it, in the queue.
  if (auto id = rec.find("id"); id != rec.end() && db::has_unsent_change(store, kTable, id->get<std::string>()))
    return save_offline(store, rec);
  auto saved = db::hybrid_save(store, server, kTable, kEndpoint, rec, db::OfflinePath::None);
  // Only a server that could not be reached leaves the save to the queue; a lost answer may
  // have been applied and is the user's to check.
  if (!saved && saved.error().is(ErrorKind::Transport)) return save_offline(store, rec);
  // The local copy is the server's record: a new BA has its id only now.
  if (saved) online::mirror(&store, kTable, *saved, {"items", "_embed", "_embedded"});
  return saved;
}

Result<json::Json> rekonsiliasi_ba(Services& services, const std::string& ba_id) {
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (auto stop = online::offline_refusal(
          server, "Rekonsiliasi memerlukan koneksi internet. Pastikan Anda terhubung ke internet."))
    return fail(std::move(*stop));
  if (auto bad = online::bad_id("berita_acaras", ba_id)) return fail(std::move(*bad));
  kRekon.err("Triggering API reconciliation for BA ID: {}", online::shown(ba_id));
  const json::Json body{{"matches", json::Json::array()}};
  auto sent = online::send(server, online::Method::Post, online::record_path("/berita-acara", ba_id, "/rekonsiliasi"),
                           &body, {"", "", "API rekonsiliasi gagal: "});
  if (!sent) return fail(std::move(sent.error()));
  if (!*sent || (*sent)->is_null()) return fail(Error::refused("API tidak mengembalikan data"));
  kRekon.err("API rekonsiliasi triggered successfully. Results will be received via WebSocket.");
  return std::move(**sent);
}

}  // namespace cvv::application::berita_acara
