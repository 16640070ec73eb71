// Recording a payment on a nota, and the generic list and save of payment records.
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/payment/payment.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <chrono>

namespace cvv::application::payment {

namespace {

using online::Method;
using online::shown;

constexpr log::Logger kNota{"NOTA"};
constexpr log::Logger kCreate{"CREATE-PEMBAYARAN"};

// For a domain type that reads as a string, such as a note or a file address. An absent value
// becomes JSON null, so the key is still sent.
template <class T>
json::Json text_or_null(const std::optional<T>& t) {
  return t ? json::Json(static_cast<const std::string&>(*t)) : json::Json();
}

// The fields both payment commands send.
template <class P>
json::Json plain_body(const P& p) {
  // These five keys are in the body whether or not the user filled them; a missing note or proof
  // address goes as null.
  json::Json body{{"tanggalBayar", p.tanggalBayar},
                  {"jumlahBayar", p.jumlahBayar},
                  {"metodeBayar", p.metodeBayar},
                  {"keterangan", text_or_null(p.keterangan)},
                  {"buktiTransfer", text_or_null(p.buktiTransfer)}};
  // Unlike the texts above, an absent flag is left out altogether, so the server can tell "not
  // said" from false.
  if (p.anggapLunas) body["anggapLunas"] = *p.anggapLunas;
  return body;
}

// A record of the answer into its table. The server has it already: a failed write is mended by
// the next read.
void cache(db::Pool* store, std::string_view table, const json::Json* record) {
  // A null record means the answer did not carry it, and its table is left as it is.
  if (record) online::mirror(store, table, *record);
}

// The payments of one nota, under the nota's path.
std::string payments_path(const std::string& nota_id) { return online::record_path("/notas", nota_id, "/pembayaran"); }

// The checks of a payment on a nota before it is sent: an id a nota can have, an amount of at
// least 1 rupiah, a bounded list of deductions, and the user's right.
std::optional<Error> payment_gate(Services& services, const ServerLink& server, const std::string& nota_id,
                                  double amount, const std::vector<json::Json>* potongan) {
  // The first fault found is the one answered. The checks on the input itself come first and the
  // user's right last, so a malformed payment is refused before the right is looked at.
  if (auto bad = online::bad_id("notas", nota_id)) return bad;
  if (auto bad = online::amount_fault(amount, "Jumlah bayar")) return bad;
  if (auto bad = deductions_fault(potongan)) return bad;
  return online::missing_right(services, server, permissions::kNotaPay);
}

// Null when `o` is no object or lacks the key; a key that holds JSON null still gives a pointer,
// so callers test the type too. The pointer leads into `o` and is good only while `o` lives
// unchanged.
const json::Json* member(const json::Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// The payment's new figures written into the local nota at once, before the whole nota is read.
void write_totals(db::Pool& store, const std::string& nota_id, const json::Json& data) {
  // `paid` and `status` are used below without a test: the caller must have seen a number in
  // `newTotalTerbayar` and a string in `newStatus`. Only `newTotalPotongan` may be missing.
  const json::Json* paid = member(data, "newTotalTerbayar");
  const json::Json* status = member(data, "newStatus");
  const json::Json* cut = member(data, "newTotalPotongan");
  kCreate.err("Updating local nota: total_terbayar={}, status={}, total_potongan={}", paid->get<double>(),
              shown(status->get<std::string>()),
              cut && cut->is_number() ? fmt::format("{}", cut->get<double>()) : "None");
  Result<std::uint64_t> done;
  // Two statements, so that an answer without a numeric deduction total leaves the stored
  // `total_potongan` alone instead of overwriting it.
  if (cut && cut->is_number())
    done = db::db_execute_helper(
        store, "UPDATE notas SET total_terbayar = ?, status = ?, total_potongan = ?, updated_at = ? WHERE id = ?",
        {paid->get<double>(), *status, cut->get<double>(), now_rfc3339(), nota_id});
  else
    done = db::db_execute_helper(store, "UPDATE notas SET total_terbayar = ?, status = ?, updated_at = ? WHERE id = ?",
                                 {paid->get<double>(), *status, now_rfc3339(), nota_id});
  // A failure is only logged. The server has booked the payment by now, and an error here would
  // tell the user that it had not.
  if (done) kCreate.err("✅ Local nota updated successfully");
  else kCreate.err("⚠️ Failed to update local nota: {}", done.error());
}

// The nota as the server now has it, with the payment just recorded.
void refresh_nota(Services& services, const ServerLink& server, const std::string& nota_id, const json::Json& data,
                  bool figures) {
  // Runs after the payment is booked, so each way out of this method is a quiet return and the
  // command still answers success.
  auto reply = server.api.get(online::record_path("/notas", nota_id));
  if (!reply) {
    kCreate.err("⚠️ Failed to fetch full nota from API (non-critical - direct update already done)");
    return;
  }
  if (!reply->data || !reply->data->is_object()) return;
  json::Json fetched = std::move(*reply->data);
  // Two values are kept: `copy` takes the figures below and goes into the local table, while
  // `fetched` stays as the server sent it and supplies the payments.
  json::Json copy = fetched;
  // The figures of the payment's own answer replace those of the nota just read. `figures` must be
  // true only when both keys are in `data`, because reading a missing key of a const object is
  // undefined.
  if (figures) {
    copy["totalTerbayar"] = data["newTotalTerbayar"];
    copy["status"] = data["newStatus"];
  }
  // A nota without a text id has no row to go to, so it is not mirrored; the payments below are
  // still looked at.
  if (copy.contains("id") && copy["id"].is_string()) {
    online::mirror(services.store.get(), "notas", copy);
    kCreate.err("✅ Full nota cached from API");
  }
  // The last entry of the nota's payment list is the one cached; a missing or empty list ends the
  // refresh here.
  const json::Json* pays = member(fetched, "pembayaran");
  if (!pays || !pays->is_array() || pays->empty()) return;
  json::Json last = pays->back();
  if (!last.is_object() || !last.contains("id") || !last["id"].is_string()) return;
  // A payment nested in its nota may not name it. The id is added only when neither spelling is
  // there, so that the cached row still belongs to its nota.
  if (!last.contains("notaId") && !last.contains("nota_id")) last["notaId"] = nota_id;
  cache(services.store.get(), "pembayarans", &last);
  kCreate.err("✅ Pembayaran cached from API");
}

// The paging keys must be whole numbers, the others texts. The order of this table is the order
// handed to `list_endpoint`.
constexpr FilterKey kPaymentKeys[]{{"page", Accept::WholeNumber}, {"limit", Accept::WholeNumber},
                                   {"sortBy", Accept::Text},      {"sortOrder", Accept::Text},
                                   {"notaId", Accept::Text},      {"metodeBayar", Accept::Text}};

}  // namespace

// No list at all passes, as does one of exactly 200; 201 deductions are refused. Also used by the
// verification of a payment.
std::optional<Error> deductions_fault(const std::vector<json::Json>* potongan) {
  if (!potongan || potongan->size() <= online::kMaxDeductions) return std::nullopt;
  return Error::invalid_argument(fmt::format("Potongan terlalu banyak: maksimal {}", online::kMaxDeductions));
}

// Checks, one POST, then the local copy. Every refusal comes before the POST; after it the
// server's answer is returned whatever becomes of the local writes.
Result<json::Json> add_payment(Services& services, const NewPayment& p) {
  const ServerLink server = services.server();
  kNota.err("📝 IPC add_payment called: nota_id={}, jumlah_bayar={}", shown(p.notaId), p.jumlahBayar.value());
  if (auto stop =
          online::offline_refusal(server, "Pembayaran nota membutuhkan koneksi ke server. Coba lagi saat online."))
    return fail(std::move(*stop));
  // This payment has no deductions field, hence the null list.
  if (auto stop = payment_gate(services, server, p.notaId, p.jumlahBayar, nullptr)) return fail(std::move(*stop));
  const json::Json body = plain_body(p);
  auto data = online::call(server, Method::Post, payments_path(p.notaId), &body, online::post_failure("ADD-PAYMENT"));
  if (!data) return fail(std::move(data.error()));
  if (data->is_object()) {
    // The three records are looked up independently, so an answer that carries only some of them
    // still updates those tables.
    if (const json::Json* n = member(*data, "nota"); n && n->is_object())
      online::mirror(services.store.get(), "notas", *n);
    cache(services.store.get(), "pembayarans", member(*data, "pembayaran"));
    cache(services.store.get(), "transaksi_history", member(*data, "transaksiHistory"));
  }
  return data;
}

// Same order as `add_payment`, but the answer brings figures rather than records: they are written
// first, then the whole nota is fetched.
Result<json::Json> create_pembayaran(Services& services, const NewPembayaran& p) {
  const bool is_offline = p.isOffline;
  const Values& potongan = p.potongan;
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, "Pembayaran membutuhkan koneksi ke server. Coba lagi saat online."))
    return fail(std::move(*stop));
  // The gate borrows the list inside `p`, without a copy; null stands for a payment that names
  // none.
  if (auto stop = payment_gate(services, server, p.notaId, p.jumlahBayar, potongan ? &*potongan : nullptr))
    return fail(std::move(*stop));
  json::Json body = plain_body(p);
  body["isOffline"] = is_offline;
  // A payment flagged as made offline is also the one that needs verification, so both keys carry
  // the same value.
  body["needsVerification"] = is_offline;
  // Absent deductions go as an empty array, not as null.
  body["potongan"] = potongan ? json::Json(*potongan) : json::Json::array();
  auto data =
      online::call(server, Method::Post, payments_path(p.notaId), &body, online::post_failure("CREATE-PEMBAYARAN"));
  if (!data) return fail(std::move(data.error()));

