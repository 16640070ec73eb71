// save_reflas, save_reflas_bulk, prepare_reflas_form_data and undo_no_reflas_correction: a
// delivery saved alone or a day's deliveries in one request (offline one queued entry the sync
// replays), the form's prices, and the undo of a number a reconciliation corrected.
#include "application/online/frame.hpp"
#include "application/online/vet.hpp"
#include "application/permissions.hpp"
#include "application/reflas/form_data.hpp"
#include "application/reflas/reflas.hpp"
#include "domain/calculations/reflas.hpp"
#include "domain/entities/reflas.hpp"
#include "domain/value_objects/berat.hpp"
#include "domain/value_objects/no_reflas.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

namespace cvv::application::reflas {

namespace {

constexpr log::Logger kBulk{"REFLAS-BULK"};

std::optional<double> number_at(const json::Json& r, const char* key) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Each of the checked fields the record carries is checked on its own: a complete record is
// checked as before, and a partial one can no longer slip a negative price past the checks.
std::optional<Error> record_fault(const json::Json& r) {
  if (auto no = r.find("noReflas"); no != r.end() && no->is_string())
    if (auto n = domain::NoReflas::create(no->get_ref<const std::string&>()); !n)
      return Error::invalid_argument("Invalid No Reflas: " + n.error());
  const auto bruto = number_at(r, "bruto").or_else([&] { return number_at(r, "beratNetto"); });
  const auto grading = number_at(r, "gradingPersen");
  if (bruto || grading) {
    // A field the record lacks stands in with a value the weighing accepts.
    if (auto b = domain::Berat::create(bruto.value_or(1), grading.value_or(0)); !b)
      return Error::invalid_argument("Invalid Berat: " + b.error());
  }
  const auto harga = number_at(r, "hargaTbs"), insentif = number_at(r, "insentifHarga");
  if (harga || insentif)
    if (auto fault = domain::reflas_price_fault(harga.value_or(0), insentif.value_or(0)))
      return Error::invalid_argument(std::move(*fault));
  return std::nullopt;
}

Result<json::Json> queue_bulk(db::Pool& store, const json::Json& data) {
  const json::Json* items = nullptr;
  if (data.is_object())
    if (auto it = data.find("items"); it != data.end() && it->is_array() && !it->empty()) items = &*it;
  if (!items) return fail(Error::invalid_argument("Tidak ada baris reflas untuk disimpan"));
  const std::string id = uuid_v4();
  auto queued = db::with_transaction(store, [&](db::Connection& tx) -> Result<void> {
    return db::add_to_sync_queue_internal(tx, "reflas_bulk", "create", id, data);
  });
  if (!queued) return fail(std::move(queued.error()));
  kBulk.err("📴 Offline - {} baris diantre di sync_queue (id={})", items->size(), id);
  return json::Json{
      {"created", json::Json::array()}, {"errors", json::Json::array()}, {"offline", true}, {"queued", items->size()}};
}

}  // namespace

std::optional<Error> reflas_fields_fault(const json::Json& r) {
  if (!r.is_object()) return std::nullopt;
  if (auto bad = online::vet<ReflasFields>(r)) return bad;
  // A photo given as text is an address the server gave, or an upload kept offline; an empty one
  // is none, and a file to upload is checked when it is uploaded.
  for (const char* key : {"fotoReflas", "fotoSuratJalan"}) {
    auto it = r.find(key);
    if (it == r.end() || it->is_null() || it->is_object()) continue;
    if (!it->is_string()) return Error::invalid_argument(domain::FileAddress::wrong_kind(key));
    if (it->get_ref<const std::string&>().empty()) continue;
    if (auto bad = online::vet_if_kind<domain::FileAddress>(r, key)) return bad;
  }
  return std::nullopt;
}

Result<json::Json> save_reflas(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  const bool update = data.is_object() && data.contains("id") && data["id"].is_string();
  if (auto refused =
          online::missing_right(services, server, update ? permissions::kReflasUpdate : permissions::kReflasCreate))
    return fail(std::move(*refused));
  if (!data.is_object()) return fail(Error::not_an_object());
  // An empty id is a new delivery to the save; only an overlong one names no record.
  if (update && !data["id"].get_ref<const std::string&>().empty())
    if (auto bad = online::bad_id("reflas", data["id"].get_ref<const std::string&>())) return fail(std::move(*bad));
  if (auto fault = record_fault(data)) return fail(std::move(*fault));
  if (auto bad = reflas_fields_fault(data)) return fail(std::move(*bad));
  json::Json record = data;
  domain::apply_reflas_value_rule(record);
  return online::save_or_queue(*services.store, server, "reflas", "reflas", record);
}

Result<json::Json> save_reflas_bulk(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kReflasCreate))
    return fail(std::move(*refused));
  if (auto bad = reflas_fields_fault(data)) return fail(std::move(*bad));
  if (data.is_object())
    if (auto it = data.find("items"); it != data.end() && it->is_array())
      for (std::size_t i = 0; i < it->size(); ++i)
        if (auto bad = reflas_fields_fault((*it)[i])) return fail(bad->prefixed(fmt::format("Baris {}: ", i + 1)));
  if (server.online()) {
    auto sent = online::send(server, online::Method::Post, "/reflas/bulk", &data,
                             {"REFLAS-BULK", "❌ POST /reflas/bulk failed: ", "Gagal bulk create reflas: "});
    if (sent) {
      if (!*sent || (*sent)->is_null()) return fail(Error::refused("API tidak mengembalikan data"));
      return std::move(**sent);
    }
    // Only a server that could not be reached leaves the entry to the queue; a refusal, an
    // ended session or a lost answer (the server may have created them) stores nothing.
    if (!sent.error().is(ErrorKind::Transport)) return fail(std::move(sent.error()));
  }
  return queue_bulk(*services.store, data);
}

Result<json::Json> prepare_reflas_form_data(Services& services, const std::string& mill_id,
                                            const std::string& tanggal) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  if (mill_id.size() > online::kMaxIdBytes) return fail(Error::not_found("Harga TBS tidak ditemukan"));
  return PrepareReflasFormDataCommand{master_price_query(services), mill_id, tanggal}.execute();
}

Result<json::Json> undo_no_reflas_correction(Services& services, const std::string& reflas_id) {
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (auto bad = online::bad_id("reflas", reflas_id)) return fail(std::move(*bad));
  const json::Json body = json::Json::object();
  auto sent = online::send(server, online::Method::Post,
                           online::record_path("/reflas", reflas_id, "/undo-no-reflas-correction"), &body,
                           {"", "", "Gagal membatalkan koreksi no_reflas: "});
  if (!sent) return fail(std::move(sent.error()));
  if (!*sent || (*sent)->is_null()) return fail(Error::refused("API tidak mengembalikan data"));
  return std::move(**sent);
}

}  // namespace cvv::application::reflas
