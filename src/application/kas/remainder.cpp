// The remainder of an allocation: lowered by hand, and returned to capital the day after. Both
// also work offline, where each local change is written together with its queued change.
#include "application/kas/kas.hpp"
#include "application/kas/write.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "application/settings/settings.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>

namespace cvv::application::kas {

namespace {

using online::Method;

constexpr log::Logger kReturn{"ReturnSisaModal"};

// The value under this key and the next is read as a category id; update_transaksi_history_sisa
// refuses to edit rows of either category.
constexpr std::string_view kNotaSetting = "modal.default_kategori_nota";
constexpr std::string_view kOperasionalSetting = "modal.default_kategori_operasional";
constexpr std::string_view kResetSetting = "modal.reset_time";

// The namespace of the returned-capital ids: fixed, so that every device derives the same id.
constexpr std::string_view kReturnNamespace = "3f6d2a8e-5b71-4c0e-9d4a-7e21c8b9f013";

// A number held as text does not count: "500" gives nothing, just as a missing key does. The
// callers differ in what they make of that: run_return takes it as 0 and skips the row, while
// update_transaksi_history_sisa refuses.
std::optional<double> number_of(const json::Json& rec, const char* key) {
  auto it = rec.find(key);
  if (it == rec.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// A designated category's id when the setting is there and holds text; anything else counts as
// not set.
std::optional<std::string> designated(Services& services, std::string_view key) {
  auto s = settings::get_settings(services, std::string(key));
  if (!s || !s->is_object()) return std::nullopt;
  auto v = s->find("value");
  if (v == s->end() || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// A closed gate is an ordinary answer with success false, not an Error, so the caller must look at
// the success field to learn that nothing was returned.
json::Json gate_closed(const std::string& reset, const std::string& now) {
  return {{"success", false},
          {"message", fmt::format("Belum waktunya reset. Waktu reset: {}, Waktu saat ini: {}", reset, now)},
          {"returnedCount", 0},
          {"totalReturned", 0.0}};
}

// The day given here is the one whose allocations were returned, that is yesterday, not the date
// the new capital entries carry.
json::Json finished(std::string message, int count, double total, const std::string& day) {
  return {{"success", true},
          {"message", std::move(message)},
          {"returnedCount", count},
          {"totalReturned", total},
          {"tanggal", day}};
}

struct Signer {
  std::string id, nama;
};

// Id and name fall back separately: a known id without a stored name is paired with the fallback
// name.
Signer signer(db::Pool& store) {
  auto id = db::get_current_user_id(store);
  auto nama = db::get_current_user_nama(store);
  return {id ? *id : std::string("system"), nama ? *nama : std::string("System (Cron Job)")};
}

// One row returned on the server: the capital entry, then the row's remainder set to 0. The
// local copies follow; their failure changes nothing.
Result<void> return_online(Services& services, const ServerLink& server, const json::Json& entry,
                           const json::Json& update, const std::string& history_id) {
  // The capital entry goes first. If the second call then fails, the row still shows its
  // remainder, so a further run for that day finds it and sends the same entry id again. In the
  // reverse order, a failure between the two would leave the row at 0, the filter would pass it
  // over, and the money would never reach capital.
  if (auto sent = online::send(server, Method::Post, "/kas/modal", &entry,
                               {"ReturnSisaModal", "❌ API POST failed for modal: ", "API POST failed: "});
      !sent)
    return fail(std::move(sent.error()));
  // Mirrored before the history call, so the local copy holds the entry even when that call fails;
  // the server has it by then.
  online::mirror(services.store.get(), "modal", entry);
  if (auto sent = online::send(server, Method::Put, online::record_path("/kas/transaksi-history", history_id), &update,
                               {"ReturnSisaModal", "❌ API PUT failed for history: ", "API PUT failed: "});
      !sent)
    return fail(std::move(sent.error()));
  online::mirror(services.store.get(), kHistoryTable, update);
  return {};
}

// The same offline: both local writes and both queued changes, the entry's first, kept or
// dropped together.
Result<void> return_offline(db::Pool& store, const json::Json& entry, const json::Json& update,
                            const std::string& entry_id, const std::string& history_id) {
  // An error from one of the four steps leaves the lambda at once and fails the transaction. A
  // lowered remainder without its capital entry, or a local change without its queued one, would
  // put the books out of balance.
  return db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
    if (auto r = db::db_save_to_table_internal(c, "modal", entry, true); !r) return std::unexpected(r.error());
    if (auto r = db::add_to_sync_queue_internal(c, "modal", "create", entry_id, entry); !r) return r;
    if (auto r = db::db_save_to_table_internal(c, kHistoryTable, update, true); !r) return std::unexpected(r.error());
    return db::add_to_sync_queue_internal(c, kHistoryTable, "update", history_id, update);
  });
}

// Expects the caller to have checked the store and to hold return_sisa_lock, as return_sisa_modal
// does. The steps are right, reset time, yesterday's rows, then one capital entry and one lowered
// remainder for each row.
Result<json::Json> run_return(Services& services, db::Pool& store, bool force) {
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kKasAllocate))
    return fail(std::move(*refused));
  // One reading of the clock for the reset minute and the day, so that both are of one moment.
  const auto now = clock().now();
  // force skips only the comparison with the reset time. The right is checked before it, and the
  // day is still yesterday.
  if (!force) {
    auto s = settings::get_settings(services, std::string(kResetSetting));
    if (!s) return fail(std::move(s.error()));
    // find is called only on an object; other shapes yield end() and are turned away by the next
    // test, before v is dereferenced.
    auto v = s->is_object() ? s->find("value") : s->end();
    if (!s->is_object() || v == s->end() || !v->is_string())
      return fail(Error::not_found("Setting modal.reset_time tidak ditemukan"));
    const std::string minute = time::format_local(now, "%H:%M");
    // The two texts must be equal, so the gate is open for one minute: "07:30" matches from
    // 07:30:00 to 07:30:59 local time. %H pads with a zero, so the setting needs two digits for
    // the hour.
    if (minute != v->get<std::string>()) return gate_closed(v->get<std::string>(), minute);
  }
  const time::Date day = time::local_day(now);
  const std::string today = time::format_date(day);
  // Calendar arithmetic on the local day, so month ends work out: a run on 1 March of a common
  // year handles 28 February.
  const std::string yesterday = time::format_date(time::add_days(day, -1));
  kReturn.err("🔄 Processing return sisa untuk tanggal: {}", yesterday);

  // Both bounds are the same day, which narrows the range to yesterday. Only rows of the kind
  // "alokasi" with something left are wanted.
  const json::Json filters{
      {"tanggalFrom", yesterday}, {"tanggalTo", yesterday}, {"jenis", "alokasi"}, {"sisaGreaterThan", 0}};
  // The query may answer from the local copy when the server cannot be reached, so the loop below
  // tests the rows again and does not lean on the filters alone.
  auto found = GetTransaksiHistoryQuery{services, std::nullopt, filters}.execute();
  if (!found) return fail(std::move(found.error()));
  const auto data = found->find("data");
  if (data == found->end() || !data->is_array() || data->empty())
    return finished("Tidak ada sisa modal yang perlu dikembalikan", 0, 0.0, yesterday);

  // Read once for the whole run, so the rows all take the same path. A row that fails online is
  // not retried through the queue; it ends the run with its error.
  const bool online_now = server.online();
  int count = 0;
  double total = 0;
  for (const auto& row : *data) {
    if (!row.is_object()) continue;
    const double sisa = number_of(row, "sisa").value_or(0.0);
    // Written as a negation so that NaN is skipped along with zero and negative values. A row
    // whose remainder is missing or not a number arrives here as 0.
    if (!(sisa > 0)) continue;
    auto id_it = row.find("id");
    // A row with money left but no usable id stops the run: without the id neither the entry's own
    // id nor the update could be built. Rows handled before it stay returned.
    if (id_it == row.end() || !id_it->is_string() || id_it->get_ref<const std::string&>().empty())
      return fail(Error::invalid_argument("History ID tidak ditemukan"));
    const std::string history_id = id_it->get<std::string>();
    if (auto bad = online::bad_id(kHistoryTable, history_id)) return fail(std::move(*bad));
    const std::string entry_id = return_entry_id(history_id);
    // The entry is dated today although the money was allocated yesterday, and its own remainder
    // starts at the full amount. With 150000 left on the row, the entry has jumlah 150000 and sisa
    // 150000, and the row goes to 0.
    const json::Json entry{{"id", entry_id},
                           {"tanggal", today},
                           {"jumlah", sisa},
                           {"bankAccountId", nullptr},
                           {"keterangan", fmt::format("Return sisa dari alokasi modal {}", history_id)},
                           {"bukti", nullptr},
                           {"sisa", sisa}};
    const Signer who = signer(store);
    // Holds only the fields that change, next to the id that names the row; the same object serves
    // the server call, the local write and the queue.
    const json::Json update{{"id", history_id}, {"sisa", 0}, {"updatedBy", who.id}, {"updatedByNama", who.nama}};
    auto done = online_now ? return_online(services, server, entry, update, history_id)
                           : return_offline(store, entry, update, entry_id, history_id);
    // The first failure ends the run, and the error does not say how many rows were done. Those
    // rows now have 0 left, so a repeated run passes them by.
    if (!done) return fail(std::move(done.error()));
    ++count;
    // Counted only after the row succeeded. Remainders of 200000, 0 and 50000 end with a count of
    // 2 and a total of 250000.
    total += sisa;
  }
  return finished(fmt::format("Berhasil mengembalikan {} sisa modal", count), count, total, yesterday);
}

}  // namespace

// A version 5 UUID is a hash of namespace and name, with no clock or random part. Changing either
// input would give a repeated run a new id, and the same remainder could then be booked twice.
std::string return_entry_id(std::string_view history_id) { return uuid_v5(kReturnNamespace, history_id); }

// Reads the row first and judges the new value against it, so the limits come from the stored
// allocation and not from the caller. The checks are shared; the online and offline paths part
// only for the write.
Result<json::Json> update_transaksi_history_sisa(Services& services, const UpdateTransaksiHistorySisaArgs& a) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kKasEditHistory))
    return fail(std::move(*refused));
  auto found = GetTransaksiHistoryQuery{services, a.history_id, std::nullopt}.execute();
  if (!found) return fail(std::move(found.error()));
  auto data = found->find("data");
  if (data == found->end() || !data->is_array()) return fail(Error::refused("Invalid response format"));
  if (data->empty())
    return fail(
        Error::not_found(fmt::format("History dengan ID {} tidak ditemukan", online::shown(a.history_id.value()))));
  // A copy of the whole row, because the local write and the queued change carry the complete
  // record with only sisa replaced.
  json::Json record = data->front();
  if (!record.is_object()) return fail(Error::refused("Invalid response format"));
  auto kategori = record.find("kategoriAlokasiModalId");
  if (kategori == record.end() || !kategori->is_string())
    return fail(Error::invalid_argument("kategoriAlokasiModalId tidak ditemukan di history"));
  const std::string kategori_id = kategori->get<std::string>();
  const auto nota = designated(services, kNotaSetting);
  const auto operasional = designated(services, kOperasionalSetting);
  // Each optional is tested before it is dereferenced, and a match with either category is enough
  // to refuse. A setting that is not set blocks nothing by itself.
  if ((nota && *nota == kategori_id) || (operasional && *operasional == kategori_id))
    return fail(Error::refused(
        "Edit sisa hanya untuk kategori Peron. Kategori KAS VARLO (default nota) dan default operasional tidak dapat "
        "di-edit sisa di sini."));
  const auto jumlah = number_of(record, "jumlah");
  if (!jumlah) return fail(Error::invalid_argument("jumlah tidak ditemukan di history"));
  // NaN passes none of the comparisons below: it is no remainder.
  if (!std::isfinite(a.sisa_baru)) return fail(Error::invalid_argument("Sisa tidak boleh negatif"));
  if (a.sisa_baru < 0) return fail(Error::invalid_argument("Sisa tidak boleh negatif"));
  // With 500000 allocated and 300000 left, 600000 is refused here and 350000 by the check against
  // the old remainder below. Everything from 0 to 300000 passes, including 300000 itself, which
  // changes nothing.
  if (a.sisa_baru > *jumlah) return fail(Error::invalid_argument("Sisa tidak boleh melebihi jumlah yang dialokasikan"));
  const auto lama = number_of(record, "sisa");
  if (!lama) return fail(Error::invalid_argument("sisa tidak ditemukan di history"));
  if (a.sisa_baru > *lama)
    return fail(
        Error::invalid_argument("Tidak boleh menambah sisa. Menambah modal adalah tugas owner di alokasi modal"));

  // Uses lama, a number already copied out of the record, so the old value survives the overwrite
  // on the next line.
  const json::Json answer_data{{"historyId", a.history_id}, {"sisaBaru", a.sisa_baru}, {"sisaLama", *lama}};
  record["sisa"] = a.sisa_baru;
  // Only a link that is offline at this point leads to the queue. A call that fails on the way
  // returns its error and leaves the local row untouched, so the user has to try again.
  if (server.online()) {
    const json::Json body{{"sisa", a.sisa_baru}};
    auto sent = online::send(server, Method::Put, online::record_path("/kas/transaksi-history", a.history_id.value()),
                             &body, {"UpdateAlokasiModalHistorySisa", "❌ API PUT failed: ", "API PUT failed: "});
    if (!sent) return fail(std::move(sent.error()));
    // An answer without data is treated as a refusal, and the local row keeps its old remainder
    // because mirror is not reached.
    if (!*sent || (*sent)->is_null()) return fail(Error::refused(std::string(kNoData)));
    online::mirror(services.store.get(), kHistoryTable, record);
    return json::Json{{"success", true}, {"message", "Sisa berhasil di-update"}, {"data", answer_data}};
  }
  // The row and its queued change together; the change is an update of a row the server has.
  auto saved = db::with_transaction(*services.store, [&](db::Connection& c) -> Result<void> {
    if (auto r = db::db_save_to_table_internal(c, kHistoryTable, record, true); !r) return std::unexpected(r.error());
    return db::add_to_sync_queue_internal(c, kHistoryTable, "update", a.history_id.value(), record);
  });
  if (!saved) return fail(std::move(saved.error()));
  return json::Json{{"success", true}, {"message", "Sisa berhasil di-update (queued for sync)"}, {"data", answer_data}};
}

Result<json::Json> return_sisa_modal(Services& services, const ReturnSisaModalArgs& args) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  // Held for the whole run, server calls included. A second run on the same lock waits and then
  // reads the rows afresh, so the two do not work through the same remainders side by side.
  std::lock_guard serial(*services.return_sisa_lock);
  return run_return(services, *services.store, args.force.value_or(false));
}

}  // namespace cvv::application::kas
