#include "application/master_data/writes.hpp"

#include "application/master_data/queries.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "domain/value_objects/harga_tbs.hpp"
#include "domain/value_objects/inputs.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/server_link.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"
#include "support/time.hpp"

#include <fmt/format.h>
#include <cmath>

namespace cvv::application::master_data {

namespace {

std::optional<std::string> text_member(const json::Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A usable record id: non-empty text of a bounded size.
bool usable_id(const std::optional<std::string>& id) { return id && !id->empty() && id->size() <= online::kMaxIdBytes; }

// Whether the local copy holds a live row with this id: a save of it is a change, not a creation.
bool known_locally(db::Pool& store, std::string_view table, const std::string& id) {
  auto rows = db::db_get_from_table_internal(store, table, id, std::nullopt);
  return rows && !rows->empty();
}

Result<void> require(Services& services, std::string_view table, permissions::Action action) {
  auto key = permissions::right_for(table, action);
  if (!key) return fail(Error::internal(fmt::format("no right for a write of {}", table)));
  if (auto refused = online::missing_right(services, services.server(), *key)) return fail(std::move(*refused));
  return {};
}

permissions::Action save_action(db::Pool& store, std::string_view table, const std::optional<std::string>& id) {
  return id && known_locally(store, table, *id) ? permissions::Action::Update : permissions::Action::Create;
}

// A whole number of rupiah: a JSON integer, or a number without a fraction.
std::optional<double> whole_rupiah(const json::Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) return std::nullopt;
  if (it->is_number_integer() || it->is_number_unsigned()) return it->get<double>();
  const double v = it->get<double>();
  if (!std::isfinite(v) || v != std::floor(v)) return std::nullopt;
  return v;
}

Done message(std::string_view text) { return Done{std::string(text)}; }

std::string_view price_label(PriceSave id) {
  switch (id) {
    case PriceSave::HargaTbs: return "TBS";
    case PriceSave::HargaBrondolan: return "Brondolan";
    case PriceSave::HargaBeratMentah: return "Berat Mentah";
  }
  return "";
}

// One price per mill and day, as the server keeps it: another live row of that mill and day is
// edited, not joined by a second one.
std::optional<Error> second_price(db::Pool& store, const PriceSaveKind& kind, const json::Json& data) {
  const std::string id = data["id"].get<std::string>();
  const std::string mill = data["millId"].get<std::string>(), day = data["tanggal"].get<std::string>();
  auto rows = db::db_select_helper(store,
                                   fmt::format("SELECT id FROM \"{}\" WHERE mill_id = ? AND substr(tanggal, 1, 10) = ? "
                                               "AND id <> ? AND deleted_at IS NULL LIMIT 1",
                                               kind.table),
                                   {json::Json(mill), json::Json(day), json::Json(id)});
  if (!rows || rows->empty()) return std::nullopt;
  return Error::refused(fmt::format("Harga {} untuk mill ini pada tanggal {} sudah ada. Ubah harga yang sudah ada.",
                                    price_label(kind.id), day));
}

}  // namespace

Result<void> check_price(const json::Json& data) {
  if (!data.is_object()) return fail(Error::not_an_object());
  if (!usable_id(text_member(data, "id"))) return fail(Error::id_required());
  if (!usable_id(text_member(data, "millId"))) return fail(Error::invalid_argument("Mill wajib dipilih"));
  // Past the sentences of their own, each value is held to its type: an id without control
  // characters, a day in the calendar's range, a price within the money bound.
  auto typed = [](auto&& read) -> Result<void> {
    if (!read) return fail(Error::invalid_argument(std::move(read.error())));
    return {};
  };
  if (auto ok = typed(domain::RecordId::read(*text_member(data, "millId"), "millId")); !ok) return ok;
  auto day = text_member(data, "tanggal");
  if (!day || day->size() != 10 || !time::parse_date(*day))
    return fail(Error::invalid_argument("Tanggal harus berformat YYYY-MM-DD"));
  if (auto ok = typed(domain::CalendarDate::read(*day, "tanggal")); !ok) return ok;
  auto kontrak = whole_rupiah(data, "hargaKontrak");
  if (!kontrak) return fail(Error::invalid_argument("Harga kontrak harus berupa bilangan bulat rupiah"));
  if (auto ok = typed(domain::WholeRupiah::read(*kontrak, "hargaKontrak")); !ok) return ok;
  auto supplier = whole_rupiah(data, "hargaKeSupplier");
  if (!supplier) return fail(Error::invalid_argument("Harga supplier harus berupa bilangan bulat rupiah"));
  if (auto ok = typed(domain::WholeRupiah::read(*supplier, "hargaKeSupplier")); !ok) return ok;
  if (auto prices = domain::HargaTbs::create(*kontrak, *supplier); !prices)
    return fail(Error::invalid_argument(std::move(prices.error())));
  return {};
}

Result<json::Json> save_record(Services& services, const SaveKind& kind, const json::Json& data) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  db::Pool& store = *services.store;
  const log::Logger log{kind.tag};
  if (!data.is_object()) return fail(Error::not_an_object());
  // A record may come without an id (the server then gives it one), never with one that is not
  // an id.
  std::optional<std::string> id;
  if (data.contains("id")) {
    id = text_member(data, "id");
    if (!usable_id(id)) return fail(Error::id_required());
  }
  const std::string shown = id ? online::shown(*id) : std::string("none");
  auto text_or_unknown = [&](const char* key) {
    auto v = text_member(data, key);
    return v ? online::shown(*v) : std::string("unknown");
  };
  // Names the record by id only: a supplier record carries bank details.
  switch (kind.log) {
    case SaveLog::None: break;
    case SaveLog::IdOnly: log.err("{} called: id={}", kind.command, shown); break;
    case SaveLog::IdAndKode: log.err("{} called: id={}, kode={}", kind.command, shown, text_or_unknown("kode")); break;
    case SaveLog::IdAndNama: log.err("{} called: id={}, nama={}", kind.command, shown, text_or_unknown("nama")); break;
  }

