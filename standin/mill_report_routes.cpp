/*
 * Builds the two mill report routes, a GET for the production report and a POST for the checklist
 * tick, each of which hands its request to one rule over the shared records.
 */
#include "mill_report_routes.hpp"

#include "ceklist_rules.hpp"
#include "produksi_rules.hpp"

namespace standin {

std::vector<Route> MillReportRoutes::routes() {
  auto locked = [this](std::function<Answer(Book&, const Request&)> rule) -> Handler {
    return [this, rule = std::move(rule)](const Request& q) {
      // Held until the rule has answered, so no nota or reconciliation changes a delivery halfway
      // through.
      std::lock_guard l(m_);
      Book book{rest_, q.who};
      return rule(book, q);
    };
  };
  return {
      {"GET", "/berita-acara/laporan-produksi", "report:produksi",
       locked([](Book& b, const Request& q) { return laporan_produksi(b, q.query); })},
      {"*", "/berita-acara/laporan-produksi", "", refused(method_not_allowed())},
      {"POST", "/berita-acara/ceklist-pembayaran-mill", "report:checklist-pembayaran",
       locked([](Book& b, const Request& q) { return ceklist_pembayaran_mill(b, q.body, q.who, now_stamp()); })},
      {"*", "/berita-acara/ceklist-pembayaran-mill", "", refused(method_not_allowed())},
  };
}

}  // namespace standin
