/*
 * Builds the table of tax endpoints and ties each one to a rule over the Book. A request that
 * reaches a rule takes the shared nota lock, gets a Book made for its caller, and keeps the lock
 * until the rule has its answer. Paths that name a faktur pajak also load that record first and
 * hand it to the rule.
 */
#include "pajak_routes.hpp"

#include "pajak_rules.hpp"

#include <functional>

namespace standin {

using nlohmann::json;

std::vector<Route> PajakRoutes::routes() {
  // The returned handler keeps `this` and reads rest_ and m_ through it, so the PajakRoutes object
  // must outlive the routes it gave out.
  auto locked = [this](std::function<Answer(Book&, const Request&)> rule) -> Handler {
    return [this, rule = std::move(rule)](const Request& q) {
      // Taken before the Book is made and held until the rule returns, so what a rule checks, such
      // as a BA still having no invoice, stays true up to its commit.
      std::lock_guard l(m_);
      Book book{rest_, q.who};
      return rule(book, q);
    };
  };
  // A rule on the faktur pajak the path names.
  auto on_faktur = [&](std::function<Answer(Book&, json, const Request&)> rule) {
    return locked([rule = std::move(rule)](Book& book, const Request& q) {
      // Loaded again under the lock, because faktur_found looked without it and the record may
      // have gone in between.
      auto fp = book.load(kFakturPajaks, q.param(0));
      if (!fp) return faktur_pajak_missing();
      return rule(book, std::move(*fp), q);
    });
  };
  // Turns away an empty or unknown id without taking the lock or building a Book.
  Precheck faktur_found = [this](const Request& q) -> std::optional<Answer> {
    if (!q.param(0).empty() && rest_.has_live(kFakturPajaks, q.param(0))) return std::nullopt;
    return faktur_pajak_missing();
  };

  // Each path has a row for its one method, followed by a "*" row that refuses the others. The "*"
  // rows with an {id} carry faktur_found too, so an unknown id is reported as missing there as
  // well.
  return {
      {"POST", "/berita-acara/buat-efaktur", "ba:reconcile",
       locked([](Book& b, const Request& q) { return buat_efaktur(b, q.body, q.who, now_stamp()); })},
      {"*", "/berita-acara/buat-efaktur", "", refused(method_not_allowed())},
      {"PATCH", "/berita-acara/faktur-pajak/{id}", "report:faktur-pajak",
       on_faktur([](Book& b, json fp, const Request& q) {
         return patch_faktur_pajak(b, std::move(fp), q.body, q.who, now_stamp());
       }),
       faktur_found},
      {"*", "/berita-acara/faktur-pajak/{id}", "", refused(method_not_allowed()), faktur_found},
      {"GET", "/berita-acara/faktur-pajak-tagihan", "report:faktur-pajak",
       locked([](Book& b, const Request& q) { return faktur_pajak_tagihan(b, q.query); })},
      {"*", "/berita-acara/faktur-pajak-tagihan", "", refused(method_not_allowed())},
      {"GET", "/berita-acara/faktur-pajak-tagihan/{id}", "report:faktur-pajak",
       on_faktur([](Book& b, json fp, const Request&) { return faktur_pajak_tagihan_detail(b, fp); }), faktur_found},
      {"*", "/berita-acara/faktur-pajak-tagihan/{id}", "", refused(method_not_allowed()), faktur_found},
      {"POST", "/berita-acara/pembayaran-pajak", "report:pajak-ba",
       locked([](Book& b, const Request& q) { return create_pembayaran_pajak(b, q.body, q.who, now_stamp()); })},
      {"*", "/berita-acara/pembayaran-pajak", "", refused(method_not_allowed())},
      {"GET", "/berita-acara/laporan-ppn-masa", "report:pajak-ba",
       locked([](Book& b, const Request& q) { return laporan_ppn_masa(b, q.query); })},
      {"*", "/berita-acara/laporan-ppn-masa", "", refused(method_not_allowed())},
      {"GET", "/berita-acara/laporan-pajak/export-csv", "report:faktur-pajak",
       locked([](Book& b, const Request& q) { return export_faktur_pajak_csv(b, q.query); })},
      {"*", "/berita-acara/laporan-pajak/export-csv", "", refused(method_not_allowed())},
      {"GET", "/reports/pajak-operasional", "report:pajak-operasional",
       locked([](Book& b, const Request& q) { return laporan_pajak_operasional(b, q.query); })},
      {"*", "/reports/pajak-operasional", "", refused(method_not_allowed())},
  };
}

}  // namespace standin