  if (auto ok = require(services, kind.table, save_action(store, kind.table, id)); !ok) {
    if (kind.result_lines) log.err("{} failed: {}", kind.command, ok.error().text);
    return fail(std::move(ok.error()));
  }
  auto saved = db::hybrid_save(store, services.server(), kind.table, kind.path, data);
  if (!saved) {
    if (kind.result_lines) log.err("{} failed: {}", kind.command, saved.error());
    return fail(std::move(saved.error()));
  }
  if (kind.result_lines) log.err("{} succeeded", kind.command);
  return std::move(*saved);
}

Result<json::Json> save_price(Services& services, const PriceSaveKind& kind, const json::Json& data) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  db::Pool& store = *services.store;
  const log::Logger log{kind.tag};
  if (auto sound = check_price(data); !sound) return fail(std::move(sound.error()));
  const std::string id = data["id"].get<std::string>();
  if (auto ok = require(services, kind.table, save_action(store, kind.table, id)); !ok)
    return fail(std::move(ok.error()));

  const ServerLink server = services.server();
  // A row whose earlier change waits to be sent is changed behind it, in the queue.
  if (server.online() && !db::has_unsent_change(store, kind.table, id)) {
    auto reply = server.api.post("/" + std::string(kind.path), data);
    if (reply) {
      if (kind.signed_lines) log.err("✅ API save successful (UPSERT)");
      if (!reply->data) return json::Json(nullptr);
      if (reply->data->is_object()) {
        json::Json copy = *reply->data;
        db::map_field_names(copy, kind.table);
        // The server has the row; a failed cache write is mended by the next read.
        (void)db::db_save_to_table_internal(store, kind.table, std::move(copy), true);
      }
      return std::move(*reply->data);
    }
    const Error& e = reply.error();
    if (kind.signed_lines) log.err("❌ API save failed: {}", e.text);
    else log.err("API save failed: {}", e.text);
    // A refusal or an ended session is the user's to see; only an unreachable server leaves the
    // change to the queue.
    if (!e.is(ErrorKind::Transport)) return fail(Error{e.kind, command_text(e), e.status});
    if (kind.fallback_line) log.err("Falling back to local save + sync queue");
  }

  // Offline the server cannot judge the mill; the local copy does.
  const std::string mill = data["millId"].get<std::string>();
  if (!known_locally(store, "mills", mill)) return fail(Error::not_found("Mill tidak ditemukan"));
  if (auto twice = second_price(store, kind, data)) return fail(std::move(*twice));
  json::Json row = data;
  db::map_field_names(row, kind.table);
  auto stored = db::db_save_to_table_internal(store, kind.table, std::move(row), false);
  if (!stored) return fail(std::move(stored.error()));
  return std::move(*stored);
}