  kCreate.err("✅ API POST success, caching response to local...");
  // Stays false unless the answer is an object with both a numeric total and a text status.
  // `write_totals` and `refresh_nota` both rely on this to read the keys untested.
  bool figures = false;
  if (data->is_object()) {
    const json::Json* paid = member(*data, "newTotalTerbayar");
    const json::Json* status = member(*data, "newStatus");
    figures = paid && paid->is_number() && status && status->is_string();
    if (figures && services.store) write_totals(*services.store, p.notaId, *data);
    else if (!figures) kCreate.err("⚠️ Payment response missing newTotalTerbayar, newSisaBelumBayar, or newStatus");
  }
  // Runs even without usable figures: the nota read from the server then goes into the local copy
  // with its own totals.
  refresh_nota(services, server, p.notaId, *data, figures);
  return data;
}

std::string pembayarans_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint("pembayarans", kPaymentKeys, filters);
}

// Needs the local store even while the server answers, since the read is handed a reference to it.
Result<json::Json> get_pembayarans(Services& services, const Text& id, const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const log::Logger log{"PEMBAYARAN-QUERY"};
  log.err("✨ API-FIRST: Get pembayarans called: id={}, filters={}", online::shown_option(id),
          online::shown_option(filters));
  // With an id the filters play no part, though the endpoint is still built from them. `log` is
  // passed by address and outlives the call.
  return online::read_one_or_list(*services.store, services.server(), {"pembayarans", "pembayarans", {}, &log}, id,
                                  pembayarans_endpoint(filters));
}

Result<json::Json> save_pembayaran(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const ServerLink server = services.server();
  // The id check that follows looks for a key, so anything but an object is turned away first.
  if (!data.is_object()) return fail(Error::not_an_object());
  if (auto bad = online::record_id_fault("pembayarans", data)) return fail(std::move(*bad));
  if (auto refused = online::missing_right(services, server, permissions::kNotaPay)) return fail(std::move(*refused));
  // A payment is money written once: the server takes it or nothing happens, never a copy
  // queued here that the server would take in as a second payment.
  if (auto stop = online::offline_refusal(server, "Pembayaran membutuhkan koneksi ke server. Coba lagi saat online."))
    return fail(std::move(*stop));
  auto saved = db::hybrid_save(*services.store, server, "pembayarans", "pembayarans", data, db::OfflinePath::None);
  if (!saved) return fail(std::move(saved.error()));
  return std::move(*saved);
}

}  // namespace cvv::application::payment
