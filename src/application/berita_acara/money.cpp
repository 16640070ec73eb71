// calculate_ba_dpp_per_item, input_pembayaran_mill and save_pembayaran_mill_manual: a BA's items
// priced day by day, and the mill's payments of BA.
#include "application/berita_acara/berita_acara.hpp"
#include "application/list_filters.hpp"
#include "application/master_data/queries.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/online/vet.hpp"
#include "application/permissions.hpp"
#include "domain/calculations/reflas.hpp"
#include "domain/calculations/rows.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <cmath>

namespace cvv::application::berita_acara {

namespace {

// A BA holds at most this many weighings; each costs one or two price reads.
constexpr std::size_t kMaxItems = 2000;

// A row's contract price: `hargaKontrak` when it is a number (then it alone decides), else
// `harga_kontrak`; only a price above 0 is one.
std::optional<double> price_of(const json::Json& row) {
  if (!row.is_object()) return std::nullopt;
  // For example, {"hargaKontrak": 0, "harga_kontrak": 2500} gives no price, because the number
  // under the first key decides. If the first key holds text or null, the second is read and gives
  // 2500.
  double candidate = 0;
  if (auto k = row.find("hargaKontrak"); k != row.end() && k->is_number()) candidate = k->get<double>();
  else if (auto s = row.find("harga_kontrak"); s != row.end() && s->is_number()) candidate = s->get<double>();
  else return std::nullopt;
  // Written as a negated comparison so that NaN is refused too; `candidate <= 0` would let it
  // through.
  if (!(candidate > 0)) return std::nullopt;
  return candidate;
}

}  // namespace

// Makes up to two reads through `query`, which keeps the search independent of where the prices
// come from. A failed read ends the search with its error, while a day without a usable price only
// leads on to the second read.
Result<double> lookup_harga_kontrak(const ContractPriceQuery& query, const std::string& mill_id,
                                    const std::string& tanggal) {
  auto on_day = query(json::Json{
      {"millId", mill_id}, {"tanggalFrom", tanggal}, {"tanggalTo", tanggal}, {"limit", 1}, {"sortOrder", "desc"}});
  if (!on_day) return fail(on_day.error().prefixed("Failed to fetch harga TBS: "));
  if (!on_day->empty())
    if (auto p = price_of(on_day->front())) return *p;
  // Without a lower bound this reaches back to earlier days, at most 100 rows of them.
  auto before = query(json::Json{{"millId", mill_id}, {"tanggalTo", tanggal}, {"limit", 100}, {"sortOrder", "desc"}});
  if (!before) return fail(before.error().prefixed("Failed to fetch harga TBS fallback: "));
  // Sorted again here, so that taking the front does not depend on the order in which the rows
  // arrived. Only that front row is judged: if it has no usable price, older rows are not tried
  // and the lookup ends in not found.
  domain::sort_newest_first(*before);
  if (!before->empty())
    if (auto p = price_of(before->front())) return *p;
  return fail(
      Error::not_found(fmt::format("Harga TBS tidak ditemukan untuk mill_id={}, tanggal={}. Pastikan harga TBS "
                                   "sudah di-set untuk mill dan tanggal tersebut.",
                                   online::shown(mill_id), online::shown(tanggal))));
}

// All or nothing: the first item without a price, or with totals that cannot be computed, fails
// the whole call and no partial sum is returned. No items give an empty list and a total of 0.
Result<BADPPPerItemResult> calculate_ba_dpp_per_item(Services& services, const DppPerItem& args) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  // Checked before the first read, since 2000 items can already cost 4000 price reads.
  if (args.items.size() > kMaxItems)
    return fail(Error::invalid_argument(fmt::format("Item BA terlalu banyak (maksimal {})", kMaxItems)));
  // Captures `services` by reference, which holds because the query is used only within this call.
  const ContractPriceQuery query = [&services](const json::Json& filter) {
    return master_data::read_rows(services, master_data::list_kind(master_data::List::HargaTbs), std::nullopt, filter);
  };
  BADPPPerItemResult out;
  for (const auto& item : args.items) {
    auto price = lookup_harga_kontrak(query, args.millId, item.tanggal_timbang);
    if (!price) return fail(std::move(price.error()));
    // The product is taken per item from rounded factors: 1000.4 kg at 2500 counts as 1000 × 2500
    // = 2500000.
    auto totals = domain::CalculateBATotalsCommand::execute(item.netto, *price);
    if (!totals) return fail(Error::invalid_argument(totals.error()));
    out.total_dpp += totals->dpp;
    // Weight and price are returned as they came, not rounded, so multiplying them again may not
    // give exactly this `dpp`. The total is the sum of the `dpp` values listed.
    out.items.push_back({item.netto, item.tanggal_timbang, *price, totals->dpp});
  }
  return out;
}

