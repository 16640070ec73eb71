// get_invoices, create_invoice and kirim_invoice.
#include "application/invoice/invoice.hpp"
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/permissions.hpp"
#include "domain/calculations/reflas.hpp"
#include "domain/calculations/rows.hpp"
#include "domain/value_objects/money.hpp"
#include "infrastructure/database/sql_helpers.hpp"

namespace cvv::application::invoice {

namespace {

constexpr log::Logger kQuery{"INVOICE-QUERY"};
constexpr log::Logger kCreate{"CREATE_INVOICE"};

// In the order the server reads them; the screen's search and dates after the mill.
constexpr FilterKey kKeys[]{
    {"page", Accept::WholeNumber},    {"limit", Accept::WholeNumber}, {"sortBy", Accept::Text},
    {"sortOrder", Accept::Text},      {"status", Accept::Text},       {"millId", Accept::Text},
    {"search", Accept::NonEmptyText}, {"tanggalFrom", Accept::Text},  {"tanggalTo", Accept::Text}};

Error not_found() { return Error::not_found("Invoice tidak ditemukan"); }

}  // namespace

std::string invoices_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint("invoices", kKeys, filters);
}

// The store is required even while the server answers, because the read takes the local pool along
// with the server link. The id picks between one record and a page of the list, and both go
// through online::read_one_or_list.
Result<json::Json> get_invoices(Services& services, const std::optional<std::string>& id,
                                const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const ServerLink server = services.server();
  kQuery.err("✨ API-FIRST: Get invoices called: id={}, filters={}", online::shown_option(id),
             online::shown_option(filters));
  if (id) kQuery.err("Single record mode: id={}", online::shown(*id));
  // Built in either mode, but logged only for a list, where it is what the server gets asked.
  const std::string endpoint = invoices_endpoint(filters);
  if (!id) kQuery.err("🚀 API-FIRST endpoint: {}", online::shown(endpoint));
  return online::read_one_or_list(*services.store, server, {"invoices", "invoices", {}, nullptr}, id, endpoint);
}

// Two requests make one invoice: a GET of the BA's raw rows, then a POST of the amounts worked out
// here. The right, the connection, the id and the claim are checked before either is sent, so a
// refusal there leaves the server's invoices untouched.
Result<json::Json> create_invoice(Services& services, const std::string& ba_id) {
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (auto stop = online::offline_refusal(
          server, "Buat Invoice memerlukan koneksi internet. Pastikan Anda terhubung ke internet."))
    return fail(std::move(*stop));
  if (auto bad = online::bad_id("berita_acaras", ba_id)) return fail(std::move(*bad));
  if (!services.invoices_in_flight->claim(ba_id))
    return fail(Error::refused("Create invoice sedang diproses untuk BA ini. Tunggu sebentar."));
  // Built only after claim() has succeeded, so a refused second call never holds a guard on the BA
  // the first call is working on. It lives until the function returns, over both requests and
  // every early return.
  const InFlight::Claim claim(*services.invoices_in_flight, ba_id);

  kCreate.err("Get raw + kalkulasi untuk BA ID: {}", online::shown(ba_id));
  auto raw = online::send(server, online::Method::Get, online::record_path("/berita-acara", ba_id, "/invoice/raw"),
                          nullptr, {"", "", "API get data raw gagal: "});
  if (!raw) return fail(std::move(raw.error()));
  // A request can succeed and still carry nothing: the outer result holds the error, the inner
  // optional the data, and that data may be JSON null. `data` below refers into `raw`, so `raw`
  // must stay unmoved while the rows are read.
  if (!*raw || (*raw)->is_null()) return fail(Error::refused("API tidak mengembalikan data raw"));
  const json::Json& data = **raw;
  auto rows = data.is_object() ? data.find("reflas") : data.end();
  // The object test comes first, so `rows` is dereferenced only when it points at a real member.
  if (!data.is_object() || rows == data.end() || !rows->is_array())
    return fail(Error::invalid_argument("Data raw: reflas tidak valid"));

  // Rounded once over the sum, not per row: the server's invoice is the BA's whole value.
  const std::int64_t dpp =
      domain::whole_rupiah(domain::contract_value_total(rows->get_ref<const json::Json::array_t&>()));
  // The rounded figure is tested, so a sum that rounds down to 0 rupiah is refused before anything
  // is committed.
  if (dpp <= 0) return fail(Error::invalid_argument("Total DPP harus > 0. Pastikan reflas punya harga_kontrak_mill."));
  // The taxes start from the rounded DPP, the same number the body sends, not from the unrounded
  // sum.
  auto taxes = domain::CalculateTaxCommand::execute(static_cast<double>(dpp));
  if (!taxes) return fail(Error::invalid_argument(taxes.error()));
  // Each amount is rounded from its own calculated value; totalTagihan is not added up again from
  // the rounded ppn and pph.
  const json::Json body{{"dpp", dpp},
                        {"ppn", domain::whole_rupiah(taxes->ppn)},
                        {"pph", domain::whole_rupiah(taxes->pph)},
                        {"totalTagihan", domain::whole_rupiah(taxes->total)}};
  auto commit =
      online::send(server, online::Method::Post, online::record_path("/berita-acara", ba_id, "/invoice/commit"), &body,
                   {"", "", "API commit invoice gagal: "});
  if (!commit) return fail(std::move(commit.error()));
  if (!*commit || (*commit)->is_null()) return fail(Error::refused("API tidak mengembalikan data commit"));
  kCreate.err("Invoice created (commit). Hasil akan diterima via WebSocket.");
  // The answer is moved out of both the result and its optional. This function writes no local row
  // itself.
  return std::move(**commit);
}

// Works on the local row alone and does not ask for a connection; the server link serves the
// rights check.
Result<json::Json> kirim_invoice(Services& services, const std::string& invoice_id,
                                 const domain::CalendarDate& tanggal_kirim) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  // An id that cannot exist gets the same answer as an unknown one, before the database is
  // touched.
  if (invoice_id.empty() || invoice_id.size() > online::kMaxIdBytes) return fail(not_found());
  db::Pool& store = *services.store;
  // COALESCE matters for rows without a status: in SQL, NULL != 'paid' is NULL and would skip
  // them, while '' != 'paid' is true. An invoice already marked sent matches again and takes the
  // new day.
  auto changed = db::db_execute_helper(store,
                                       "UPDATE invoices SET status = 'sent', tanggal_kirim = ? WHERE id = ? AND "
                                       "deleted_at IS NULL AND COALESCE(status, '') != 'paid'",
                                       {tanggal_kirim.value(), invoice_id});
  if (!changed) return fail(std::move(changed.error()));
  // No changed row means paid, deleted or unknown. The second query singles out the paid case so
  // the user gets the right reason; the other two both answer not found.
  if (*changed == 0) {
    auto paid = db::db_select_helper(
        store, "SELECT id FROM invoices WHERE id = ? AND deleted_at IS NULL AND status = 'paid'", {invoice_id});
    if (!paid) return fail(std::move(paid.error()));
    if (!paid->empty()) return fail(Error::refused("Invoice sudah lunas"));
    return fail(not_found());
  }
  return json::Json{{"message", "Invoice sent successfully"}, {"success", true}};
}

}  // namespace cvv::application::invoice
