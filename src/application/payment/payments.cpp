// Recording a payment on a nota, and the generic list and save of payment records.
#include "application/list_filters.hpp"
#include "application/nota/frame.hpp"
#include "application/payment/payment.hpp"
#include "application/payment/rules.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <chrono>

namespace cvv::application::payment {

namespace {

using nota::Method;
using nota::shown;

constexpr log::Logger kNota{"NOTA"};
constexpr log::Logger kCreate{"CREATE-PEMBAYARAN"};

json::Json text_or_null(const Text& t) { return t ? json::Json(*t) : json::Json(); }

// The fields both payment commands send.
template <class P>
json::Json plain_body(const P& p) {
  json::Json body{{"tanggalBayar", p.tanggalBayar},
                  {"jumlahBayar", p.jumlahBayar},
                  {"metodeBayar", p.metodeBayar},
                  {"keterangan", text_or_null(p.keterangan)},
                  {"buktiTransfer", text_or_null(p.buktiTransfer)}};
  if (p.anggapLunas) body["anggapLunas"] = *p.anggapLunas;
  return body;
}

// A record of the answer into its table, when it is an object with a text id. The server has
// it already: a failed write is mended by the next read.
void cache(db::Pool* store, std::string_view table, const json::Json* record) {
  if (!store || !record || !record->is_object()) return;
  auto id = record->find("id");
  if (id == record->end() || !id->is_string()) return;
  json::Json copy = *record;
  db::map_field_names(copy, table);
  (void)db::db_save_to_table_internal(*store, table, std::move(copy), true);
}

const json::Json* member(const json::Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

std::string now_text() { return time::rfc3339(std::chrono::system_clock::now()); }

// The payment's new figures written into the local nota at once, before the whole nota is read.
void write_totals(db::Pool& store, const std::string& nota_id, const json::Json& data) {
  const json::Json* paid = member(data, "newTotalTerbayar");
  const json::Json* status = member(data, "newStatus");
  const json::Json* cut = member(data, "newTotalPotongan");
  kCreate.err("Updating local nota: total_terbayar={}, status={}, total_potongan={}", paid->get<double>(),
              shown(status->get<std::string>()),
              cut && cut->is_number() ? fmt::format("{}", cut->get<double>()) : "None");
  Result<std::uint64_t> done;
  if (cut && cut->is_number())
    done = db::db_execute_helper(
        store, "UPDATE notas SET total_terbayar = ?, status = ?, total_potongan = ?, updated_at = ? WHERE id = ?",
        {paid->get<double>(), *status, cut->get<double>(), now_text(), nota_id});
  else
    done = db::db_execute_helper(store, "UPDATE notas SET total_terbayar = ?, status = ?, updated_at = ? WHERE id = ?",
                                 {paid->get<double>(), *status, now_text(), nota_id});
  if (done) kCreate.err("✅ Local nota updated successfully");
  else kCreate.err("⚠️ Failed to update local nota: {}", done.error());
}

// The nota as the server now has it, with the payment just recorded.
void refresh_nota(Services& services, const ServerLink& server, const std::string& nota_id, const json::Json& data,
                  bool figures) {
  auto reply = server.api.get(nota::nota_path(nota_id));
  if (!reply) {
    kCreate.err("⚠️ Failed to fetch full nota from API (non-critical - direct update already done)");
    return;
  }
  if (!reply->data || !reply->data->is_object()) return;
  json::Json fetched = std::move(*reply->data);
  json::Json copy = fetched;
  if (figures) {
    copy["totalTerbayar"] = data["newTotalTerbayar"];
    copy["status"] = data["newStatus"];
  }
  if (copy.contains("id") && copy["id"].is_string()) {
    nota::mirror_nota(services.store.get(), copy);
    kCreate.err("✅ Full nota cached from API");
  }
  const json::Json* pays = member(fetched, "pembayaran");
  if (!pays || !pays->is_array() || pays->empty()) return;
  json::Json last = pays->back();
  if (!last.is_object() || !last.contains("id") || !last["id"].is_string()) return;
  if (!last.contains("notaId") && !last.contains("nota_id")) last["notaId"] = nota_id;
  cache(services.store.get(), "pembayarans", &last);
  kCreate.err("✅ Pembayaran cached from API");
}

constexpr FilterKey kPaymentKeys[]{{"page", Accept::WholeNumber}, {"limit", Accept::WholeNumber},
                                   {"sortBy", Accept::Text},      {"sortOrder", Accept::Text},
                                   {"notaId", Accept::Text},      {"metodeBayar", Accept::Text}};

}  // namespace

Result<json::Json> add_payment(Services& services, const NewPayment& p) {
  const ServerLink server = services.server();
  kNota.err("📝 IPC add_payment called: nota_id={}, jumlah_bayar={}", shown(p.notaId), p.jumlahBayar);
  if (auto stop =
          nota::offline_refusal(server, "Pembayaran nota membutuhkan koneksi ke server. Coba lagi saat online."))
    return fail(std::move(*stop));
  if (auto stop = payment_gate(services, server, p.notaId, p.jumlahBayar, nullptr)) return fail(std::move(*stop));
  const json::Json body = plain_body(p);
  auto sent = nota::send(server, Method::Post, nota::nota_path(p.notaId, "/pembayaran"), &body,
                         nota::post_failure("ADD-PAYMENT"));
  if (!sent) return fail(std::move(sent.error()));
  auto data = nota::payload(std::move(*sent));
  if (!data) return fail(std::move(data.error()));
  if (data->is_object()) {
    if (const json::Json* n = member(*data, "nota"); n && n->is_object()) nota::mirror_nota(services.store.get(), *n);
    cache(services.store.get(), "pembayarans", member(*data, "pembayaran"));
    cache(services.store.get(), "transaksi_history", member(*data, "transaksiHistory"));
  }
  return data;
}

Result<json::Json> create_pembayaran(Services& services, const NewPembayaran& p) {
  const bool is_offline = p.isOffline;
  const Values& potongan = p.potongan;
  const ServerLink server = services.server();
  if (auto stop = nota::offline_refusal(server, "Pembayaran membutuhkan koneksi ke server. Coba lagi saat online."))
    return fail(std::move(*stop));
  if (auto stop = payment_gate(services, server, p.notaId, p.jumlahBayar, potongan ? &*potongan : nullptr))
    return fail(std::move(*stop));
  json::Json body = plain_body(p);
  body["isOffline"] = is_offline;
  body["needsVerification"] = is_offline;
  body["potongan"] = potongan ? json::Json(*potongan) : json::Json::array();
  auto sent = nota::send(server, Method::Post, nota::nota_path(p.notaId, "/pembayaran"), &body,
                         nota::post_failure("CREATE-PEMBAYARAN"));
  if (!sent) return fail(std::move(sent.error()));
  auto data = nota::payload(std::move(*sent));
  if (!data) return fail(std::move(data.error()));

  kCreate.err("✅ API POST success, caching response to local...");
  bool figures = false;
  if (data->is_object()) {
    const json::Json* paid = member(*data, "newTotalTerbayar");
    const json::Json* status = member(*data, "newStatus");
    figures = paid && paid->is_number() && status && status->is_string();
    if (figures && services.store) write_totals(*services.store, p.notaId, *data);
    else if (!figures) kCreate.err("⚠️ Payment response missing newTotalTerbayar, newSisaBelumBayar, or newStatus");
  }
  refresh_nota(services, server, p.notaId, *data, figures);
  return data;
}

std::string pembayarans_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint("pembayarans", kPaymentKeys, filters);
}

Result<json::Json> get_pembayarans(Services& services, const Text& id, const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const log::Logger log{"PEMBAYARAN-QUERY"};
  log.err("✨ API-FIRST: Get pembayarans called: id={}, filters={}", debug_id(id), debug_filters(filters));
  return read_list(services, log, "pembayarans", id, pembayarans_endpoint(filters));
}

Result<json::Json> save_pembayaran(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (!data.is_object()) return fail(Error::invalid_argument("Data must be an object"));
  if (auto bad = record_id_fault("pembayarans", data)) return fail(std::move(*bad));
  if (auto refused = nota::missing_right(services, server, kPayRight)) return fail(std::move(*refused));
  // A payment is money written once: the server takes it or nothing happens, never a copy
  // queued here that the server would take in as a second payment.
  if (auto stop = nota::offline_refusal(server, "Pembayaran membutuhkan koneksi ke server. Coba lagi saat online."))
    return fail(std::move(*stop));
  auto saved = db::hybrid_save(*services.store, server, "pembayarans", "pembayarans", data, db::OfflinePath::None);
  if (!saved) return fail(std::move(saved.error()));
  return std::move(*saved);
}

}  // namespace cvv::application::payment