// The right and the amount are checked before the BA is read, and the BA is read before the update
// because the difference needs its stored DPP.
Result<json::Json> input_pembayaran_mill(Services& services, const MillPayment& p) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (!domain::bookable(p.jumlahDiterima)) return fail(Error::invalid_argument("Jumlah diterima harus lebih dari 0"));
  const std::string not_found = "BA tidak ditemukan di database. Buka ulang halaman rekonsiliasi atau sinkronkan data.";
  db::Pool& store = *services.store;
  auto ba = db::db_select_helper(store, "SELECT dpp FROM berita_acaras WHERE id = ? AND deleted_at IS NULL", {p.baId});
  if (!ba) return fail(ba.error().prefixed("Gagal baca BA: "));
  if (ba->empty()) return fail(Error::not_found(not_found));
  // Binding the value returned here to a const reference extends its life to the end of the
  // function.
  const json::Json& dpp = ba->front().value("dpp", json::Json());
  // Received minus owed: 900 against a DPP of 1000 gives -100, and an overpayment is positive. A
  // BA without a numeric DPP counts as 0, so the whole amount becomes the difference.
  const double selisih = p.jumlahDiterima - (dpp.is_number() ? dpp.get<double>() : 0);
  const std::string now = time::rfc3339(cvv::clock().now(), time::Fraction::None, true);
  // An absent note or proof becomes null and is written as such, so recording a payment again
  // replaces the earlier note and proof instead of keeping them.
  auto opt = [](const auto& v) { return v ? json::Json(v->value()) : json::Json(); };
  // The values below are bound by position and must follow the order of the question marks, with
  // the BA's id last.
  auto updated = db::db_execute_helper(store, R"(
            UPDATE berita_acaras SET
                status_pembayaran = 'lunas',
                pembayaran_diterima = ?,
                tanggal_pembayaran = ?,
                selisih = ?,
                keterangan_selisih = ?,
                file_bukti_tf = ?,
                updated_at = ?
            WHERE id = ? AND deleted_at IS NULL
        )",
                                       {p.jumlahDiterima.value(), p.tanggalPembayaran.value(), selisih,
                                        opt(p.keterangan), opt(p.buktiTransfer), now, p.baId.value()});
  if (!updated) return fail(updated.error().prefixed("Gagal update pembayaran BA: "));
  return json::Json{{"message", "Mill payment recorded successfully"}, {"success", true}};
}

Result<json::Json> save_pembayaran_mill_manual(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaRead)) return fail(std::move(*refused));
  if (!data.is_object()) return fail(Error::not_an_object());
  if (auto bad = online::record_id_fault("pembayaran_mill_manual", data)) return fail(std::move(*bad));
  // Must run before the amount is read: at() throws when `jumlah` is missing, and get<double>()
  // throws when it is not a number.
  if (auto bad = online::vet<ManualMillPaymentFields>(data)) return fail(std::move(*bad));
  if (auto bad = online::amount_fault(data.at("jumlah").get<double>(), "Jumlah")) return fail(std::move(*bad));
  // Hands on `data` itself rather than the checked record, so members outside the known fields are
  // passed along as well.
  return online::save_or_queue(*services.store, server, "pembayaran_mill_manual", "berita-acaras/pembayaran-manual",
                               data);
}

Result<json::Json> get_pembayaran_mill_manual(Services& services, const std::optional<json::Json>& filters) {
  // The store is required even though the server is asked first, since read_page is handed both;
  // without it no request is made.
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  // The order of this array fixes the order of the query's parameters, whatever the order in
  // `filters`.
  static constexpr FilterKey kManualPaymentKeys[]{{"ptId", Accept::NonEmptyText},
                                                  {"millId", Accept::NonEmptyText},
                                                  {"tanggalFrom", Accept::NonEmptyText},
                                                  {"tanggalTo", Accept::NonEmptyText}};
  const std::string endpoint = list_endpoint("berita-acaras/pembayaran-manual", kManualPaymentKeys, filters);
  auto rows = online::read_page(*services.store, services.server(),
                                {"pembayaran_mill_manual", "berita-acaras/pembayaran-manual", {}, nullptr}, endpoint);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

}  // namespace cvv::application::berita_acara