Result<Done> delete_record(Services& services, const DeleteKind& kind, const std::string& id) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  db::Pool& store = *services.store;
  const log::Logger log{kind.tag};
  if (kind.entry_line) log.err("🗑️ {} called: id={}", kind.command, online::shown(id));
  if (id.empty() || id.size() > online::kMaxIdBytes) return fail(Error::id_required());
  if (auto ok = require(services, kind.table, permissions::Action::Delete); !ok) return fail(std::move(ok.error()));

  const std::string mark = fmt::format("UPDATE \"{}\" SET deleted_at = ? WHERE id = ?", kind.table);
  constexpr std::string_view kDetach = "UPDATE mills SET pt_id = NULL WHERE pt_id = ?";
  const ServerLink server = services.server();
  // A record whose earlier change waits to be sent is deleted behind it, in the queue.
  if (server.online() && !db::has_unsent_change(store, kind.table, id)) {
    // The delete names the version it was made from, as a save does.
    std::string path = fmt::format("/{}/{}", kind.path, percent::encode(id));
    if (auto base = db::base_version(store, kind.table, id, json::Json::object()))
      path += "?baseUpdatedAt=" + percent::encode(*base);
    auto reply = server.api.del(path);
    if (reply) {
      const std::string when = now_rfc3339();
      // The server has deleted it; the local copy follows, or the next read mends it.
      (void)db::db_execute_helper(store, mark, {when, id});
      if (kind.detach_mills) (void)db::db_execute_helper(store, kDetach, {id});
      return message(kind.server_message);
    }
    const Error& e = reply.error();
    if (e.is(ErrorKind::Conflict)) {
      log.err("API delete failed: {}", e.text);
      auto refused = db::changed_meanwhile(store, server, kind.table, kind.path, id, e.status, e.text);
      return fail(std::move(refused.error()));
    }
    if (!e.is(ErrorKind::Transport)) {
      log.err("API delete failed: {}", e.text);
      return fail(Error{e.kind, command_text(e), e.status});
    }
    if (kind.fallback_words) log.err("API delete failed: {}, falling back to local sync queue", e.text);
    else log.err("API delete failed: {}", e.text);
  }

  const std::string when = now_rfc3339();
  json::Json queued{{"id", id}};
  if (kind.queue_time) queued["deletedAt"] = when;
  auto done = db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
    if (auto r = db::db_execute_helper(c, mark, {when, id}); !r) return std::unexpected(std::move(r.error()));
    if (kind.detach_mills)
      if (auto r = db::db_execute_helper(c, kDetach, {id}); !r) return std::unexpected(std::move(r.error()));
    return db::add_to_sync_queue_internal(c, kind.table, "DELETE", id, queued);
  });
  if (!done) {
    log.err("Failed to delete locally with its queued change: {}", done.error());
    return fail(std::move(done.error()));
  }
  return message(kind.queued_message);
}

}  // namespace cvv::application::master_data
